// The driver against the vhelper stand-in: if these fail, the end-to-end tests of Veyra cannot
// be trusted either way.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "driver.h"

namespace veyra::ui {
namespace {

using std::chrono::milliseconds;

constexpr int kHelperListId = 100;
constexpr int kHelperTabId = 101;
constexpr int kHelperButtonId = 102;

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

std::vector<std::wstring> Captions(const std::vector<HWND>& windows) {
    std::vector<std::wstring> out;
    for (HWND hwnd : windows) out.push_back(WindowText(hwnd));
    std::sort(out.begin(), out.end());
    return out;
}

std::wstring JoinCaptions(const std::vector<HWND>& windows) {
    std::wstring out;
    for (HWND hwnd : windows) out += L"[" + ClassName(hwnd) + L": " + WindowText(hwnd) + L"] ";
    return out;
}

TEST(DriverTest, FindsTheTopLevelWindowsOfAProcess) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--windows", L"2", L"--hidden-window"}));

    std::vector<HWND> visible = TopLevelWindows(helper.Pid(), true);
    EXPECT_EQ(Captions(visible), (std::vector<std::wstring>{L"vhelper 1", L"vhelper 2"}));
    for (HWND hwnd : visible) {
        EXPECT_EQ(ClassName(hwnd), L"VHelperWindow");
        EXPECT_EQ(WindowPid(hwnd), helper.Pid());
    }
    // Wine adds a hidden "Default IME" window to every process with windows: keep ours only.
    std::vector<HWND> all = TopLevelWindows(helper.Pid(), false);
    std::erase_if(all, [](HWND hwnd) { return ClassName(hwnd) != L"VHelperWindow"; });
    EXPECT_EQ(Captions(all),
              (std::vector<std::wstring>{L"vhelper 1", L"vhelper 2", L"vhelper hidden"}));

    HWND second = WaitForTopLevelWindow(helper.Pid(), L"vhelper 2");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(IsVisible(second));
    const RECT window = WindowRect(second);
    const RECT client = ClientRect(second);
    EXPECT_EQ(window.right - window.left, 320);
    EXPECT_EQ(window.bottom - window.top, 200);
    EXPECT_GT(client.right, 0);
    EXPECT_LT(client.bottom, window.bottom - window.top);  // the caption is not client area

    for (HWND hwnd : visible) EXPECT_EQ(GetPropW(hwnd, kMainWindowProperty), nullptr);
}

// Arguments travel through QuoteArgument and the helper's own parsing into a window caption.
TEST(DriverTest, ArgumentsArriveUnchanged) {
    const std::wstring titles[] = {
        L"plain",        L"two words",  L"say \"hi\" twice", L"C:\\dir with space\\",
        L"trailing\\\\", L"任务 管理器"};
    for (const std::wstring& title : titles) {
        SCOPED_TRACE(Narrow(title));
        Process helper;
        ASSERT_TRUE(StartHelper(helper, {L"--windows", L"1", L"--title", title}));
        std::vector<HWND> windows = TopLevelWindows(helper.Pid(), true);
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(WindowText(windows[0]), title);
    }
}

TEST(DriverTest, SavesAWindowAsPngOfItsSize) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--windows", L"2"}));
    HWND first = WaitForTopLevelWindow(helper.Pid(), L"vhelper 1");
    ASSERT_NE(first, nullptr);

    const std::wstring dir = OutputDir(CurrentTestName());
    const std::wstring windowPng = JoinPath(dir, L"window.png");
    DeleteFileW(windowPng.c_str());
    ASSERT_TRUE(SaveWindowPng(first, windowPng));
    ASSERT_TRUE(FileExists(windowPng));
    std::optional<SIZE> size = PictureSize(windowPng);
    ASSERT_TRUE(size.has_value());
    const RECT r = WindowRect(first);
    EXPECT_EQ(size->cx, r.right - r.left);
    EXPECT_EQ(size->cy, r.bottom - r.top);

    const std::wstring screenPng = JoinPath(dir, L"screen.png");
    ASSERT_TRUE(SaveScreenPng(screenPng));
    size = PictureSize(screenPng);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->cx, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(size->cy, GetSystemMetrics(SM_CYVIRTUALSCREEN));

    EXPECT_FALSE(PictureSize(JoinPath(dir, L"missing.png")).has_value());
}

