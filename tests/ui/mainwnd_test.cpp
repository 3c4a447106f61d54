// Veyra's main window as a user meets it: started from a folder of its own, with or without a
// settings file, switched between compact and full mode, closed, started twice.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include "driver.h"

namespace veyra::ui {
namespace {

using std::chrono::milliseconds;

// The window's contract with the outside world: control ids, menu, messages and commands.
constexpr int kTabControlId = 1001;
constexpr int kToggleButtonId = 1025;
constexpr int kCompactListId = 1028;
constexpr int kPerformanceItemListId = 1010;
constexpr int kPerformanceCaptionId = 1007;
constexpr int kServiceListId = 1003;
constexpr UINT kMainMenuId = 129;
constexpr UINT kMsgReloadColors = WM_USER + 116;
constexpr UINT kCmdSpeedHigh = 32783;
constexpr UINT kCmdSpeedNormal = 32784;
constexpr UINT kCmdSpeedLow = 32785;
constexpr UINT kCmdExit = 32789;

const std::wstring kTitle = L"任务管理器";
const std::wstring kElevatedTitle = L"任务管理器 (管理员)";
const std::wstring kFewerDetails = L"简略信息(D)";
const std::wstring kMoreDetails = L"详细信息";

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

veyra::Rect32 ToRect32(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

veyra::Rect32 LiveRect(HWND hwnd) {
    return ToRect32(WindowRect(hwnd));
}

// Height of the frame above and below the client area: caption and borders, plus the menu bar
// when the window has one. Readable from outside even where the menu itself is not.
int NonClientHeight(HWND hwnd) {
    const RECT w = WindowRect(hwnd);
    const RECT c = ClientRect(hwnd);
    return (w.bottom - w.top) - (c.bottom - c.top);
}

// Moves the window without resizing it, as dragging its caption would end up.
bool MoveWindowTo(HWND hwnd, int x, int y) {
    if (!SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
        return false;
    }
    return WaitFor([&] {
        const RECT r = WindowRect(hwnd);
        return r.left == x && r.top == y;
    });
}

class MainWindowTest : public ::testing::Test {
protected:
    // Starts Veyra from this test's folder; nullptr when no main window appeared.
    HWND Start(const std::optional<std::vector<uint8_t>>& settings = std::nullopt) {
        if (!veyra_.Start(dir_.Path(), settings)) {
            ADD_FAILURE() << "Veyra.exe could not be started from " << Narrow(dir_.Path());
            return nullptr;
        }
        HWND main = veyra_.MainWindow();
        if (!main) {
            ADD_FAILURE() << "no window with the property QUELT_VEYRA_001 appeared"
                          << (veyra_.Running() ? "" : " (Veyra.exe ended)");
        }
        return main;
    }

    HWND Start(const veyra::SettingsRecord& record) { return Start(SettingsFileBytes(record)); }

    static HWND Toggle(HWND main) { return FindControl(main, kToggleButtonId); }

    static bool InFullMode(HWND main) {
        HWND tab = FindControl(main, kTabControlId);
        return tab && IsVisible(tab);
    }

    // Presses the toggle button like a user and waits for the mode to change.
    static bool SwitchMode(HWND main) {
        const bool wasFull = InFullMode(main);
        HWND toggle = Toggle(main);
        return toggle && ClickButton(toggle) &&
               WaitFor([&] { return InFullMode(main) != wasFull; }) && WaitUntilIdle(main);
    }

    // Closes Veyra and returns the settings it saved; nullopt (and a failure) if it did not.
    std::optional<veyra::SettingsRecord> CloseAndReadSettings() {
        if (!veyra_.Close()) {
            ADD_FAILURE() << "Veyra did not end after WM_CLOSE";
            return std::nullopt;
        }
        return SavedSettings();
    }

    std::optional<veyra::SettingsRecord> SavedSettings() {
        std::optional<std::vector<uint8_t>> bytes = veyra_.SettingsBytes();
        if (!bytes) {
            ADD_FAILURE() << "no Veyra.CFG was written";
            return std::nullopt;
        }
        EXPECT_EQ(bytes->size(), 1526u);
        std::optional<veyra::SettingsRecord> record = veyra::ParseSettings(*bytes);
        if (!record) ADD_FAILURE() << "the saved Veyra.CFG is not a valid settings file";
        return record;
    }

    // The caption follows the elevation of Veyra's token, which the test reads for itself: Wine
    // elevates every program, Windows only those started as administrator.
    std::wstring ExpectedTitle() const {
        const std::optional<bool> elevated = ProcessElevated(veyra_.Pid());
        EXPECT_TRUE(elevated.has_value()) << "cannot read Veyra's token";
        return elevated.value_or(false) ? kElevatedTitle : kTitle;
    }

    TempDir dir_;  // declared first: Veyra ends before its folder goes
    VeyraProcess veyra_;
};

TEST_F(MainWindowTest, FirstStartOpensInCompactMode) {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WindowText(main), ExpectedTitle());

    HWND tab = FindControl(main, kTabControlId);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(ClassName(tab), L"SysTabControl32");
    EXPECT_FALSE(IsVisible(tab));

    HWND list = FindControl(main, kCompactListId);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ClassName(list), L"SysListView32");
    EXPECT_TRUE(IsVisible(list));

