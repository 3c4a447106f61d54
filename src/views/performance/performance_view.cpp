#include "views/performance/performance_view.h"

#include "app/veyra_app.h"
#include "framework/dpi.h"

#include <shellapi.h>

void CPerformanceView::Initialize() {
    page_.Create(hwnd_, WS_VISIBLE | WS_BORDER);
    page_.SetScrollSizes(CPerformanceBox::kPageScrollWidth, CPerformanceBox::kPageScrollHeight);
    ::SetWindowLongPtrW(page_.hwnd(), GWL_EXSTYLE,
                        ::GetWindowLongPtrW(page_.hwnd(), GWL_EXSTYLE) & ~(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE));
    page_.BuildPage();
    // The processor and memory boxes are built before their rows: place
    // their items now, as the disk and adapter boxes are when they come.
    for (int row = 0; row < page_.list().ItemCount(); ++row)
        if (PerfItem* item = page_.list().Item(row)) page_.ApplyColors(*item);

    RECT client;
    ::GetClientRect(hwnd_, &client);
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    splitter_.Create(hwnd_, RECT{px(220), 0, px(228), client.bottom});
    // BuildPage moved the list here already; the splitter sits between it and the page.
    HWND list = page_.list().hwnd();
    if (::GetParent(list) != hwnd_) ::SetParent(list, hwnd_);
    splitter_.leftNeighbour = list;
    splitter_.rightNeighbour = page_.hwnd();
    ::ShowWindow(splitter_.hwnd(), SW_SHOW);
    ::ShowWindow(page_.hwnd(), SW_SHOW);
    for (HWND w : {list, page_.hwnd()})
        ::SetWindowLongPtrW(w, GWL_STYLE, ::GetWindowLongPtrW(w, GWL_STYLE) | WS_CLIPCHILDREN);

    monitorButton_.AttachDlgItem(hwnd_, IDC_RESOURCE_MONITOR);
    // Wine may leave junk in the handle when the file has no icon: start from null, trust the count.
    HICON small = nullptr;
    if (::ExtractIconExW(L"perfmon.exe", 0, nullptr, &small, 1) > 0 && small) monitorIcon_.reset(small);
    monitorButton_.icon = monitorIcon_.get();
    Layout(client.right, client.bottom);
}

void CPerformanceView::Sample(bool visible) { page_.SampleTick(visible); }

void CPerformanceView::EnterSummaryView(WPARAM sender) {
    HWND list = page_.list().hwnd();
    summary_ = {};
    summary_.selectedRow = page_.SelectedRow();
    ::GetWindowRect(list, &summary_.listRect);
    ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&summary_.listRect), 2);
    if (sender == reinterpret_cast<WPARAM>(page_.hwnd())) {
        summary_.listHidden = true;
        ::ShowWindow(list, SW_HIDE);
    } else if (sender == reinterpret_cast<WPARAM>(&page_.list())) {
        summary_.pageHidden = true;
        ::ShowWindow(page_.hwnd(), SW_HIDE);
        const RECT& r = summary_.listRect;
        ::MoveWindow(list, r.left, r.top, kSummaryListRight - r.left, r.bottom - r.top, TRUE);
    }
    ::ShowWindow(splitter_.hwnd(), SW_HIDE);
    ::ShowWindow(monitorButton_.hwnd(), SW_HIDE);
}

bool CPerformanceView::PreTranslateMessage(MSG& msg) {
    // In the summary view the list is a handle for the window, as the page
    // is: a press moves the window, and the list does not track the pointer
    // for a drag or a new selection of its own meanwhile.
    if (msg.message != WM_LBUTTONDOWN || msg.hwnd != page_.list().hwnd()) return false;
    return page_.OnSummaryPress(msg);
}

void CPerformanceView::LeaveSummaryView() {
    HWND list = page_.list().hwnd();
    const RECT& r = summary_.listRect;
    // The list goes back to where the user had it; the layout that follows
    // keeps its right edge.
    if (!::IsRectEmpty(&r)) ::MoveWindow(list, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    if (summary_.listHidden) ::ShowWindow(list, SW_SHOW);
    if (summary_.pageHidden) ::ShowWindow(page_.hwnd(), SW_SHOW);
    ::ShowWindow(splitter_.hwnd(), SW_SHOW);
    ::ShowWindow(monitorButton_.hwnd(), SW_SHOW);
    // In the summary view the list is a handle that drags the window, and
    // every press on it picks a row: the page shows again what it showed.
    if (summary_.selectedRow >= 0 && page_.SelectedRow() != summary_.selectedRow) page_.SelectRow(summary_.selectedRow);
    summary_ = {};
}

void CPerformanceView::Layout(int width, int height) {
    HWND list = page_.list().hwnd();
    if (!list || !page_.hwnd()) return;
    RECT listClient, listWindow;
    ::GetClientRect(list, &listClient);
    ::GetWindowRect(list, &listWindow);
    ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&listWindow), 2);
    veyra::HostLayoutInput in;
    in.width = width;
    in.height = height;
    in.summaryView = theApp().summaryView != 0;
    in.listBesidePage = (::GetWindowLongPtrW(list, GWL_STYLE) & WS_VISIBLE) != 0 &&
                        (::GetWindowLongPtrW(page_.hwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
    in.listClientWidth = listClient.right;
    in.listClientHeight = listClient.bottom;
    RECT row0{};
    if (page_.list().ItemCount() > 0 && ListView_GetItemRect(list, 0, &row0, LVIR_BOUNDS))
        in.listRowsHeight = (row0.bottom - row0.top) * page_.list().ItemCount();
    in.listRight = listWindow.right;
    in.scrollBarWidth = fw::MetricForWindow(hwnd_, SM_CXVSCROLL);
    in.dpi = fw::WindowDpi(hwnd_);
    const veyra::HostLayout l = veyra::PerformanceHostLayout(in);
    auto move = [](HWND w, const veyra::BoxRect& r) {
        fw::PlaceControl(w, r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    move(page_.hwnd(), l.page);
    move(splitter_.hwnd(), l.splitter);
    move(list, l.list);
    page_.list().SetRowHeight(CPItemList::ModeRowHeight());
    move(monitorButton_.hwnd(), l.button);
    // The page lays itself out on its own size changes; the summary view
    // changes its layout too, even where the size stays.
    if (in.summaryView != pageLaidOutInSummary_) {
        pageLaidOutInSummary_ = in.summaryView;
        page_.RecalcLayout();
    }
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
                return fw::Handled(result);
            }
            return CTabView::OnMessage(msg, wp, lp, result);
        default:
            return CTabView::OnMessage(msg, wp, lp, result);
    }
}
