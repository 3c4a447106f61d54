// The Processes tab as a user meets it: Veyra is started in full mode on its first tab, vhelper
// stand-ins come and go, show and hide windows, and the grouped list is read from outside. Sorts,
// expansion and column choices arrive as the messages the header and the list post to the view,
// commands as from the menus; the confirmation box is answered from outside.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "driver.h"
#include "controls/cool_list_logic.h"

namespace veyra::ui {
namespace {

constexpr int kListId = 1000;
constexpr int kColumns = 11;
constexpr int kNameColumn = 0;
constexpr int kTypeColumn = 1;
constexpr int kStatusColumn = 2;
constexpr int kPidColumn = 4;
constexpr int kCpuColumn = 7;
constexpr int kDiskColumn = 9;

constexpr UINT kMsgToggleExpand = WM_USER + 102;
constexpr UINT kMsgHeaderSort = WM_USER + 108;
constexpr UINT kCmdEndTask = 32870;
constexpr UINT kCmdSpeedPaused = 32786;
constexpr UINT kCmdToggleDisk = 32818;  // column 9 in the header's column menu
constexpr int kTabControlId = 1001;
constexpr int kDetailsTab = 3;
constexpr int kDetailsListId = 1016;
constexpr int kDetailsPidColumn = 2;
constexpr DWORD kEndedExitCode = 4;

const std::wstring kHelperName = L"Veyra test helper";
const std::wstring kAppsHeader = L"应用";
const std::wstring kBackgroundHeader = L"后台进程";
const std::wstring kWindowsHeader = L"Windows进程";
const std::wstring kHelperLifetime = L"180000";

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

bool StartsWith(const std::wstring& s, const std::wstring& prefix) { return s.rfind(prefix, 0) == 0; }

// The display order of a list's columns, read in its own process.
std::vector<int> ColumnOrder(HWND list) {
    const int count = ListColumnCount(list);
    std::vector<int> order(static_cast<size_t>(count));
    RemoteBuffer remote(WindowPid(list), sizeof(int) * order.size());
    LRESULT ok = 0;
    if (!SendWithTimeout(list, LVM_GETCOLUMNORDERARRAY, count, reinterpret_cast<LPARAM>(remote.Address()), &ok) ||
        !ok || !remote.Read(0, order.data(), order.size() * sizeof(int)))
        return {};
    return order;
}

int PositionOf(const std::vector<int>& order, int column) {
    return static_cast<int>(std::find(order.begin(), order.end(), column) - order.begin());
}

// The group a header row names; empty for other rows.
std::wstring GroupOfHeader(const std::vector<std::wstring>& row) {
    if (!row[kPidColumn].empty()) return {};
    for (const std::wstring* g : {&kAppsHeader, &kBackgroundHeader, &kWindowsHeader})
        if (StartsWith(row[kNameColumn], *g + L" (") || StartsWith(row[kNameColumn], *g + L"(")) return *g;
    return {};
}

class ProcessesTab : public ::testing::Test {
protected:
    void SetUp() override {
        veyra::SettingsRecord record = veyra::MakeDefaultSettings();
        record.moreDetails = 1;
        record.selectedTab = 0;
        ASSERT_TRUE(veyra_.Start(dir_.Path(), SettingsFileBytes(record)));
        main_ = veyra_.MainWindow();
        ASSERT_NE(main_, nullptr) << "no main window";
        ASSERT_TRUE(WaitFor(
            [&] {
                for (HWND child : Descendants(main_)) {
                    if (GetDlgCtrlID(child) == kListId && ClassName(child) == L"SysListView32" &&
                        ListColumnCount(child) == kColumns && ListRowCount(child) > 3) {
                        list_ = child;
                        return true;
                    }
                }
                return false;
            },
            kFirstWindowTimeout));
        view_ = GetParent(list_);
    }

    // The rows of `pid` in list order (the process row, then any window rows).
    std::vector<int> RowsOf(const Table& table, DWORD pid) const {
        std::vector<int> rows;
        const std::wstring text = std::to_wstring(pid);
        for (size_t r = 0; r < table.size(); ++r)
            if (table[r].size() > kPidColumn && table[r][kPidColumn] == text) rows.push_back(static_cast<int>(r));
        return rows;
    }

