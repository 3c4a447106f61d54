// The Details commands as a user meets them: Veyra is started on its Details tab, a vhelper
// stand-in is selected in the table, and a command arrives as from the menu, the button or the
// keyboard. The confirmation boxes, the affinity and column dialogs and the save dialogs are
// answered from outside; the effects are read from the system and from the written files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <set>
#include <map>
#include <string>

#include "driver.h"
#include "views/details/gb18030.h"
#include "views/details/sel_columns_logic.h"

#include <dbghelp.h>

namespace veyra::ui {
namespace {

using std::chrono::milliseconds;

constexpr int kDetailsListId = 1016;
constexpr int kEndProcessButtonId = 1011;
constexpr int kDetailsColumns = 33;
constexpr int kPidColumn = 2;
constexpr int kNameColumn = 0;
constexpr UINT kDetailsTab = 3;

constexpr UINT kCmdEndProcess = 32777;
constexpr UINT kCmdEndTree = 32779;
constexpr UINT kCmdSetAffinity = 32865;
constexpr UINT kCmdDumpMini = 32936;
constexpr UINT kCmdSave = 32942;
constexpr UINT kCmdSelectColumns = 32855;

constexpr int kAffinityListId = 1033;
constexpr int kAffinityTextId = 1034;
constexpr int kColumnListId = 1022;

constexpr DWORD kEndedExitCode = 4;
const std::wstring kHelperLifetime = L"120000";

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

// One cell of a list in another process.
std::wstring ListCell(HWND list, int row, int column) {
    constexpr size_t kChars = 1024;
    RemoteBuffer remote(WindowPid(list), sizeof(LVITEMW) + kChars * sizeof(wchar_t));
    if (!remote.Valid()) return {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = static_cast<wchar_t*>(remote.Address(sizeof(LVITEMW)));
    item.cchTextMax = static_cast<int>(kChars);
    const wchar_t empty = L'\0';
    LRESULT length = 0;
    if (!remote.Write(0, &item, sizeof item) || !remote.Write(sizeof item, &empty, sizeof empty) ||
        !SendWithTimeout(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote.Address()),
                         &length)) {
        return {};
    }
    return remote.ReadString(item.pszText, kChars);
}

bool CheckedAt(HWND list, int row) {
    LRESULT state = 0;
    SendWithTimeout(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK, &state);
    return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

// Clicks a check box as far as the list is concerned: the state changes and the owner hears of
// it through LVN_ITEMCHANGED.
bool SetChecked(HWND list, int row, bool on) {
    RemoteBuffer remote(WindowPid(list), sizeof(LVITEMW));
    LVITEMW item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
    LRESULT ok = 0;
    return remote.Write(0, &item, sizeof item) &&
           SendWithTimeout(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(remote.Address()),
                           &ok) &&
           ok;
}

std::vector<int> ColumnOrder(HWND list) {
    const int count = ListColumnCount(list);
    std::vector<int> order(static_cast<size_t>(count));
    RemoteBuffer remote(WindowPid(list), sizeof(int) * static_cast<size_t>(count));
    LRESULT ok = 0;
    if (!SendWithTimeout(list, LVM_GETCOLUMNORDERARRAY, count,
                         reinterpret_cast<LPARAM>(remote.Address()), &ok) ||
        !ok || !remote.Read(0, order.data(), order.size() * sizeof(int))) {
        return {};
    }
    return order;
}

RECT ChildRect(HWND child) {
    RECT r = WindowRect(child);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::wstring PadTo60(const std::wstring& s) {
    return s.size() >= 60 ? s : s + std::wstring(60 - s.size(), L' ');
}

size_t Count(const std::wstring& text, const std::wstring& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

wchar_t FromChineseCodePage(uint16_t code) {
    const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    wchar_t c = 0;
    return MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes, 2, &c, 1) == 1 ? c : 0;
}

// Through the system's GB18030 where it has one (Wine 8 has none), else the program's own
// decoder over the Chinese code page; empty when the bytes are not GB18030.
std::wstring DecodeGb18030(const std::vector<uint8_t>& bytes) {
    const char* data = reinterpret_cast<const char*>(bytes.data());
    const int n = MultiByteToWideChar(54936, MB_ERR_INVALID_CHARS, data,
                                      static_cast<int>(bytes.size()), nullptr, 0);
    if (n > 0) {
        std::wstring text(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(54936, 0, data, static_cast<int>(bytes.size()), text.data(), n);
        return text;
    }
    return veyra::DecodeGb18030(std::string(bytes.begin(), bytes.end()), FromChineseCodePage)
        .value_or(L"");
}

class DetailsCommands : public ::testing::Test {
protected:
    void SetUp() override {
        veyra::SettingsRecord record = veyra::MakeDefaultSettings();
        record.moreDetails = 1;
        record.selectedTab = kDetailsTab;
        ASSERT_TRUE(veyra_.Start(dir_.Path(), SettingsFileBytes(record)));
        main_ = veyra_.MainWindow();
        ASSERT_NE(main_, nullptr) << "no main window";
        ASSERT_TRUE(WaitFor(
            [&] {
                for (HWND child : Descendants(main_)) {
                    if (GetDlgCtrlID(child) == kDetailsListId &&
                        ClassName(child) == L"SysListView32" &&
                        ListColumnCount(child) == kDetailsColumns) {
                        list_ = child;
                        return true;
                    }
                }
                return false;
            },
            kFirstWindowTimeout));
        view_ = GetParent(list_);
        title_ = WindowText(main_);
    }

    // The row showing `pid`, waiting for the table to list it; -1 when it does not appear.
    int RowOf(DWORD pid, Millis timeout = Millis(10000)) const {
        int found = -1;
        const std::wstring text = std::to_wstring(pid);
        WaitFor(
            [&] {
                found = -1;
                const int rows = ListRowCount(list_);
                for (int r = 0; r < rows; ++r) {
                    if (ListCell(list_, r, kPidColumn) == text) {
                        found = r;
                        return true;
                    }
                }
                return false;
            },
            timeout, Millis(100));
        return found;
    }

    bool Listed(DWORD pid) const { return RowOf(pid, Millis(0)) >= 0; }

    // Selects the row of `pid` as a click would; rows move when others come and go, so the
    // selection is read back.
    bool SelectPid(DWORD pid) const {
        return WaitFor([&] {
            const int row = RowOf(pid);
            if (row < 0 || !SelectRow(list_, row)) return false;
            const std::vector<int> selected = SelectedRows(list_);
            return selected.size() == 1 &&
                   ListCell(list_, selected[0], kPidColumn) == std::to_wstring(pid);
        });
    }

    // A helper that runs long enough for any test, listed in the table.
    void StartListedHelper(Process& helper, std::vector<std::wstring> args = {}) {
        args.insert(args.end(), {L"--exit-after", kHelperLifetime});
        ASSERT_TRUE(StartHelper(helper, args));
        ASSERT_GE(RowOf(helper.Pid()), 0) << "pid " << helper.Pid() << " never listed";
    }

    // A message box of Veyra (its main window is a dialog too, so it is left out), polled
    // until `timeout`.
    std::optional<MessageBoxInfo> MessageBoxOfVeyra(Millis timeout = kDefaultTimeout) const {
        std::optional<MessageBoxInfo> found;
        WaitFor(
            [&] {
                for (HWND w : TopLevelWindows(veyra_.Pid(), true)) {
                    if (w == main_ || ClassName(w) != L"#32770" || !GetDlgItem(w, 0xFFFF)) continue;
                    found = ReadMessageBox(w);
                    return true;
                }
                return false;
            },
            timeout);
        return found;
    }

    // The confirmation box Veyra opened, checked for the caption and the OK text.
    std::optional<MessageBoxInfo> ConfirmationBox(const std::wstring& okText) const {
        std::optional<MessageBoxInfo> box = MessageBoxOfVeyra();
        if (!box) {
            ADD_FAILURE() << "no confirmation box";
            return box;
        }
        EXPECT_EQ(box->caption, title_);
        EXPECT_EQ(WindowText(GetDlgItem(box->hwnd, IDOK)), okText);
        return box;
    }

    // Answers the dialog that a save command opened with `path`. Returns the name it proposed.
    std::optional<std::wstring> AnswerSaveDialog(const std::wstring& path) const {
        std::optional<std::wstring> proposed = veyra::ui::AnswerSaveDialog(veyra_.Pid(), path);
        if (!proposed) ADD_FAILURE() << "no save dialog, or it did not close";
        return proposed;
    }

    void Shoot(HWND window, const std::wstring& name) const {
        const std::wstring path = JoinPath(OutputDir(CurrentTestName()), name);
        DeleteFileW(path.c_str());
        EXPECT_TRUE(SaveWindowPng(window, path));
        std::cout << "saved " << Narrow(path) << "\n";
    }

    TempDir dir_;  // declared first: Veyra ends before its folder goes
    VeyraProcess veyra_;
    HWND main_ = nullptr;
    HWND list_ = nullptr;
    HWND view_ = nullptr;
    std::wstring title_;
};

// ---- end process ---------------------------------------------------------------------

TEST_F(DetailsCommands, EndProcessAsksThenTheRowGoes) {
    Process helper;
    ASSERT_NO_FATAL_FAILURE(StartListedHelper(helper));
    ASSERT_TRUE(SelectPid(helper.Pid()));
    ASSERT_TRUE(SendCommand(view_, kCmdEndProcess));

    std::optional<MessageBoxInfo> box = ConfirmationBox(L"结束进程");
    ASSERT_TRUE(box.has_value());
    EXPECT_NE(box->text.find(L"你希望结束 'vhelper.exe' 吗?"), std::wstring::npos)
        << Narrow(box->text);
    EXPECT_NE(box->text.find(L"\n\n\n\n如果某个打开的程序与此进程关联"), std::wstring::npos);
    // The heading lies over the top of the message, 48 pixels high; OK stays left of Cancel.
    HWND heading = nullptr;
    for (HWND child : Descendants(box->hwnd))
        if (WindowText(child) == L"你希望结束 'vhelper.exe' 吗?") heading = child;
    ASSERT_NE(heading, nullptr);
    const RECT headingRect = ChildRect(heading);
    const RECT messageRect = ChildRect(GetDlgItem(box->hwnd, 0xFFFF));
    EXPECT_EQ(headingRect.bottom - headingRect.top, 48);
    EXPECT_EQ(headingRect.left, messageRect.left);
    EXPECT_EQ(headingRect.top, messageRect.top);
    EXPECT_LE(ChildRect(GetDlgItem(box->hwnd, IDOK)).right,
              ChildRect(GetDlgItem(box->hwnd, IDCANCEL)).left);
    Shoot(box->hwnd, L"end_process_box.png");

    ASSERT_TRUE(PressDialogButton(box->hwnd, IDOK));
    EXPECT_TRUE(helper.WaitExit());
    EXPECT_EQ(helper.ExitCode(), kEndedExitCode);
    // The enumeration misses the process within its second and the row goes.
    EXPECT_TRUE(WaitFor([&] { return !Listed(helper.Pid()); }, Millis(2000), Millis(100)));
}

// A process whose security descriptor refuses PROCESS_TERMINATE (a service's
// or an elevated program's, to a normal user): its row still has its figures,
// and ending it says that it could not be ended, naming it, instead of
// nothing happening.
TEST_F(DetailsCommands, ProcessThatRefusesToEndKeepsItsRowAndEndingSaysSo) {
    Process helper;
    ASSERT_NO_FATAL_FAILURE(StartListedHelper(helper, {L"--deny-terminate", L"--burn", L"40"}));
    {
        UniqueHandle probe(OpenProcess(PROCESS_TERMINATE, FALSE, helper.Pid()));
        if (probe) GTEST_SKIP() << "this system ignores the helper's security descriptor";
    }
    // The user and the processor use come through the handle that was kept.
    constexpr int kUserColumn = 4, kCpuColumn = 6;
    const std::vector<int> widths = ListColumnWidths(list_);
    ASSERT_GT(widths.size(), static_cast<size_t>(kCpuColumn));
    if (widths[kUserColumn] > 0) {
        EXPECT_TRUE(WaitFor([&] {
            const int row = RowOf(helper.Pid());
            return row >= 0 && !ListCell(list_, row, kUserColumn).empty();
        })) << "no user for the helper";
    }
    if (widths[kCpuColumn] > 0) {
        EXPECT_TRUE(WaitFor([&] {
            const int row = RowOf(helper.Pid());
            const std::wstring cpu = row >= 0 ? ListCell(list_, row, kCpuColumn) : L"";
            return !cpu.empty() && cpu != L"00";
        }, Millis(8000))) << "no processor use for the helper";
    }

    ASSERT_TRUE(SelectPid(helper.Pid()));
    HWND button = FindControl(view_, kEndProcessButtonId);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(button) != FALSE; }));
    // Real pointer clicks on the button were lost now and then here (the
    // desktop took the click), so the button gets the mouse messages of a
    // click, as the other ways to end in this file do.
    ASSERT_TRUE(ClickButton(button));
    std::optional<MessageBoxInfo> box = ConfirmationBox(L"结束进程");
    ASSERT_TRUE(box.has_value());
    ASSERT_TRUE(PressDialogButton(box->hwnd, IDOK));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box->hwnd); }));

    std::optional<MessageBoxInfo> refused = MessageBoxOfVeyra();
    ASSERT_TRUE(refused.has_value()) << "ending the process told nothing";
    EXPECT_EQ(refused->caption, title_);
    EXPECT_NE(refused->text.find(L"'vhelper.exe'"), std::wstring::npos) << Narrow(refused->text);
    EXPECT_NE(refused->text.find(L"拒绝访问"), std::wstring::npos) << Narrow(refused->text);
    std::cout << "[ info ] the box says: " << Narrow(refused->text) << "\n";
    Shoot(refused->hwnd, L"end_refused_box.png");
    ASSERT_TRUE(PressDialogButton(refused->hwnd, IDOK));
    EXPECT_FALSE(helper.WaitExit(Millis(500)));
    EXPECT_TRUE(Listed(helper.Pid()));
}

