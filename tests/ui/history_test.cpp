// The process history window, end to end: a helper burns a core for five seconds and exits
// with code 7 while an idle helper runs on; the user opens the history, drags over the burn on
// the graph and reads the list, then drags a span from before the burn.

#include "driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <thread>

using namespace veyra::ui;

namespace {

// A PID cell as a number; a cell read while the list refills may be empty (-1 then).
long PidText(const std::wstring& cell) {
    wchar_t* end = nullptr;
    const long pid = std::wcstol(cell.c_str(), &end, 10);
    return end != cell.c_str() && *end == 0 ? pid : -1;
}

constexpr int kProcessesTab = 0;
constexpr int kProcessListId = 1000;
constexpr UINT kCmdHistory = 33001;
constexpr int kHistoryListId = 1101;
constexpr int kHistoryGraphId = 1103;
constexpr int kHistorySpanId = 1100;
constexpr wchar_t kHistoryTitle[] = L"进程历史记录";

constexpr int kColName = 0;
constexpr int kColPid = 1;
constexpr int kColEnd = 3;
constexpr int kColExitCode = 4;
constexpr int kColCpu = 5;
constexpr int kColCpuTime = 7;

// While fewer than this many seconds are kept, the graph shows this many, the newest at its
// right edge (the whole run of this test fits well inside).
constexpr double kAxisSeconds = 60;
constexpr uint32_t kSpanMark = 0x466EAA;
constexpr uint32_t kGraphBackground = 0xFFFFFF;

using Clock = std::chrono::steady_clock;

double SecondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// "h:mm:ss.fff" in seconds.
double SecondsOfCpuTime(const std::wstring& text) {
    unsigned hours = 0, minutes = 0;
    double seconds = 0;
    if (swscanf(text.c_str(), L"%u:%u:%lf", &hours, &minutes, &seconds) != 3) return 0;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

int RowOfPid(const Table& table, DWORD pid) {
    for (size_t r = 0; r < table.size(); ++r)
        if (table[r].size() > kColPid && table[r][kColPid] == std::to_wstring(pid))
            return static_cast<int>(r);
    return -1;
}

// The darkest pixel of a list row on the screen, as the mean of its channels: black text
// leaves pixels near 0, grey text none below its grey.
int DarkestOfRow(HWND list, int row) {
    const std::optional<RECT> r = ListRowRect(list, row);
    if (!r) return -1;
    POINT tl{r->left, r->top}, br{r->right, r->bottom};
    ClientToScreen(list, &tl);
    ClientToScreen(list, &br);
    int darkest = 255;
    for (uint32_t p : ScreenPixels({tl.x, tl.y, br.x, br.y}))
        darkest = std::min(
            darkest, static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3);
    return darkest;
}

class HistoryWindowTest : public ::testing::Test {
protected:
    TempDir dir_;
    VeyraProcess veyra_;
};

TEST_F(HistoryWindowTest, DragOverABurnListsTheEndedHelperFirstAndAnEarlierSpanDropsIt) {
    HWND main = nullptr;
    ASSERT_TRUE(StartOnTab(veyra_, dir_.Path(), kProcessesTab, kProcessListId, &main));
    const Clock::time_point veyraUp = Clock::now();

    Process idle;
    ASSERT_TRUE(StartHelper(idle, {}));
    // Seconds of the idle helper alone, so that a span before the burn can hold it.
    std::this_thread::sleep_for(std::chrono::seconds(4));

    Process burner;
    const Clock::time_point burnStart = Clock::now();
    ASSERT_TRUE(
        StartHelper(burner, {L"--burn", L"100", L"--exit-after", L"5000", L"--exit-code", L"7"}));
    ASSERT_TRUE(burner.WaitExit(Millis(30000)));
    const Clock::time_point burnEnd = Clock::now();
    ASSERT_EQ(burner.ExitCode(), 7u);
    // A second or two after the burn on the graph.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    ASSERT_TRUE(SendCommand(main, kCmdHistory));
    HWND dlg = WaitForTopLevelWindow(veyra_.Pid(), kHistoryTitle);
    ASSERT_NE(dlg, nullptr) << "the history window did not open";
    HWND list = FindControl(dlg, kHistoryListId);
    HWND graph = FindControl(dlg, kHistoryGraphId);
    ASSERT_TRUE(list && graph);

    // The whole kept hour at first: both helpers are there, the burner with its end and code.
    Table table;
    ASSERT_TRUE(WaitFor([&] {
        table = ReadList(list);
        const int b = RowOfPid(table, burner.Pid());
        return b >= 0 && RowOfPid(table, idle.Pid()) >= 0 && table[b][kColExitCode] == L"7";
    })) << "the helpers are not both in the whole hour's list";
    EXPECT_EQ(table[RowOfPid(table, idle.Pid())][kColEnd], L"");
    EXPECT_NE(table[RowOfPid(table, burner.Pid())][kColEnd], L"");

    // Pixel column of a moment: the newest second is at the right edge.
    const RECT g = WindowRect(graph);
    const int width = g.right - g.left;
    const int midY = (g.top + g.bottom) / 2;
    const auto xOf = [&](Clock::time_point t) {
        const double back = SecondsBetween(t, Clock::now());
        return g.left + static_cast<int>((width - 1) - back * (width - 1) / (kAxisSeconds - 1));
    };
    ASSERT_LT(SecondsBetween(veyraUp, Clock::now()), kAxisSeconds - 10)
        << "the run took too long for the one-minute axis this test reckons with";

    SetForegroundWindow(dlg);
    const POINT from{xOf(burnStart - std::chrono::seconds(1)), midY};
    const POINT to{xOf(burnEnd + std::chrono::milliseconds(1500)), midY};
    ASSERT_TRUE(RealDrag(from, to));

    // The burner tops the list, ended with code 7, at about one core's share.
    SYSTEM_INFO si{};
    GetNativeSystemInfo(&si);
    const double oneCore = 100.0 / static_cast<double>(si.dwNumberOfProcessors);
    ASSERT_TRUE(WaitFor([&] {
        table = ReadList(list);
        return !table.empty() && table[0].size() > kColCpu &&
               table[0][kColPid] == std::to_wstring(burner.Pid());
    })) << "the burner does not top the span's list; first row: "
        << (table.empty() ? std::string("none")
                          : Narrow(table[0][kColName] + L" " + table[0][kColPid]));
    EXPECT_EQ(table[0][kColName], L"vhelper.exe");
    EXPECT_EQ(table[0][kColExitCode], L"7");
    EXPECT_NE(table[0][kColEnd], L"");
    // A loaded machine gives the burner less than its core: the processor time it got over its
    // life says how much of one it had, and the span's average is that share of the machine.
    const double cpu = std::stod(table[0][kColCpu]);
    const double cpuSeconds = SecondsOfCpuTime(table[0][kColCpuTime]);
    const double burnedCores = cpuSeconds / SecondsBetween(burnStart, burnEnd);
    EXPECT_GT(burnedCores, 0.3) << "the burner hardly ran: " << cpuSeconds
                                << " s of processor time";
    const double expected = std::min(burnedCores, 1.0) * oneCore;
    // Its samples cover a little less than its life as this test timed it (the last pass
    // before it ended), so the average may come out somewhat above.
    EXPECT_GT(cpu, expected * 0.8) << "one core of " << si.dwNumberOfProcessors << " is " << oneCore
                                   << "; the burner had " << burnedCores << " of one";
    EXPECT_LT(cpu, expected * 1.45) << "one core of " << si.dwNumberOfProcessors << " is "
                                    << oneCore << "; the burner had " << burnedCores << " of one";
    // The idle helper ran through the span and is still running.
    const int idleRow = RowOfPid(table, idle.Pid());
    ASSERT_GE(idleRow, 0);
    EXPECT_EQ(table[idleRow][kColEnd], L"");
    EXPECT_EQ(table[idleRow][kColExitCode], L"");

    // The span is marked on the graph: in the strip under the plot the mark's colour inside the
    // drag and the plain background left of it, whatever the load drew above.
    WaitUntilIdle(dlg);
    const std::vector<uint32_t> strip = ScreenPixels({g.left, g.bottom - 3, g.right, g.bottom - 2});
    ASSERT_EQ(strip.size(), static_cast<size_t>(width));
    const auto inside = static_cast<size_t>((from.x + to.x) / 2 - g.left);
    const auto outside = static_cast<size_t>(std::max<long>(2, from.x - g.left - 40));
    EXPECT_EQ(strip[inside], kSpanMark);
    EXPECT_EQ(strip[outside], kGraphBackground);
    // The ended process is drawn in grey, the running one in black.
    EXPECT_GE(DarkestOfRow(list, 0), 80) << "the ended burner's row is not grey";
    EXPECT_LT(DarkestOfRow(list, idleRow), 60) << "the running helper's row is not black";
    SaveWindowPng(dlg, JoinPath(OutputDir(L"HistoryWindowTest.Burn"), L"history_burn.png"));

    // The ended burner's row menu: 转到详细信息 is greyed, the item below it is not.
    const std::optional<POINT> burnerAt = RowScreenPoint(list, 0);
    ASSERT_TRUE(burnerAt);
    HWND popup = RightClickForMenu(veyra_.Pid(), *burnerAt);
    ASSERT_TRUE(popup) << "no row menu";
    WaitUntilIdle(dlg);
    const RECT frame = WindowRect(popup);
    SaveScreenRectPng(
        frame, JoinPath(OutputDir(L"HistoryWindowTest.Burn"), L"history_ended_row_menu.png"));
    // Inside the menu's frame, whose dark edge runs through every line.
    const RECT pr{frame.left + 4, frame.top + 4, frame.right - 4, frame.bottom - 4};
    const std::vector<uint32_t> menuPixels = ScreenPixels(pr);
    const int menuWidth = pr.right - pr.left;
    const auto bands = InkBands(menuPixels, menuWidth, 200);
    ASSERT_GE(bands.size(), 2u);
    const auto darkest = [&](std::pair<int, int> band) {
        int d = 255;
        for (int y = band.first; y < band.second; ++y)
            for (int x = 0; x < menuWidth; ++x) {
                const uint32_t p = menuPixels[static_cast<size_t>(y * menuWidth + x)];
                d = std::min(
                    d, static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3);
            }
        return d;
    };
    EXPECT_GE(darkest(bands[0]), 80) << "转到详细信息 is not greyed for an ended process";
    EXPECT_LT(darkest(bands[1]), 60) << "打开文件所在的位置 is greyed";
    ASSERT_TRUE(RealKeys({VK_ESCAPE}));
    EXPECT_TRUE(WaitFor([&] { return OpenPopupMenu(veyra_.Pid()) == nullptr; }));

    // A span from before the burn: the idle helper stays, the burner goes.
    const POINT early0{xOf(burnStart - std::chrono::milliseconds(3500)), midY};
    const POINT early1{xOf(burnStart - std::chrono::milliseconds(1500)), midY};
    ASSERT_TRUE(RealDrag(early0, early1));
    ASSERT_TRUE(WaitFor([&] {
        table = ReadList(list);
        return RowOfPid(table, idle.Pid()) >= 0 && RowOfPid(table, burner.Pid()) < 0;
    })) << "a span before the burn still lists the burner, or lost the idle helper";
    SaveWindowPng(dlg, JoinPath(OutputDir(L"HistoryWindowTest.Burn"), L"history_before.png"));
    EXPECT_FALSE(WindowText(FindControl(dlg, kHistorySpanId)).empty());

    // A double-click gives the whole hour back, the burner with it.
    std::this_thread::sleep_for(Millis(GetDoubleClickTime() + 100));
    ASSERT_TRUE(RealDoubleClick({g.left + width / 2, midY}));
    EXPECT_TRUE(WaitFor([&] {
        table = ReadList(list);
        return RowOfPid(table, idle.Pid()) >= 0 && RowOfPid(table, burner.Pid()) >= 0;
    })) << "a double-click on the graph did not give the whole hour back";

    // One window at a time: the command again brings the same one forward.
    ASSERT_TRUE(SendCommand(main, kCmdHistory));
    WaitUntilIdle(main);
    int windows = 0;
    for (HWND w : TopLevelWindows(veyra_.Pid(), true))
        if (WindowText(w) == kHistoryTitle) ++windows;
    EXPECT_EQ(windows, 1);

    // Escape closes it.
    SetForegroundWindow(dlg);
    WaitUntilIdle(dlg);
    ASSERT_TRUE(RealKeys({VK_ESCAPE}));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dlg); })) << "Escape left the history window open";
}

}  // namespace