    // The group header above row `row`; empty when there is none.
    static std::wstring GroupAbove(const Table& table, int row) {
        for (int r = row; r >= 0; --r) {
            const std::wstring g = GroupOfHeader(table[static_cast<size_t>(r)]);
            if (!g.empty()) return g;
        }
        return {};
    }

    // Polls until the helper's first row lies under `group` with Type `type`.
    bool WaitForGroup(DWORD pid, const std::wstring& group, const std::wstring& type, Table& last,
                      Millis timeout = Millis(15000)) const {
        return WaitFor(
            [&] {
                last = ReadList(list_);
                const std::vector<int> rows = RowsOf(last, pid);
                return !rows.empty() && GroupAbove(last, rows[0]) == group &&
                       last[static_cast<size_t>(rows[0])][kTypeColumn] == type;
            },
            timeout, Millis(200));
    }

    static int HeaderCount(const Table& table) {
        return static_cast<int>(std::count_if(table.begin(), table.end(),
                                              [](const auto& row) { return !GroupOfHeader(row).empty(); }));
    }

    // The names of a table, one a line, for failure messages.
    static std::string Names(const Table& table) {
        std::string out;
        for (const auto& row : table) out += Narrow(row[kNameColumn]) + " | " + Narrow(row[kPidColumn]) + "\n";
        return out;
    }

    // Every process row stands under the header of the group its Type names.
    static bool RowsUnderTheirHeaders(const Table& table) {
        for (size_t r = 0; r < table.size(); ++r) {
            const auto& row = table[r];
            if (row[kPidColumn].empty()) continue;
            const std::wstring& type = row[kTypeColumn];
            const std::wstring group = GroupAbove(table, static_cast<int>(r));
            const std::wstring& expected =
                type == kAppsHeader ? kAppsHeader : (type == kWindowsHeader ? kWindowsHeader : kBackgroundHeader);
            if (group != expected) return false;
        }
        return true;
    }

    // Every group header's count against the rows of its type listed under it (with no app
    // expanded: window rows copy their app's cells); empty when all agree, else what differs.
    static std::string HeaderCountMismatches(const Table& table) {
        std::string out;
        for (size_t r = 0; r < table.size(); ++r) {
            const std::wstring group = GroupOfHeader(table[r]);
            if (group.empty()) continue;
            const std::wstring& text = table[r][kNameColumn];
            const size_t open = text.rfind(L'(');
            const int shown = open == std::wstring::npos ? -1 : _wtoi(text.c_str() + open + 1);
            int listed = 0;
            for (size_t below = r + 1; below < table.size() && GroupOfHeader(table[below]).empty(); ++below)
                if (table[below][kTypeColumn] == group) ++listed;
            if (shown != listed)
                out += Narrow(text) + " above " + std::to_string(listed) + " rows; ";
        }
        return out;
    }

    // A read of the list that two reads in a row agree on. Rows move while another process
    // reads them one by one (a process comes or goes, a tick re-sorts), so one read may be torn.
    Table StableRead() const {
        Table table = ReadList(list_);
        WaitFor(
            [&] {
                Table again = ReadList(list_);
                const bool same = again == table;
                table = std::move(again);
                return same;
            },
            Millis(5000), Millis(100));
        return table;
    }

    // Stops the refresh timer, so that no tick re-sorts the list while a test reads it.
    void PauseUpdates() const {
        ASSERT_TRUE(SendCommand(main_, kCmdSpeedPaused));
        ASSERT_TRUE(WaitUntilIdle(main_));
    }

    void SortBy(int column) const {
        ASSERT_TRUE(PostMessageW(view_, kMsgHeaderSort, static_cast<WPARAM>(column), 0));
        ASSERT_TRUE(WaitUntilIdle(view_));
    }