// Every way to ask opens the same box; Cancel leaves the process alone.
TEST_F(DetailsCommands, EveryWayToEndAProcessAsksAndCancelKeepsIt) {
    Process helper;
    ASSERT_NO_FATAL_FAILURE(StartListedHelper(helper));
    struct Way {
        const char* name;
        std::function<bool()> ask;
    };
    const Way ways[] = {
        {"menu command", [&] { return SendCommand(view_, kCmdEndProcess); }},
        {"End process button",
         [&] {
             HWND button = FindControl(view_, kEndProcessButtonId);
             return button && WaitFor([&] { return IsWindowEnabled(button) != FALSE; }) &&
                    WindowText(button) == L"结束进程" && ClickButton(button);
         }},
        {"Delete key",
         [&] {
             return PostMessageW(list_, WM_KEYDOWN, VK_DELETE, 1) &&
                    PostMessageW(list_, WM_KEYUP, VK_DELETE, 0xC0000001);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(SelectPid(helper.Pid()));
        ASSERT_TRUE(way.ask());
        std::optional<MessageBoxInfo> box = ConfirmationBox(L"结束进程");
        ASSERT_TRUE(box.has_value());
        EXPECT_NE(box->text.find(L"'vhelper.exe'"), std::wstring::npos);
        ASSERT_TRUE(PressDialogButton(box->hwnd, IDCANCEL));
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(box->hwnd); }));
        EXPECT_FALSE(helper.WaitExit(Millis(1500)));
        EXPECT_TRUE(Listed(helper.Pid()));
    }
}

