#include "views/history/history_dlg.h"

#include "app/shell_actions.h"
#include "framework/app.h"
#include "framework/dpi.h"
#include "framework/resources.h"
#include "procinfo/history_recorder.h"
#include "procinfo/process_format.h"
#include "procinfo/process_info.h"
#include "resource.h"

#include <windowsx.h>

#include <cstdio>
#include <cstring>
#include <iterator>

using veyra::HistoryAxis;
using veyra::HistoryRecorder;
using veyra::HistorySpan;
using veyra::ProcessHistory;

namespace {

constexpr UINT_PTR kTimerFollow = 1;
// New seconds are looked for twice a second, so the list is at most half a
// second behind the store.
constexpr UINT kFollowMs = 500;

// GDI colours (0x00BBGGRR) of the graph.
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kSpanShade = RGB(222, 232, 246);
constexpr COLORREF kGrid = RGB(226, 226, 226);
constexpr COLORREF kBorder = RGB(17, 125, 187);
constexpr COLORREF kCpuLine = RGB(17, 125, 187);
constexpr COLORREF kCpuFill = RGB(190, 218, 236);
constexpr COLORREF kMemoryLine = RGB(139, 18, 174);
constexpr COLORREF kSpanEdge = RGB(70, 110, 170);
constexpr COLORREF kAxisText = RGB(112, 112, 112);
constexpr int kClipboardAttempts = 10;
constexpr DWORD kClipboardRetryMs = 20;
// Height of the strip under the plot that marks the span, at 96 DPI.
constexpr int kSpanStripPixels = 5;

const wchar_t* const kHeadings[veyra::kHistoryColumnCount] = {
    L"名称", L"PID",      L"开始时间", L"结束时间", L"退出代码",
    L"CPU",  L"最高 CPU", L"CPU 时间", L"最高内存"};
// Widths in dialog units, turned into pixels by the dialog's font.
constexpr int kColumnWidths[veyra::kHistoryColumnCount] = {80, 30, 62, 62, 40, 34, 40, 48, 52};

// A local time: the clock alone for today, with the date before it otherwise.
std::wstring LocalTimeText(int64_t fileTime) {
    if (fileTime <= 0) return {};
    FILETIME ft{static_cast<DWORD>(fileTime),
                static_cast<DWORD>(static_cast<uint64_t>(fileTime) >> 32)};
    SYSTEMTIME utc{}, local{}, today{};
    if (!::FileTimeToSystemTime(&ft, &utc) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return {};
    ::GetLocalTime(&today);
    wchar_t text[40];
    if (local.wYear == today.wYear && local.wMonth == today.wMonth && local.wDay == today.wDay)
        std::swprintf(text, std::size(text), L"%02u:%02u:%02u", local.wHour, local.wMinute,
                      local.wSecond);
    else
        std::swprintf(text, std::size(text), L"%u/%u/%u %02u:%02u:%02u", local.wYear, local.wMonth,
                      local.wDay, local.wHour, local.wMinute, local.wSecond);
    return text;
}

}  // namespace

// ---- graph ---------------------------------------------------------------------------------

bool CHistoryGraph::Create(HWND parent, int id) {
    Register(kClassName, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    return CustomWindow::Create(kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 1, 1, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id))) != nullptr;
}

