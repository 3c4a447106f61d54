// The property sheet of a process as a user meets it: a double-click on the helper's row of the
// Details tab opens a window of its own; its five pages are read from outside while the helper
// runs, starts a thread and ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver.h"

#include <tlhelp32.h>

namespace veyra::ui {
namespace {

constexpr int kTabControlId = 1001;
constexpr int kDetailsListId = 1016;
constexpr int kDetailsTab = 3;
constexpr int kColPid = 2;

// Pages in tab order.
// The Image page (0) is the one a new sheet shows.
constexpr int kPagePerformance = 1;
constexpr int kPageModules = 2;
constexpr int kPageHandles = 3;
constexpr int kPageThreads = 4;

// Controls of the pages.
constexpr int kImagePath = 1046;
constexpr int kImageCommandLine = 1047;
constexpr int kImageDescription = 1049;
constexpr int kImageCompany = 1050;
constexpr int kImageVersion = 1052;
constexpr int kImageParent = 1053;
constexpr int kImageUser = 1054;
constexpr int kPerfPriority = 1052;
constexpr int kPerfWorkingSet = 1061;
constexpr int kModuleList = 1045;
constexpr int kHandleList = 1045;
constexpr int kThreadList = 1062;

constexpr int kSheetWidth = 550;
constexpr int kSheetHeight = 580;

// The modules and threads lists are read again once a second.
constexpr Millis kRefresh{1000};
constexpr Millis kRefreshSlack{1500};

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

std::wstring Lower(std::wstring s) {
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return towlower(c); });
    return s;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::wstring UniqueName(const wchar_t* what) {
    static int serial = 0;
    return std::wstring(L"veyra-ui-props-") + what + L"-" + std::to_wstring(GetCurrentProcessId()) +
           L"-" + std::to_wstring(++serial);
}

std::wstring CurrentUserName() {
    wchar_t user[256] = {};
    DWORD chars = 256;
    return GetUserNameW(user, &chars) ? user : L"";
}

std::wstring Caption(const std::wstring& name, DWORD pid) {
    return name + L" : " + std::to_wstring(pid) + L"  属性";
}

// The row of the Details list showing this pid, or -1.
int RowOfPid(HWND list, DWORD pid) {
    const Table rows = ReadList(list);
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].size() > kColPid && rows[r][kColPid] == std::to_wstring(pid))
            return static_cast<int>(r);
    return -1;
}

// A double-click on the row as the list sees one: a click, then the second press.
bool DoubleClickRow(HWND list, int row) {
    const std::optional<RECT> r = ListRowRect(list, row);
    if (!r) return false;
    // Away from the left edge: the first column holds an icon there.
    const POINT at{r->left + 60, (r->top + r->bottom) / 2};
    const LPARAM lp = MAKELPARAM(at.x, at.y);
    return ClickClient(list, at) && PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, lp) &&
           PostMessageW(list, WM_LBUTTONUP, 0, lp);
}

std::vector<DWORD> SnapshotThreads(DWORD pid) {
    std::vector<DWORD> ids;
    UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 e{};
    e.dwSize = sizeof e;
    if (snap)
        for (BOOL ok = Thread32First(snap.Get(), &e); ok; ok = Thread32Next(snap.Get(), &e))
            if (e.th32OwnerProcessID == pid) ids.push_back(e.th32ThreadID);
    return ids;
}

std::vector<std::wstring> Column(const Table& rows, size_t column) {
    std::vector<std::wstring> texts;
    for (const auto& row : rows) texts.push_back(row.size() > column ? row[column] : L"");
    return texts;
}