TEST_F(DetailsCommands, EndProcessButtonNeedsASelection) {
    HWND button = FindControl(view_, kEndProcessButtonId);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(SelectPid(veyra_.Pid()));
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(button) != FALSE; }));
    RemoteBuffer remote(veyra_.Pid(), sizeof(LVITEMW));
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ASSERT_TRUE(remote.Write(0, &none, sizeof none));
    ASSERT_TRUE(SendWithTimeout(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(remote.Address())));
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(button) == FALSE; }));
    // With nothing selected the command does nothing at all.
    ASSERT_TRUE(SendCommand(view_, kCmdEndProcess));
    EXPECT_FALSE(MessageBoxOfVeyra(Millis(1000)).has_value());
}

// ---- end process tree ------------------------------------------------------------------

TEST_F(DetailsCommands, EndProcessTreeEndsThreeGenerations) {
    Process root;
    ASSERT_NO_FATAL_FAILURE(StartListedHelper(root, {L"--children", L"1", L"--depth", L"2"}));
    const std::vector<DWORD> below = DescendantPids(root.Pid());
    ASSERT_EQ(below.size(), 2u);
    for (DWORD pid : below) ASSERT_GE(RowOf(pid), 0);
    Process bystander;
    ASSERT_NO_FATAL_FAILURE(StartListedHelper(bystander));

    ASSERT_TRUE(SelectPid(root.Pid()));
    ASSERT_TRUE(SendCommand(view_, kCmdEndTree));
    std::optional<MessageBoxInfo> box = ConfirmationBox(L"结束进程树");
    ASSERT_TRUE(box.has_value());
    EXPECT_NE(box->text.find(L"你希望结束 'vhelper.exe' 的进程树吗?"), std::wstring::npos)
        << Narrow(box->text);
    EXPECT_NE(box->text.find(L"如果多个打开的程序或进程与此进程树关联"), std::wstring::npos);
    // The box belongs to a worker: the window thread goes on meanwhile.
    EXPECT_TRUE(WaitUntilIdle(main_, Millis(3000)));
    Shoot(box->hwnd, L"end_tree_box.png");
    ASSERT_TRUE(PressDialogButton(box->hwnd, IDOK));

    EXPECT_TRUE(root.WaitExit());
    EXPECT_EQ(root.ExitCode(), kEndedExitCode);
    for (DWORD pid : below) {
        UniqueHandle p(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        if (!p) continue;  // already gone and reaped
        EXPECT_EQ(WaitForSingleObject(p.Get(), 10000), WAIT_OBJECT_0) << pid;
        DWORD code = 0;
        GetExitCodeProcess(p.Get(), &code);
        EXPECT_EQ(code, kEndedExitCode) << pid;
    }
    EXPECT_TRUE(bystander.Running());
    EXPECT_TRUE(WaitFor([&] { return !Listed(root.Pid()); }, Millis(3000), Millis(100)));
}

TEST_F(DetailsCommands, GrandchildOfAnEndedChildSurvivesTheTree) {
    Process root;
    ASSERT_NO_FATAL_FAILURE(StartListedHelper(root, {L"--children", L"1", L"--depth", L"2"}));
    const std::vector<DWORD> below = DescendantPids(root.Pid());
    ASSERT_EQ(below.size(), 2u);
    DWORD child = below[0], grandchild = below[1];
    // DescendantPids walks parents first, but make sure which is which.
    if (DescendantPids(grandchild).size() == 1) std::swap(child, grandchild);
    ASSERT_GE(RowOf(grandchild), 0);
    {
        UniqueHandle p(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, child));
        ASSERT_TRUE(p);
        TerminateProcess(p.Get(), 0);
        WaitForSingleObject(p.Get(), 10000);
    }
    ASSERT_TRUE(WaitFor([&] { return !Listed(child); }, Millis(5000), Millis(100)));

    ASSERT_TRUE(SelectPid(root.Pid()));
    ASSERT_TRUE(SendCommand(view_, kCmdEndTree));
    std::optional<MessageBoxInfo> box = ConfirmationBox(L"结束进程树");
    ASSERT_TRUE(box.has_value());
    ASSERT_TRUE(PressDialogButton(box->hwnd, IDOK));
    EXPECT_TRUE(root.WaitExit());
    EXPECT_EQ(root.ExitCode(), kEndedExitCode);

    UniqueHandle g(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, grandchild));
    ASSERT_TRUE(g);
    EXPECT_EQ(WaitForSingleObject(g.Get(), 1500), static_cast<DWORD>(WAIT_TIMEOUT));
    TerminateProcess(g.Get(), 0);
}