    TempDir dir_;
    VeyraProcess veyra_;
    HWND main_ = nullptr;
    HWND list_ = nullptr;
    HWND view_ = nullptr;
};

// The memory cell of a visible row follows the process's share of the memory in use on every
// tick, also while the process's own working set stays the same: here the rest of the machine
// takes more memory, so the helper's share falls. The cell's background is the heat colour of the
// share it shows.
class ProcessesMemoryShare : public ProcessesTab {
protected:
    void SetUp() override {}  // started by the test, with the memory column as a share

    void StartAsShare() {
        veyra::SettingsRecord record = veyra::MakeDefaultSettings();
        record.moreDetails = 1;
        record.selectedTab = 0;
        record.memoryAsPercent = 1;
        ASSERT_TRUE(veyra_.Start(dir_.Path(), SettingsFileBytes(record)));
        main_ = veyra_.MainWindow();
        ASSERT_NE(main_, nullptr);
        ASSERT_TRUE(WaitFor([&] {
            for (HWND child : Descendants(main_))
                if (GetDlgCtrlID(child) == kListId && ClassName(child) == L"SysListView32" &&
                    ListColumnCount(child) == kColumns && ListRowCount(child) > 3) {
                    list_ = child;
                    return true;
                }
            return false;
        }, kFirstWindowTimeout));
        view_ = GetParent(list_);
    }
};

TEST_F(ProcessesMemoryShare, MemoryCellFollowsTheShareWhileTheWorkingSetStays) {
    constexpr int kMemoryColumn = 8;
    Process helper;
    ASSERT_TRUE(helper.Start(HelperExePath(), {L"--private-mb", L"400", L"--exit-after", L"120000"}));
    ASSERT_NO_FATAL_FAILURE(StartAsShare());
    auto rowOfHelper = [&] {
        const Table t = ReadList(list_);
        const std::vector<int> rows = RowsOf(t, helper.Pid());
        return rows.empty() ? -1 : rows[0];
    };
    auto share = [&] {
        const int row = rowOfHelper();
        return row < 0 ? -1.0 : std::wcstod(CellText(list_, row, kMemoryColumn).c_str(), nullptr);
    };
    // The helper's 400 MB are in its working set and stay there.
    ASSERT_TRUE(WaitFor([&] { return share() > 0.5; }, Millis(20000))) << "the helper shows no share";
    // Two ticks more, so the working set has settled.
    for (int tick = 0; tick < 2; ++tick) {
        const std::wstring cpu = CellText(list_, rowOfHelper(), kCpuColumn);
        WaitFor([&] { return CellText(list_, rowOfHelper(), kCpuColumn) != cpu; }, Millis(3000));
    }
    const double first = share();

    // The rest of the machine takes two gigabytes more (this test, touching every page).
    const SIZE_T bytes = SIZE_T{2} << 30;
    auto* block = static_cast<volatile char*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    for (SIZE_T at = 0; at < bytes; at += 4096) block[at] = 1;
    double now = first;
    const bool fell = WaitFor([&] { return (now = share()) < first * 0.93; }, Millis(10000));
    const int row = rowOfHelper();
    ASSERT_GE(row, 0);
    const std::optional<RECT> cell = ListCellRect(list_, row, kMemoryColumn);
    ASSERT_TRUE(cell);
    const std::wstring text = CellText(list_, row, kMemoryColumn);
    SaveWindowPng(main_, JoinPath(OutputDir(L"ProcessesMemoryShare.MemoryCellFollowsTheShare"), L"share.png"));
    VirtualFree(const_cast<char*>(block), 0, MEM_RELEASE);
    EXPECT_TRUE(fell) << "the share stayed at " << first << " % (now " << now << " %)";

    // The cell's background: the heat colour of the share it shows (the pixel left of the text).
    POINT at{cell->left + 3, (cell->top + cell->bottom) / 2};
    ClientToScreen(list_, &at);
    const std::vector<uint32_t> pixel = ScreenPixels(RECT{at.x, at.y, at.x + 1, at.y + 1});
    ASSERT_EQ(pixel.size(), 1u);
    const double shown = std::wcstod(text.c_str(), nullptr);
    const uint32_t expected = veyra::HeatColor(shown > 1 && shown < 10 ? 0.2 : shown / 100.0);
    const uint32_t screen = ((expected & 0xFF) << 16) | (expected & 0xFF00) | ((expected >> 16) & 0xFF);
    EXPECT_EQ(pixel[0], screen) << Narrow(text);
}

TEST_F(ProcessesTab, BackgroundHelperMovesToAppsWhileItShowsAWindowAndBack) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--hidden-window", L"--exit-after", kHelperLifetime}));
    Table table;
    ASSERT_TRUE(WaitForGroup(helper.Pid(), kBackgroundHeader, kBackgroundHeader, table))
        << "helper " << helper.Pid() << " not listed as a background process";
    // The name may carry the count of the process's titled hidden windows.
    EXPECT_TRUE(StartsWith(table[static_cast<size_t>(RowsOf(table, helper.Pid())[0])][kNameColumn], kHelperName));