namespace {

constexpr int kHistoryCopyAllId = 1102;
constexpr int kTabControlId = 1001;
constexpr int kDetailsListId = 1016;
constexpr int kDetailsTab = 3;
constexpr int kDetailsPidColumn = 2;

std::wstring ClipboardText(HWND owner) {
    std::wstring text;
    for (int attempt = 0; attempt < 20 && !OpenClipboard(owner); ++attempt) Sleep(50);
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void ClearClipboard() {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    CloseClipboard();
}

std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find(L"\r\n", at);
        lines.push_back(text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
        if (end == std::wstring::npos) break;
        at = end + 2;
    }
    return lines;
}

class HistoryWindowCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartOnTab(veyra_, dir_.Path(), kProcessesTab, kProcessListId, &main_));
        ASSERT_TRUE(StartHelper(helper_, {L"--exit-after", L"120000"}));
        // Opened from the View menu's command, as the menu item sends it.
        ASSERT_TRUE(SendCommand(main_, kCmdHistory));
        dlg_ = WaitForTopLevelWindow(veyra_.Pid(), kHistoryTitle);
        ASSERT_NE(dlg_, nullptr);
        list_ = FindControl(dlg_, kHistoryListId);
        ASSERT_NE(list_, nullptr);
        ASSERT_TRUE(WaitFor([&] { return RowOfPid(ReadList(list_), helper_.Pid()) >= 0; }))
            << "the helper never showed in the history";
        SetForegroundWindow(dlg_);
        ASSERT_TRUE(WaitUntilIdle(dlg_));
    }

    // Opens the row menu of the helper's row with a real right-click. The rows are first put in
    // PID order, which new seconds do not change as they change the shares.
    HWND HelperRowMenu() {
        HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
        const std::optional<RECT> heading = HeaderItemScreenRect(header, kColPid);
        if (!heading || !RealClick({(heading->left + heading->right) / 2,
                                    (heading->top + heading->bottom) / 2}))
            return nullptr;
        WaitFor([&] {
            std::vector<long> pids;
            for (const auto& r : ReadList(list_)) pids.push_back(PidText(r[kColPid]));
            return std::is_sorted(pids.begin(), pids.end());
        });
        WaitUntilIdle(dlg_);
        const int row = RowOfPid(ReadList(list_), helper_.Pid());
        if (row < 0) return nullptr;
        SendWithTimeout(list_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        const std::optional<POINT> at = RowScreenPoint(list_, row);
        return at ? RightClickForMenu(veyra_.Pid(), *at) : nullptr;
    }

    TempDir dir_;
    VeyraProcess veyra_;
    Process helper_;
    HWND main_ = nullptr;
    HWND dlg_ = nullptr;
    HWND list_ = nullptr;
};