void CHistoryGraph::SetSpan(const HistorySpan& span) {
    span_ = span;
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

HistoryAxis CHistoryGraph::Axis() const {
    RECT r{};
    ::GetClientRect(hwnd_, &r);
    uint64_t oldest = 0, count = 0;
    if (HistoryRecorder* h = HistoryRecorder::Instance())
        h->Read([&](const ProcessHistory& s) {
            oldest = s.OldestIndex();
            count = s.SampleCount();
            return 0;
        });
    return HistoryAxis::For(oldest, count, r.right);
}

bool CHistoryGraph::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_PAINT: {
            fw::PaintDc paint(hwnd_);
            RECT r{};
            ::GetClientRect(hwnd_, &r);
            fw::BufferedDc buffer(paint.get(), r.right, r.bottom);
            Draw(buffer.get(), r.right, r.bottom);
            buffer.Blit();
            return fw::Handled(result);
        }
        case WM_PRINTCLIENT: {
            RECT r{};
            ::GetClientRect(hwnd_, &r);
            Draw(reinterpret_cast<HDC>(wp), r.right, r.bottom);
            return fw::Handled(result);
        }
        case WM_ERASEBKGND:
            return fw::Handled(result, 1);
        case WM_LBUTTONDOWN:
            dragging_ = true;
            pressX_ = GET_X_LPARAM(lp);
            pressIndex_ = Axis().IndexAt(pressX_);
            ::SetCapture(hwnd_);
            if (onPick) onPick(veyra::PickSpan(Axis(), pressX_, pressIndex_, pressX_));
            return fw::Handled(result);
        case WM_MOUSEMOVE:
            if (dragging_ && onPick)
                onPick(veyra::PickSpan(Axis(), pressX_, pressIndex_, GET_X_LPARAM(lp)));
            return fw::Handled(result);
        case WM_LBUTTONUP:
            if (dragging_) {
                dragging_ = false;
                ::ReleaseCapture();
                if (onPick) onPick(veyra::PickSpan(Axis(), pressX_, pressIndex_, GET_X_LPARAM(lp)));
            }
            return fw::Handled(result);
        case WM_LBUTTONDBLCLK:
            // Back to the whole hour, as the window opened.
            dragging_ = false;
            if (onPick) onPick(HistorySpan{});
            return fw::Handled(result);
        case WM_CAPTURECHANGED:
            dragging_ = false;
            return fw::Handled(result);
        default:
            return CustomWindow::OnMessage(msg, wp, lp, result);
    }
}