TEST_F(DetailsCommands, CancelledTreeEndsNothing) {
    Process root;
    ASSERT_NO_FATAL_FAILURE(StartListedHelper(root, {L"--children", L"1"}));
    ASSERT_TRUE(SelectPid(root.Pid()));
    ASSERT_TRUE(SendCommand(view_, kCmdEndTree));
    std::optional<MessageBoxInfo> box = ConfirmationBox(L"结束进程树");
    ASSERT_TRUE(box.has_value());
    ASSERT_TRUE(PressDialogButton(box->hwnd, IDCANCEL));
    EXPECT_FALSE(root.WaitExit(Millis(1500)));
    EXPECT_EQ(DescendantPids(root.Pid()).size(), 1u);
}

// ---- priority --------------------------------------------------------------------------

TEST_F(DetailsCommands, PriorityChangesAfterConfirmation) {
    Process helper;
    ASSERT_NO_FATAL_FAILURE(StartListedHelper(helper));
    struct Case {
        UINT command;
        DWORD cls;
        bool confirm;
    };
    const Case cases[] = {
        {32860, HIGH_PRIORITY_CLASS, true},          {32864, IDLE_PRIORITY_CLASS, true},
        {32861, ABOVE_NORMAL_PRIORITY_CLASS, false},  // cancelled: stays Low
        {32863, BELOW_NORMAL_PRIORITY_CLASS, true},  {32861, ABOVE_NORMAL_PRIORITY_CLASS, true},
        {32862, NORMAL_PRIORITY_CLASS, true},
    };
    DWORD expected = GetPriorityClass(helper.Handle());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(SelectPid(helper.Pid()));
        ASSERT_TRUE(SendCommand(view_, c.command));
        std::optional<MessageBoxInfo> box = ConfirmationBox(L"Change priority");
        ASSERT_TRUE(box.has_value());
        EXPECT_NE(box->text.find(L"Do you want to change  the priority of vhelper.exe"),
                  std::wstring::npos)
            << Narrow(box->text);
        EXPECT_NE(box->text.find(L"Changing the priority of certain processes could cause system "
                                 L"instability."),
                  std::wstring::npos);
        ASSERT_TRUE(PressDialogButton(box->hwnd, c.confirm ? IDOK : IDCANCEL));
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(box->hwnd); }));
        if (c.confirm) expected = c.cls;
        EXPECT_EQ(Eventually([&] { return GetPriorityClass(helper.Handle()); }, expected),
                  expected);
        // No failure box follows.
        EXPECT_FALSE(MessageBoxOfVeyra(Millis(300)).has_value());
    }
}