    HWND toggle = Toggle(main);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(ClassName(toggle), L"Button");
    EXPECT_TRUE(IsVisible(toggle));
    EXPECT_EQ(Eventually([&] { return WindowText(toggle); }, kMoreDetails), kMoreDetails);

    // No file: the compact rectangle of a first start.
    const veyra::Rect32 expected{0, 0, 490, 515};
    EXPECT_EQ(Eventually([&] { return LiveRect(main); }, expected), expected);
    // The handle is readable across processes, the menu's contents are not; the menu bar's
    // height is checked against full mode in ToggleSwitchesBetweenCompactAndFullMode.
    EXPECT_EQ(GetMenu(main), nullptr);
}

TEST_F(MainWindowTest, ToggleSwitchesBetweenCompactAndFullMode) {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    ASSERT_FALSE(InFullMode(main));
    const veyra::Rect32 compactRect = LiveRect(main);
    const int compactFrame = NonClientHeight(main);
    const HMENU compactMenu = GetMenu(main);

    ASSERT_TRUE(SwitchMode(main)) << "the tab control did not appear after pressing the toggle";
    HWND tab = FindControl(main, kTabControlId);
    EXPECT_EQ(TabCount(tab), 6);
    const std::vector<std::wstring> tabs = {L"进程",     L"性能", L"用户",
                                            L"详细信息", L"服务", L"启动"};
    EXPECT_EQ(TabTexts(tab), tabs);
    EXPECT_EQ(TabSelection(tab), 0);
    EXPECT_EQ(WindowText(main), ExpectedTitle());
    EXPECT_FALSE(IsVisible(FindControl(main, kCompactListId)));

    HWND toggle = Toggle(main);
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(IsVisible(toggle));
    EXPECT_EQ(Eventually([&] { return WindowText(toggle); }, kFewerDetails), kFewerDetails);

    // Full mode takes the size of the details rectangle and keeps the top-left corner.
    const veyra::Rect32 fullExpected{compactRect.left, compactRect.top, compactRect.left + 690,
                                     compactRect.top + 590};
    EXPECT_EQ(Eventually([&] { return LiveRect(main); }, fullExpected), fullExpected);
    const veyra::Rect32 fullRect = LiveRect(main);

    // The menu bar adds to the frame in full mode only.
    WaitFor([&] { return NonClientHeight(main) > compactFrame; });
    EXPECT_GE(NonClientHeight(main) - compactFrame, GetSystemMetrics(SM_CYMENU) / 2)
        << "full mode shows no menu bar";
    if (GetMenu(main) != nullptr) {
        EXPECT_EQ(compactMenu, nullptr) << "compact mode has a menu";
    } else {
        std::cout << "note: GetMenu cannot see the menu of another process here\n";
    }

    // And back: compact again, at the size and place it had before.
    ASSERT_TRUE(SwitchMode(main)) << "the tab control did not go away";
    EXPECT_TRUE(IsVisible(FindControl(main, kCompactListId)));
    toggle = Toggle(main);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(Eventually([&] { return WindowText(toggle); }, kMoreDetails), kMoreDetails);
    EXPECT_EQ(Eventually([&] { return LiveRect(main); }, compactRect), compactRect);
    EXPECT_EQ(Eventually([&] { return NonClientHeight(main); }, compactFrame), compactFrame);

    ASSERT_TRUE(SwitchMode(main));
    EXPECT_EQ(Eventually([&] { return LiveRect(main); }, fullRect), fullRect);
}

// Ctrl+Tab and Ctrl+Shift+Tab walk the tabs, wrapping at both ends, from the keyboard alone.
// A start in compact mode with the Performance tab selected makes that tab and the Services
// tab after the first picture; both are whole once the user comes to them.
TEST_F(MainWindowTest, TabsMadeAfterTheFirstPictureAreWholeWhenShown) {
    veyra::SettingsRecord record = veyra::MakeDefaultSettings();
    record.moreDetails = 0;
    record.selectedTab = 1;  // Performance
    HWND main = Start(record);
    ASSERT_NE(main, nullptr);
    ASSERT_FALSE(InFullMode(main));
    ASSERT_TRUE(SwitchMode(main)) << "the tab control did not appear after pressing the toggle";
    HWND tab = FindControl(main, kTabControlId);
    ASSERT_EQ(TabSelection(tab), 1);

    // The item list holds the processor and memory rows, and the page draws its graph.
    HWND items = FindControl(main, kPerformanceItemListId);
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(WaitFor([&] { return IsVisible(items) && ListRowCount(items) >= 2; }))
        << "the Performance tab's item list has no rows";
    HWND caption = FindControl(main, kPerformanceCaptionId);
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(WaitFor([&] { return IsVisible(caption) && !WindowText(caption).empty(); }));
    const RECT page = WindowRect(GetParent(caption));
    EXPECT_TRUE(WaitFor([&] { return InkPixelCount(page) > 200; })) << "the Performance page shows nothing";
    SaveWindowPng(main, JoinPath(OutputDir(L"MainWindowTest"), L"deferred_performance.png"));

    // The Services tab, chosen with a click, lists the system's services.
    ASSERT_TRUE(ClickTab(tab, 4));
    HWND services = FindControl(main, kServiceListId);
    ASSERT_NE(services, nullptr);
    EXPECT_TRUE(WaitFor([&] { return IsVisible(services) && ListRowCount(services) > 0; }))
        << "the Services tab lists nothing";
    RECT rows = WindowRect(services);
    rows.top += 40;  // below the heading
    EXPECT_TRUE(WaitFor([&] { return InkPixelCount(rows) > 200; })) << "no service row is drawn";
    SaveWindowPng(main, JoinPath(OutputDir(L"MainWindowTest"), L"deferred_services.png"));
}

TEST_F(MainWindowTest, CtrlTabWalksTheTabs) {
    veyra::SettingsRecord record = veyra::MakeDefaultSettings();
    record.moreDetails = 1;
    HWND main = Start(record);
    ASSERT_NE(main, nullptr);
    HWND tab = FindControl(main, kTabControlId);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(TabSelection(tab), 0);
    // Real keys go to the window with the focus: give it to Veyra with a click on its caption.
    const RECT r = WindowRect(main);
    ASSERT_TRUE(RealClick(POINT{(r.left + r.right) / 2, r.top + GetSystemMetrics(SM_CYCAPTION) / 2}));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }))
        << "Veyra did not become the foreground window";

    ASSERT_TRUE(RealKeyChord({VK_CONTROL, VK_TAB}));
    EXPECT_EQ(Eventually([&] { return TabSelection(tab); }, 1), 1);
    ASSERT_TRUE(RealKeyChord({VK_CONTROL, VK_SHIFT, VK_TAB}));
    EXPECT_EQ(Eventually([&] { return TabSelection(tab); }, 0), 0);
    ASSERT_TRUE(RealKeyChord({VK_CONTROL, VK_SHIFT, VK_TAB}));
    EXPECT_EQ(Eventually([&] { return TabSelection(tab); }, 5), 5) << "no wrap to the last tab";
    ASSERT_TRUE(RealKeyChord({VK_CONTROL, VK_TAB}));
    EXPECT_EQ(Eventually([&] { return TabSelection(tab); }, 0), 0) << "no wrap to the first tab";
}

