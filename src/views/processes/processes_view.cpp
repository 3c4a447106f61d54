#include "views/processes/processes_view.h"

namespace {
constexpr int kStripHeight = 50;  // the strip below the list holds the buttons
}

bool CProcessesView::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == WM_SIZE) Layout(LOWORD(lp), HIWORD(lp));
    return CTabView::OnMessage(msg, wp, lp, result);
}

void CProcessesView::Layout(int width, int height) {
    const int listBottom = height + 1 - kStripHeight;
    if (HWND list = ::GetDlgItem(hwnd_, IDC_PROCESS_LIST)) {
        RECT r;
        ::GetWindowRect(list, &r);
        ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
        ::SetWindowPos(list, nullptr, -1, r.top, width + 2, listBottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (HWND button = ::GetDlgItem(hwnd_, IDC_END_TASK))
        ::SetWindowPos(button, nullptr, width - 110, listBottom + 13, 90, 24, SWP_NOZORDER | SWP_NOACTIVATE);
}