// The helper ends with the id of the button that closed its box, so the exit code shows which
// button the driver really pressed.
TEST(DriverTest, AnswersAMessageBox) {
    struct Case {
        const char* name;
        int button;
        bool byText;
    };
    const Case cases[] = {{"OK by id", IDOK, false}, {"Cancel by its text", IDCANCEL, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Process helper;
        ASSERT_TRUE(StartHelper(helper, {L"--msgbox", L"你好，世界 & more"}));
        // The box is the helper's first window.
        std::optional<MessageBoxInfo> box = FindMessageBox(helper.Pid(), kFirstWindowTimeout);
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->caption, L"vhelper");
        EXPECT_EQ(box->text, L"你好，世界 & more");
        if (c.byText) {
            const std::wstring label = WindowText(GetDlgItem(box->hwnd, c.button));
            ASSERT_FALSE(label.empty());
            EXPECT_TRUE(PressDialogButton(box->hwnd, label));
        } else {
            EXPECT_TRUE(PressDialogButton(box->hwnd, c.button));
        }
        ASSERT_TRUE(helper.WaitExit());
        EXPECT_EQ(helper.ExitCode(), static_cast<DWORD>(c.button));
    }
}

TEST(DriverTest, NoMessageBoxIsReportedWhereThereIsNone) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--windows", L"1"}));
    EXPECT_FALSE(FindMessageBox(helper.Pid(), milliseconds(300)).has_value());
    EXPECT_FALSE(PressDialogButton(TopLevelWindows(helper.Pid())[0], L"OK"));
}

class HelperListWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartHelper(helper_, {L"--listview"}));
        window_ = WaitForTopLevelWindow(helper_.Pid(), L"vhelper list");
        ASSERT_NE(window_, nullptr);
        list_ = FindControl(window_, kHelperListId);
        tab_ = FindControl(window_, kHelperTabId);
        ASSERT_NE(list_, nullptr);
        ASSERT_NE(tab_, nullptr);
    }

    Process helper_;
    HWND window_ = nullptr;
    HWND list_ = nullptr;
    HWND tab_ = nullptr;
};

TEST_F(HelperListWindow, ReadsTheWholeListInOneCall) {
    EXPECT_EQ(ClassName(list_), L"SysListView32");
    EXPECT_EQ(ListRowCount(list_), 3);
    EXPECT_EQ(ListColumnCount(list_), 2);
    const Table expected = {{L"甲进程", L"第一行"}, {L"乙进程", L"第二行"}, {L"丙进程", L"第三行"}};
    EXPECT_EQ(ReadList(list_), expected);
    EXPECT_EQ(ListHeaderTexts(list_), (std::vector<std::wstring>{L"名称", L"说明"}));
    EXPECT_EQ(ListColumnWidths(list_), (std::vector<int>{120, 160}));
}

TEST_F(HelperListWindow, SelectsRows) {
    EXPECT_TRUE(SelectedRows(list_).empty());
    ASSERT_TRUE(SelectRow(list_, 1));
    EXPECT_EQ(SelectedRows(list_), std::vector<int>{1});
    ASSERT_TRUE(SelectRow(list_, 0));
    EXPECT_EQ(SelectedRows(list_), std::vector<int>{0});

    std::optional<RECT> row = ListRowRect(list_, 2);
    ASSERT_TRUE(row.has_value());
    EXPECT_GT(row->bottom, row->top);
    ASSERT_TRUE(ClickRow(list_, 2));
    EXPECT_TRUE(WaitFor([&] { return SelectedRows(list_) == std::vector<int>{2}; }));
}

TEST_F(HelperListWindow, ReadsAndClicksTabs) {
    EXPECT_EQ(TabCount(tab_), 3);
    EXPECT_EQ(TabTexts(tab_), (std::vector<std::wstring>{L"甲", L"乙", L"丙"}));
    EXPECT_EQ(TabSelection(tab_), 0);
    std::optional<RECT> first = TabItemRect(tab_, 0);
    std::optional<RECT> third = TabItemRect(tab_, 2);
    ASSERT_TRUE(first && third);
    EXPECT_LT(first->right, third->right);

    ASSERT_TRUE(ClickTab(tab_, 2));
    EXPECT_TRUE(WaitFor([&] { return TabSelection(tab_) == 2; }));
    ASSERT_TRUE(ClickTab(tab_, 1));
    EXPECT_TRUE(WaitFor([&] { return TabSelection(tab_) == 1; }));
}

TEST_F(HelperListWindow, ClicksAButton) {
    HWND button = FindControl(window_, kHelperButtonId);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(WindowText(button), L"切换");
    ASSERT_TRUE(ClickButton(button));
    EXPECT_TRUE(WaitFor([&] { return WindowText(window_) == L"vhelper list clicked"; }));
}

TEST_F(HelperListWindow, CommandsArriveAsFromAMenu) {
    ASSERT_TRUE(SendCommand(window_, kHelperButtonId));
    // A menu command carries notification code 0, which is also BN_CLICKED.
    EXPECT_TRUE(WaitFor([&] { return WindowText(window_) == L"vhelper list clicked"; }));
}

