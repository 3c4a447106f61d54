// The Users tab as a user meets it: Veyra started in full mode on that tab, its session rows
// compared with what the session API of the prefix says, a session expanded into the processes
// of its user (a helper among them), processes that start and end while it is expanded, the
// sort that keeps the session row above its processes, Expand all and Collapse all from the main
// menu, and a picture of the tab.
//
// Wine's session enumeration succeeds with no session at all; Veyra then lists the session of
// its own process. The expected rows are worked out the same way from the API here, so the test
// checks the enumeration where there is one and that fallback where there is none, and says
// which.

#include <gtest/gtest.h>

#include <windows.h>
#include <wtsapi32.h>

#include <algorithm>
#include <cwctype>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "driver.h"

namespace veyra::ui {
namespace {

constexpr int kUsersTab = 2;
constexpr int kUserListId = 1004;
constexpr UINT kCmdExpand = 32894;
constexpr UINT kCmdExpandAll = 32792;
constexpr UINT kCmdCollapseAll = 32794;
constexpr UINT kMsgHeaderSort = WM_USER + 108;
constexpr UINT kCmdEndTask = 32870;
constexpr DWORD kEndedExitCode = 4;

constexpr int kColUser = 0, kColId = 1, kColSession = 2, kColClient = 3, kColStatus = 4, kColCpu = 5,
              kColMemory = 6, kColDisk = 7, kColNetwork = 8;

const wchar_t kHelperName[] = L"Veyra test helper";  // the helper's file description
const std::wstring kHelperLifetime = L"180000";

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

struct ExpectedSession {
    DWORD id = 0;
    std::wstring user;
    std::wstring state;
};

std::wstring SessionUser(DWORD id) {
    LPWSTR name = nullptr;
    DWORD bytes = 0;
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, id, WTSUserName, &name, &bytes) || !name) return {};
    std::wstring user(name, wcsnlen(name, bytes / sizeof(wchar_t)));
    WTSFreeMemory(name);
    return user;
}

// What the tab should list for Veyra's process `pid`, and whether that is the fallback.
std::vector<ExpectedSession> ExpectedSessions(DWORD pid, bool& fallback) {
    std::vector<ExpectedSession> out;
    PWTS_SESSION_INFOW info = nullptr;
    DWORD count = 0;
    fallback = false;
    if (WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &info, &count) && info) {
        for (DWORD i = 0; i < count; ++i) {
            const DWORD state = info[i].State;
            if (info[i].SessionId == 0 || (state != WTSActive && state != WTSDisconnected)) continue;
            const std::wstring user = SessionUser(info[i].SessionId);
            if (user.empty()) continue;
            out.push_back({info[i].SessionId, user, state == WTSActive ? L"Active" : L"Disconnected"});
        }
        WTSFreeMemory(info);
    }
    if (count == 0) {
        fallback = true;
        DWORD id = 0;
        if (ProcessIdToSessionId(pid, &id)) {
            const std::wstring user = SessionUser(id);
            if (!user.empty()) out.push_back({id, user, L"Active"});
        }
    }
    return out;
}

bool IsSessionRow(const std::vector<std::wstring>& row) { return row.size() > kColId && !row[kColId].empty(); }

class UsersTabTest : public ::testing::Test {
protected:
    bool Start() {
        list_ = StartOnTab(veyra_, dir_.Path(), kUsersTab, kUserListId, &main_);
        if (!list_) {
            ADD_FAILURE() << "Veyra did not start on the Users tab"
                          << (veyra_.Running() ? "" : " (Veyra.exe ended)");
            return false;
        }
        view_ = GetParent(list_);
        return WaitFor([&] { return ListRowCount(list_) > 0; });
    }

    // Rows under the first session row, once its expansion has listed `name` (or given up).
    bool WaitForProcessRow(const std::wstring& name, bool present, Millis timeout = kDefaultTimeout) {
        return WaitFor(
            [&] {
                const Table t = ReadList(list_);
                const bool found = std::any_of(t.begin(), t.end(), [&](const auto& r) {
                    return !IsSessionRow(r) && !r.empty() && r[kColUser] == name;
                });
                return found == present;
            },
            timeout, Millis(100));
    }