// ---- affinity --------------------------------------------------------------------------

TEST_F(DetailsCommands, AffinityDialogSetsTheCheckedProcessors) {
    Process helper;
    ASSERT_NO_FATAL_FAILURE(StartListedHelper(helper));
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const int cpus = static_cast<int>(system.dwNumberOfProcessors);
    ASSERT_GE(cpus, 1);

    ASSERT_TRUE(SelectPid(helper.Pid()));
    ASSERT_TRUE(SendCommand(view_, kCmdSetAffinity));
    HWND dialog = WaitForTopLevelWindow(veyra_.Pid(), L"Processor Affinity");
    ASSERT_NE(dialog, nullptr);
    HWND list = FindControl(dialog, kAffinityListId);
    HWND ok = GetDlgItem(dialog, IDOK);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(WindowText(FindControl(dialog, kAffinityTextId)),
              L"Which processors are allowed to run \"vhelper.exe\"?");
    EXPECT_EQ(ListHeaderTexts(list), std::vector<std::wstring>{L"CPU"});
    std::vector<std::wstring> items{L"<All Processors>"};
    for (int k = 0; k < cpus; ++k) items.push_back(L"CPU " + std::to_wstring(k));
    const Table table = ReadList(list);
    std::vector<std::wstring> shown;
    for (const auto& row : table) shown.push_back(row.empty() ? L"" : row[0]);
    EXPECT_EQ(shown, items);
    // A new process may run everywhere: everything checked, OK enabled.
    for (int i = 0; i <= cpus; ++i) EXPECT_TRUE(CheckedAt(list, i)) << i;
    EXPECT_TRUE(IsWindowEnabled(ok));
    Shoot(dialog, L"affinity_dialog.png");

    // Unchecking "<All Processors>" unchecks every processor and disables OK.
    ASSERT_TRUE(SetChecked(list, 0, false));
    for (int i = 0; i <= cpus; ++i) EXPECT_FALSE(CheckedAt(list, i)) << i;
    EXPECT_FALSE(IsWindowEnabled(ok));
    // Checking it again checks them all.
    ASSERT_TRUE(SetChecked(list, 0, true));
    for (int i = 0; i <= cpus; ++i) EXPECT_TRUE(CheckedAt(list, i)) << i;
    ASSERT_TRUE(SetChecked(list, 0, false));

    // CPU 0 and CPU 2 where there are three; the second processor alone on two.
    const std::vector<int> pick = cpus >= 3 ? std::vector<int>{0, 2} : std::vector<int>{cpus - 1};
    DWORD_PTR expectedMask = 0;
    for (int k : pick) {
        ASSERT_TRUE(SetChecked(list, k + 1, true));
        expectedMask |= DWORD_PTR{1} << k;
    }
    EXPECT_TRUE(IsWindowEnabled(ok));
    EXPECT_EQ(CheckedAt(list, 0), static_cast<int>(pick.size()) == cpus);
    ASSERT_TRUE(PressDialogButton(dialog, IDOK));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsVisible(dialog); }));

    DWORD_PTR processMask = 0, systemMask = 0;
    EXPECT_EQ(Eventually(
                  [&] {
                      GetProcessAffinityMask(helper.Handle(), &processMask, &systemMask);
                      return processMask;
                  },
                  expectedMask),
              expectedMask);
    if (cpus >= 3) {
        EXPECT_EQ(expectedMask, DWORD_PTR{0x5});
    }
}