    HWND hidden = WaitForTopLevelWindow(helper.Pid(), L"vhelper hidden");
    ASSERT_NE(hidden, nullptr);
    ShowWindowAsync(hidden, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(WaitForGroup(helper.Pid(), kAppsHeader, kAppsHeader, table)) << "not moved to the apps";

    ShowWindowAsync(hidden, SW_HIDE);
    EXPECT_TRUE(WaitForGroup(helper.Pid(), kBackgroundHeader, kBackgroundHeader, table))
        << "not moved back to the background processes";
}

// The Type column speaks the language of the group headers, for rows listed at the start and
// for rows that moved between the groups alike.
TEST_F(ProcessesTab, TypeTextsAreTheGroupNamesBeforeAndAfterAMove) {
    Process app;
    ASSERT_TRUE(StartHelper(app, {L"--windows", L"1", L"--exit-after", kHelperLifetime}));
    Table table;
    ASSERT_TRUE(WaitForGroup(app.Pid(), kAppsHeader, kAppsHeader, table)) << Names(table);
    for (const auto& row : table) {
        if (row[kPidColumn].empty()) continue;
        EXPECT_TRUE(row[kTypeColumn] == kAppsHeader || row[kTypeColumn] == kBackgroundHeader ||
                    row[kTypeColumn] == kWindowsHeader)
            << Narrow(row[kNameColumn]) << ": " << Narrow(row[kTypeColumn]);
    }
    HWND window = WaitForTopLevelWindow(app.Pid(), L"vhelper 1");
    ASSERT_NE(window, nullptr);
    ShowWindowAsync(window, SW_HIDE);
    EXPECT_TRUE(WaitForGroup(app.Pid(), kBackgroundHeader, kBackgroundHeader, table))
        << "a hidden app does not read " << Narrow(kBackgroundHeader);
    ShowWindowAsync(window, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(WaitForGroup(app.Pid(), kAppsHeader, kAppsHeader, table))
        << "a shown app does not read " << Narrow(kAppsHeader);
    EXPECT_TRUE(RowsUnderTheirHeaders(table)) << Names(table);
}

// The counts in the group headers are the rows under them, also after rows moved between the
// groups and after a process ended.
TEST_F(ProcessesTab, GroupHeaderCountsFollowRowsThatMoveAndEnd) {
    Process helper, other;
    ASSERT_TRUE(StartHelper(helper, {L"--hidden-window", L"--exit-after", kHelperLifetime}));
    ASSERT_TRUE(StartHelper(other, {L"--windows", L"1", L"--exit-after", kHelperLifetime}));
    Table table;
    ASSERT_TRUE(WaitForGroup(helper.Pid(), kBackgroundHeader, kBackgroundHeader, table)) << Names(table);
    ASSERT_TRUE(WaitForGroup(other.Pid(), kAppsHeader, kAppsHeader, table)) << Names(table);
    std::string mismatch;
    const auto countsAgree = [&] {
        table = StableRead();
        mismatch = HeaderCountMismatches(table);
        return mismatch.empty();
    };
    EXPECT_TRUE(WaitFor(countsAgree, Millis(10000), Millis(300))) << mismatch;

    HWND hidden = WaitForTopLevelWindow(helper.Pid(), L"vhelper hidden");
    ASSERT_NE(hidden, nullptr);
    ShowWindowAsync(hidden, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(WaitForGroup(helper.Pid(), kAppsHeader, kAppsHeader, table));
    EXPECT_TRUE(WaitFor(countsAgree, Millis(10000), Millis(300))) << "after a move to the apps: " << mismatch;
    HWND shown = WaitForTopLevelWindow(other.Pid(), L"vhelper 1");
    ASSERT_NE(shown, nullptr);
    ShowWindowAsync(shown, SW_HIDE);
    ASSERT_TRUE(WaitForGroup(other.Pid(), kBackgroundHeader, kBackgroundHeader, table));
    EXPECT_TRUE(WaitFor(countsAgree, Millis(10000), Millis(300))) << "after a move to the background: " << mismatch;

    // Each ends in the group it moved to: its header loses it, not the one it was listed under.
    helper.Kill();
    other.Kill();
    EXPECT_TRUE(WaitFor([&] { return RowsOf(ReadList(list_), helper.Pid()).empty() &&
                                     RowsOf(ReadList(list_), other.Pid()).empty(); }));
    EXPECT_TRUE(WaitFor(countsAgree, Millis(10000), Millis(300))) << "after both ended: " << mismatch;
    SaveWindowPng(main_, JoinPath(OutputDir(CurrentTestName()), L"processes_group_counts.png"));
}

// A right-click on an app row opens its menu with "展开" as the default item, drawn in bold.
TEST_F(ProcessesTab, RowMenuShowsExpandAsItsBoldDefault) {
    Process app;
    ASSERT_TRUE(StartHelper(app, {L"--windows", L"2", L"--exit-after", kHelperLifetime}));
    Table table;
    ASSERT_TRUE(WaitForGroup(app.Pid(), kAppsHeader, kAppsHeader, table));
    PauseUpdates();
    table = StableRead();
    const int row = RowsOf(table, app.Pid()).at(0);
    HWND popup = OpenRowMenu(veyra_.Pid(), main_, list_, row);
    ASSERT_TRUE(popup) << "no row menu";
    ASSERT_TRUE(WaitUntilIdle(main_));
    std::string detail;
    const bool bold = WaitFor([&] { return MenuLineIsBold(popup, 0, L"展开", &detail); }, Millis(3000));
    SaveScreenRectPng(WindowRect(popup), JoinPath(OutputDir(CurrentTestName()), L"processes_row_menu.png"));
    EXPECT_TRUE(bold) << "the default item is not bold: " << detail;
    ASSERT_TRUE(RealKeys({VK_ESCAPE}));
    EXPECT_TRUE(WaitFor([&] { return OpenPopupMenu(veyra_.Pid()) == nullptr; }));
}

// "转到详细信息" of a row's menu, chosen with its key, shows the Details tab with the row of
// that process selected.
TEST_F(ProcessesTab, GoToDetailsFromTheRowMenuSelectsTheProcessThere) {
    Process app;
    ASSERT_TRUE(StartHelper(app, {L"--windows", L"1", L"--exit-after", kHelperLifetime}));
    Table table;
    ASSERT_TRUE(WaitForGroup(app.Pid(), kAppsHeader, kAppsHeader, table));
    PauseUpdates();
    table = StableRead();
    const int row = RowsOf(table, app.Pid()).at(0);
    ASSERT_TRUE(OpenRowMenu(veyra_.Pid(), main_, list_, row)) << "no row menu";
    EXPECT_TRUE(ChooseMenuKey(veyra_.Pid(), 'G')) << "the menu did not take its key";

    HWND tab = FindControl(main_, kTabControlId);
    EXPECT_EQ(Eventually([&] { return TabSelection(tab); }, kDetailsTab), kDetailsTab);
    HWND details = FindControl(main_, kDetailsListId);
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(WaitFor([&] { return IsVisible(details) && !IsVisible(list_); }))
        << "the Details list is not the one shown";
    const std::wstring pid = std::to_wstring(app.Pid());
    auto selectedPid = [&] {
        const std::vector<int> selected = SelectedRows(details);
        if (selected.size() != 1) return std::wstring();
        const Table rows = ReadList(details);
        const size_t r = static_cast<size_t>(selected[0]);
        return r < rows.size() && rows[r].size() > kDetailsPidColumn ? rows[r][kDetailsPidColumn] : std::wstring();
    };
    EXPECT_EQ(Eventually(selectedPid, pid), pid);
    SaveWindowPng(main_, JoinPath(OutputDir(CurrentTestName()), L"processes_go_to_details.png"));
}

TEST_F(ProcessesTab, AppWithThreeWindowsExpandsIntoThreeWindowRows) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--windows", L"3", L"--exit-after", kHelperLifetime}));
    Table table;
    ASSERT_TRUE(WaitFor(
        [&] {
            table = ReadList(list_);
            const std::vector<int> rows = RowsOf(table, helper.Pid());
            return !rows.empty() && table[static_cast<size_t>(rows[0])][kNameColumn] == kHelperName + L" (3)";
        },
        Millis(15000), Millis(200)))
        << "the app row never read \"" << Narrow(kHelperName) << " (3)\"";
    const int row = RowsOf(table, helper.Pid())[0];
    EXPECT_EQ(GroupAbove(table, row), kAppsHeader);

    ASSERT_TRUE(PostMessageW(view_, kMsgToggleExpand, static_cast<WPARAM>(row), 0));
    ASSERT_TRUE(WaitFor([&] {
        table = ReadList(list_);
        return RowsOf(table, helper.Pid()).size() == 4;
    }));
    std::vector<int> rows = RowsOf(table, helper.Pid());
    std::vector<std::wstring> titles;
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i], rows[0] + static_cast<int>(i)) << "window rows directly under their app";
        titles.push_back(table[static_cast<size_t>(rows[i])][kNameColumn]);
    }
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"vhelper 1", L"vhelper 2", L"vhelper 3"}));
    SaveWindowPng(main_, JoinPath(OutputDir(CurrentTestName()), L"processes_expanded.png"));

    // The window rows stay under their app whichever way the list is sorted.
    PauseUpdates();
    for (int column : {kCpuColumn, kCpuColumn, kPidColumn, kNameColumn, kNameColumn}) {
        SortBy(column);
        table = StableRead();
        rows = RowsOf(table, helper.Pid());
        ASSERT_EQ(rows.size(), 4u) << "column " << column;
        for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], rows[0] + static_cast<int>(i)) << "column " << column;
    }

    // Collapsing takes them away again.
    ASSERT_TRUE(PostMessageW(view_, kMsgToggleExpand, static_cast<WPARAM>(rows[0]), 0));
    EXPECT_TRUE(WaitFor([&] { return RowsOf(ReadList(list_), helper.Pid()).size() == 1; }));
}