    int CountOf(const std::wstring& name) {
        const Table t = ReadList(list_);
        return static_cast<int>(std::count_if(t.begin(), t.end(), [&](const auto& r) {
            return !IsSessionRow(r) && !r.empty() && r[kColUser] == name;
        }));
    }

    void ExpandFirstSession() {
        ASSERT_TRUE(SelectRow(list_, 0));
        ASSERT_TRUE(SendCommand(view_, kCmdExpand));
        ASSERT_TRUE(WaitFor([&] { return ListRowCount(list_) > 1; })) << "the session did not expand";
    }

    TempDir dir_;
    VeyraProcess veyra_;
    HWND main_ = nullptr, list_ = nullptr, view_ = nullptr;
};

TEST_F(UsersTabTest, ListsTheSessionsOfTheSessionApiOrItsOwnSessionWhereNoneIsEnumerated) {
    ASSERT_TRUE(Start());
    bool fallback = false;
    const std::vector<ExpectedSession> expected = ExpectedSessions(veyra_.Pid(), fallback);
    std::cout << (fallback ? "note: the session API enumerates no session here; the row of Veyra's own session "
                             "(the fallback) is checked\n"
                           : "note: the sessions the API enumerates are checked\n");
    ASSERT_FALSE(expected.empty()) << "not even the own session's user can be read";

    const Table table = ReadList(list_);
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& row = table[i];
        ASSERT_GE(row.size(), 9u);
        EXPECT_EQ(row[kColUser], expected[i].user);
        EXPECT_EQ(row[kColId], std::to_wstring(expected[i].id));
        EXPECT_EQ(row[kColStatus], expected[i].state);
        // Session rows carry no figures, and the session and client cells stay empty.
        for (int c : {kColSession, kColClient, kColCpu, kColMemory, kColDisk, kColNetwork})
            EXPECT_EQ(row[c], L"") << "column " << c;
    }
    EXPECT_EQ(ListHeaderTexts(list_),
              (std::vector<std::wstring>{L"用户", L"ID", L"会话", L"客户端名", L"状态", L"CPU", L"内存", L"磁盘", L"网络"}));
}

// A right-click on a session row opens its menu with "展开" as the bold default item; once the
// session is expanded the same item reads "收起", still bold.
TEST_F(UsersTabTest, SessionMenuShowsExpandOrCollapseAsItsBoldDefault) {
    ASSERT_TRUE(Start());
    for (const std::wstring text : {L"展开", L"收起"}) {
        SetForegroundWindow(main_);
        ASSERT_TRUE(WaitUntilIdle(main_));
        // The window's picture settles first (saving it waits for that), so that nothing of
        // its first paint is still on its way when the menu opens over it.
        SaveWindowPng(main_, JoinPath(OutputDir(CurrentTestName()), L"users_before_menu.png"));
        std::optional<POINT> at = RowScreenPoint(list_, 0);
        ASSERT_TRUE(at);
        // The second click lands elsewhere on the row: two at one spot in quick succession
        // would make a double-click.
        if (text != L"展开") at->x += 3 * GetSystemMetrics(SM_CXDOUBLECLK);
        HWND popup = RightClickForMenu(veyra_.Pid(), *at);
        ASSERT_TRUE(popup) << "no row menu for " << Narrow(text);
        ASSERT_TRUE(WaitUntilIdle(main_));
        std::string detail;
        const bool bold = WaitFor([&] { return MenuLineIsBold(popup, 0, text, &detail); }, Millis(3000));
        SaveScreenRectPng(WindowRect(popup), JoinPath(OutputDir(CurrentTestName()),
                                                      text == L"展开" ? L"users_menu_expand.png" : L"users_menu_collapse.png"));
        EXPECT_TRUE(bold) << Narrow(text) << " is not bold: " << detail;
        if (text == L"展开") {
            // The first item expands the session.
            ASSERT_TRUE(RealKeys({VK_DOWN, VK_RETURN}));
            ASSERT_TRUE(WaitFor([&] { return ListRowCount(list_) > 1; })) << "the session did not expand";
        } else {
            ASSERT_TRUE(RealKeys({VK_ESCAPE}));
        }
        EXPECT_TRUE(WaitFor([&] { return OpenPopupMenu(veyra_.Pid()) == nullptr; }));
    }
}

