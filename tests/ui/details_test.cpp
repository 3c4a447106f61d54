// The Details tab as a user meets it: Veyra started in full mode on that tab, its table read
// from outside while vhelper copies start and end, sorted by clicking headings, a column hidden
// through the heading's context menu, column widths kept across a restart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "driver.h"

namespace veyra::ui {
namespace {

constexpr int kTabControlId = 1001;
constexpr int kDetailsListId = 1016;
constexpr int kDetailsTab = 3;
constexpr int kServicesTab = 4;
constexpr int kServiceListId = 1003;
constexpr UINT kCmdHideColumn = 32854;
constexpr UINT kCmdSpeedPaused = 32786;
constexpr int kDefaultWidth = 123;

constexpr int kColName = 0;
constexpr int kColPid = 2;
constexpr int kColStatus = 3;
constexpr int kColUser = 4;
constexpr int kColDescription = 31;

// New and ended processes show within this time.
constexpr Millis kAnnounce{2000};
// Waiting on past kAnnounce tells a late row from one that never comes.
constexpr Millis kDiagnosticWait{10000};

// The 33 headings, in column order.
const std::vector<std::wstring> kHeadings = {
    L"名称",
    L"类型",
    L"PID",
    L"状态",
    L"用户名",
    L"会话 ID",
    L"CPU",
    L"CPU 时间",
    L"内存-工作集",
    L"内存-工作集峰值",
    L"内存-工作集增量)",
    L"内存-专用工作集",
    L"内存-提交大小",
    L"内存-页面缓冲池",
    L"内存-非页面缓冲池",
    L"页面错误",
    L"页面错误增量",
    L"基本优先级",
    L"句柄数",
    L"线程数",
    L"用户对象",
    L"GDI 对象",
    L"I/O 读取",
    L"I/O 写入",
    L"I/O 其他",
    L"I/O 读取字节",
    L"I/O 写入字节",
    L"I/O 其他字节",
    L"映像完整路径",
    L"命令行",
    L"用户帐户控制（UAC）虚拟化",
    L"描述",
    L"数据执行保护",
};
const std::vector<int> kDefaultShown = {0, 1, 2, 3, 4, 6, 11, 31};

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

std::wstring CurrentUserName() {
    wchar_t user[256] = {};
    DWORD chars = 256;
    return GetUserNameW(user, &chars) ? user : L"";
}

std::wstring Lower(std::wstring s) {
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return towlower(c); });
    return s;
}

// ---- reading the Details list ------------------------------------------------------------

// One column of every row, read in the list's own process, one row at a time: a row inserted or
// deleted meanwhile can make a row show twice or not at all.
std::vector<std::wstring> ColumnTextsOnce(HWND list, int column) {
    std::vector<std::wstring> texts;
    const int rows = ListRowCount(list);
    if (rows <= 0) return texts;
    constexpr size_t kChars = 512;
    RemoteBuffer remote(WindowPid(list), sizeof(LVITEMW) + kChars * sizeof(wchar_t));
    if (!remote.Valid()) return texts;
    auto* remoteText = static_cast<wchar_t*>(remote.Address(sizeof(LVITEMW)));
    for (int r = 0; r < rows; ++r) {
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = remoteText;
        item.cchTextMax = static_cast<int>(kChars);
        const wchar_t empty = L'\0';
        if (!remote.Write(0, &item, sizeof(item)) ||
            !remote.Write(sizeof(LVITEMW), &empty, sizeof(empty)) ||
            !SendWithTimeout(list, LVM_GETITEMTEXTW, r,
                             reinterpret_cast<LPARAM>(remote.Address()))) {
            texts.emplace_back();
            continue;
        }
        texts.push_back(remote.ReadString(remoteText, kChars));
    }
    return texts;
}