TEST(DriverTest, ReadsMenusAndStringsFromAnExecutable) {
    std::optional<std::vector<MenuItem>> menu = LoadMenuResource(HelperExePath(), 1);
    ASSERT_TRUE(menu.has_value());
    ASSERT_EQ(menu->size(), 2u);

    const MenuItem& file = (*menu)[0];
    EXPECT_TRUE(file.popup);
    EXPECT_EQ(file.text, L"文件(&F)");
    ASSERT_EQ(file.items.size(), 4u);
    EXPECT_EQ(file.items[0].id, 40001u);
    EXPECT_EQ(file.items[0].text, L"打开(&O)\tCtrl+O");
    EXPECT_FALSE(file.items[0].popup);
    EXPECT_TRUE(file.items[1].separator);
    EXPECT_TRUE(file.items[2].popup);
    EXPECT_EQ(file.items[2].text, L"最近(&R)");
    ASSERT_EQ(file.items[2].items.size(), 1u);
    EXPECT_EQ(file.items[2].items[0].id, 40002u);
    EXPECT_EQ(file.items[2].items[0].text, L"无");
    EXPECT_EQ(file.items[3].id, 40003u);
    EXPECT_EQ(file.items[3].text, L"退出(&X)");

    const MenuItem& help = (*menu)[1];
    EXPECT_EQ(help.text, L"帮助(&H)");
    ASSERT_EQ(help.items.size(), 1u);
    EXPECT_EQ(help.items[0].id, 40004u);
    EXPECT_EQ(help.items[0].text, L"关于 vhelper");

    EXPECT_FALSE(LoadMenuResource(HelperExePath(), 99).has_value());
    EXPECT_FALSE(LoadMenuResource(L"C:\\no\\such\\file.exe", 1).has_value());

    EXPECT_EQ(LoadStringResource(HelperExePath(), 1), L"Veyra 测试助手");
    EXPECT_EQ(LoadStringResource(HelperExePath(), 17), L"第十七条");
    EXPECT_FALSE(LoadStringResource(HelperExePath(), 2).has_value());
}

// Parent ids alone do not make a tree: an id is handed out again once its process is gone, and
// processes started by its earlier holder still name it as their parent.
TEST(DriverTest, ChildrenAreCreatedAfterTheirParent) {
    // 100 was started at time 1000 and has a child and a grandchild; 400 is an orphan started
    // by an earlier holder of id 100, with a child of its own; 700 names itself as its parent.
    const std::vector<ProcessEntry> snapshot = {
        {100, 8, 1000},  {200, 100, 1100}, {300, 200, 1200}, {400, 100, 500},
        {500, 400, 600}, {600, 100, 1000}, {700, 700, 50},   {800, 300, 1300},
    };
    struct Case {
        DWORD root;
        std::set<DWORD> descendants;
    };
    const Case cases[] = {
        {100, {200, 300, 600, 800}},  // a child created in the same tick as its parent is one
        {200, {300, 800}},            // a subtree
        {400, {500}},                 // the orphan keeps its own child
        {700, {}},                    // its own parent
        {800, {}},                    // a leaf
        {999, {}},                    // not running
    };
    for (const Case& c : cases) {
        const std::vector<DWORD> found = DescendantPids(snapshot, c.root);
        EXPECT_EQ(std::set<DWORD>(found.begin(), found.end()), c.descendants) << c.root;
        EXPECT_EQ(found.size(), c.descendants.size()) << c.root << ": a process listed twice";
    }
}