TEST_F(DetailsCommands, AffinityDialogCancelChangesNothing) {
    Process helper;
    ASSERT_NO_FATAL_FAILURE(StartListedHelper(helper));
    DWORD_PTR before = 0, systemMask = 0;
    ASSERT_TRUE(GetProcessAffinityMask(helper.Handle(), &before, &systemMask));
    ASSERT_TRUE(SelectPid(helper.Pid()));
    ASSERT_TRUE(SendCommand(view_, kCmdSetAffinity));
    HWND dialog = WaitForTopLevelWindow(veyra_.Pid(), L"Processor Affinity");
    ASSERT_NE(dialog, nullptr);
    HWND list = FindControl(dialog, kAffinityListId);
    ASSERT_TRUE(SetChecked(list, 1, false));
    EXPECT_FALSE(CheckedAt(list, 0));
    ASSERT_TRUE(PressDialogButton(dialog, IDCANCEL));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsVisible(dialog); }));
    EXPECT_TRUE(WaitUntilIdle(main_));
    DWORD_PTR after = 0;
    ASSERT_TRUE(GetProcessAffinityMask(helper.Handle(), &after, &systemMask));
    EXPECT_EQ(after, before);
}

// ---- dump ------------------------------------------------------------------------------

TEST_F(DetailsCommands, MiniDumpFileOpens) {
    Process helper;
    ASSERT_NO_FATAL_FAILURE(StartListedHelper(helper));
    ASSERT_TRUE(SelectPid(helper.Pid()));
    ASSERT_TRUE(SendCommand(view_, kCmdDumpMini));
    const std::wstring path = dir_.File(L"helper.DMP");
    std::optional<std::wstring> proposed = AnswerSaveDialog(path);
    ASSERT_TRUE(proposed.has_value());
    // "vhelper(14-December-2026 113052)": the name less ".exe", then the time.
    EXPECT_EQ(proposed->rfind(L"vhelper(", 0), 0u) << Narrow(*proposed);
    EXPECT_EQ(proposed->find(L':'), std::wstring::npos);
    EXPECT_EQ(proposed->back(), L')');
    // The dump is written on the window thread; it is done once that is idle again.
    ASSERT_TRUE(WaitFor([&] { return FileExists(path); }, Millis(30000)));
    ASSERT_TRUE(WaitUntilIdle(main_, Millis(60000)));

    std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_GE(bytes->size(), sizeof(MINIDUMP_HEADER));
    EXPECT_EQ(std::memcmp(bytes->data(), "MDMP", 4), 0);
    MINIDUMP_HEADER header{};
    std::memcpy(&header, bytes->data(), sizeof header);
    EXPECT_GT(header.NumberOfStreams, 0u);
    EXPECT_LE(uint64_t{header.StreamDirectoryRva} +
                  uint64_t{header.NumberOfStreams} * sizeof(MINIDUMP_DIRECTORY),
              bytes->size());
    EXPECT_TRUE(helper.Running());
}

// ---- export ----------------------------------------------------------------------------

// The export of a real table: a helper with a name outside the Chinese code page is listed,
// the main menu's Save is used, and the file is read back from GB18030.
class ExportTest : public DetailsCommands, public ::testing::WithParamInterface<bool> {};