bool Contains(const std::vector<std::wstring>& texts, const std::wstring& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class PropertiesSheetTest : public ::testing::Test {
protected:
    // Veyra in full mode on the Details tab, with its own row shown.
    bool Start() {
        veyra::SettingsRecord s = veyra::MakeDefaultSettings();
        s.moreDetails = 1;
        s.selectedTab = kDetailsTab;
        if (!veyra_.Start(dir_.Path(), SettingsFileBytes(s))) {
            ADD_FAILURE() << "Veyra.exe could not be started";
            return false;
        }
        main_ = veyra_.MainWindow();
        if (!main_) {
            ADD_FAILURE() << "no main window appeared";
            return false;
        }
        HWND tab = FindControl(main_, kTabControlId);
        list_ = FindControl(main_, kDetailsListId);
        if (!tab || !list_ ||
            !WaitFor([&] { return TabSelection(tab) == kDetailsTab && IsVisible(list_); })) {
            ADD_FAILURE() << "the Details tab is not shown";
            return false;
        }
        if (!WaitFor([&] { return RowOfPid(list_, veyra_.Pid()) >= 0; }, kFirstWindowTimeout)) {
            ADD_FAILURE() << "Veyra's own row never showed";
            return false;
        }
        return true;
    }

    // Double-clicks the row of `pid` and waits for its sheet; nullptr (and a failure) if none.
    HWND OpenSheet(DWORD pid, const std::wstring& name) {
        int row = -1;
        if (!WaitFor([&] { return (row = RowOfPid(list_, pid)) >= 0; })) {
            ADD_FAILURE() << "pid " << pid << " has no row";
            return nullptr;
        }
        if (!DoubleClickRow(list_, row)) {
            ADD_FAILURE() << "cannot double-click row " << row;
            return nullptr;
        }
        HWND sheet = WaitForTopLevelWindow(veyra_.Pid(), Caption(name, pid));
        if (!sheet) {
            ADD_FAILURE() << "no sheet titled " << Narrow(Caption(name, pid));
            return nullptr;
        }
        WaitFor([&] { return IsVisible(sheet) && CurrentPage(sheet) != nullptr; });
        return sheet;
    }

    static HWND CurrentPage(HWND sheet) {
        LRESULT page = 0;
        SendWithTimeout(sheet, PSM_GETCURRENTPAGEHWND, 0, 0, &page);
        return reinterpret_cast<HWND>(page);
    }

    static HWND ShowPage(HWND sheet, int index) {
        if (!SendWithTimeout(sheet, PSM_SETCURSEL, index, 0)) return nullptr;
        HWND page = nullptr;
        WaitFor([&] {
            LRESULT tab = 0;
            SendWithTimeout(sheet, PSM_GETTABCONTROL, 0, 0, &tab);
            page = CurrentPage(sheet);
            return page && TabSelection(reinterpret_cast<HWND>(tab)) == index && IsVisible(page);
        });
        return page;
    }

    void Screenshot(HWND sheet, const wchar_t* name) {
        const std::wstring path = JoinPath(OutputDir(CurrentTestName()), name);
        EXPECT_TRUE(SaveWindowPng(sheet, path)) << Narrow(path);
    }

    TempDir dir_;
    VeyraProcess veyra_;
    HWND main_ = nullptr;
    HWND list_ = nullptr;
};

TEST_F(PropertiesSheetTest, PagesShowTheHelper) {
    const std::wstring eventName = UniqueName(L"event");
    const std::wstring threadEvent = UniqueName(L"thread");
    Process helper;
    // The pipe with a read pending for good must not hold up the handles page.
    ASSERT_TRUE(StartHelper(helper, {L"--windows", L"1", L"--event", eventName, L"--thread-on-event",
                                     threadEvent, L"--pending-pipe-read"}));
    ASSERT_TRUE(Start());
    HWND sheet = OpenSheet(helper.Pid(), L"vhelper.exe");
    ASSERT_TRUE(sheet);

    // The window: size, its own top-level window, no Apply or Help.
    const RECT frame = WindowRect(sheet);
    EXPECT_EQ(frame.right - frame.left, kSheetWidth);
    EXPECT_EQ(frame.bottom - frame.top, kSheetHeight);
    const LONG_PTR style = GetWindowLongPtrW(sheet, GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(IsVisible(FindControl(sheet, 0x3021)));
    EXPECT_FALSE(IsVisible(FindControl(sheet, IDHELP)));
    LRESULT tabResult = 0;
    ASSERT_TRUE(SendWithTimeout(sheet, PSM_GETTABCONTROL, 0, 0, &tabResult));
    EXPECT_EQ(TabTexts(reinterpret_cast<HWND>(tabResult)),
              (std::vector<std::wstring>{L"镜像", L"性能", L"模块", L"句柄", L"线程"}));

    // Image.
    HWND page = CurrentPage(sheet);
    ASSERT_TRUE(page);
    EXPECT_EQ(WindowText(FindControl(page, kImageDescription)), L"Veyra test helper");
    EXPECT_EQ(WindowText(FindControl(page, kImageCompany)), L"Veyra Tests");
    EXPECT_EQ(WindowText(FindControl(page, kImageVersion)), L"1.2.3.4");
    EXPECT_EQ(Lower(WindowText(FindControl(page, kImagePath))), Lower(HelperExePath()));
    const std::wstring commandLine = WindowText(FindControl(page, kImageCommandLine));
    EXPECT_NE(commandLine.find(eventName), std::wstring::npos) << Narrow(commandLine);
    EXPECT_NE(Lower(commandLine).find(L"vhelper.exe"), std::wstring::npos);
    // The helper's parent is this test program, which Veyra lists too.
    EXPECT_EQ(WindowText(FindControl(page, kImageParent)),
              L"veyra_ui_tests.exe (PID:" + std::to_wstring(GetCurrentProcessId()) + L")");
    const std::wstring user = WindowText(FindControl(page, kImageUser));
    EXPECT_TRUE(EndsWith(Lower(user), L"\\" + Lower(CurrentUserName()))) << Narrow(user);
    EXPECT_GT(user.find(L'\\'), 0u) << "a domain before the user: " << Narrow(user);
    // The edits reach to 10 pixels short of the page's right edge.
    const RECT pageRect = WindowRect(page);
    EXPECT_EQ(WindowRect(FindControl(page, kImagePath)).right, pageRect.right - 10);
    Screenshot(sheet, L"properties_image.png");

    // Performance.
    page = ShowPage(sheet, kPagePerformance);
    ASSERT_TRUE(page);
    EXPECT_EQ(WindowText(FindControl(page, kPerfPriority)), L"Normal");
    const std::wstring workingSet = WindowText(FindControl(page, kPerfWorkingSet));
    EXPECT_TRUE(EndsWith(workingSet, L" K") && workingSet != L"0 K") << Narrow(workingSet);
    Screenshot(sheet, L"properties_performance.png");

    // Modules: the helper's own exe with its version texts, and system libraries.
    page = ShowPage(sheet, kPageModules);
    ASSERT_TRUE(page);
    HWND modules = FindControl(page, kModuleList);
    EXPECT_EQ(ListHeaderTexts(modules),
              (std::vector<std::wstring>{L"名称", L"描述", L"发布者", L"映像完整路径"}));
    Table rows;
    ASSERT_TRUE(WaitFor([&] {
        rows = ReadList(modules);
        return Contains(Column(rows, 0), L"vhelper.exe");
    })) << rows.size()
        << " modules";
    std::vector<std::wstring> names;
    for (const auto& n : Column(rows, 0)) names.push_back(Lower(n));
    EXPECT_TRUE(Contains(names, L"ntdll.dll"));
    EXPECT_TRUE(Contains(names, L"kernel32.dll"));
    for (const auto& row : rows) {
        if (row[0] != L"vhelper.exe") continue;
        EXPECT_EQ(row[1], L"Veyra test helper");
        EXPECT_EQ(row[2], L"Veyra Tests");
        EXPECT_EQ(Lower(row[3]), Lower(HelperExePath()));
    }
    Screenshot(sheet, L"properties_modules.png");

    // Handles: the helper's named event, with its pipe's read still pending.
    page = ShowPage(sheet, kPageHandles);
    ASSERT_TRUE(page);
    HWND handles = FindControl(page, kHandleList);
    EXPECT_EQ(ListHeaderTexts(handles), (std::vector<std::wstring>{L"类型", L"名称"}));
    rows = ReadList(handles);
    const bool eventListed = std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
        return row.size() == 2 && row[0] == L"Event" && EndsWith(row[1], L"\\" + eventName);
    });
    EXPECT_TRUE(eventListed) << rows.size() << " named handles, none is " << Narrow(eventName);
    Screenshot(sheet, L"properties_handles.png");

    // Threads: every thread of the helper, and a new one within a second.
    page = ShowPage(sheet, kPageThreads);
    ASSERT_TRUE(page);
    HWND threads = FindControl(page, kThreadList);
    EXPECT_EQ(ListHeaderTexts(threads), (std::vector<std::wstring>{L"TID", L"CPU"}));
    const std::vector<DWORD> before = SnapshotThreads(helper.Pid());
    std::vector<std::wstring> expected;
    for (DWORD id : before) expected.push_back(std::to_wstring(id));
    EXPECT_EQ(Column(ReadList(threads), 0), expected);
    Screenshot(sheet, L"properties_threads.png");

    UniqueHandle starter(OpenEventW(EVENT_MODIFY_STATE, FALSE, threadEvent.c_str()));
    ASSERT_TRUE(starter);
    SetEvent(starter.Get());
    std::vector<DWORD> after;
    ASSERT_TRUE(
        WaitFor([&] { return (after = SnapshotThreads(helper.Pid())).size() > before.size(); }));
    DWORD newThread = 0;
    for (DWORD id : after)
        if (std::find(before.begin(), before.end(), id) == before.end()) newThread = id;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(
        WaitFor([&] { return Contains(Column(ReadList(threads), 0), std::to_wstring(newThread)); },
                kRefresh + kRefreshSlack))
        << "thread " << newThread << " not listed";
    EXPECT_LE(
        std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - started).count(),
        (kRefresh + kRefreshSlack).count());

    // Closing with OK ends the sheet, and Veyra goes on.
    ASSERT_TRUE(SendWithTimeout(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(sheet); }));
    EXPECT_TRUE(WaitUntilIdle(main_));
    EXPECT_TRUE(veyra_.Running());
}