// One column of every row, read until two readings agree, so that processes starting and ending
// meanwhile cannot hide a row that stays.
std::vector<std::wstring> ColumnTexts(HWND list, int column) {
    std::vector<std::wstring> last = ColumnTextsOnce(list, column);
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::vector<std::wstring> again = ColumnTextsOnce(list, column);
        if (again == last) break;
        last = std::move(again);
    }
    return last;
}

// The row showing this pid, or -1.
int RowOfPid(HWND list, DWORD pid) {
    const std::vector<std::wstring> pids = ColumnTexts(list, kColPid);
    for (size_t r = 0; r < pids.size(); ++r)
        if (pids[r] == std::to_wstring(pid)) return static_cast<int>(r);
    return -1;
}

HWND HeaderOf(HWND list) {
    LRESULT header = 0;
    SendWithTimeout(list, LVM_GETHEADER, 0, 0, &header);
    return reinterpret_cast<HWND>(header);
}

// Column indices from left to right as shown.
std::vector<int> ColumnOrder(HWND list) {
    const int count = ListColumnCount(list);
    std::vector<int> order(static_cast<size_t>(std::max(count, 0)));
    RemoteBuffer remote(WindowPid(list), order.size() * sizeof(int));
    LRESULT ok = 0;
    if (order.empty() || !remote.Valid() ||
        !SendWithTimeout(list, LVM_GETCOLUMNORDERARRAY, order.size(),
                         reinterpret_cast<LPARAM>(remote.Address()), &ok) ||
        !ok || !remote.Read(0, order.data(), order.size() * sizeof(int)))
        return {};
    return order;
}

// The heading of a column in the header's client coordinates.
std::optional<RECT> HeadingRect(HWND header, int column) {
    RemoteBuffer remote(WindowPid(header), sizeof(RECT));
    RECT r{};
    LRESULT ok = 0;
    if (!remote.Valid() ||
        !SendWithTimeout(header, HDM_GETITEMRECT, column,
                         reinterpret_cast<LPARAM>(remote.Address()), &ok) ||
        !ok || !remote.Read(0, &r, sizeof(r)))
        return std::nullopt;
    return r;
}