TEST_F(UsersTabTest, ExpandsASessionIntoItsUsersProcessesAndFollowsThemUntilCollapsed) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--exit-after", kHelperLifetime}));
    ASSERT_TRUE(Start());
    const std::wstring user = ReadList(list_).at(0).at(kColUser);

    ExpandFirstSession();
    ASSERT_TRUE(WaitForProcessRow(kHelperName, true)) << "the helper is not among the session's processes";
    EXPECT_EQ(CountOf(kHelperName), 1);

    const Table table = ReadList(list_);
    ASSERT_TRUE(IsSessionRow(table.at(0))) << "the session row must stay above its processes";
    const std::wregex cpu(L"\\d+\\.\\d\\d%"), memory(L"\\d+\\.\\d MB"), disk(L"\\d+\\.\\d\\d MB/s"),
        network(L"\\d+\\.\\d\\d KB/s");
    int processRows = 0;
    for (size_t i = 1; i < table.size(); ++i) {
        const auto& row = table[i];
        ASSERT_GE(row.size(), 9u);
        EXPECT_FALSE(IsSessionRow(row)) << "row " << i;
        EXPECT_FALSE(row[kColUser].empty()) << "row " << i;
        EXPECT_TRUE(std::regex_match(row[kColCpu], cpu)) << Narrow(row[kColCpu]);
        EXPECT_TRUE(std::regex_match(row[kColMemory], memory)) << Narrow(row[kColMemory]);
        EXPECT_TRUE(std::regex_match(row[kColDisk], disk)) << Narrow(row[kColDisk]);
        EXPECT_TRUE(std::regex_match(row[kColNetwork], network)) << Narrow(row[kColNetwork]);
        ++processRows;
    }
    EXPECT_GE(processRows, 2) << "Veyra and the helper run under " << Narrow(user);

    // A process that starts while the session is expanded joins it; it leaves when it ends.
    Process late;
    ASSERT_TRUE(StartHelper(late, {L"--exit-after", kHelperLifetime}));
    EXPECT_EQ(Eventually([&] { return CountOf(kHelperName); }, 2), 2) << "a new process is not listed";
    late.Kill();
    EXPECT_EQ(Eventually([&] { return CountOf(kHelperName); }, 1), 1) << "an ended process stays listed";

    // The sort turns round, but the session row stays first in its group.
    ASSERT_TRUE(PostMessageW(view_, kMsgHeaderSort, kColUser, 0));
    ASSERT_TRUE(WaitUntilIdle(main_));
    const Table descending = ReadList(list_);
    ASSERT_FALSE(descending.empty());
    EXPECT_TRUE(IsSessionRow(descending[0]));
    std::vector<std::wstring> names;
    for (size_t i = 1; i < descending.size(); ++i) names.push_back(descending[i][kColUser]);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringW(LOCALE_USER_DEFAULT, 0, a.c_str(), -1, b.c_str(), -1) == CSTR_GREATER_THAN;
    })) << "process rows are not in descending order";

    // The same command collapses it again.
    ASSERT_TRUE(SelectRow(list_, 0));
    ASSERT_TRUE(SendCommand(view_, kCmdExpand));
    EXPECT_EQ(Eventually([&] { return ListRowCount(list_); }, 1), 1);
    // A process that starts while the session is collapsed is not listed.
    Process unseen;
    ASSERT_TRUE(StartHelper(unseen, {L"--exit-after", kHelperLifetime}));
    ASSERT_TRUE(WaitUntilIdle(main_));
    EXPECT_EQ(ListRowCount(list_), 1);
}