TEST_F(HistoryWindowCommands, CopyPutsTheRowOnTheClipboardAndCopyAllTheWholeList) {
    ClearClipboard();
    HWND popup = HelperRowMenu();
    ASSERT_TRUE(popup) << "no row menu";
    SaveScreenRectPng(WindowRect(popup),
                      JoinPath(OutputDir(L"HistoryWindowCommands.Copy"), L"row_menu.png"));
    // The last item, 复制: Up from no highlight wraps to it.
    ASSERT_TRUE(RealKeys({VK_UP, VK_RETURN}));
    std::wstring text;
    // Polled gently: each look holds the clipboard a moment.
    ASSERT_TRUE(WaitFor([&] { return !(text = ClipboardText(nullptr)).empty(); }, kDefaultTimeout,
                        Millis(250)))
        << "nothing was copied";
    const std::wstring start = L"vhelper.exe\t" + std::to_wstring(helper_.Pid()) + L"\t";
    EXPECT_EQ(text.substr(0, start.size()), start) << Narrow(text);
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\t'), 8) << "nine cells";

    ClearClipboard();
    HWND copyAll = FindControl(dlg_, kHistoryCopyAllId);
    ASSERT_NE(copyAll, nullptr);
    const RECT b = WindowRect(copyAll);
    ASSERT_TRUE(RealClick({(b.left + b.right) / 2, (b.top + b.bottom) / 2}));
    ASSERT_TRUE(WaitFor([&] { return !(text = ClipboardText(nullptr)).empty(); }, kDefaultTimeout,
                        Millis(250)))
        << "全部复制 copied nothing";
    const std::vector<std::wstring> lines = Lines(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0],
              L"名称\tPID\t开始时间\t结束时间\t退出代码\tCPU\t最高 CPU\tCPU 时间\t最高内存");
    const Table table = ReadList(list_);
    // The list may have gained a process between the two reads, never lost one.
    EXPECT_GE(lines.size(), table.size());
    bool helperLine = false;
    for (const std::wstring& line : lines) helperLine |= line.rfind(start, 0) == 0;
    EXPECT_TRUE(helperLine);
}