POINT CentreOf(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// ---- the fixture -------------------------------------------------------------------------

class DetailsTabTest : public ::testing::Test {
protected:
    static veyra::SettingsRecord FullModeOnDetails() {
        veyra::SettingsRecord s = veyra::MakeDefaultSettings();
        s.moreDetails = 1;
        s.selectedTab = kDetailsTab;
        return s;
    }

    // Starts Veyra from this test's folder (with `settings` as its Veyra.CFG when given) and
    // finds its Details list; false (and a failure) when it did not come up on that tab.
    bool Start(const std::optional<veyra::SettingsRecord>& settings = FullModeOnDetails()) {
        std::optional<std::vector<uint8_t>> bytes;
        if (settings) bytes = SettingsFileBytes(*settings);
        if (!veyra_.Start(dir_.Path(), bytes)) {
            ADD_FAILURE() << "Veyra.exe could not be started from " << Narrow(dir_.Path());
            return false;
        }
        main_ = veyra_.MainWindow();
        if (!main_) {
            ADD_FAILURE() << "no main window appeared"
                          << (veyra_.Running() ? "" : " (Veyra.exe ended)");
            return false;
        }
        HWND tab = FindControl(main_, kTabControlId);
        list_ = FindControl(main_, kDetailsListId);
        if (!tab || !list_) {
            ADD_FAILURE() << "no tab control or no Details list";
            return false;
        }
        if (!WaitFor([&] { return TabSelection(tab) == kDetailsTab && IsVisible(list_); })) {
            ADD_FAILURE() << "the Details tab is not the one shown (tab " << TabSelection(tab)
                          << ")";
            return false;
        }
        view_ = GetParent(list_);
        header_ = HeaderOf(list_);
        // Veyra's own row shows once the table is filled.
        if (!WaitFor([&] { return RowOfPid(list_, veyra_.Pid()) >= 0; }, kFirstWindowTimeout)) {
            ADD_FAILURE() << "Veyra's own process never showed in the Details list";
            return false;
        }
        return true;
    }

    // Waits for the helper's row; its index, or -1 (and a failure) when it did not show.
    int WaitForRow(const Process& helper, std::chrono::steady_clock::time_point since) {
        int row = -1;
        WaitFor([&] { return (row = RowOfPid(list_, helper.Pid())) >= 0; },
                kAnnounce + kDiagnosticWait);
        const auto waited =
            std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - since);
        if (row < 0) {
            ADD_FAILURE() << "pid " << helper.Pid() << " never showed";
        } else {
            EXPECT_LE(waited.count(), kAnnounce.count())
                << "pid " << helper.Pid() << " showed late";
        }
        return row;
    }

    // Moves the real pointer over a heading, in front of everything; false when it is covered.
    bool PointerOverHeading(int column, POINT& at) {
        SetForegroundWindow(main_);
        const std::optional<RECT> heading = HeadingRect(header_, column);
        if (!heading) return false;
        at = CentreOf(*heading);
        ClientToScreen(header_, &at);
        return RealMove(at) && WaitFor([&] {
                   POINT now{};
                   return GetCursorPos(&now) && now.x == at.x && now.y == at.y;
               }) &&
               WindowFromPoint(at) == header_;
    }

    // Clicks a heading and returns once the click has been handled. A sent message is handled
    // before any posted one, so each round trip lets at most one of the click's three posted
    // messages through: one more round trip than there are messages covers them all.
    bool ClickHeading(int column) {
        const std::optional<RECT> r = HeadingRect(header_, column);
        if (!r || !ClickClient(header_, CentreOf(*r))) return false;
        for (int i = 0; i < 4; ++i)
            if (!WaitUntilIdle(main_)) return false;
        return true;
    }

    TempDir dir_;  // declared first: Veyra ends before its folder goes
    VeyraProcess veyra_;
    HWND main_ = nullptr;
    HWND list_ = nullptr;
    HWND view_ = nullptr;
    HWND header_ = nullptr;
};

TEST_F(DetailsTabTest, DefaultColumnsOfTheCatalogue) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(ListHeaderTexts(list_), kHeadings);

    const std::vector<int> widths = ListColumnWidths(list_);
    ASSERT_EQ(widths.size(), kHeadings.size());
    for (size_t i = 0; i < widths.size(); ++i) {
        const bool shown =
            std::count(kDefaultShown.begin(), kDefaultShown.end(), static_cast<int>(i)) > 0;
        EXPECT_EQ(widths[i], shown ? kDefaultWidth : 0) << Narrow(kHeadings[i]);
    }
    // Hidden columns wait at the left edge, where their zero width hides them; the shown ones
    // follow in catalogue order.
    const std::vector<int> order = ColumnOrder(list_);
    ASSERT_EQ(order.size(), kHeadings.size());
    const std::vector<int> visibleOrder(order.end() - static_cast<long>(kDefaultShown.size()),
                                        order.end());
    EXPECT_EQ(visibleOrder, kDefaultShown);
}