TEST_F(ProcessesTab, SortingByCpuRemovesTheGroupHeadersAndNameRestoresThem) {
    Process app, background;
    ASSERT_TRUE(StartHelper(app, {L"--windows", L"1", L"--exit-after", kHelperLifetime}));
    ASSERT_TRUE(StartHelper(background, {L"--exit-after", kHelperLifetime}));
    Table table;
    ASSERT_TRUE(WaitForGroup(app.Pid(), kAppsHeader, kAppsHeader, table));
    ASSERT_TRUE(WaitForGroup(background.Pid(), kBackgroundHeader, kBackgroundHeader, table));
    PauseUpdates();
    const auto grouped = [](const Table& t) { return HeaderCount(t) == 3 && RowsUnderTheirHeaders(t); };
    table = StableRead();
    EXPECT_TRUE(grouped(table)) << Names(table);
    SaveWindowPng(main_, JoinPath(OutputDir(CurrentTestName()), L"processes_grouped.png"));

    SortBy(kCpuColumn);
    table = StableRead();
    EXPECT_EQ(HeaderCount(table), 0) << Names(table);
    EXPECT_FALSE(RowsOf(table, app.Pid()).empty());

    SortBy(kNameColumn);
    table = StableRead();
    EXPECT_TRUE(grouped(table)) << Names(table);
    EXPECT_EQ(GroupOfHeader(table.front()), kAppsHeader) << Names(table);

    // A second click on Name reverses the groups; every header stays above its own group.
    SortBy(kNameColumn);
    table = StableRead();
    EXPECT_TRUE(grouped(table)) << Names(table);
    EXPECT_EQ(GroupOfHeader(table.front()), kWindowsHeader) << Names(table);

    SortBy(kNameColumn);
    table = StableRead();
    EXPECT_TRUE(grouped(table)) << Names(table);
    EXPECT_EQ(GroupOfHeader(table.front()), kAppsHeader) << Names(table);
}

