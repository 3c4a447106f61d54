// What the search box costs.
//
//   filter_bench keys [rows]
//     One keystroke's re-filtering on the window thread: a report list of `rows` (500) rows
//     of 33 columns with process-like texts, filtered by the program's own row filter and
//     matcher as the Details tab does (search keys kept per row, hidden rows kept with their
//     texts); the search text is typed one character at a time and taken back again, and
//     each step (filter, put back, sort of the rows that came back) is timed.
//
//   filter_bench tick <Veyra.exe> <vhelper.exe> [seconds] [N] [tab] [text]
//     Veyra's processor time per refresh tick (0.5 s) on `tab` (3, Details) with N extra
//     processes (500), first with the search box empty and then holding `text` ("vhelper"),
//     measured over the same time one after the other in the same run.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench_common.h"
#include "controls/list_row_filter.h"
#include "controls/search_filter.h"

using namespace bench;

namespace {

constexpr int kColumns = 33;
constexpr int kSearchBoxId = 1080;

struct Row {
    std::vector<std::wstring> texts;
    std::wstring key;
};

std::vector<Row> MakeRows(int count) {
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        Row r;
        r.texts.resize(kColumns);
        const std::wstring n = std::to_wstring(i);
        r.texts[0] = (i % 7 == 0 ? L"vhelper" : L"proc") + n + L".exe";
        r.texts[1] = i % 3 ? L"后台进程" : L"应用";
        r.texts[2] = std::to_wstring(1000 + 4 * i);
        r.texts[3] = L"Running";
        r.texts[4] = L"root";
        r.texts[5] = L"1";
        r.texts[6] = L"00";
        r.texts[11] = std::to_wstring(1000 + i * 37) + L" K";
        r.texts[28] = L"C:\\Program Files\\应用程序 " + n + L"\\" + r.texts[0];
        r.texts[29] = L"\"" + r.texts[28] + L"\" --option value" + n + L" --another-switch";
        r.texts[31] = L"示例程序描述 Sample description " + n;
        veyra::SearchKeyBuilder key;
        for (const std::wstring& t : r.texts) key.Add(t);
        r.key = key.Take();
        rows.push_back(std::move(r));
    }
    return rows;
}

int CALLBACK ByIndex(LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a - b); }

int BenchKeys(int count) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    HWND frame = CreateWindowExW(0, L"STATIC", L"filter_bench", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 880, 660, frame,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!list) return 1;
    ShowWindow(frame, SW_SHOWNOACTIVATE);
    for (int c = 0; c < kColumns; ++c) {
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH | LVCF_TEXT;
        col.cx = c < 8 ? 90 : 0;
        wchar_t name[] = L"c";
        col.pszText = name;
        ListView_InsertColumn(list, c, &col);
    }
    std::vector<Row> rows = MakeRows(count);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.lParam = i;
        item.pszText = rows[static_cast<size_t>(i)].texts[0].data();
        const int at = ListView_InsertItem(list, &item);
        for (int c = 1; c < kColumns; ++c)
            if (!rows[static_cast<size_t>(i)].texts[static_cast<size_t>(c)].empty())
                ListView_SetItemText(list, at, c, rows[static_cast<size_t>(i)].texts[static_cast<size_t>(c)].data());
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);

    CListRowFilter filter;
    filter.columnCount = kColumns;
    filter.keyOf = [&](LPARAM data) -> std::wstring_view { return rows[static_cast<size_t>(data)].key; };
    filter.textsOf = [&](LPARAM data, std::vector<std::wstring>& texts) { texts = rows[static_cast<size_t>(data)].texts; };

    // Typed and taken back: "v", "vh", ... "vhelper1", then back to "".
    const std::wstring word = L"vhelper1";
    std::vector<std::wstring> steps;
    for (size_t n = 1; n <= word.size(); ++n) steps.push_back(word.substr(0, n));
    for (size_t n = word.size(); n-- > 0;) steps.push_back(word.substr(0, n));
    // The worst case too: everything out, everything back.
    steps.push_back(L"nothing-matches");
    steps.push_back(L"");

    std::wprintf(L"re-filtering %d rows of %d columns per keystroke:\n", count, kColumns);
    double worst = 0, sum = 0, worstFilter = 0;
    veyra::SearchFilter search;
    for (const std::wstring& text : steps) {
        search.Set(text);
        const double start = NowMs();
        const CListRowFilter::Outcome outcome = filter.Apply(list, search);
        if (outcome.restored) ListView_SortItems(list, ByIndex, 0);
        const double filtered = NowMs();
        if (outcome.redrawOff) SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        // The list paints what it shows now, as the window thread does after the keystroke.
        RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        const double painted = NowMs();
        const double ms = painted - start;
        worst = std::max(worst, ms);
        sum += ms;
        worstFilter = std::max(worstFilter, filtered - start);
        std::wprintf(L"  %-18ls %4d shown  %4d out  %4d back  filter %6.2f ms  with paint %6.2f ms\n",
                     (L"\"" + text + L"\"").c_str(), ListView_GetItemCount(list), outcome.hidden,
                     outcome.restored, filtered - start, ms);
    }
    std::wprintf(L"  longest filter %.2f ms; with the paint longest %.2f ms, mean %.2f ms over %zu keystrokes "
                 L"(limit 20 ms)\n",
                 worstFilter, worst, sum / static_cast<double>(steps.size()), steps.size());
    DestroyWindow(frame);
    return 0;
}