TEST_P(ExportTest, RealTableRoundTrips) {
    const bool html = GetParam();
    const std::wstring oddName = L"vhelper_\U0001F600\u03A9.exe";
    const std::wstring oddExe = dir_.File(oddName);
    ASSERT_TRUE(CopyFileW(HelperExePath().c_str(), oddExe.c_str(), FALSE));
    Process helper;
    ASSERT_TRUE(helper.Start(oddExe, {L"--exit-after", kHelperLifetime}));
    ASSERT_GE(RowOf(helper.Pid()), 0);
    ASSERT_TRUE(
        WaitFor([&] { return ListCell(list_, RowOf(helper.Pid()), kNameColumn) == oddName; }));

    // The main menu's Save goes through the main window to the Details view.
    ASSERT_TRUE(SendCommand(main_, kCmdSave));
    const std::wstring path = dir_.File(html ? L"表格.HTML" : L"表格.txt");
    std::optional<std::wstring> proposed = AnswerSaveDialog(path);
    ASSERT_TRUE(proposed.has_value());
    EXPECT_EQ(proposed->rfind(L"Veyra_(", 0), 0u) << Narrow(*proposed);
    EXPECT_EQ(proposed->find(L':'), std::wstring::npos);
    ASSERT_TRUE(WaitFor([&] { return FileExists(path); }, Millis(30000)));
    ASSERT_TRUE(WaitUntilIdle(main_, Millis(60000)));

    std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path);
    ASSERT_TRUE(bytes.has_value());
    // Kept for inspection.
    CopyFileW(path.c_str(),
              JoinPath(OutputDir(CurrentTestName()), html ? L"export.html" : L"export.txt").c_str(),
              FALSE);
    const std::string raw(bytes->begin(), bytes->end());
    // Every line feed came with a carriage return.
    for (size_t at = raw.find('\n'); at != std::string::npos; at = raw.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && raw[at - 1] == '\r') << "bare line feed at " << at;
    const std::wstring text = DecodeGb18030(*bytes);
    ASSERT_FALSE(text.empty()) << "not GB18030";
    EXPECT_EQ(text.substr(text.size() - 3), L"\r\r\n");

    // The shown columns of the default settings, in column order.
    const std::vector<std::wstring> allHeadings = ListHeaderTexts(list_);
    ASSERT_EQ(allHeadings.size(), static_cast<size_t>(kDetailsColumns));
    std::vector<std::wstring> headings;
    for (int c : {0, 1, 2, 3, 4, 6, 11, 31})
        headings.push_back(allHeadings[static_cast<size_t>(c)]);
    EXPECT_EQ(headings.front(), L"名称");
    EXPECT_EQ(headings.back(), L"描述");
    if (html) {
        const std::wstring head =
            L"<!doctype html><html><head><meta charset=\"gb18030\">\t\t\t <title>Quelt Task "
            L"Manager</title>\t\t\t <style type=\"text/css\">\t\t\t body,td,th {font-size: "
            L"13px;}\t\t\t .table-c table{border-right:1px solid #555;border-bottom:1px solid "
            L"#555}\t\t\t .table-c table td{border-left:1px solid #555;border-top:1px solid "
            L"#555}\t\t\t </style>\t\t\t </head>\r\n\t\t\t <body>\t\t\t <p align=\"center\" "
            L"style=\"font-size: 36px\">Quelt Task Manager</p>\r\n\t\t\t <p align=\"center\" "
            L"style=\"font-size: 15px\">(";
        ASSERT_EQ(text.substr(0, head.size()), head);
        const std::wstring tail =
            L"</table></div>\r\n<p>&nbsp;</p><p>&nbsp;</p></body>\r\n</html>\r\r\n";
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        // Heading row: the shown columns in column index order.
        std::wstring headingRow = L"<tr style=\"background-color: #666;color: #fff;\">\r\n";
        for (const auto& h : headings) headingRow += L"<td>" + h + L"</td>";
        headingRow += L"</tr>";
        EXPECT_NE(text.find(headingRow), std::wstring::npos);
        // Well-formed rows: each opens, has one cell per column and closes.
        const size_t rows = Count(text, L"<tr>\r\n");
        EXPECT_GE(rows, 5u);
        EXPECT_EQ(Count(text, L"\r\n</tr>\r\n"), rows);
        EXPECT_EQ(Count(text, L"<td>"), (rows + 1) * headings.size());
        EXPECT_EQ(Count(text, L"</td>"), (rows + 1) * headings.size());
        EXPECT_NE(text.find(L"<tr>\r\n<td>" + oddName + L"</td><td>64 bit</td><td>" +
                            std::to_wstring(helper.Pid()) + L"</td><td>Running</td>"),
                  std::wstring::npos);
    } else {
        std::wstring headingLine;
        for (const auto& h : headings) headingLine += PadTo60(h);
        ASSERT_EQ(text.substr(0, headingLine.size() + 4), headingLine + L"\r\n\r\n");
        EXPECT_NE(text.find(L"\r\n" + PadTo60(oddName) + PadTo60(L"64 bit") +
                            PadTo60(std::to_wstring(helper.Pid())) + PadTo60(L"Running")),
                  std::wstring::npos);
        // Every row line holds the eight padded columns, or more where a text was longer.
        size_t lines = 0;
        for (size_t at = headingLine.size() + 4; at < text.size();) {
            const size_t end = text.find(L"\r\n", at);
            if (end == std::wstring::npos || end == at || text[end - 1] == L'\r') break;
            EXPECT_GE(end - at, 60u * headings.size());
            ++lines;
            at = end + 2;
        }
        EXPECT_GE(lines, 5u);
    }
}

// The export carries the CPU figures the list shows: a helper that keeps one processor busy is
// exported with its share, not with 00 (text) or 100 (HTML), and no other process jumps to 100.
TEST_P(ExportTest, CarriesTheListsCpuFigures) {
    const bool html = GetParam();
    constexpr int kCpuColumn = 6;
    Process helper;
    ASSERT_TRUE(helper.Start(HelperExePath(), {L"--burn", L"100", L"--exit-after", kHelperLifetime}));
    ASSERT_GE(RowOf(helper.Pid()), 0);
    auto listedCpu = [&] { return std::wcstol(ListCell(list_, RowOf(helper.Pid()), kCpuColumn).c_str(), nullptr, 10); };
    ASSERT_TRUE(WaitFor([&] { return listedCpu() >= 1; }, Millis(15000))) << "the list shows no CPU for the helper";
    std::map<std::wstring, long> listed;  // pid -> CPU as the list shows it
    for (int r = 0; r < ListRowCount(list_); ++r)
        listed[ListCell(list_, r, kPidColumn)] = std::wcstol(ListCell(list_, r, kCpuColumn).c_str(), nullptr, 10);

    ASSERT_TRUE(SendCommand(main_, kCmdSave));
    const std::wstring path = dir_.File(html ? L"cpu.html" : L"cpu.txt");
    ASSERT_TRUE(AnswerSaveDialog(path).has_value());
    ASSERT_TRUE(WaitFor([&] { return FileExists(path); }, Millis(30000)));
    ASSERT_TRUE(WaitUntilIdle(main_, Millis(60000)));
    std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path);
    ASSERT_TRUE(bytes.has_value());
    const std::wstring text = DecodeGb18030(*bytes);

    // The exported rows: the cells of the default columns, CPU the sixth (name, platform, pid,
    // status, user name, CPU, ...).
    std::map<std::wstring, long> exported;
    if (html) {
        for (size_t at = text.find(L"<tr>\r\n"); at != std::wstring::npos; at = text.find(L"<tr>\r\n", at + 1)) {
            std::vector<std::wstring> cells;
            const size_t end = text.find(L"</tr>", at);
            for (size_t c = text.find(L"<td>", at); c < end; c = text.find(L"<td>", c + 1))
                cells.push_back(text.substr(c + 4, text.find(L"</td>", c) - c - 4));
            if (cells.size() >= 6) exported[cells[2]] = std::wcstol(cells[5].c_str(), nullptr, 10);
        }
    } else {
        auto cell = [](const std::wstring& line, int i) {
            std::wstring c = line.substr(std::min<size_t>(line.size(), static_cast<size_t>(i) * 60), 60);
            while (!c.empty() && c.back() == L' ') c.pop_back();
            return c;
        };
        for (size_t at = text.find(L"\r\n\r\n") + 4; at < text.size();) {
            const size_t end = text.find(L"\r\n", at);
            if (end == std::wstring::npos) break;
            const std::wstring line = text.substr(at, end - at);
            if (line.size() >= 360) exported[cell(line, 2)] = std::wcstol(cell(line, 5).c_str(), nullptr, 10);
            at = end + 2;
        }
    }
    const std::wstring pid = std::to_wstring(helper.Pid());
    ASSERT_TRUE(exported.count(pid)) << "the helper is not in the export";
    // One busy processor of the machine's, as the list showed it a moment before.
    EXPECT_GE(exported[pid], 1);
    EXPECT_NEAR(exported[pid], listed[pid], 15);
    for (const auto& [p, cpu] : exported) {
        if (p == L"0" || !listed.count(p)) continue;  // the idle process stands for the rest
        EXPECT_LE(cpu, listed[p] + 20) << "pid " << Narrow(p);
    }
    CopyFileW(path.c_str(), JoinPath(OutputDir(CurrentTestName()), html ? L"cpu.html" : L"cpu.txt").c_str(), FALSE);
}