TEST_F(DetailsTabTest, HelperRowAppearsAndGoes) {
    ASSERT_TRUE(Start());
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--exit-after", L"120000"}));
    const int row = WaitForRow(helper, std::chrono::steady_clock::now());
    ASSERT_GE(row, 0);
    EXPECT_EQ(Lower(CellText(list_, row, kColName)), L"vhelper.exe");
    EXPECT_EQ(CellText(list_, row, kColPid), std::to_wstring(helper.Pid()));
    EXPECT_EQ(CellText(list_, row, kColStatus), L"Running");
    // The row goes up as soon as the process is seen; its slowly read facts
    // (user, version resource) follow shortly.
    const auto filled = [&] {
        const int r = RowOfPid(list_, helper.Pid());
        return r >= 0 && !CellText(list_, r, kColDescription).empty() && !CellText(list_, r, kColUser).empty();
    };
    EXPECT_TRUE(WaitFor(filled, kAnnounce + kDiagnosticWait)) << "the facts of the new row never came";
    const int filledRow = RowOfPid(list_, helper.Pid());
    ASSERT_GE(filledRow, 0);
    EXPECT_EQ(Lower(CellText(list_, filledRow, kColName)), L"vhelper.exe");
    EXPECT_EQ(CellText(list_, filledRow, kColUser), CurrentUserName());
    EXPECT_EQ(CellText(list_, filledRow, kColDescription), L"Veyra test helper");

    helper.Kill();
    ASSERT_TRUE(helper.WaitExit());
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_TRUE(
        WaitFor([&] { return RowOfPid(list_, helper.Pid()) < 0; }, kAnnounce + kDiagnosticWait))
        << "the row of the ended helper stayed";
    const auto waited =
        std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - ended);
    EXPECT_LE(waited.count(), kAnnounce.count()) << "the row went late";
    const int own = RowOfPid(list_, veyra_.Pid());
    ASSERT_GE(own, 0);
    // Veyra's own version resource names it, as any well-made program's does.
    EXPECT_EQ(CellText(list_, own, kColDescription), L"Veyra Task Manager");
}

