#include "mainwnd/search_host.h"

#include "framework/dpi.h"
#include "framework/resources.h"
#include "mainwnd/search_layout.h"
#include "resource.h"
#include "views/tab_view.h"

bool CSearchHost::Create(HWND dialog) {
    dialog_ = dialog;
    if (!box_.Create(dialog, IDC_SEARCH_BOX, fw::LoadStr(IDS_SEARCH_CUE))) return false;
    box_.onChange = [this] { OnTextChanged(); };
    box_.onLeave = [this](bool toList) { OnLeave(toList); };
    return true;
}

void CSearchHost::Place(HWND tab, bool fullMode, CTabView* view) {
    if (!box_.hwnd() || !tab) return;
    const bool wanted = fullMode && view && view->FilteredList();
    RECT client{};
    ::GetClientRect(dialog_, &client);
    const int count = TabCtrl_GetItemCount(tab);
    RECT first{}, last{};
    TabCtrl_GetItemRect(tab, 0, &first);
    TabCtrl_GetItemRect(tab, count > 0 ? count - 1 : 0, &last);
    // The tab control's items are in its own coordinates; the box is the dialog's child.
    ::MapWindowPoints(tab, dialog_, reinterpret_cast<POINT*>(&first), 2);
    ::MapWindowPoints(tab, dialog_, reinterpret_cast<POINT*>(&last), 2);
    const veyra::Rect32 r = veyra::SearchBoxRect(client.right, last.right, first.top, first.bottom - first.top,
                                          fw::WindowDpi(dialog_));
    // The window itself may not show yet (start-up): the tab strip's own style tells.
    const bool show = wanted && r.Width() > 0 && (::GetWindowLongPtrW(tab, GWL_STYLE) & WS_VISIBLE);
    if (!show) {
        // The focus leaves with the box: to the tab's list, or the tab strip on a tab without one.
        if (::GetFocus() == box_.hwnd()) ::SetFocus(view && view->FilteredList() ? view->FilteredList() : tab);
        ::ShowWindow(box_.hwnd(), SW_HIDE);
        return;
    }
    ::SetWindowPos(box_.hwnd(), HWND_TOP, r.left, r.top, r.Width(), r.Height(),
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CSearchHost::ShowIn(CTabView* view) {
    view_ = view;
    if (view && view->FilteredList()) ApplyTo(view);
}

void CSearchHost::ApplyTo(CTabView* view) {
    auto it = applied_.find(view);
    // With no filter ever set a view is as it always was.
    if (it == applied_.end() && filter_.Empty()) return;
    if (it != applied_.end() && it->second == generation_) return;
    applied_[view] = generation_;
    view->ApplyFilter(filter_);
}

void CSearchHost::OnTextChanged() {
    if (!filter_.Set(box_.Text())) return;
    ++generation_;
    if (view_ && view_->FilteredList()) ApplyTo(view_);
}

void CSearchHost::OnLeave(bool toList) {
    if (!view_) return;
    if (toList) {
        view_->FocusFirstRow();
    } else if (HWND list = view_->FilteredList()) {
        ::SetFocus(list);
    }
}

bool CSearchHost::OnKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || (msg.wParam != 'F' && msg.wParam != 'E')) return false;
    if (::GetKeyState(VK_CONTROL) >= 0 || ::GetKeyState(VK_MENU) < 0 || ::GetKeyState(VK_SHIFT) < 0) return false;
    if (!box_.hwnd() || !::IsWindowVisible(box_.hwnd())) return false;
    if (msg.hwnd != dialog_ && !::IsChild(dialog_, msg.hwnd)) return false;
    box_.FocusAndSelectAll();
    return true;
}