// Menus of another process cannot be read under Wine: the texts come from the executable.
TEST(MainMenuResource, HasTheExpectedCommandsAndTexts) {
    struct Row {
        UINT id;  // 0 for a popup
        std::wstring path;
    };
    auto flatten = [](const std::vector<MenuItem>& menu) {
        std::vector<std::string> rows;
        auto walk = [&rows](auto&& self, const std::vector<MenuItem>& items,
                            const std::wstring& prefix) -> void {
            for (const MenuItem& item : items) {
                if (item.separator) continue;
                const std::wstring path = prefix.empty() ? item.text : prefix + L" > " + item.text;
                rows.push_back(std::to_string(item.popup ? 0 : item.id) + " " + Narrow(path));
                if (item.popup) self(self, item.items, path);
            }
        };
        walk(walk, menu, L"");
        return rows;
    };
    const std::vector<Row> expected = {
        {0, L"文件(&F)"},
        {32788, L"文件(&F) > 运行新任务(&N)"},
        {32942, L"文件(&F) > 保存..."},
        {32943, L"文件(&F) > 保存截图..."},
        {33010, L"文件(&F) > 以管理员身份重新启动(&A)"},
        {32789, L"文件(&F) > 退出(&X)"},
        {0, L"选项(&O)"},
        {32790, L"选项(&O) > 置于顶层(&A)"},
        {32929, L"选项(&O) > 使用时最小化(&M)"},
        {32856, L"选项(&O) > 最小化时隐藏(&H)"},
        {32940, L"选项(&O) > 设置..."},
        {33011, L"选项(&O) > 替换任务管理器(&R)"},
        {0, L"查看(&V)"},
        {32771, L"查看(&V) > 立即刷新(&R)\tF5"},
        {0, L"查看(&V) > 刷新速度(&U)"},
        {32783, L"查看(&V) > 刷新速度(&U) > 高(&H)"},
        {32784, L"查看(&V) > 刷新速度(&U) > 标准(&N)"},
        {32785, L"查看(&V) > 刷新速度(&U) > 低(&L)"},
        {32786, L"查看(&V) > 刷新速度(&U) > 暂停(&P)"},
        {32791, L"查看(&V) > 按类型分组(&G)"},
        {32792, L"查看(&V) > 全部展开(&E)"},
        {32794, L"查看(&V) > 全部收起"},
        {33001, L"查看(&V) > 进程历史记录(&H)..."},
        {0, L"帮助(&H)"},
        {32775, L"帮助(&H) > Task Manager 帮助主题\tF1"},
        {32774, L"帮助(&H) > 关于 Quelt Task Manager"},
    };
    std::vector<std::string> expectedRows;
    for (const Row& row : expected) {
        expectedRows.push_back(std::to_string(row.id) + " " + Narrow(row.path));
    }

    std::optional<std::vector<MenuItem>> menu = LoadMenuResource(VeyraExePath(), kMainMenuId);
    ASSERT_TRUE(menu.has_value()) << "Veyra.exe has no menu " << kMainMenuId;
    EXPECT_EQ(flatten(*menu), expectedRows);
}