TEST_F(PropertiesSheetTest, TwoSheetsAtOnceAndOneOutlivesItsProcess) {
    Process first, second;
    ASSERT_TRUE(StartHelper(first, {}));
    ASSERT_TRUE(StartHelper(second, {}));
    ASSERT_TRUE(Start());
    HWND sheetA = OpenSheet(first.Pid(), L"vhelper.exe");
    ASSERT_TRUE(sheetA);
    HWND sheetB = OpenSheet(second.Pid(), L"vhelper.exe");
    ASSERT_TRUE(sheetB);
    EXPECT_NE(sheetA, sheetB);
    // Each on a thread of its own, beside the main window's.
    const DWORD threadA = GetWindowThreadProcessId(sheetA, nullptr);
    const DWORD threadB = GetWindowThreadProcessId(sheetB, nullptr);
    const DWORD mainThread = GetWindowThreadProcessId(main_, nullptr);
    EXPECT_NE(threadA, threadB);
    EXPECT_NE(threadA, mainThread);
    EXPECT_NE(threadB, mainThread);

    // The first helper ends while its sheet is open; its row goes and its record is let go by
    // the table, but the sheet still holds it.
    HWND modulesPage = ShowPage(sheetA, kPageModules);
    ASSERT_TRUE(modulesPage);
    first.Kill();
    ASSERT_TRUE(WaitFor([&] { return RowOfPid(list_, first.Pid()) < 0; }, Millis(10000)));
    // Past the table's delayed free of the record.
    WaitFor([] { return false; }, Millis(3000));
    HWND modules = FindControl(modulesPage, kModuleList);
    EXPECT_TRUE(WaitFor([&] { return ListRowCount(modules) == 0; }, kRefresh + kRefreshSlack))
        << "the modules of an ended process";
    HWND perf = ShowPage(sheetA, kPagePerformance);
    ASSERT_TRUE(perf);
    HWND threadsPage = ShowPage(sheetA, kPageThreads);
    ASSERT_TRUE(threadsPage);
    EXPECT_TRUE(WaitFor([&] { return ListRowCount(FindControl(threadsPage, kThreadList)) == 0; },
                        kRefresh + kRefreshSlack));
    Screenshot(sheetA, L"properties_ended.png");

    // The other sheet is untouched.
    EXPECT_EQ(WindowText(FindControl(CurrentPage(sheetB), kImageDescription)),
              L"Veyra test helper");

    // Closing the box of the ended process's sheet ends it cleanly.
    ASSERT_TRUE(PostMessageW(sheetA, WM_SYSCOMMAND, SC_CLOSE, 0));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(sheetA); }));
    EXPECT_TRUE(IsWindow(sheetB));
    ASSERT_TRUE(SendWithTimeout(sheetB, PSM_PRESSBUTTON, PSBTN_CANCEL, 0));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(sheetB); }));
    EXPECT_TRUE(WaitUntilIdle(main_));
    EXPECT_TRUE(veyra_.Running());
}