TEST_F(HistoryWindowCommands, GoToDetailsSelectsTheProcessOnTheDetailsTab) {
    HWND popup = HelperRowMenu();
    ASSERT_TRUE(popup) << "no row menu";
    ASSERT_TRUE(RealKeys({VK_DOWN, VK_RETURN}));
    HWND tab = FindControl(main_, kTabControlId);
    HWND details = FindControl(main_, kDetailsListId);
    ASSERT_TRUE(tab && details);
    EXPECT_TRUE(WaitFor([&] { return TabSelection(tab) == kDetailsTab && IsVisible(details); }))
        << "the Details tab did not come up";
    std::vector<int> selected;
    EXPECT_TRUE(WaitFor([&] {
        selected = SelectedRows(details);
        return selected.size() == 1 &&
               CellText(details, selected[0], kDetailsPidColumn) == std::to_wstring(helper_.Pid());
    })) << "the helper's Details row is not the selected one";
}

TEST_F(HistoryWindowCommands, HeadingClicksSortAndAClickOnTheGraphPicksAMoment) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    const auto pids = [&] {
        std::vector<long> out;
        for (const auto& row : ReadList(list_)) out.push_back(PidText(row[kColPid]));
        return out;
    };
    const auto clickHeading = [&](int column) {
        const std::optional<RECT> r = HeaderItemScreenRect(header, column);
        return r && RealClick({(r->left + r->right) / 2, (r->top + r->bottom) / 2});
    };
    ASSERT_TRUE(clickHeading(kColPid));
    std::vector<long> got;
    EXPECT_TRUE(WaitFor([&] {
        got = pids();
        return got.size() > 2 && std::is_sorted(got.begin(), got.end());
    })) << "PID heading did not sort upwards";
    // A second click, after the double-click time, turns the order round.
    Sleep(GetDoubleClickTime() + 100);
    ASSERT_TRUE(clickHeading(kColPid));
    EXPECT_TRUE(WaitFor([&] {
        got = pids();
        return got.size() > 2 && std::is_sorted(got.rbegin(), got.rend());
    })) << "PID heading did not sort downwards";

    // A click near the graph's right edge: one moment, while the helper runs.
    HWND graph = FindControl(dlg_, kHistoryGraphId);
    ASSERT_NE(graph, nullptr);
    const RECT g = WindowRect(graph);
    Sleep(GetDoubleClickTime() + 100);
    ASSERT_TRUE(RealClick({g.right - 3, (g.top + g.bottom) / 2}));
    HWND span = FindControl(dlg_, kHistorySpanId);
    EXPECT_TRUE(WaitFor([&] {
        const std::wstring t = WindowText(span);
        return !t.empty() && t.find(L" - ") == std::wstring::npos;
    })) << "the span text still shows a stretch: "
        << Narrow(WindowText(span));
    // The moment stays one as new seconds come in.
    EXPECT_FALSE(
        WaitFor([&] { return WindowText(span).find(L" - ") != std::wstring::npos; }, Millis(2500)))
        << "the moment grew into a stretch: " << Narrow(WindowText(span));
    EXPECT_TRUE(WaitFor([&] { return RowOfPid(ReadList(list_), helper_.Pid()) >= 0; }));
    SaveWindowPng(dlg_,
                  JoinPath(OutputDir(L"HistoryWindowCommands.Moment"), L"history_moment.png"));
}

}  // namespace