struct CloseCase {
    const char* name;
    bool fullMode;
    int clickTab;  // -1: leave the tab alone
    uint8_t expectedTab;

    friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
};

class CloseSavesSettings : public MainWindowTest,
                           public ::testing::WithParamInterface<CloseCase> {};

// After a first start, WM_CLOSE writes the mode and the tab the user left, the live window
// rectangle, and the defaults for everything nobody touched.
TEST_P(CloseSavesSettings, ModeTabAndDefaults) {
    const CloseCase& c = GetParam();
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(veyra_.SettingsBytes().has_value()) << "Veyra.CFG was written before closing";
    if (c.fullMode) {
        ASSERT_TRUE(SwitchMode(main));
    }
    if (c.clickTab >= 0) {
        HWND tab = FindControl(main, kTabControlId);
        ASSERT_TRUE(ClickTab(tab, c.clickTab));
        ASSERT_EQ(Eventually([&] { return TabSelection(tab); }, c.clickTab), c.clickTab);
    }
    const veyra::Rect32 live = LiveRect(main);

    std::optional<veyra::SettingsRecord> saved = CloseAndReadSettings();
    ASSERT_TRUE(saved.has_value());
    const veyra::SettingsRecord defaults = veyra::MakeDefaultSettings();

    EXPECT_EQ(saved->magic, 140731);
    EXPECT_EQ(saved->moreDetails, c.fullMode ? 1 : 0);
    EXPECT_EQ(saved->selectedTab, c.expectedTab);
    if (c.fullMode) {
        EXPECT_EQ(saved->detailsWindowRect, live);
        EXPECT_EQ(saved->compactWindowRect, defaults.compactWindowRect);
    } else {
        EXPECT_EQ(saved->compactWindowRect, live);
        EXPECT_EQ(saved->detailsWindowRect, defaults.detailsWindowRect);
    }

    EXPECT_EQ(saved->cpuGraphMode, defaults.cpuGraphMode);
    EXPECT_EQ(saved->alwaysOnTop, defaults.alwaysOnTop);
    EXPECT_EQ(saved->minimizeOnUse, defaults.minimizeOnUse);
    EXPECT_EQ(saved->hideWhenMinimized, defaults.hideWhenMinimized);
    EXPECT_EQ(saved->showKernelTimes, defaults.showKernelTimes);
    EXPECT_EQ(saved->groupByType, defaults.groupByType);
    EXPECT_EQ(saved->updateInterval, defaults.updateInterval);
    EXPECT_EQ(saved->showItemGraphs, defaults.showItemGraphs);
    EXPECT_EQ(saved->singleInstance, defaults.singleInstance);
    EXPECT_EQ(saved->memoryAsPercent, defaults.memoryAsPercent);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("graphColors[" + std::to_string(i) + "]");
        EXPECT_EQ(saved->graphColors[i], defaults.graphColors[i]);
    }

    // Column widths come back from the live lists on close; untouched, they are the defaults.
    auto compareColumns = [](const char* table, const veyra::ColumnSetting* got,
                             const veyra::ColumnSetting* want, int count) {
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(std::string(table) + " column " + std::to_string(i));
            EXPECT_EQ(got[i].width, want[i].width);
            EXPECT_EQ(got[i].hidden, want[i].hidden);
            EXPECT_EQ(got[i].heatMap, want[i].heatMap);
            EXPECT_EQ(got[i].alignment, want[i].alignment);
            EXPECT_EQ(got[i].savedOrder, want[i].savedOrder);
        }
    };
    compareColumns("processes", saved->processColumns, defaults.processColumns,
                   veyra::kProcessColumnCount);
    compareColumns("users", saved->userColumns, defaults.userColumns, veyra::kUserColumnCount);
    for (int i = 0; i < veyra::kDetailColumnCount; ++i) {
        SCOPED_TRACE("details column " + std::to_string(i));
        EXPECT_EQ(saved->detailColumns[i].width, defaults.detailColumns[i].width);
        EXPECT_EQ(saved->detailColumns[i].alignment, defaults.detailColumns[i].alignment);
        // For a displayed column the flag also tells whether it is scrolled into view.
        if (defaults.detailColumns[i].shown == 0) {
            EXPECT_EQ(saved->detailColumns[i].shown, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, CloseSavesSettings,
                         ::testing::Values(CloseCase{"Compact", false, -1, 0},
                                           CloseCase{"Full", true, -1, 0},
                                           CloseCase{"FullOnDetailsTab", true, 3, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SpeedCase {
    const char* name;
    float stored;
    std::vector<UINT> commands;
    float expected;

    friend void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }
};

class UpdateSpeed : public MainWindowTest, public ::testing::WithParamInterface<SpeedCase> {};

// A paused file starts paused (the window still opens); the speed commands store their value.
TEST_P(UpdateSpeed, IsStoredOnClose) {
    const SpeedCase& c = GetParam();
    veyra::SettingsRecord record = veyra::MakeDefaultSettings();
    record.updateInterval = c.stored;
    HWND main = Start(record);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IsVisible(main));
    EXPECT_TRUE(IsVisible(FindControl(main, kCompactListId)));
    // Posted messages keep their order: every command is handled before WM_CLOSE.
    for (UINT command : c.commands) ASSERT_TRUE(SendCommand(main, command));

    std::optional<veyra::SettingsRecord> saved = CloseAndReadSettings();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->updateInterval, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    , UpdateSpeed,
    ::testing::Values(SpeedCase{"PausedStaysPaused", -1.0f, {}, -1.0f},
                      SpeedCase{"HighAfterPaused", -1.0f, {kCmdSpeedHigh}, 0.5f},
                      SpeedCase{"NormalAfterPaused", -1.0f, {kCmdSpeedNormal}, 1.0f},
                      SpeedCase{"LowAfterNormal", 1.0f, {kCmdSpeedLow}, 4.0f},
                      SpeedCase{"LastCommandWins", 1.0f, {kCmdSpeedLow, kCmdSpeedHigh}, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

class SingleInstance : public MainWindowTest {
protected:
    HWND StartFirst(int32_t singleInstance) {
        veyra::SettingsRecord record = veyra::MakeDefaultSettings();
        record.singleInstance = singleInstance;
        return Start(record);
    }

    VeyraProcess second_;
};

TEST_F(SingleInstance, SecondStartRestoresTheFirstWindowAndEnds) {
    HWND first = StartFirst(1);
    ASSERT_NE(first, nullptr);
    PostMessageW(first, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(first) != FALSE; })) << "could not minimise";

    ASSERT_TRUE(second_.Start(dir_.Path()));
    bool secondWindow = false;
    const bool ended = WaitFor(
        [&] {
            if (second_.HasMainWindow()) secondWindow = true;
            return !second_.Running();
        },
        kFirstWindowTimeout);
    EXPECT_TRUE(ended) << "the second instance is still running";
    EXPECT_FALSE(secondWindow) << "the second instance showed a main window";
    EXPECT_TRUE(WaitFor([&] { return IsIconic(first) == FALSE; }))
        << "the first window was not restored";
    EXPECT_TRUE(IsVisible(first));
    EXPECT_TRUE(veyra_.Running());
    EXPECT_EQ(VeyraMainWindows(), std::vector<HWND>{first});
}

TEST_F(SingleInstance, WithoutItASecondWindowOpens) {
    HWND first = StartFirst(0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(second_.Start(dir_.Path()));
    HWND secondWindow = second_.MainWindow();
    ASSERT_NE(secondWindow, nullptr) << "the second instance opened no main window";
    EXPECT_NE(secondWindow, first);
    EXPECT_TRUE(veyra_.Running());
    EXPECT_TRUE(second_.Running());
    EXPECT_TRUE(second_.Close());
}

// VeyraConf rewrites the whole file and posts 1140; Veyra must take the colours and nothing else.
TEST_F(MainWindowTest, ColourReloadTakesOnlyTheColours) {
    veyra::SettingsRecord original = veyra::MakeDefaultSettings();
    original.compactWindowRect = {60, 50, 550, 565};
    HWND main = Start(original);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(Eventually([&] { return LiveRect(main); }, original.compactWindowRect),
              original.compactWindowRect);
    ASSERT_TRUE(MoveWindowTo(main, 210, 140));
    const veyra::Rect32 live = LiveRect(main);

    veyra::SettingsRecord rewritten = original;
    for (int i = 0; i < 4; ++i) {
        const uint32_t k = static_cast<uint32_t>(i);
        rewritten.graphColors[i].background = 0x00102030 + k;
        rewritten.graphColors[i].border = 0x00405060 + k;
        rewritten.graphColors[i].grid = 0x00708090 + k;
        rewritten.graphColors[i].gridAlpha = static_cast<uint8_t>(99 + i);
        rewritten.graphColors[i].lineA = 0xFF010203 + k;
        rewritten.graphColors[i].fillA = 0x20040506 + k;
        rewritten.graphColors[i].lineB = 0xFF070809 + k;
        rewritten.graphColors[i].fillB = 0x300A0B0C + k;
    }
    rewritten.updateInterval = 4.0f;
    rewritten.compactWindowRect = {10, 20, 500, 535};
    rewritten.detailsWindowRect = {30, 40, 720, 630};
    rewritten.singleInstance = 0;
    rewritten.alwaysOnTop = 1;
    ASSERT_TRUE(WriteFileBytes(veyra_.SettingsPath(), SettingsFileBytes(rewritten)));
    // WM_CLOSE is posted behind 1140, so the reload has happened when the window closes.
    ASSERT_TRUE(PostMessageW(main, kMsgReloadColors, 0, 0));

    std::optional<veyra::SettingsRecord> saved = CloseAndReadSettings();
    ASSERT_TRUE(saved.has_value());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("graphColors[" + std::to_string(i) + "]");
        EXPECT_EQ(saved->graphColors[i], rewritten.graphColors[i]);
    }
    EXPECT_EQ(saved->updateInterval, original.updateInterval);
    EXPECT_EQ(saved->compactWindowRect, live);
    EXPECT_EQ(saved->detailsWindowRect, original.detailsWindowRect);
    EXPECT_EQ(saved->singleInstance, original.singleInstance);
    EXPECT_EQ(saved->alwaysOnTop, original.alwaysOnTop);
}

struct MoveCase {
    const char* name;
    bool exitCommand;  // true: Exit from the menu; false: WM_CLOSE

    friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
};

class MovedWindow : public MainWindowTest, public ::testing::WithParamInterface<MoveCase> {};

// Moving does not resize, so only WM_CLOSE stores the new place; Exit keeps the loaded one.
TEST_P(MovedWindow, RectangleIsStoredOnlyByClose) {
    veyra::SettingsRecord record = veyra::MakeDefaultSettings();
    record.compactWindowRect = {100, 80, 590, 595};
    HWND main = Start(record);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(Eventually([&] { return LiveRect(main); }, record.compactWindowRect),
              record.compactWindowRect);
    ASSERT_TRUE(MoveWindowTo(main, 260, 190));
    const veyra::Rect32 moved = LiveRect(main);

    if (GetParam().exitCommand) {
        ASSERT_TRUE(SendCommand(main, kCmdExit));
        ASSERT_TRUE(veyra_.WaitExit()) << "Exit did not end Veyra";
    } else {
        ASSERT_TRUE(veyra_.Close());
    }
    std::optional<veyra::SettingsRecord> saved = SavedSettings();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->compactWindowRect, GetParam().exitCommand ? record.compactWindowRect : moved);
}

INSTANTIATE_TEST_SUITE_P(, MovedWindow,
                         ::testing::Values(MoveCase{"ExitKeepsTheLoadedPlace", true},
                                           MoveCase{"CloseStoresTheNewPlace", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The compact list shows one row per program that has a visible top-level window, named by
// the program's file description, and follows programs as they come and go.
class CompactList : public MainWindowTest {
protected:
    void SetUp() override {
        main_ = Start();
        ASSERT_NE(main_, nullptr);
        list_ = FindControl(main_, kCompactListId);
        ASSERT_NE(list_, nullptr);
    }

    int RowsNamed(const std::wstring& name) const {
        int n = 0;
        for (const auto& row : ReadList(list_)) n += !row.empty() && row[0] == name;
        return n;
    }

    // The status column of the helper's row; nullopt while there is no such row.
    std::optional<std::wstring> HelperStatus() const {
        for (const auto& row : ReadList(list_)) {
            if (row.size() > 1 && row[0] == kHelperName) return row[1];
        }
        return std::nullopt;
    }

    const std::wstring kHelperName = L"Veyra test helper";
    HWND main_ = nullptr;
    HWND list_ = nullptr;
};

TEST_F(CompactList, FollowsProgramsWithVisibleWindows) {
    Process hidden;
    ASSERT_TRUE(StartHelper(hidden, {L"--hidden-window"}));
    Process shown;
    ASSERT_TRUE(StartHelper(shown, {L"--windows", L"2"}));

    // Two windows, one row; the helper with only a hidden window gets none.
    EXPECT_EQ(Eventually([&] { return RowsNamed(kHelperName); }, 1, kFirstWindowTimeout), 1);
    EXPECT_FALSE(WaitFor([&] { return RowsNamed(kHelperName) > 1; }, milliseconds(3000)))
        << "a second row appeared: the hidden-window helper or a duplicate";

    shown.Kill();
    EXPECT_EQ(Eventually([&] { return RowsNamed(kHelperName); }, 0, kFirstWindowTimeout), 0)
        << "the row of an ended program stayed";
}

TEST_F(CompactList, MarksAProgramThatStopsResponding) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--windows", L"1", L"--hang-after", L"1000"}));
    ASSERT_EQ(Eventually([&] { return RowsNamed(kHelperName); }, 1, kFirstWindowTimeout), 1);
    // The system calls a window hung after some seconds without pumping; the check runs
    // every other second.
    const std::optional<std::wstring> hung = L"Not Responding";
    EXPECT_EQ(Eventually([&] { return HelperStatus(); }, hung, kFirstWindowTimeout), hung);
}

// In a narrow window a long name ends in an ellipsis before the red "Not Responding" at the
// right of its row; it never prints over the status.
TEST_F(CompactList, LongNameEndsBeforeTheNotRespondingStatus) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--windows", L"1", L"--hang-after", L"1000"}));
    const std::optional<std::wstring> hung = L"Not Responding";
    ASSERT_EQ(Eventually([&] { return HelperStatus(); }, hung, kFirstWindowTimeout), hung);
    // Narrow enough that the name and the status cannot both be drawn whole.
    const RECT frame = WindowRect(main_);
    ASSERT_TRUE(SetWindowPos(main_, nullptr, 0, 0, 190, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER));
    ASSERT_TRUE(WaitUntilIdle(main_));
    RealMove({0, 0});
    int row = -1;
    ASSERT_TRUE(WaitFor([&] {
        const Table table = ReadList(list_);
        for (size_t r = 0; r < table.size(); ++r)
            if (table[r].size() > 1 && table[r][0] == kHelperName) row = static_cast<int>(r);
        return row >= 0;
    }));
    ASSERT_TRUE(SendWithTimeout(list_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE));
    ASSERT_TRUE(WaitUntilIdle(main_));
    std::optional<RECT> rowRect = ListRowRect(list_, row);
    ASSERT_TRUE(rowRect);
    // The whole row, as wide as the list shows it.
    RECT screen{0, rowRect->top, ClientRect(list_).right, rowRect->bottom};
    MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    const int width = screen.right - screen.left, height = screen.bottom - screen.top;
    SaveWindowPng(main_, JoinPath(OutputDir(L"CompactList"), L"compact_long_name_status.png"));
    // The status is red (200,0,0) and the name black, both smoothed against the background.
    const auto red = [](uint32_t p) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return r > 120 && r - g > 60 && r - b > 60;
    };
    const auto black = [](uint32_t p) { return ((p >> 16) & 0xFF) < 110 && ((p >> 8) & 0xFF) < 110 && (p & 0xFF) < 110; };
    bool apart = false;
    int redLeft = width, blackRight = -1;
    const bool ok = WaitFor([&] {
        const std::vector<uint32_t> pixels = ScreenPixels(screen);
        if (pixels.size() != static_cast<size_t>(width) * height) return false;
        redLeft = width, blackRight = -1;
        // The name's text starts right of the icon (34 pixels in).
        for (int y = 0; y < height; ++y)
            for (int x = 34; x < width; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y * width + x)];
                if (red(p)) redLeft = std::min(redLeft, x);
                if (black(p)) blackRight = std::max(blackRight, x);
            }
        apart = redLeft < width && blackRight >= 34 && blackRight < redLeft;
        return apart;
    }, Millis(5000));
    EXPECT_TRUE(ok && apart) << "the name reaches x " << blackRight << ", the status starts at x " << redLeft;
}

// The row of a program comes and goes with its last visible window, not with the program.
TEST_F(CompactList, RowFollowsTheVisibilityOfTheWindow) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--windows", L"1"}));
    ASSERT_EQ(Eventually([&] { return RowsNamed(kHelperName); }, 1, kFirstWindowTimeout), 1);
    const std::vector<HWND> windows = TopLevelWindows(helper.Pid(), true);
    ASSERT_EQ(windows.size(), 1u);

    ShowWindow(windows[0], SW_HIDE);
    EXPECT_EQ(Eventually([&] { return RowsNamed(kHelperName); }, 0), 0)
        << "the row stayed after the only window was hidden";
    ShowWindow(windows[0], SW_SHOWNOACTIVATE);
    EXPECT_EQ(Eventually([&] { return RowsNamed(kHelperName); }, 1), 1)
        << "the row did not come back with the window";
}