TEST_F(PropertiesSheetTest, SheetCannotShrinkBelowItsSize) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {}));
    ASSERT_TRUE(Start());
    HWND sheet = OpenSheet(helper.Pid(), L"vhelper.exe");
    ASSERT_TRUE(sheet);
    const RECT before = WindowRect(sheet);
    // A user dragging the frame smaller gets the minimum; larger is fine and lays out the tab.
    SetWindowPos(sheet, nullptr, before.left, before.top, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    WaitUntilIdle(sheet);
    RECT now = WindowRect(sheet);
    EXPECT_GE(now.right - now.left, kSheetWidth);
    EXPECT_GE(now.bottom - now.top, kSheetHeight);
    SetWindowPos(sheet, nullptr, before.left, before.top, 800, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    WaitUntilIdle(sheet);
    LRESULT tab = 0;
    SendWithTimeout(sheet, PSM_GETTABCONTROL, 0, 0, &tab);
    const RECT client = ClientRect(sheet);
    RECT tabRect = WindowRect(reinterpret_cast<HWND>(tab));
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&tabRect), 2);
    EXPECT_EQ(tabRect.left, 12);
    EXPECT_EQ(tabRect.top, 12);
    EXPECT_EQ(tabRect.right, client.right - 12);
    EXPECT_EQ(tabRect.bottom, client.bottom - 42);
    HWND ok = FindControl(sheet, IDOK);
    RECT okRect = WindowRect(ok);
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&okRect), 2);
    EXPECT_EQ(okRect.right, client.right - 12);
    EXPECT_EQ(okRect.top, tabRect.bottom + 10);
    Screenshot(sheet, L"properties_large.png");
    SendWithTimeout(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(sheet); }));
}

