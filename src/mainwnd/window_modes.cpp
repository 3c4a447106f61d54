// The main window's layout and its shapes: full with the tabs, the compact
// task list, and the caption-less graph summary view; and the rectangle each
// mode keeps.
#include "mainwnd/veyra_dlg.h"

#include "app/messages.h"
#include "app/veyra_app.h"
#include "framework/dpi.h"
#include "framework/resources.h"
#include "mainwnd/layout_math.h"
#include "resource.h"
#include "views/details/details_view.h"
#include "views/performance/performance_view.h"
#include "views/toggle_placement.h"

namespace {

using namespace veyra;

RECT ToRect(const Rect32& r) { return {r.left, r.top, r.right, r.bottom}; }
Rect32 ToRect32(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

Rect32 WindowRect32(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return ToRect32(r);
}

void MoveWindowTo(HWND hwnd, const Rect32& r) {
    ::SetWindowPos(hwnd, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// A stored rectangle that lies on no monitor any more (a screen was removed
// or its resolution lowered) is moved to the primary work area, keeping its
// size, so the window never opens out of reach.
Rect32 OnSomeMonitor(const Rect32& stored) {
    RECT r = ToRect(stored);
    if (::MonitorFromRect(&r, MONITOR_DEFAULTTONULL)) return stored;
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return {work.left, work.top, work.left + stored.Width(), work.top + stored.Height()};
}

}  // namespace

void CVeyraDlg::Layout() {
    if (!tab_.hwnd() || !processes_) return;
    CVeyraApp& app = theApp();
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const int cw = client.right, ch = client.bottom;
    const int dpi = fw::WindowDpi(hwnd_);

    const Rect32 tabRect = TabControlRect(cw, ch, dpi);
    fw::PlaceControl(tab_.hwnd(), tabRect.left, tabRect.top, tabRect.Width(), tabRect.Height());
    const RECT item = tab_.ItemRect(0);
    app.viewTop = ViewTop(app.summaryView != 0, item.bottom - item.top, app.themeActive != 0, dpi);

    const Rect32 viewRect = ViewRect(cw, ch, app.viewTop);
    for (CTabView* view : tabs_)
        fw::PlaceControl(view->hwnd(), viewRect.left, viewRect.top, viewRect.Width(), viewRect.Height());
    // At the client size, as the view's own size changes report it: its
    // border is not room for the list and the page.
    ::PostMessageW(performance_->hwnd(), veyra::kMsgRelayout, 0, 0);

    const Rect32 listRect = CompactListRect(cw, ch, dpi);
    fw::PlaceControl(taskList_.hwnd(), listRect.left, listRect.top, listRect.Width(), listRect.Height());
    taskList_.FitColumns();

    search_.Place(tab_.hwnd(), app.settings.moreDetails && !app.summaryView, SelectedView());

    if (::GetParent(toggle_.hwnd()) == hwnd_) {
        const RECT r = ToggleButtonRect(hwnd_, toggle_.hwnd(), ch);
        ::SetWindowPos(toggle_.hwnd(), HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOACTIVATE | SWP_NOCOPYBITS);
    }
}

void CVeyraDlg::OnSwitchMode() {
    // The toggle is hidden in the summary view; a click queued before does nothing.
    if (theApp().summaryView) return;
    if (FullModeShown())
        EnterCompactMode(true);
    else
        EnterFullMode(true);
}

void CVeyraDlg::MoveToModeRect() {
    const veyra::SettingsRecord& s = theApp().settings;
    MoveWindowTo(hwnd_, OnSomeMonitor(s.moreDetails == 1 ? s.detailsWindowRect : s.compactWindowRect));
}

void CVeyraDlg::StoreWindowRect() {
    veyra::SettingsRecord& s = theApp().settings;
    // The caption-less summary window is no rectangle of a mode: the one it
    // replaced is, and it comes back when the summary view ends.
    const Rect32 r = theApp().summaryView ? ToRect32(summaryRestoreRect_) : WindowRect32(hwnd_);
    (s.moreDetails ? s.detailsWindowRect : s.compactWindowRect) = r;
}

void CVeyraDlg::EnterCompactMode(bool resize) {
    CVeyraApp& app = theApp();
    ::ShowWindow(tab_.hwnd(), SW_HIDE);
    if (app.currentView) ::ShowWindow(app.currentView, SW_HIDE);
    ::SetParent(toggle_.hwnd(), hwnd_);
    ::SetMenu(hwnd_, nullptr);
    app.settings.moreDetails = 0;
    ::ShowWindow(taskList_.hwnd(), SW_SHOW);
    ::SetWindowTextW(toggle_.hwnd(), fw::LoadStr(IDS_MORE_DETAILS).c_str());
    taskList_.StartFill(details_->table());
    if (resize) {
        app.settings.detailsWindowRect = WindowRect32(hwnd_);
        MoveWindowTo(hwnd_, KeepTopLeft(app.settings.detailsWindowRect, app.settings.compactWindowRect));
    }
    Layout();
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void CVeyraDlg::EnterFullMode(bool resize) {
    CVeyraApp& app = theApp();
    ::ShowWindow(tab_.hwnd(), SW_SHOW);
    ::ShowWindow(taskList_.hwnd(), SW_HIDE);
    if (app.currentView) ::SetParent(toggle_.hwnd(), app.currentView);
    ::SetMenu(hwnd_, mainMenu_);
    app.settings.moreDetails = 1;
    ::SetWindowTextW(toggle_.hwnd(), fw::LoadStr(IDS_FEWER_DETAILS).c_str());
    if (resize) {
        app.settings.compactWindowRect = WindowRect32(hwnd_);
        MoveWindowTo(hwnd_, KeepTopLeft(app.settings.compactWindowRect, app.settings.detailsWindowRect));
    }
    Layout();
    if (app.currentView) {
        ::PostMessageW(app.currentView, veyra::kMsgRelayout, 0, 0);
        ::ShowWindow(app.currentView, SW_SHOW);
    }
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void CVeyraDlg::OnToggleSummaryView(WPARAM sender) {
    CVeyraApp& app = theApp();
    constexpr LONG_PTR kFrameParts = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd_, GWL_STYLE);
    const UINT frameChanged = SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
    if ((style & WS_CAPTION) == WS_CAPTION) {
        // Only the Performance tab in full mode asks for it; a request still
        // queued from there after the window left it is dropped.
        if (!FullModeShown() || app.currentView != performance_->hwnd()) return;
        ::GetWindowRect(hwnd_, &summaryRestoreRect_);
        ::SetWindowLongPtrW(hwnd_, GWL_STYLE, style & ~kFrameParts);
        ::SetMenu(hwnd_, nullptr);
        app.summaryView = 1;
        performance_->EnterSummaryView(sender);
        ::ShowWindow(tab_.hwnd(), SW_HIDE);
        ::ShowWindow(toggle_.hwnd(), SW_HIDE);
        // The same place and size: the client area grows by the caption and the menu.
        ::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, frameChanged | SWP_NOMOVE | SWP_NOSIZE);
    } else {
        ::SetWindowLongPtrW(hwnd_, GWL_STYLE, style | kFrameParts);
        ::SetMenu(hwnd_, mainMenu_);
        app.summaryView = 0;
        performance_->LeaveSummaryView();
        ::ShowWindow(tab_.hwnd(), SW_SHOW);
        ::ShowWindow(toggle_.hwnd(), SW_SHOW);
        // Back to the window the user had, wherever the summary was dragged.
        const RECT& r = summaryRestoreRect_;
        if (::IsZoomed(hwnd_) || ::IsIconic(hwnd_) || ::IsRectEmpty(&r))
            ::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, frameChanged | SWP_NOMOVE | SWP_NOSIZE);
        else
            ::SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, frameChanged);
        summaryRestoreRect_ = {};
    }
    Layout();
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}