// The row of the helper, selected like a user does; -1 when there is none.
int SelectRowNamed(HWND list, const std::wstring& name) {
    const Table rows = ReadList(list);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].empty() && rows[r][0] == name) {
            return SelectRow(list, static_cast<int>(r)) ? static_cast<int>(r) : -1;
        }
    }
    return -1;
}

// End task from the row's menu and the Delete key both end the program at once, without asking.
TEST_F(CompactList, EndTaskAndDeleteEndTheProgramWithoutABox) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Delete key" : "End task command");
        Process helper;
        ASSERT_TRUE(StartHelper(helper, {L"--windows", L"1"}));
        ASSERT_EQ(Eventually([&] { return RowsNamed(kHelperName); }, 1, kFirstWindowTimeout), 1);
        ASSERT_GE(SelectRowNamed(list_, kHelperName), 0);
        if (byKey) {
            PostMessageW(list_, WM_KEYDOWN, VK_DELETE, 0);
            PostMessageW(list_, WM_KEYUP, VK_DELETE, 0);
        } else {
            ASSERT_TRUE(SendCommand(main_, 32918));
        }
        EXPECT_TRUE(helper.WaitExit()) << "the helper is still running";
        for (HWND w : TopLevelWindows(veyra_.Pid(), true)) {
            EXPECT_EQ(w, main_) << "a window appeared: " << Narrow(WindowText(w));
        }
        EXPECT_EQ(Eventually([&] { return RowsNamed(kHelperName); }, 0), 0);
    }
}