bool SetSearchText(HWND main, const std::wstring& text) {
    HWND box = FindChildById(main, kSearchBoxId);
    if (!box) return false;
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 10000,
                               &ignored) != 0;
}

int BenchTick(const std::wstring& veyraExe, const std::wstring& helperExe, double seconds, int n, int tab,
              const std::wstring& text) {
    std::vector<Started> helpers;
    if (!StartHelpers(helperExe, n, helpers)) {
        std::fwprintf(stderr, L"could not start %d helpers\n", n);
        return 1;
    }
    const std::wstring dir = PrepareVeyraFolder(veyraExe, L"filter_bench");
    int status = 1;
    if (WriteSettings(dir, BenchSettings(tab))) {
        Started veyra = StartProgram(dir + L"\\Veyra.exe", L"", dir);
        HWND main = veyra.process ? WaitForWindow(veyra.pid, true) : nullptr;
        if (main) {
            // Every process listed and refreshed once.
            Sleep(8000);
            std::wprintf(L"tab %d, N = %d helpers (%d processes), %.0f s each:\n", tab, n, SystemProcessCount(),
                         seconds);
            const Figures empty = Measure(veyra.pid, main, seconds);
            PrintFiguresHeader(22);
            PrintFigures(L"box empty", 22, empty);
            status = 0;
            // A Veyra without the box (an older build) is measured empty only.
            if (SetSearchText(main, text)) {
                Sleep(1000);
                const Figures filtered = Measure(veyra.pid, main, seconds);
                const std::wstring label = L"box \"" + text + L"\"";
                PrintFigures(label.c_str(), 22, filtered);
                std::wprintf(L"  ratio filtered / empty: CPU per tick %.3f (limit 1.10)\n",
                             Ratio(filtered.cpuMsPerTick, empty.cpuMsPerTick));
            } else {
                std::wprintf(L"  (no search box)\n");
            }
            PostMessageW(main, WM_CLOSE, 0, 0);
            WaitForSingleObject(veyra.process, 10000);
        }
        EndProgram(veyra);
    }
    RemoveVeyraFolder(dir);
    for (Started& h : helpers) EndProgram(h);
    return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"keys") return BenchKeys(argc > 2 ? _wtoi(argv[2]) : 500);
    if (mode == L"tick" && argc >= 4)
        return BenchTick(argv[2], argv[3], argc > 4 ? _wtof(argv[4]) : 10.0, argc > 5 ? _wtoi(argv[5]) : 500,
                         argc > 6 ? _wtoi(argv[6]) : 3, argc > 7 ? argv[7] : L"vhelper");
    std::fwprintf(stderr,
                  L"usage: filter_bench keys [rows]\n"
                  L"       filter_bench tick <Veyra.exe> <vhelper.exe> [seconds] [N] [tab] [text]\n");
    return 2;
}