void CHistoryGraph::Draw(HDC dc, int fullWidth, int fullHeight) const {
    const RECT all{0, 0, fullWidth, fullHeight};
    fw::UniqueBrush background(::CreateSolidBrush(kBackground));
    ::FillRect(dc, &all, background.get());
    HistoryRecorder* history = HistoryRecorder::Instance();
    // Below the plot, above the border, a strip marks the span: the band
    // behind the lines vanishes under a busy processor's fill.
    const int strip = std::max(3, fw::WindowDpi(hwnd_) * kSpanStripPixels / 96);
    const int width = fullWidth;
    const int height = fullHeight - 1 - strip;
    if (!history || width < 4 || height < 4) return;
    std::vector<POINT> cpu, memory;
    HistoryAxis a;
    history->Read([&](const ProcessHistory& s) {
        a = HistoryAxis::For(s.OldestIndex(), s.SampleCount(), width);
        if (a.Empty()) return 0;
        const auto y = [&](double percent) {
            return (height - 1) - static_cast<int>(percent / 100 * (height - 2));
        };
        for (uint64_t i = a.oldest; static_cast<int64_t>(i) <= a.last; ++i) {
            const int x = a.XOf(static_cast<int64_t>(i));
            cpu.push_back({x, y(s.MachineCpuAt(i))});
            memory.push_back({x, y(s.MemoryAt(i))});
        }
        return 0;
    });
    // The span first, as a shaded band behind the lines.
    if (!a.Empty()) {
        const int left = a.XOf(static_cast<int64_t>(span_.first));
        const int right = a.XOf(static_cast<int64_t>(span_.last));
        RECT band{left, 0, right + 1, height};
        fw::UniqueBrush shade(::CreateSolidBrush(kSpanShade));
        ::FillRect(dc, &band, shade.get());
    }
    fw::UniquePen grid(::CreatePen(PS_SOLID, 1, kGrid));
    {
        fw::SelectGuard pen(dc, grid.get());
        for (int k = 1; k < 10; ++k) {
            const int gy = height * k / 10;
            ::MoveToEx(dc, 0, gy, nullptr);
            ::LineTo(dc, width, gy);
        }
        // A line every five minutes, counted back from the newest sample.
        for (int64_t i = a.last - 300; i > a.first; i -= 300) {
            const int gx = a.XOf(i);
            ::MoveToEx(dc, gx, 0, nullptr);
            ::LineTo(dc, gx, height);
        }
    }
    if (cpu.size() >= 1) {
        std::vector<POINT> area = cpu;
        area.push_back({cpu.back().x, height});
        area.push_back({cpu.front().x, height});
        fw::UniqueBrush fill(::CreateSolidBrush(kCpuFill));
        fw::UniquePen none(::CreatePen(PS_NULL, 0, 0));
        fw::SelectGuard b(dc, fill.get());
        fw::SelectGuard p(dc, none.get());
        ::Polygon(dc, area.data(), static_cast<int>(area.size()));
    }
    if (cpu.size() >= 2) {
        fw::UniquePen line(::CreatePen(PS_SOLID, 1, kCpuLine));
        fw::SelectGuard p(dc, line.get());
        ::Polyline(dc, cpu.data(), static_cast<int>(cpu.size()));
        fw::UniquePen memoryLine(::CreatePen(PS_DOT, 1, kMemoryLine));
        fw::SelectGuard m(dc, memoryLine.get());
        ::SetBkMode(dc, TRANSPARENT);
        ::Polyline(dc, memory.data(), static_cast<int>(memory.size()));
    }
    if (!a.Empty()) {
        RECT mark{a.XOf(static_cast<int64_t>(span_.first)), height,
                  a.XOf(static_cast<int64_t>(span_.last)) + 1, height + strip};
        fw::UniqueBrush markBrush(::CreateSolidBrush(kSpanEdge));
        ::FillRect(dc, &mark, markBrush.get());
        fw::UniquePen edge(::CreatePen(PS_SOLID, 1, kSpanEdge));
        fw::SelectGuard p(dc, edge.get());
        for (uint64_t i : {span_.first, span_.last}) {
            const int ex = a.XOf(static_cast<int64_t>(i));
            ::MoveToEx(dc, ex, 0, nullptr);
            ::LineTo(dc, ex, height);
        }
    }
    // How far back the left edge lies, as the graphs of the Performance tab say it.
    if (!a.Empty()) {
        const int64_t seconds = a.last - a.first + 1;
        const std::wstring back = seconds < 120 ? std::to_wstring(seconds) + L" 秒"
                                                : std::to_wstring((seconds + 30) / 60) + L" 分钟";
        HFONT font = reinterpret_cast<HFONT>(::SendMessageW(::GetParent(hwnd_), WM_GETFONT, 0, 0));
        fw::SelectGuard f(dc, font);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, kAxisText);
        RECT text{4, 2, width - 4, height};
        ::DrawTextW(dc, back.c_str(), -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        ::DrawTextW(dc, L"0", -1, &text, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
    fw::UniqueBrush border(::CreateSolidBrush(kBorder));
    ::FrameRect(dc, &all, border.get());
}

// ---- window ----------------------------------------------------------------------------------

CHistoryDlg* CHistoryDlg::open_ = nullptr;

CHistoryDlg::CHistoryDlg() : fw::Dialog(IDD_HISTORY) {}

void CHistoryDlg::Show(HWND owner, GoToDetails goToDetails) {
    if (open_) {
        if (::IsIconic(open_->hwnd())) ::ShowWindow(open_->hwnd(), SW_RESTORE);
        ::SetForegroundWindow(open_->hwnd());
        return;
    }
    auto* dlg = new CHistoryDlg();
    dlg->goToDetails_ = std::move(goToDetails);
    open_ = dlg;
    if (!dlg->CreateModeless(owner)) {
        open_ = nullptr;
        delete dlg;
        return;
    }
    fw::CentreOver(dlg->hwnd(), owner);
    ::ShowWindow(dlg->hwnd(), SW_SHOW);
}

void CHistoryDlg::OnFinalDestroy() {
    if (open_ == this) open_ = nullptr;
    delete this;
}

bool CHistoryDlg::OnInitDialog() {
    list_.AttachDlgItem(hwnd_, IDC_HISTORY_LIST);
    list_.AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_HEADERDRAGDROP);
    for (int c = 0; c < veyra::kHistoryColumnCount; ++c) {
        RECT width{0, 0, kColumnWidths[c], 0};
        ::MapDialogRect(hwnd_, &width);
        const bool numeric =
            c != veyra::kHistoryName && c != veyra::kHistoryStart && c != veyra::kHistoryEnd;
        list_.InsertColumn(c, kHeadings[c], width.right, numeric ? LVCFMT_RIGHT : LVCFMT_LEFT);
    }
    OnCommand(IDC_HISTORY_COPY_ALL, [this] {
        std::vector<std::wstring> lines{
            veyra::JoinCells({std::begin(kHeadings), std::end(kHeadings)})};
        for (const ProcessHistory::SpanRow& row : rows_) lines.push_back(RowText(row));
        CopyText(veyra::JoinLines(lines));
    });
    graph_.onPick = [this](const HistorySpan& span) { OnPick(span); };
    graph_.Create(hwnd_, IDC_HISTORY_GRAPH);
    if (HICON icon = fw::LoadIconResource(IDI_VEYRA, true))
        ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    Layout();
    OnTimer();
    ::SetTimer(hwnd_, kTimerFollow, kFollowMs, nullptr);
    return true;
}

void CHistoryDlg::Layout() {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    RECT du{7, 12, 60, 14};  // margin, span text height, button width and height
    ::MapDialogRect(hwnd_, &du);
    const int m = du.left, textH = du.top, buttonW = du.right, buttonH = du.bottom;
    const int width = client.right - 2 * m;
    const int graphH = std::max(40, static_cast<int>(client.bottom - 2 * m) * 35 / 100);
    fw::PlaceControl(graph_.hwnd(), m, m, width, graphH);
    int y = m + graphH + m / 2;
    fw::PlaceControl(::GetDlgItem(hwnd_, IDC_HISTORY_SPAN), m, y, width - buttonW - m, textH);
    fw::PlaceControl(::GetDlgItem(hwnd_, IDC_HISTORY_COPY_ALL), client.right - m - buttonW,
                     y - (buttonH - textH) / 2, buttonW, buttonH);
    y += std::max(textH, buttonH) + m / 2;
    fw::PlaceControl(list_.hwnd(), m, y, width,
                     std::max(20, static_cast<int>(client.bottom) - m - y));
}

bool CHistoryDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_SIZE:
            Layout();
            return fw::Handled(result);
        case WM_GETMINMAXINFO: {
            RECT least{0, 0, 240, 160};
            ::MapDialogRect(hwnd_, &least);
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            info->ptMinTrackSize = {least.right, least.bottom};
            return fw::Handled(result);
        }
        case WM_TIMER:
            if (wp == kTimerFollow) OnTimer();
            return fw::Handled(result);
        case WM_NOTIFY: {
            auto& hdr = *reinterpret_cast<NMHDR*>(lp);
            if (hdr.hwndFrom == list_.hwnd() && OnListNotify(hdr, result)) return true;
            break;
        }
        case WM_CONTEXTMENU:
            if (reinterpret_cast<HWND>(wp) == list_.hwnd()) {
                OnRowMenu({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
                return fw::Handled(result);
            }
            break;
        case WM_DESTROY:
            ::KillTimer(hwnd_, kTimerFollow);
            break;
        default:
            break;
    }
    return fw::Dialog::OnMessage(msg, wp, lp, result);
}

void CHistoryDlg::OnTimer() {
    HistoryRecorder* history = HistoryRecorder::Instance();
    if (!history) return;
    uint64_t oldest = 0, count = 0;
    history->Read([&](const ProcessHistory& s) {
        oldest = s.OldestIndex();
        count = s.SampleCount();
        return 0;
    });
    if (count == seenCount_) return;
    const bool first = seenCount_ == 0;
    seenCount_ = count;
    const HistorySpan followed = veyra::FollowSpan(span_, oldest, count);
    // A fixed span's rows change only as its oldest seconds leave the hour.
    const bool changed = first || followed.first != span_.first || followed.last != span_.last;
    span_ = followed;
    graph_.SetSpan(span_);
    if (changed) Refill();
}

void CHistoryDlg::OnPick(const HistorySpan& picked) {
    HistorySpan span = picked;
    if (span.whole)
        if (HistoryRecorder* history = HistoryRecorder::Instance())
            span = history->Read([&](const ProcessHistory& s) {
                return veyra::FollowSpan(span, s.OldestIndex(), s.SampleCount());
            });
    if (span.first == span_.first && span.last == span_.last && span.toPresent == span_.toPresent &&
        span.whole == span_.whole)
        return;
    span_ = span;
    graph_.SetSpan(span_);
    Refill();
    ::UpdateWindow(graph_.hwnd());
}

void CHistoryDlg::Refill() {
    HistoryRecorder* history = HistoryRecorder::Instance();
    if (!history) return;
    rows_ = history->Read(
        [&](const ProcessHistory& s) { return s.RowsInSpan(span_.first, span_.last); });
    veyra::SortHistoryRows(rows_, sortColumn_, sortDescending_);
    HWND list = list_.hwnd();
    ShowSortArrow();
    ListView_SetItemCountEx(list, static_cast<int>(rows_.size()),
                            LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (selectedId_ == 0 || rows_[i].id != selectedId_) continue;
        ListView_SetItemState(list, static_cast<int>(i), LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        break;
    }
    ::InvalidateRect(list, nullptr, FALSE);
    ShowSpanText();
}

void CHistoryDlg::ShowSortArrow() {
    HWND header = list_.Header();
    for (int c = 0; c < veyra::kHistoryColumnCount; ++c) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        if (!Header_GetItem(header, c, &item)) continue;
        const int old = item.fmt;
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (c == sortColumn_) item.fmt |= sortDescending_ ? HDF_SORTDOWN : HDF_SORTUP;
        if (item.fmt != old) Header_SetItem(header, c, &item);
    }
}

void CHistoryDlg::ShowSpanText() {
    std::wstring text;
    HistoryRecorder* history = HistoryRecorder::Instance();
    int64_t from = 0, to = 0;
    if (history)
        history->Read([&](const ProcessHistory& s) {
            if (s.SampleCount() == 0) return 0;
            from = s.TimeAt(span_.first);
            to = s.TimeAt(span_.last);
            return 0;
        });
    if (from > 0) {
        text = LocalTimeText(from);
        if (span_.last != span_.first)
            text += L" - " + (span_.toPresent ? std::wstring(L"现在") : LocalTimeText(to));
        text += L"    " + std::to_wstring(rows_.size()) + L" 个进程";
    }
    ::SetDlgItemTextW(hwnd_, IDC_HISTORY_SPAN, text.c_str());
}

std::wstring CHistoryDlg::CellText(const ProcessHistory::SpanRow& row, int column) const {
    switch (column) {
        case veyra::kHistoryName:
            return row.name;
        case veyra::kHistoryPid:
            return std::to_wstring(row.pid);
        case veyra::kHistoryStart:
            return LocalTimeText(row.startTime);
        case veyra::kHistoryEnd:
            return row.ended ? LocalTimeText(row.endTime) : std::wstring();
        case veyra::kHistoryExitCode:
            return veyra::ExitCodeText(row);
        case veyra::kHistoryCpu:
            return veyra::HistoryPercentText(row.spanCpuPercent);
        case veyra::kHistoryPeakCpu:
            return veyra::HistoryPercentText(row.peakCpuPercent);
        case veyra::kHistoryCpuTime:
            return veyra::CpuTimeText(double(row.cpuTime));
        case veyra::kHistoryPeakMemory:
            return veyra::KilobytesGrouped(double(row.peakWorkingSet));
        default:
            return {};
    }
}

std::wstring CHistoryDlg::RowText(const ProcessHistory::SpanRow& row) const {
    std::vector<std::wstring> cells;
    for (int c = 0; c < veyra::kHistoryColumnCount; ++c) cells.push_back(CellText(row, c));
    return veyra::JoinCells(cells);
}

bool CHistoryDlg::OnListNotify(NMHDR& hdr, LRESULT& result) {
    switch (hdr.code) {
        case LVN_GETDISPINFOW: {
            auto& info = reinterpret_cast<NMLVDISPINFOW&>(hdr);
            const auto row = static_cast<size_t>(info.item.iItem);
            if ((info.item.mask & LVIF_TEXT) && row < rows_.size() && info.item.cchTextMax > 0) {
                const std::wstring text = CellText(rows_[row], info.item.iSubItem);
                const size_t n =
                    std::min(text.size(), static_cast<size_t>(info.item.cchTextMax - 1));
                text.copy(info.item.pszText, n);
                info.item.pszText[n] = L'\0';
            }
            return fw::Handled(result);
        }
        case LVN_ITEMCHANGED: {
            const auto& change = reinterpret_cast<NMLISTVIEW&>(hdr);
            if ((change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_SELECTED) &&
                change.iItem >= 0 && static_cast<size_t>(change.iItem) < rows_.size())
                selectedId_ = rows_[static_cast<size_t>(change.iItem)].id;
            return fw::Handled(result);
        }
        case LVN_COLUMNCLICK: {
            const int column = reinterpret_cast<NMLISTVIEW&>(hdr).iSubItem;
            sortDescending_ =
                column == sortColumn_ ? !sortDescending_ : veyra::SortsDescendingFirst(column);
            sortColumn_ = column;
            Refill();
            return fw::Handled(result);
        }
        case NM_CUSTOMDRAW: {
            auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(hdr);
            if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
                result = CDRF_NOTIFYITEMDRAW;
            } else if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                // Ended processes in grey.
                const auto row = static_cast<size_t>(draw.nmcd.dwItemSpec);
                if (row < rows_.size() && rows_[row].ended)
                    draw.clrText = ::GetSysColor(COLOR_GRAYTEXT);
                result = CDRF_DODEFAULT;
            } else {
                result = CDRF_DODEFAULT;
            }
            return true;
        }
        default:
            return false;
    }
}

