#include "views/performance/performance_view.h"

#include "app/veyra_app.h"

#include <shellapi.h>

void CPerformanceView::Initialize() {
    page_.Create(hwnd_, WS_VISIBLE | WS_BORDER);
    ::SetWindowLongPtrW(page_.hwnd(), GWL_EXSTYLE,
                        ::GetWindowLongPtrW(page_.hwnd(), GWL_EXSTYLE) & ~(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE));
    page_.BuildPage();
    for (HWND w : {page_.list().hwnd(), page_.hwnd()})
        ::SetWindowLongPtrW(w, GWL_STYLE, ::GetWindowLongPtrW(w, GWL_STYLE) | WS_CLIPCHILDREN);
    ::ShowWindow(page_.hwnd(), SW_SHOW);

    monitorButton_.AttachDlgItem(hwnd_, IDC_RESOURCE_MONITOR);
    HICON small = nullptr;
    if (::ExtractIconExW(L"perfmon.exe", 0, nullptr, &small, 1) > 0 && small) monitorIcon_.reset(small);
    monitorButton_.icon = monitorIcon_.get();
    RECT client;
    ::GetClientRect(hwnd_, &client);
    Layout(client.right, client.bottom);
}

void CPerformanceView::Sample(bool visible) {
    page_.pageVisible = visible;
    page_.SampleTick();
}

void CPerformanceView::Layout(int width, int height) {
    CVeyraApp& app = theApp();
    HWND list = page_.list().hwnd();
    if (!list || !page_.hwnd()) return;
    const bool summary = app.summaryView != 0;
    const int usable = summary ? height : height - 50;
    RECT listClient, listWindow;
    ::GetClientRect(list, &listClient);
    ::GetWindowRect(list, &listWindow);
    ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&listWindow), 2);
    const int rowsHeight = page_.list().ItemCount() * page_.list().rowHeight;
    const int extra = rowsHeight > listClient.bottom ? ::GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int w = listClient.right;
    const int pageLeft = summary ? 0 : kSplitterWidth + w + 3 + extra;
    ::MoveWindow(page_.hwnd(), pageLeft, 0, width - pageLeft, usable, TRUE);
    // The list keeps its right edge.
    ::MoveWindow(list, 3, 12, listWindow.right - 3, usable - 12, TRUE);
    page_.list().SetRowHeight(CPItemList::kGraphRowHeight);
    if (monitorButton_.hwnd()) ::MoveWindow(monitorButton_.hwnd(), 115, usable + 14, 200, 25, TRUE);
}

bool CPerformanceView::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_SIZE:
            Layout(LOWORD(lp), HIWORD(lp));
            return CTabView::OnMessage(msg, wp, lp, result);
        case WM_NOTIFY: {
            // The list lives here but its page does the work.
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            if (hdr->hwndFrom != page_.list().hwnd()) return false;
            result = ::SendMessageW(page_.hwnd(), WM_NOTIFY, wp, lp);
            return true;
        }
        case WM_COMMAND:
            if (LOWORD(wp) == IDC_RESOURCE_MONITOR && HIWORD(wp) == BN_CLICKED) {
                ::ShellExecuteW(::GetDesktopWindow(), L"open", L"perfmon.exe", L"/res", L"", SW_SHOW);
                result = 0;
                return true;
            }
            return CTabView::OnMessage(msg, wp, lp, result);
        default:
            return CTabView::OnMessage(msg, wp, lp, result);
    }
}