// Whether each row's text in `column` sorts after the previous one's (or before it, for a
// descending order) by the same comparison the list uses.
bool SortedBy(const Table& rows, size_t column, bool ascending) {
    for (size_t i = 1; i < rows.size(); ++i) {
        const int c = lstrcmpW(rows[i - 1][column].c_str(), rows[i][column].c_str());
        if (ascending ? c > 0 : c < 0) return false;
    }
    return true;
}

TEST_F(PropertiesSheetTest, ModulesSortByTheClickedHeadingAndKeepItAcrossRefreshes) {
    constexpr size_t kPublisher = 2;
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {}));
    ASSERT_TRUE(Start());
    HWND sheet = OpenSheet(helper.Pid(), L"vhelper.exe");
    ASSERT_TRUE(sheet);
    HWND page = ShowPage(sheet, kPageModules);
    ASSERT_TRUE(page);
    HWND modules = FindControl(page, kModuleList);
    Table rows;
    ASSERT_TRUE(WaitFor([&] { return (rows = ReadList(modules)).size() > 3; }));
    // Sorted by name after the fill.
    EXPECT_TRUE(SortedBy(rows, 0, true));

    LRESULT headerResult = 0;
    ASSERT_TRUE(SendWithTimeout(modules, LVM_GETHEADER, 0, 0, &headerResult));
    HWND header = reinterpret_cast<HWND>(headerResult);
    const auto clickPublisher = [&] {
        RemoteBuffer remote(WindowPid(header), sizeof(RECT));
        RECT r{};
        LRESULT ok = 0;
        ASSERT_TRUE(remote.Valid());
        ASSERT_TRUE(SendWithTimeout(header, HDM_GETITEMRECT, kPublisher,
                                    reinterpret_cast<LPARAM>(remote.Address()), &ok) &&
                    ok);
        ASSERT_TRUE(remote.Read(0, &r, sizeof r));
        ASSERT_TRUE(ClickClient(header, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
        // A sent message is handled after the posted click's three messages at the latest.
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(WaitUntilIdle(sheet));
    };
    // The publishers are not all alike, so each order is a real change.
    ASSERT_FALSE(SortedBy(rows, kPublisher, true) && SortedBy(rows, kPublisher, false));

    clickPublisher();
    rows = ReadList(modules);
    EXPECT_TRUE(SortedBy(rows, kPublisher, true)) << "first click: ascending";
    clickPublisher();
    rows = ReadList(modules);
    EXPECT_TRUE(SortedBy(rows, kPublisher, false)) << "second click: descending";

    // The list is read again once a second; the user's order stays.
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started < kRefresh * 2) {
        rows = ReadList(modules);
        ASSERT_FALSE(rows.empty());
        ASSERT_TRUE(SortedBy(rows, kPublisher, false)) << "after a refresh";
        WaitFor([] { return false; }, Millis(200));
    }
}