// A click on the ID or status caption sorts by it, and the process rows of the session then show
// the session row's text in that column, as the sort compares them.
TEST_F(UsersTabTest, SortingByIdOrStatusShowsTheSessionsTextOnItsProcessRows) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--exit-after", kHelperLifetime}));
    ASSERT_TRUE(Start());
    ExpandFirstSession();
    ASSERT_TRUE(WaitForProcessRow(kHelperName, true)) << "the helper is not among the session's processes";
    HWND header = nullptr;
    for (HWND child : Descendants(view_))
        if (ClassName(child) == L"SysHeader32") header = child;
    ASSERT_NE(header, nullptr);
    // The ID column is hidden at first: the header menu's command shows it.
    constexpr UINT kCmdIdColumn = 32831;
    if (ListColumnWidths(list_).at(kColId) == 0) {
        ASSERT_TRUE(SendCommand(view_, kCmdIdColumn));
        ASSERT_TRUE(WaitFor([&] { return ListColumnWidths(list_).at(kColId) > 0; }));
    }
    SetForegroundWindow(main_);
    BringWindowToTop(main_);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main_; }));
    ASSERT_TRUE(WaitUntilIdle(main_));
    for (int column : {kColId, kColStatus}) {
        std::optional<RECT> caption;
        ASSERT_TRUE(WaitFor([&] {
            caption = HeaderItemScreenRect(header, column);
            return caption && caption->right - caption->left > 20;
        })) << "no caption to click for column " << column;
        const POINT centre{(caption->left + caption->right) / 2, caption->bottom - 8};
        ASSERT_TRUE(RealMove(centre));
        ASSERT_TRUE(WaitUntilIdle(main_));
        ASSERT_TRUE(RealClick(POINT{(caption->left + caption->right) / 2, caption->bottom - 8})) << column;
        ASSERT_TRUE(WaitUntilIdle(main_));
        // The session row stays first; every row below it carries its text.
        Table table;
        const bool copied = WaitFor([&] {
            table = ReadList(list_);
            if (table.size() < 3) return false;
            for (size_t i = 1; i < table.size(); ++i)
                if (table[i][column] != table[0][column]) return false;
            return true;
        });
        ASSERT_GE(table.size(), 3u);
        EXPECT_FALSE(table[0][column].empty()) << column;
        for (size_t i = 1; i < table.size(); ++i)
            EXPECT_EQ(table[i][column], table[0][column]) << "row " << i << " column " << column;
        EXPECT_TRUE(copied) << column;
        // On the screen too: the first process row's cell has text drawn in it.
        const std::optional<RECT> cell = ListCellRect(list_, 1, column);
        ASSERT_TRUE(cell.has_value());
        RECT screen = *cell;
        MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&screen), 2);
        const std::vector<uint32_t> pixels = ScreenPixels(screen);
        const auto dark = std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) {
            return ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80;
        });
        EXPECT_GE(dark, 5) << "no text drawn in column " << column << " of a process row";
    }
    SaveWindowPng(main_, JoinPath(OutputDir(CurrentTestName()), L"sorted_by_status.png"));
}

TEST_F(UsersTabTest, ExpandAllAndCollapseAllFromTheMainMenu) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--exit-after", kHelperLifetime}));
    ASSERT_TRUE(Start());
    const int sessions = ListRowCount(list_);
    ASSERT_TRUE(SendCommand(main_, kCmdExpandAll));
    ASSERT_TRUE(WaitForProcessRow(kHelperName, true)) << "Expand all did not expand the session";
    SaveWindowPng(main_, JoinPath(OutputDir(CurrentTestName()), L"users.png"));
    ASSERT_TRUE(SendCommand(main_, kCmdCollapseAll));
    EXPECT_EQ(Eventually([&] { return ListRowCount(list_); }, sessions), sessions);
}