// The creation times come from the system's process list; a wrong offset in it would still
// find children (the parent ids), or drop all of them.
TEST(DriverTest, SnapshotHasCreationTimesInStartOrder) {
    Process first;
    ASSERT_TRUE(StartHelper(first, {}));
    Process second;
    ASSERT_TRUE(StartHelper(second, {L"--children", L"1"}));
    const std::vector<ProcessEntry> snapshot = ProcessSnapshot();
    auto find = [&](DWORD pid) -> const ProcessEntry* {
        for (const ProcessEntry& e : snapshot) {
            if (e.pid == pid) return &e;
        }
        return nullptr;
    };
    const ProcessEntry* self = find(GetCurrentProcessId());
    const ProcessEntry* a = find(first.Pid());
    const ProcessEntry* b = find(second.Pid());
    ASSERT_TRUE(self && a && b);
    const std::vector<DWORD> below = DescendantPids(snapshot, second.Pid());
    ASSERT_EQ(below.size(), 1u);
    const ProcessEntry* child = find(below[0]);
    ASSERT_NE(child, nullptr);

    EXPECT_EQ(a->parent, GetCurrentProcessId());
    EXPECT_EQ(child->parent, second.Pid());
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const int64_t nowTime = (int64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    EXPECT_GT(self->created, 0);
    EXPECT_LE(self->created, a->created);
    EXPECT_LT(a->created, b->created);
    EXPECT_LE(b->created, child->created);
    EXPECT_LE(child->created, nowTime);
}

TEST(DriverTest, EndsAProcessTreeWithItsRoot) {
    Process root;
    // Two children, each with two of its own: six processes below the root, all ready.
    ASSERT_TRUE(StartHelper(root, {L"--children", L"2", L"--depth", L"2"}));
    std::vector<DWORD> tree = DescendantPids(root.Pid());
    // By name: a helper that happened to be the first to need the desktop would have Wine's
    // desktop process (explorer.exe) for a child.
    std::vector<std::string> names;
    for (DWORD pid : tree) names.push_back(Narrow(ProcessName(pid)));
    ASSERT_EQ(names, std::vector<std::string>(6, "vhelper.exe"));

    root.KillTree();
    EXPECT_FALSE(root.Running());
    EXPECT_TRUE(WaitFor([&] {
        return std::none_of(tree.begin(), tree.end(), [](DWORD pid) {
            UniqueHandle h(OpenProcess(SYNCHRONIZE, FALSE, pid));
            return h && WaitForSingleObject(h.Get(), 0) == WAIT_TIMEOUT;
        });
    }));
}

// A tree whose root has ended by itself is still ended whole: its children keep the root's id as
// their parent, and nothing else can take that id while the test holds the root's handle.
TEST(DriverTest, EndsTheChildrenOfARootThatHasEnded) {
    Process root;
    ASSERT_TRUE(StartHelper(root, {L"--children", L"2", L"--child-args", L"--windows", L"1"}));
    const std::vector<DWORD> children = DescendantPids(root.Pid());
    ASSERT_EQ(children.size(), 2u);
    std::vector<UniqueHandle> handles;
    for (DWORD pid : children) {
        handles.emplace_back(OpenProcess(SYNCHRONIZE, FALSE, pid));
        ASSERT_TRUE(handles.back());
    }
    root.Kill();
    ASSERT_FALSE(root.Running());
    for (const UniqueHandle& h : handles) {
        EXPECT_EQ(WaitForSingleObject(h.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    }

    root.KillTree();
    for (const UniqueHandle& h : handles) {
        EXPECT_EQ(WaitForSingleObject(h.Get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    }
}

TEST(DriverTest, ChildArgumentsReachEveryChild) {
    Process root;
    ASSERT_TRUE(StartHelper(
        root, {L"--children", L"2", L"--child-args", L"--windows", L"1", L"--title", L"kid"}));
    std::vector<DWORD> children = DescendantPids(root.Pid());
    ASSERT_EQ(children.size(), 2u);
    for (DWORD pid : children) {
        SCOPED_TRACE(Narrow(ProcessName(pid)) + " " + std::to_string(pid));
        std::vector<HWND> windows = TopLevelWindows(pid, true);
        ASSERT_EQ(Captions(windows), std::vector<std::wstring>{L"kid"})
            << "all windows: " << Narrow(JoinCaptions(TopLevelWindows(pid, false)));
    }
}

TEST(DriverTest, HelperLifetimeOptions) {
    const std::wstring eventName =
        L"veyra-ui-driver-test-" + std::to_wstring(GetCurrentProcessId());
    Process helper;
    // The time counts from the helper's start, and a start under load can take seconds: long
    // enough that the helper is surely still there when it reports ready.
    ASSERT_TRUE(StartHelper(helper, {L"--event", eventName, L"--exit-after", L"6000"}));
    UniqueHandle event(OpenEventW(SYNCHRONIZE, FALSE, eventName.c_str()));
    EXPECT_TRUE(event) << "the named event exists while the helper runs";
    EXPECT_TRUE(helper.Running());
    ASSERT_TRUE(helper.WaitExit(milliseconds(30000)));
    EXPECT_EQ(helper.ExitCode(), 0u);

    Process bad;
    ASSERT_TRUE(bad.Start(HelperExePath(), {L"--no-such-option"}));
    ASSERT_TRUE(bad.WaitExit());
    EXPECT_EQ(bad.ExitCode(), 87u);
}

TEST(DriverTest, HangingHelperStopsResponding) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--windows", L"1", L"--hang-after", L"200"}));
    HWND window = TopLevelWindows(helper.Pid(), true).at(0);
    EXPECT_TRUE(WaitFor([&] { return IsHungAppWindow(window) != FALSE; }, milliseconds(15000),
                        milliseconds(250)));
    EXPECT_FALSE(SendWithTimeout(window, WM_NULL, 0, 0, nullptr, milliseconds(500)));
    // The caption is still readable, from what the system keeps for the window.
    EXPECT_EQ(WindowText(window), L"vhelper 1");
}

}  // namespace
}  // namespace veyra::ui
