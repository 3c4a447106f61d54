#include "views/tab_view.h"

#include "app/messages.h"
#include "app/veyra_app.h"
#include "views/toggle_placement.h"

bool CTabView::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_SIZE:
            PlaceToggleButton(LOWORD(lp), HIWORD(lp));
            return false;
        case veyra::kMsgRelayout: {
            // A size posted with the message would be stale by the time a busy
            // queue gets to it, and the view would be laid out narrower than it is.
            RECT client{};
            ::GetClientRect(hwnd_, &client);
            ::SendMessageW(hwnd_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
            return fw::Handled(result);
        }
        case veyra::kMsgProcessAdded:
            // The message carries a reference; it is ours now.
            OnProcessAdded(RecordRef::Adopt(reinterpret_cast<CProcessRecord*>(lp)));
            return fw::Handled(result);
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            // The views sit on the window colour, as the lists in them do.
            ::SetBkColor(reinterpret_cast<HDC>(wp), theApp().windowColor);
            result = reinterpret_cast<LRESULT>(theApp().windowBrush);
            return true;
        default:
            return fw::FormView::OnMessage(msg, wp, lp, result);
    }
}

void CTabView::ShowTab(Tab tab) {
    if (HWND main = theApp().mainWindow) ::SendMessageW(main, veyra::kMsgShowTab, static_cast<WPARAM>(tab), 0);
}

void CTabView::ClearSearch() {
    if (HWND main = theApp().mainWindow) ::SendMessageW(main, veyra::kMsgClearSearch, 0, 0);
}

void CTabView::PlaceToggleButton(int width, int height) {
    HWND toggle = theApp().toggleButton;
    if (!toggle || ::GetParent(toggle) != hwnd_) return;
    (void)width;
    const RECT r = veyra::ToggleButtonRectInView(height);
    fw::PlaceControl(toggle, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void CTabView::FocusFirstRow() {
    HWND list = FilteredList();
    if (!list) return;
    ::SetFocus(list);
    if (ListView_GetItemCount(list) == 0) return;
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, 0, FALSE);
}