TEST_F(DetailsTabTest, HeadingClicksSortByPidAndByNameBothWays) {
    ASSERT_TRUE(Start());
    // A few more rows, so that the order has something to show.
    Process helpers[3];
    for (Process& h : helpers) ASSERT_TRUE(StartHelper(h, {L"--exit-after", L"120000"}));
    for (Process& h : helpers) ASSERT_GE(WaitForRow(h, std::chrono::steady_clock::now()), 0);

    auto pidsShown = [&] {
        std::vector<long> pids;
        for (const std::wstring& text : ColumnTexts(list_, kColPid))
            pids.push_back(std::wcstol(text.c_str(), nullptr, 10));
        return pids;
    };
    auto ascending = [](std::vector<long> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    auto descending = [](std::vector<long> v) {
        std::sort(v.rbegin(), v.rend());
        return v;
    };
    const std::vector<long> before = pidsShown();
    const auto digits = [](long v) { return std::to_string(v).size(); };
    if (digits(ascending(before).front()) == digits(ascending(before).back()))
        std::cout << "note: every pid has the same number of digits\n";

    // Another heading first sorts ascending; the same heading again turns the order round.
    ASSERT_TRUE(ClickHeading(kColPid));
    std::vector<long> shown = pidsShown();
    EXPECT_EQ(shown, ascending(shown));
    ASSERT_TRUE(ClickHeading(kColPid));
    shown = pidsShown();
    EXPECT_EQ(shown, descending(shown));

    // Names follow the system's string comparison.
    auto namesInOrder = [&](bool up) {
        const std::vector<std::wstring> names = ColumnTexts(list_, kColName);
        for (size_t i = 1; i < names.size(); ++i) {
            const int c = lstrcmpW(names[i - 1].c_str(), names[i].c_str());
            if (up ? c > 0 : c < 0) {
                ADD_FAILURE() << "rows " << i - 1 << " and " << i
                              << " out of order: " << Narrow(names[i - 1]) << ", "
                              << Narrow(names[i]);
                return false;
            }
        }
        return names.size() > 3;
    };
    ASSERT_TRUE(ClickHeading(kColName));
    EXPECT_TRUE(namesInOrder(true));
    ASSERT_TRUE(ClickHeading(kColName));
    EXPECT_TRUE(namesInOrder(false));
    ASSERT_TRUE(ClickHeading(kColPid));
    shown = pidsShown();
    EXPECT_EQ(shown, ascending(shown)) << "a new sort column starts ascending";
}

// "转到服务" of a row's menu, chosen with its key, brings the Services tab to the front.
TEST_F(DetailsTabTest, GoToServiceFromTheRowMenuShowsTheServicesTab) {
    ASSERT_TRUE(Start());
    const int row = RowOfPid(list_, veyra_.Pid());
    ASSERT_GE(row, 0);
    POINT at{};
    ASSERT_TRUE(OpenRowMenu(veyra_.Pid(), main_, list_, row, &at)) << "no row menu";
    EXPECT_TRUE(ChooseMenuKey(veyra_.Pid(), 'S')) << "the menu did not take its key";

    HWND tab = FindControl(main_, kTabControlId);
    EXPECT_EQ(Eventually([&] { return TabSelection(tab); }, kServicesTab), kServicesTab);
    HWND services = FindControl(main_, kServiceListId);
    ASSERT_NE(services, nullptr);
    EXPECT_TRUE(WaitFor([&] { return IsVisible(services) && !IsVisible(list_); }))
        << "the Services list is not the one shown";
    // Where the user clicked, the Services list is now the window on the screen.
    ASSERT_TRUE(WaitUntilIdle(main_));
    const HWND hit = WindowFromPoint(at);
    EXPECT_TRUE(hit == services || IsChild(services, hit));
    SaveWindowPng(main_, JoinPath(OutputDir(CurrentTestName()), L"details_go_to_service.png"));
}

// "Hide column" from the heading's menu, with a right-click and keys as a user gives them.
TEST_F(DetailsTabTest, HeadingMenuHidesTheColumn) {
    ASSERT_TRUE(Start());
    const std::vector<int> before = ListColumnWidths(list_);
    ASSERT_EQ(before.size(), kHeadings.size());
    ASSERT_EQ(before[kColUser], kDefaultWidth);

    POINT at{};
    ASSERT_TRUE(PointerOverHeading(kColUser, at)) << "the heading is covered";
    ASSERT_TRUE(RightClickForMenu(veyra_.Pid(), at)) << "no menu opened on the heading";
    // Its first item is "Hide column".
    ASSERT_TRUE(RealKeys({VK_DOWN, VK_RETURN}));
    EXPECT_TRUE(WaitFor([&] { return OpenPopupMenu(veyra_.Pid()) == nullptr; }));
    ASSERT_TRUE(WaitUntilIdle(main_));

    std::vector<int> expected = before;
    expected[kColUser] = 0;
    EXPECT_EQ(Eventually([&] { return ListColumnWidths(list_); }, expected), expected);
    const std::vector<int> order = ColumnOrder(list_);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), kColUser) << "a hidden column moves to the left edge";

    // The heading is forgotten once used: the command alone hides nothing more.
    ASSERT_TRUE(SendCommand(view_, kCmdHideColumn));
    ASSERT_TRUE(WaitUntilIdle(main_));
    EXPECT_EQ(ListColumnWidths(list_), expected);

    // And the column stays hidden at the next start.
    ASSERT_TRUE(veyra_.Close());
    const std::optional<veyra::SettingsRecord> saved = veyra_.Settings();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->detailColumns[kColUser].width, 0);
}

TEST_F(DetailsTabTest, ColumnWidthsComeBackAfterARestart) {
    ASSERT_TRUE(Start());
    struct Change {
        int column;
        int width;
    };
    const Change changes[] = {
        {kColUser, 200},        // a shown column made wider
        {kColDescription, 60},  // and one narrower
        {7, 90},                // a hidden one (CPU time) shown
        {kColPid, 0},           // a shown one hidden
    };
    for (const Change& c : changes) {
        LRESULT ok = 0;
        ASSERT_TRUE(
            SendWithTimeout(list_, LVM_SETCOLUMNWIDTH, c.column, MAKELPARAM(c.width, 0), &ok));
        EXPECT_TRUE(ok) << c.column;
    }
    const std::vector<int> set = ListColumnWidths(list_);
    ASSERT_EQ(set.size(), kHeadings.size());
    for (const Change& c : changes) ASSERT_EQ(set[c.column], c.width) << c.column;

    ASSERT_TRUE(veyra_.Close());
    const std::optional<veyra::SettingsRecord> saved = veyra_.Settings();
    ASSERT_TRUE(saved);
    for (size_t i = 0; i < set.size(); ++i) EXPECT_EQ(saved->detailColumns[i].width, set[i]) << i;

    ASSERT_TRUE(Start(std::nullopt));  // the file it saved
    EXPECT_EQ(ListColumnWidths(list_), set);
}