// The item rectangle of a header column in screen coordinates, read in the header's process.
TEST_F(ProcessesTab, ClickOnACaptionSortsAndAClickOnADividerDoesNot) {
    PauseUpdates();
    HWND header = nullptr;
    for (HWND child : Descendants(view_))
        if (ClassName(child) == L"SysHeader32") header = child;
    ASSERT_NE(header, nullptr) << "the usage header is not in the view";
    const std::optional<RECT> cpu = HeaderItemScreenRect(header, kCpuColumn);
    ASSERT_TRUE(cpu.has_value());
    SetForegroundWindow(main_);
    BringWindowToTop(main_);
    ASSERT_EQ(HeaderCount(StableRead()), 3);

    // Pressing on the divider at the CPU column's right edge starts a resize, never a sort.
    ASSERT_TRUE(RealClick(POINT{cpu->right - 1, (cpu->top + cpu->bottom) / 2}));
    ASSERT_TRUE(WaitUntilIdle(view_));
    EXPECT_EQ(HeaderCount(StableRead()), 3) << "a divider click sorted";

    ASSERT_TRUE(RealClick(POINT{(cpu->left + cpu->right) / 2, cpu->bottom - 8}));
    EXPECT_TRUE(WaitFor([&] { return HeaderCount(StableRead()) == 0; })) << "a caption click did not sort by CPU";
}