int CHistoryDlg::SelectedIndex() const {
    const int index = list_.SelectedItem();
    return index >= 0 && static_cast<size_t>(index) < rows_.size() ? index : -1;
}

void CHistoryDlg::OnRowMenu(POINT screen) {
    HWND list = list_.hwnd();
    if (screen.x == -1 && screen.y == -1) {
        // From the keyboard: at the selected row.
        RECT r{};
        const int sel = SelectedIndex();
        if (sel < 0 || !ListView_GetItemRect(list, sel, &r, LVIR_LABEL)) return;
        screen = {r.left, r.bottom};
        ::ClientToScreen(list, &screen);
    } else {
        LVHITTESTINFO hit{};
        hit.pt = screen;
        ::ScreenToClient(list, &hit.pt);
        const int index = ListView_HitTest(list, &hit);
        if (index < 0) return;
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(list, index, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }
    const int sel = SelectedIndex();
    if (sel < 0) return;
    // The menu's own loop lets new seconds in, which may re-sort the rows:
    // the command acts on the row the menu was opened for.
    const ProcessHistory::SpanRow row = rows_[static_cast<size_t>(sel)];
    fw::UniqueMenu menu(
        ::LoadMenuW(fw::Application::ResourceInstance(), MAKEINTRESOURCEW(IDR_HISTORY)));
    HMENU popup = menu ? ::GetSubMenu(menu.get(), 0) : nullptr;
    if (!popup) return;
    ::EnableMenuItem(popup, ID_HISTORY_GO_TO_DETAILS,
                     MF_BYCOMMAND | (row.ended || !goToDetails_ ? MF_GRAYED : MF_ENABLED));
    const UINT withPath = MF_BYCOMMAND | (row.path.empty() ? MF_GRAYED : MF_ENABLED);
    ::EnableMenuItem(popup, ID_HISTORY_OPEN_LOCATION, withPath);
    ::EnableMenuItem(popup, ID_HISTORY_PROPERTIES, withPath);
    const UINT id = static_cast<UINT>(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                       screen.x, screen.y, 0, hwnd_, nullptr));
    switch (id) {
        case ID_HISTORY_GO_TO_DETAILS:
            if (goToDetails_) goToDetails_(row.pid);
            break;
        case ID_HISTORY_OPEN_LOCATION:
            veyra::OpenFileLocation(row.path);
            break;
        case ID_HISTORY_PROPERTIES:
            veyra::ShowFileProperties(row.path);
            break;
        case ID_HISTORY_COPY:
            CopyText(RowText(row));
            break;
        default:
            break;
    }
}

void CHistoryDlg::CopyText(const std::wstring& text) {
    // Another program may hold the clipboard for a moment (a clipboard
    // viewer reading what came before).
    bool open = false;
    for (int attempt = 0; attempt < kClipboardAttempts && !(open = ::OpenClipboard(hwnd_));
         ++attempt)
        ::Sleep(kClipboardRetryMs);
    if (!open) return;
    ::EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* p = ::GlobalLock(memory)) {
            std::memcpy(p, text.c_str(), bytes);
            ::GlobalUnlock(memory);
            // The clipboard owns the memory once it took it.
            if (!::SetClipboardData(CF_UNICODETEXT, memory)) ::GlobalFree(memory);
        } else {
            ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}