// A column that a scroll of the list brings into view shows its cells, whichever way the list
// was scrolled: here by LVM_SCROLL, as a program scrolls it, which sends no WM_HSCROLL. With the
// refresh paused no tick comes to repaint a row whose figures changed, so what the scroll
// uncovered must be drawn in full by the scroll itself.
TEST_F(DetailsTabTest, ColumnsScrolledIntoViewShowTheirCellsWithoutATick) {
    veyra::SettingsRecord settings = FullModeOnDetails();
    // Every column shown: the table is far wider than the window.
    for (veyra::DetailColumnSetting& c : settings.detailColumns) {
        c.width = kDefaultWidth;
        c.shown = 1;
    }
    ASSERT_TRUE(Start(settings));
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--exit-after", L"120000"}));
    int row = WaitForRow(helper, std::chrono::steady_clock::now());
    ASSERT_GE(row, 0);
    ASSERT_TRUE(WaitFor([&] { return CellText(list_, RowOfPid(list_, helper.Pid()), kColDescription) == L"Veyra test helper"; }))
        << "the helper's description never filled";
    row = RowOfPid(list_, helper.Pid());
    ASSERT_TRUE(SendWithTimeout(list_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE));
    RealMove({0, 0});
    SetForegroundWindow(main_);
    ASSERT_TRUE(SendCommand(main_, kCmdSpeedPaused));
    ASSERT_TRUE(WaitUntilIdle(main_));

    const std::optional<RECT> heading = HeadingRect(header_, kColDescription);
    ASSERT_TRUE(heading);
    const RECT client = ClientRect(list_);
    ASSERT_GE(heading->left, client.right) << "the Description column is in view from the start";
    // Scroll just far enough that the Description column comes in at the right: what comes
    // into view is a strip the list paints at once.
    const int dx = heading->left - client.right + kDefaultWidth;
    // (Wine's list does not scroll sideways for the arrow keys; LVM_SCROLL is the way in.)
    ASSERT_TRUE(SendWithTimeout(list_, LVM_SCROLL, static_cast<WPARAM>(dx), 0));
    ASSERT_TRUE(WaitUntilIdle(main_));

    // The cell's place on the screen now, and what it shows there.
    const auto cellInk = [&] {
        RemoteBuffer remote(WindowPid(list_), sizeof(RECT));
        RECT r{};
        r.top = kColDescription;
        r.left = LVIR_BOUNDS;
        LRESULT ok = 0;
        const int now = RowOfPid(list_, helper.Pid());
        if (now < 0 || !remote.Write(0, &r, sizeof r) ||
            !SendWithTimeout(list_, LVM_GETSUBITEMRECT, static_cast<WPARAM>(now), reinterpret_cast<LPARAM>(remote.Address()), &ok) ||
            !ok || !remote.Read(0, &r, sizeof r))
            return -1;
        // Inside the cell's separators, and only what the list shows of it.
        r.left = std::max(r.left + 2, 0L);
        r.right = std::min(r.right - 2, client.right);
        if (r.right - r.left < 40) return -1;
        MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return InkCount(ScreenPixels(r));
    };
    // The time of two ticks at the normal speed, had there been any.
    int ink = 0;
    const bool shown = WaitFor([&] { return (ink = cellInk()) > 20; }, Millis(2000), Millis(100));
    SaveWindowPng(main_, JoinPath(OutputDir(CurrentTestName()), L"details_scrolled.png"));
    EXPECT_TRUE(shown) << "the Description cell stayed blank after the scroll (ink " << ink << ")";
}