INSTANTIATE_TEST_SUITE_P(, ExportTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Html" : "Text"; });

// ---- column selection ------------------------------------------------------------------

TEST_F(DetailsCommands, ColumnDialogOrdersTheChosenColumns) {
    const std::vector<int> before = ColumnOrder(list_);
    ASSERT_EQ(before.size(), static_cast<size_t>(kDetailsColumns));
    ASSERT_TRUE(SendCommand(view_, kCmdSelectColumns));
    HWND dialog = WaitForTopLevelWindow(veyra_.Pid(), L"选择列");
    ASSERT_NE(dialog, nullptr);
    HWND list = FindControl(dialog, kColumnListId);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(ListRowCount(list), kDetailsColumns - 1);
    // One item per column but Name, with its heading; the default ones checked.
    const std::set<int> defaults = {1, 2, 3, 4, 6, 11, 31};
    const Table items = ReadList(list);
    const std::vector<std::wstring> headers = ListHeaderTexts(list_);
    for (int c = 1; c < kDetailsColumns; ++c) {
        EXPECT_EQ(items[static_cast<size_t>(c - 1)][0], headers[static_cast<size_t>(c)]) << c;
        EXPECT_EQ(CheckedAt(list, c - 1), defaults.count(c) == 1) << c;
    }
    Shoot(dialog, L"column_dialog.png");

    // Hide Type, show Command line, then OK.
    ASSERT_TRUE(SetChecked(list, 1 - 1, false));
    ASSERT_TRUE(SetChecked(list, 29 - 1, true));
    std::vector<bool> chosen;
    for (int c = 1; c < kDetailsColumns; ++c) chosen.push_back(CheckedAt(list, c - 1));
    ASSERT_TRUE(PressDialogButton(dialog, IDOK));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsVisible(dialog); }));
    ASSERT_TRUE(WaitUntilIdle(main_));

    const veyra::ColumnArrangement expected =
        veyra::ArrangeChosenColumns({before, ListColumnWidths(list_)}, chosen);
    EXPECT_EQ(ColumnOrder(list_), expected.order);
    const std::vector<int> widths = ListColumnWidths(list_);
    for (int c = 1; c < kDetailsColumns; ++c) {
        const bool shown = c == 29 || (c != 1 && defaults.count(c) == 1);
        EXPECT_EQ(widths[static_cast<size_t>(c)], shown ? 123 : 0) << c;
    }
    // Right of Name: the ones that were shown, highest column first; Command line came from
    // the left of Name, so it lands one place further right than Name's neighbour at its turn.
    const std::vector<int> order = ColumnOrder(list_);
    const auto name = std::find(order.begin(), order.end(), 0);
    EXPECT_EQ(std::vector<int>(name + 1, order.end()), (std::vector<int>{31, 11, 29, 6, 4, 3, 2}));

    // The widths are what the settings keep.
    std::optional<veyra::SettingsRecord> saved;
    ASSERT_TRUE(veyra_.Close());
    saved = veyra_.Settings();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->detailColumns[29].width, 123);
    EXPECT_EQ(saved->detailColumns[1].width, 0);
}

TEST_F(DetailsCommands, ColumnDialogCancelChangesNothing) {
    const std::vector<int> order = ColumnOrder(list_);
    const std::vector<int> widths = ListColumnWidths(list_);
    ASSERT_TRUE(SendCommand(view_, kCmdSelectColumns));
    HWND dialog = WaitForTopLevelWindow(veyra_.Pid(), L"选择列");
    ASSERT_NE(dialog, nullptr);
    HWND list = FindControl(dialog, kColumnListId);
    ASSERT_TRUE(SetChecked(list, 0, false));
    ASSERT_TRUE(PressDialogButton(dialog, IDCANCEL));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsVisible(dialog); }));
    ASSERT_TRUE(WaitUntilIdle(main_));
    EXPECT_EQ(ColumnOrder(list_), order);
    EXPECT_EQ(ListColumnWidths(list_), widths);
}

}  // namespace
}  // namespace veyra::ui