// Switch to on Veyra's own row only flashes its caption: even with Minimise on use set the
// window stays, while switching to another program minimises it.
TEST_F(CompactList, SwitchToOwnRowLeavesTheWindowAlone) {
    constexpr UINT kCmdMinimizeOnUse = 32929, kCmdSwitchTo = 32917;
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--windows", L"1"}));
    ASSERT_EQ(Eventually([&] { return RowsNamed(kHelperName); }, 1, kFirstWindowTimeout), 1);
    ASSERT_TRUE(SendCommand(main_, kCmdMinimizeOnUse));

    // Veyra's own row shows its file description.
    const Table rows = ReadList(list_);
    int own = -1;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].empty() && rows[r][0] == L"Veyra Task Manager") own = static_cast<int>(r);
    }
    ASSERT_GE(own, 0) << "no row for Veyra itself";
    ASSERT_TRUE(SelectRow(list_, own));
    ASSERT_TRUE(SendCommand(main_, kCmdSwitchTo));
    EXPECT_FALSE(WaitFor([&] { return IsIconic(main_) != FALSE; }, milliseconds(1500)))
        << "switching to Veyra itself minimised it";

    ASSERT_GE(SelectRowNamed(list_, kHelperName), 0);
    ASSERT_TRUE(SendCommand(main_, kCmdSwitchTo));
    EXPECT_TRUE(WaitFor([&] { return IsIconic(main_) != FALSE; }))
        << "Minimise on use did not minimise after switching to another program";
}