// Wine sends no session notifications; the test posts them to the main window, which passes them on
// to the tab as it does the system's.
TEST_F(UsersTabTest, SessionChangesForwardedByTheMainWindowChangeTheRows) {
    ASSERT_TRUE(Start());
    const std::vector<std::wstring> first = ReadList(list_).at(0);
    const DWORD id = std::wcstoul(first.at(kColId).c_str(), nullptr, 10);
    auto statusOf = [&](DWORD session) {
        for (const auto& row : ReadList(list_))
            if (IsSessionRow(row) && row[kColId] == std::to_wstring(session)) return row[kColStatus];
        return std::wstring(L"(no row)");
    };
    const struct {
        WPARAM code;
        const wchar_t* status;
    } changes[] = {{WTS_SESSION_LOCK, L"Locked"},        {WTS_SESSION_UNLOCK, L"Active"},
                   {WTS_CONSOLE_DISCONNECT, L"Disconnected"}, {WTS_REMOTE_CONNECT, L"Active"},
                   {WTS_REMOTE_DISCONNECT, L"Disconnected"},  {WTS_SESSION_UNLOCK, L"Active"}};
    for (const auto& c : changes) {
        ASSERT_TRUE(PostMessageW(main_, WM_WTSSESSION_CHANGE, c.code, id));
        EXPECT_EQ(Eventually([&] { return statusOf(id); }, std::wstring(c.status)), c.status) << "code " << c.code;
    }
    // Codes without a state leave the row as it is.
    ASSERT_TRUE(PostMessageW(main_, WM_WTSSESSION_CHANGE, 1, id));
    ASSERT_TRUE(WaitUntilIdle(main_));
    EXPECT_EQ(statusOf(id), L"Active");

    // A log-on adds its session at the top; a log-off removes it again.
    const DWORD other = id + 100;
    const std::wstring otherUser = SessionUser(other);
    if (otherUser.empty()) {
        std::cout << "note: no user can be read for session " << other << "; the log-on adds no row\n";
    } else {
        ASSERT_TRUE(PostMessageW(main_, WM_WTSSESSION_CHANGE, WTS_SESSION_LOGON, other));
        EXPECT_EQ(Eventually([&] { return statusOf(other); }, std::wstring(L"Active")), L"Active");
        EXPECT_EQ(ListRowCount(list_), 2);
        ASSERT_TRUE(PostMessageW(main_, WM_WTSSESSION_CHANGE, WTS_SESSION_LOGOFF, other));
        EXPECT_EQ(Eventually([&] { return statusOf(other); }, std::wstring(L"(no row)")), L"(no row)");
    }

    // Logging off an expanded session takes its process rows with it.
    ExpandFirstSession();
    ASSERT_TRUE(PostMessageW(main_, WM_WTSSESSION_CHANGE, WTS_SESSION_LOGOFF, id));
    EXPECT_EQ(Eventually([&] { return ListRowCount(list_); }, 0), 0);
}

TEST_F(UsersTabTest, EndTaskAsksAndEndsTheHelper) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--exit-after", kHelperLifetime}));
    ASSERT_TRUE(Start());
    ExpandFirstSession();
    ASSERT_TRUE(WaitForProcessRow(kHelperName, true));
    auto helperRow = [&] {
        const Table t = ReadList(list_);
        for (size_t i = 0; i < t.size(); ++i)
            if (!IsSessionRow(t[i]) && t[i][kColUser] == kHelperName) return static_cast<int>(i);
        return -1;
    };
    // The tick may re-sort between a selection and the check, so select until it holds.
    ASSERT_TRUE(WaitFor([&] {
        const int row = helperRow();
        if (row < 0 || !SelectRow(list_, row)) return false;
        return SelectedRows(list_) == std::vector<int>{helperRow()};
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
    EXPECT_TRUE(WaitForProcessRow(kHelperName, false)) << "the ended helper stays listed";
}

// The header menu's column items hide a column and bring it back with its width.
TEST_F(UsersTabTest, ColumnCommandsHideAndShowAColumnKeepingItsWidth) {
    ASSERT_TRUE(Start());
    constexpr UINT kCmdStatusColumn = 32834;  // column 4
    const int before = ListColumnWidths(list_).at(kColStatus);
    ASSERT_GT(before, 0) << "the status column is shown at first";
    ASSERT_TRUE(SendCommand(view_, kCmdStatusColumn));
    EXPECT_EQ(Eventually([&] { return ListColumnWidths(list_).at(kColStatus); }, 0), 0);
    ASSERT_TRUE(SendCommand(view_, kCmdStatusColumn));
    EXPECT_EQ(Eventually([&] { return ListColumnWidths(list_).at(kColStatus); }, before), before);
}

}  // namespace
}  // namespace veyra::ui