// The share of a screen rectangle's pixels in one colour (0x00RRGGBB).
double ShareOf(const RECT& screen, uint32_t rgb) {
    const std::vector<uint32_t> pixels = ScreenPixels(screen);
    if (pixels.empty()) return 0;
    return static_cast<double>(std::count(pixels.begin(), pixels.end(), rgb)) /
           static_cast<double>(pixels.size());
}

uint32_t ScreenRgb(COLORREF c) {
    return (static_cast<uint32_t>(GetRValue(c)) << 16) |
           (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// The window with the keyboard focus in the thread of `hwnd`.
HWND FocusIn(HWND hwnd) {
    GUITHREADINFO info{sizeof info};
    return GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &info) ? info.hwndFocus
                                                                            : nullptr;
}

// A clicked row is drawn selected while the pointer rests on it (selected and hot at once) and
// after the keyboard focus has left the list. Wine opens no list-view theme, so these are the
// plain fills that stand in for the theme's hot-selected and not-focused states; they must not
// vanish.
TEST_F(DetailsTabTest, ClickedRowStaysHighlightedUnderThePointerAndWithoutFocus) {
    ASSERT_TRUE(Start());
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--exit-after", L"120000"}));
    ASSERT_GE(WaitForRow(helper, std::chrono::steady_clock::now()), 0);
    const uint32_t fill = ScreenRgb(GetSysColor(COLOR_MENUHILIGHT));
    const auto rowOnScreen = [&](RECT& screen) {
        const int row = RowOfPid(list_, helper.Pid());
        const std::optional<RECT> r = row >= 0 ? ListRowRect(list_, row) : std::nullopt;
        if (!r) return false;
        screen = *r;
        MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&screen), 2);
        return true;
    };
    RECT screen{};
    ASSERT_TRUE(rowOnScreen(screen));
    EXPECT_LT(ShareOf(screen, fill), 0.1) << "the row is highlighted before it is clicked";

    SetForegroundWindow(main_);
    ASSERT_TRUE(RealClick(CentreOf(screen)));
    ASSERT_TRUE(WaitFor([&] {
        return SelectedRows(list_) == std::vector<int>{RowOfPid(list_, helper.Pid())};
    })) << "the click selected nothing";
    const auto highlighted = [&] { return rowOnScreen(screen) && ShareOf(screen, fill) > 0.4; };
    // The pointer is still on the row.
    EXPECT_TRUE(WaitFor(highlighted)) << "the selected row under the pointer is not highlighted";
    const std::wstring dir = OutputDir(CurrentTestName());
    SaveWindowPng(main_, JoinPath(dir, L"details_selected_hot.png"));

    // The keyboard focus moves on to the next control of the tab.
    ASSERT_EQ(FocusIn(main_), list_);
    ASSERT_TRUE(RealKeys({VK_TAB}));
    ASSERT_TRUE(WaitFor([&] { return FocusIn(main_) != list_; })) << "the focus stayed in the list";
    EXPECT_TRUE(WaitFor(highlighted))
        << "the selected row of a list without focus is not highlighted";
    SaveWindowPng(main_, JoinPath(dir, L"details_selected_unfocused.png"));
}