// Pictures of both modes for inspection; with VEYRA_SCREENSHOTS set they also become the
// documentation's pictures (docs/compact.png, docs/full.png).
TEST_F(MainWindowTest, Screenshots) {
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    const std::wstring out = OutputDir(CurrentTestName());
    const bool forDocs = std::getenv("VEYRA_SCREENSHOTS") != nullptr;
    const std::wstring docs = JoinPath(SourceDir(), L"docs");

    auto shoot = [&](const std::wstring& name) {
        const std::wstring path = JoinPath(out, name);
        DeleteFileW(path.c_str());
        ASSERT_TRUE(SaveWindowPng(main, path));
        std::optional<SIZE> size = PictureSize(path);
        ASSERT_TRUE(size.has_value());
        const RECT r = WindowRect(main);
        EXPECT_EQ(size->cx, r.right - r.left);
        EXPECT_EQ(size->cy, r.bottom - r.top);
        std::cout << "saved " << Narrow(path) << "\n";
        if (forDocs) {
            CreateDirectoryW(docs.c_str(), nullptr);
            const std::wstring target = JoinPath(docs, name);
            EXPECT_TRUE(CopyFileW(path.c_str(), target.c_str(), FALSE));
            std::cout << "saved " << Narrow(target) << "\n";
        }
    };

    // Give the lists a moment to fill, so that the pictures show a working program; an empty
    // list is not this test's failure.
    HWND compactList = FindControl(main, kCompactListId);
    WaitFor([&] { return ListRowCount(compactList) > 0; }, milliseconds(10000));
    shoot(L"compact.png");

    ASSERT_TRUE(SwitchMode(main));
    WaitFor(
        [&] {
            for (HWND child : Descendants(main)) {
                if (child != compactList && ClassName(child) == L"SysListView32" &&
                    IsVisible(child) && ListRowCount(child) > 0) {
                    return true;
                }
            }
            return false;
        },
        milliseconds(10000));
    shoot(L"full.png");
}

}  // namespace
}  // namespace veyra::ui