TEST_F(ProcessesTab, EndTaskAsksAndEndsTheHelper) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--windows", L"1", L"--exit-after", kHelperLifetime}));
    Table table;
    ASSERT_TRUE(WaitForGroup(helper.Pid(), kAppsHeader, kAppsHeader, table));
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<int> rows = RowsOf(ReadList(list_), helper.Pid());
        if (rows.empty() || !SelectRow(list_, rows[0])) return false;
        const std::vector<int> selected = SelectedRows(list_);
        return selected.size() == 1 && RowsOf(ReadList(list_), helper.Pid()) == std::vector<int>{selected[0]};
    }));
    ASSERT_TRUE(SendCommand(view_, kCmdEndTask));

    std::optional<MessageBoxInfo> box;
    ASSERT_TRUE(WaitFor([&] {
        box = FindMessageBox(veyra_.Pid(), Millis(0));
        return box && box->hwnd != main_ && GetDlgItem(box->hwnd, 0xFFFF);
    }));
    EXPECT_NE(box->text.find(L"vhelper.exe"), std::wstring::npos) << Narrow(box->text);
    EXPECT_EQ(WindowText(GetDlgItem(box->hwnd, IDOK)), L"结束进程");
    EXPECT_TRUE(helper.Running()) << "ended before the answer";
    ASSERT_TRUE(PressDialogButton(box->hwnd, IDOK));
    ASSERT_TRUE(helper.WaitExit());
    EXPECT_EQ(helper.ExitCode(), kEndedExitCode);
    EXPECT_TRUE(WaitFor([&] { return RowsOf(ReadList(list_), helper.Pid()).empty(); }));
}

TEST_F(ProcessesTab, HungWindowShowsNotRespondingInTheStatusColumn) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--windows", L"1", L"--hang-after", L"1500", L"--exit-after", kHelperLifetime}));
    const auto status = [&] {
        const Table table = StableRead();
        const std::vector<int> rows = RowsOf(table, helper.Pid());
        return rows.empty() ? std::wstring(L"(not listed)") : table[static_cast<size_t>(rows[0])][kStatusColumn];
    };
    EXPECT_EQ(Eventually(status, std::wstring(L"Not Responding"), Millis(30000)), L"Not Responding");
    helper.Kill();
}