TEST_F(PropertiesSheetTest, ParentThatEndedLeavesTheParentLineEmpty) {
    ASSERT_TRUE(Start());
    Process parent;
    ASSERT_TRUE(StartHelper(parent, {L"--children", L"1"}));
    const std::vector<DWORD> children = DescendantPids(parent.Pid());
    ASSERT_EQ(children.size(), 1u);
    const DWORD child = children[0];
    // While the parent runs, the child's sheet names it.
    HWND sheet = OpenSheet(child, L"vhelper.exe");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(WindowText(FindControl(CurrentPage(sheet), kImageParent)),
              L"vhelper.exe (PID:" + std::to_wstring(parent.Pid()) + L")");
    ASSERT_TRUE(SendWithTimeout(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(sheet); }));

    parent.Kill();
    ASSERT_TRUE(WaitFor([&] { return RowOfPid(list_, parent.Pid()) < 0; }, Millis(10000)));
    sheet = OpenSheet(child, L"vhelper.exe");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(WindowText(FindControl(CurrentPage(sheet), kImageParent)), L"");
    // The rest of the page does not depend on the parent.
    EXPECT_EQ(WindowText(FindControl(CurrentPage(sheet), kImageDescription)), L"Veyra test helper");
    SendWithTimeout(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    UniqueHandle c(OpenProcess(PROCESS_TERMINATE, FALSE, child));
    if (c) TerminateProcess(c.Get(), 0);
}

TEST_F(PropertiesSheetTest, VeyraClosesWhileASheetIsOpen) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {}));
    ASSERT_TRUE(Start());
    HWND sheet = OpenSheet(helper.Pid(), L"vhelper.exe");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(ShowPage(sheet, kPageThreads));
    EXPECT_TRUE(veyra_.Close(Millis(15000)));
    EXPECT_EQ(veyra_.ExitCode(), std::optional<DWORD>(0));
    EXPECT_FALSE(IsWindow(sheet));
}

}  // namespace
}  // namespace veyra::ui