// A click on a heading puts the theme's sort arrow over that column: at the arrow's own size,
// in the middle of the heading's top edge (Wine opens the header theme, so this is the themed
// drawing).
TEST_F(DetailsTabTest, SortArrowSitsAtTheTopMiddleOfTheClickedHeading) {
    ASSERT_TRUE(Start());
    const std::optional<RECT> heading = HeadingRect(header_, kColPid);
    ASSERT_TRUE(heading);
    RECT screen = *heading;
    MapWindowPoints(header_, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    // The pointer away from the header, so no heading is drawn hot.
    const RECT listRect = WindowRect(list_);
    const POINT away{(listRect.left + listRect.right) / 2, listRect.bottom - 30};
    // A picture of the heading once it holds still (the pressed and hot looks pass).
    const auto stillPicture = [&](std::vector<uint32_t>& picture) {
        std::vector<uint32_t> last;
        return WaitFor([&] {
            for (int i = 0; i < 3; ++i) WaitUntilIdle(main_);
            picture = ScreenPixels(screen);
            const bool still = !picture.empty() && picture == last;
            last = picture;
            return still;
        });
    };
    SetForegroundWindow(main_);
    ASSERT_TRUE(RealMove(away));
    std::vector<uint32_t> before;
    ASSERT_TRUE(stillPicture(before));

    POINT at{};
    ASSERT_TRUE(PointerOverHeading(kColPid, at));
    ASSERT_TRUE(RealClick(at));
    ASSERT_TRUE(RealMove(away));
    const int width = screen.right - screen.left, height = screen.bottom - screen.top;
    const int middle = width / 2;
    // The box around what the click changed; the heading may still show hot for a moment after
    // the pointer left, so the box is judged until it holds or the wait ends.
    RECT changed{};
    const auto arrowAlone = [&] {
        std::vector<uint32_t> after;
        if (!stillPicture(after) || after.size() != before.size() ||
            after.size() != static_cast<size_t>(width * height))
            return false;
        changed = RECT{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (after[static_cast<size_t>(y * width + x)] !=
                    before[static_cast<size_t>(y * width + x)]) {
                    changed.left = std::min<LONG>(changed.left, x);
                    changed.top = std::min<LONG>(changed.top, y);
                    changed.right = std::max<LONG>(changed.right, x + 1);
                    changed.bottom = std::max<LONG>(changed.bottom, y + 1);
                }
        return changed.right > changed.left &&
               std::abs((changed.left + changed.right) / 2 - middle) <= 2 && changed.top <= 2 &&
               changed.bottom <= height / 2 && changed.right - changed.left <= width / 4;
    };
    EXPECT_TRUE(WaitFor(arrowAlone))
        << "after the click the heading changed at " << changed.left << "," << changed.top << " to "
        << changed.right << "," << changed.bottom << " of a " << width << " x " << height
        << " heading: the arrow belongs at the middle of its top edge, at its own size";
    SaveScreenRectPng(screen, JoinPath(OutputDir(CurrentTestName()), L"pid_heading.png"));
}

TEST_F(DetailsTabTest, Screenshot) {
    ASSERT_TRUE(Start());
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--exit-after", L"120000"}));
    ASSERT_GE(WaitForRow(helper, std::chrono::steady_clock::now()), 0);
    // Newest first: sorted by PID, descending (the first click sorts ascending).
    ASSERT_TRUE(ClickHeading(kColPid));
    ASSERT_TRUE(ClickHeading(kColPid));
    LRESULT perPage = 0;
    ASSERT_TRUE(SendWithTimeout(list_, LVM_GETCOUNTPERPAGE, 0, 0, &perPage));
    const int row = RowOfPid(list_, helper.Pid());
    EXPECT_GE(row, 0);
    EXPECT_LT(row, perPage) << "the helper's row is off the screen";

    const std::wstring path = JoinPath(OutputDir(CurrentTestName()), L"details.png");
    ASSERT_TRUE(SaveWindowPng(main_, path));
    const std::optional<SIZE> size = PictureSize(path);
    ASSERT_TRUE(size);
    const RECT r = WindowRect(main_);
    EXPECT_EQ(size->cx, r.right - r.left);
    EXPECT_EQ(size->cy, r.bottom - r.top);
    std::cout << "screenshot: " << Narrow(path) << "\n";
}

}  // namespace
}  // namespace veyra::ui