TEST_F(ProcessesTab, HidingTheDiskColumnKeepsItsWidthAndPlaceForLater) {
    std::vector<int> widths = ListColumnWidths(list_);
    ASSERT_EQ(widths.size(), static_cast<size_t>(kColumns));
    const int diskWidth = widths[kDiskColumn];
    ASSERT_GT(diskWidth, 0);
    const std::vector<int> order = ColumnOrder(list_);
    ASSERT_EQ(order.size(), static_cast<size_t>(kColumns));

    ASSERT_TRUE(SendCommand(view_, kCmdToggleDisk));
    EXPECT_EQ(Eventually([&] { return ListColumnWidths(list_)[kDiskColumn]; }, 0), 0);
    EXPECT_LT(PositionOf(ColumnOrder(list_), kDiskColumn), PositionOf(ColumnOrder(list_), kNameColumn));

    ASSERT_TRUE(SendCommand(view_, kCmdToggleDisk));
    EXPECT_EQ(Eventually([&] { return ListColumnWidths(list_)[kDiskColumn]; }, diskWidth), diskWidth);
    EXPECT_EQ(ColumnOrder(list_), order) << "the column came back to another place";
}

// The frame of the selection (Wine opens no tree-view theme, so the list draws its own) stays on
// a clicked row while the pointer rests on it, and after the keyboard focus has left the list:
// the hot and not-focused looks of a selected row never take the selection away.
TEST_F(ProcessesTab, ClickedRowKeepsItsSelectionFrameUnderThePointerAndWithoutFocus) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--exit-after", kHelperLifetime}));
    Table table;
    ASSERT_TRUE(WaitForGroup(helper.Pid(), kBackgroundHeader, kBackgroundHeader, table));
    PauseUpdates();
    const uint32_t frame = 0x0070C0E7;  // the selection frame, 0x00RRGGBB
    const auto rowOnScreen = [&](RECT& screen) {
        const std::vector<int> rows = RowsOf(ReadList(list_), helper.Pid());
        const std::optional<RECT> r = rows.empty() ? std::nullopt : ListRowRect(list_, rows[0]);
        if (!r) return false;
        screen = *r;
        MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&screen), 2);
        return true;
    };
    const auto framePixels = [&](const RECT& screen) {
        const std::vector<uint32_t> pixels = ScreenPixels(screen);
        return static_cast<long>(std::count(pixels.begin(), pixels.end(), frame));
    };
    RECT screen{};
    ASSERT_TRUE(rowOnScreen(screen));
    EXPECT_LT(framePixels(screen), screen.right - screen.left) << "framed before the click";

    SetForegroundWindow(main_);
    const POINT at{(screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2};
    ASSERT_TRUE(RealClick(at));
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<int> selected = SelectedRows(list_);
        return selected.size() == 1 &&
               RowsOf(ReadList(list_), helper.Pid()) == std::vector<int>{selected[0]};
    })) << "the click did not select the helper's row";
    // A frame's top and bottom lines run the whole width of the row.
    const auto framed = [&] {
        return rowOnScreen(screen) && framePixels(screen) >= screen.right - screen.left;
    };
    EXPECT_TRUE(WaitFor(framed)) << "the selected row under the pointer lost its frame";
    const std::wstring dir = OutputDir(
        L"ProcessesTab." + Widen(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    SaveWindowPng(main_, JoinPath(dir, L"processes_selected_hot.png"));

    ASSERT_TRUE(RealKeys({VK_TAB}));
    ASSERT_TRUE(WaitFor([&] {
        GUITHREADINFO info{sizeof info};
        return GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &info) &&
               info.hwndFocus != list_;
    })) << "the focus stayed in the list";
    EXPECT_TRUE(WaitFor(framed)) << "the selected row of a list without focus lost its frame";
    SaveWindowPng(main_, JoinPath(dir, L"processes_selected_unfocused.png"));
}

}  // namespace
}  // namespace veyra::ui
