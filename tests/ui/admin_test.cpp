// Taking Task Manager's place and starting again as administrator, as a user does it: the
// Options and File menus opened with the keyboard, the boxes answered, and the outcome read
// where it lands: the `Debugger` value under taskmgr.exe's image options, the windows on the
// screen, the check mark in the menu's picture.
//
// Wine gives every program an elevated token. The paths Windows takes without one (the
// registry change made by an elevated copy, the restart item) are reached with
// VEYRA_ASSUME_NOT_ELEVATED=1, which makes Veyra take itself for not elevated; the copy Wine
// starts for "runas" is then elevated like everything else. Wine never asks the user, so a
// refused elevation cannot happen here.

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"

namespace veyra::ui {
namespace {

constexpr int kTabControlId = 1001;
const wchar_t kTaskmgrOptionsKey[] =
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\taskmgr.exe";
const wchar_t kAssumeNotElevated[] = L"VEYRA_ASSUME_NOT_ELEVATED";
const std::wstring kTitle = L"任务管理器";
const std::wstring kElevatedTitle = L"任务管理器 (管理员)";
constexpr DWORD kInvalidParameter = 87;

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

std::optional<std::wstring> ReadDebugger() {
    return RegistryString(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey, L"Debugger");
}

bool OptionsKeyExists() { return RegistryKeyExists(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey); }

bool WriteOption(const wchar_t* name, const std::wstring& text) {
    return RegSetKeyValueW(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey, name, REG_SZ, text.c_str(),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

void RemoveOptionsKey() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey, KEY_WOW64_64KEY, 0);
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// Everyone may change the folder and what is in it, as when a portable copy is unpacked into a
// folder anyone can write to.
bool OpenToEveryone(const std::wstring& folder) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)",
                                                              SDDL_REVISION_1, &sd, nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    const DWORD result = SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
    LocalFree(sd);
    return result == ERROR_SUCCESS;
}

// The dark pixels in the check-mark column of a popup's last entry.
int LastEntryMarkInk(HWND popup, int entries) {
    const RECT r = WindowRect(popup);
    const int entry = (r.bottom - r.top - 6) / entries;
    return InkCount(ScreenPixels({r.left + 2, r.bottom - 3 - entry, r.left + 2 + entry, r.bottom - 3}));
}

class AdminTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveOptionsKey();
        SetEnvironmentVariableW(kAssumeNotElevated, nullptr);
    }
    void TearDown() override {
        veyra_.Kill();
        RemoveOptionsKey();
        SetEnvironmentVariableW(kAssumeNotElevated, nullptr);
    }

    static void AssumeNotElevated() { SetEnvironmentVariableW(kAssumeNotElevated, L"1"); }

    HWND Start(const std::vector<std::wstring>& args = {}, int32_t selectedTab = 0) {
        veyra::SettingsRecord record = veyra::MakeDefaultSettings();
        record.moreDetails = 1;  // the menu bar is there only in full mode
        record.selectedTab = selectedTab;
        if (!veyra_.Start(dir_.Path(), SettingsFileBytes(record), args)) {
            ADD_FAILURE() << "Veyra.exe could not be started";
            return nullptr;
        }
        main_ = veyra_.MainWindow();
        if (!main_) ADD_FAILURE() << "Veyra showed no main window";
        return main_;
    }

    // Opens a popup of the menu bar with Alt and its mnemonic, as a user would, and returns it
    // once it is painted: its frame, the outermost column and row of its rectangle, is one
    // colour that is not the white of what it covers. Under Wine a popup opened while Veyra is
    // still busy may stay unpainted; like a user the test closes it and opens it again.
    HWND OpenMenu(WORD mnemonic) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            const RECT r = WindowRect(main_);
            if (!RealClick(POINT{(r.left + r.right) / 2, r.top + GetSystemMetrics(SM_CYCAPTION) / 2}))
                return nullptr;
            if (!WaitFor([&] { return GetForegroundWindow() == main_; })) return nullptr;
            if (!RealKeyChord({VK_MENU, mnemonic})) return nullptr;
            HWND popup = nullptr;
            if (!WaitFor([&] { return (popup = OpenPopupMenu(veyra_.Pid())) != nullptr; }, Millis(3000)))
                continue;
            std::vector<uint32_t> last;
            const bool painted = WaitFor(
                [&] {
                    const RECT at = WindowRect(popup);
                    std::vector<uint32_t> now = ScreenPixels(at);
                    const int width = at.right - at.left;
                    const int height = at.bottom - at.top;
                    bool framed = width > 2 && height > 2 && now.size() == static_cast<size_t>(width) * height;
                    const uint32_t frame = framed ? now[0] : 0;
                    framed = framed && (frame & 0xFFFFFF) != 0xFFFFFF;
                    for (int y = 0; framed && y < height; ++y) framed = now[static_cast<size_t>(y) * width] == frame;
                    for (int x = 0; framed && x < width; ++x) framed = now[static_cast<size_t>(x)] == frame;
                    const bool settled = framed && now == last;
                    last = std::move(now);
                    return settled;
                },
                Millis(3000), Millis(100));
            if (painted) return popup;
            RealKeys({VK_ESCAPE, VK_ESCAPE});
            WaitFor([&] { return OpenPopupMenu(veyra_.Pid()) == nullptr; });
        }
        return nullptr;
    }

    // The Options menu's picture of the mark beside its last entry, Replace Task Manager; the
    // menu is closed again.
    std::optional<int> ReplaceMarkInk(const wchar_t* shot) {
        HWND popup = OpenMenu('O');
        if (!popup) return std::nullopt;
        const int options = 5;
        const std::optional<int> ink = LastEntryMarkInk(popup, options);
        SaveScreenRectPng(WindowRect(popup), JoinPath(OutputDir(CurrentTestName()), shot));
        RealKeys({VK_ESCAPE, VK_ESCAPE});
        WaitFor([&] { return OpenPopupMenu(veyra_.Pid()) == nullptr; });
        return ink;
    }

    // Chooses Replace Task Manager from the Options menu.
    bool ChooseReplace() { return OpenMenu('O') && RealKeys({'R'}); }

    // A message box over the main window, with its caption. Other dialogs of Veyra (the
    // pages of the tabs) are not it.
    std::optional<MessageBoxInfo> FindBox(Millis timeout = kDefaultTimeout) {
        std::optional<MessageBoxInfo> found;
        WaitFor(
            [&] {
                for (HWND w : TopLevelWindows(veyra_.Pid(), true)) {
                    if (ClassName(w) != L"#32770" || GetWindow(w, GW_OWNER) != main_) continue;
                    found = ReadMessageBox(w);
                    return true;
                }
                return false;
            },
            timeout);
        return found;
    }

    // The box Veyra shows next, answered with `button` once its text is checked by `check`.
    bool Answer(int button, const std::function<void(const MessageBoxInfo&)>& check) {
        const std::optional<MessageBoxInfo> box = FindBox();
        if (!box) {
            ADD_FAILURE() << "no box appeared";
            return false;
        }
        EXPECT_EQ(box->caption, WindowText(main_));
        check(*box);
        SaveWindowPng(box->hwnd, JoinPath(OutputDir(CurrentTestName()), L"box_" + std::to_wstring(++boxes_) + L".png"));
        return PressDialogButton(box->hwnd, button) &&
               WaitFor([&] { return !IsWindow(box->hwnd) || !IsVisible(box->hwnd); });
    }

    // Wine reports every folder as its user's (it maps the Unix owner), so turning the option on
    // always warns here; the reading of folders Windows protects is a unit test.
    bool AnswerOpenFolderWarning(int button) {
        return Answer(button, [&](const MessageBoxInfo& box) {
            EXPECT_NE(box.text.find(dir_.Path()), std::wstring::npos) << Narrow(box.text);
            EXPECT_NE(box.text.find(L"Ctrl+Shift+Esc"), std::wstring::npos) << Narrow(box.text);
            EXPECT_NE(box.text.find(L"安装版"), std::wstring::npos) << "no word of the installed copy";
        });
    }

    bool NoBoxFor(Millis time) { return !FindBox(time).has_value(); }

    TempDir dir_;
    VeyraProcess veyra_;
    HWND main_ = nullptr;
    int boxes_ = 0;
};

// ---- the Options menu item -------------------------------------------------------------

class ReplaceTaskmgr : public AdminTest, public ::testing::WithParamInterface<bool> {};

// On and off from the menu, with the mark following. Elevated, Veyra writes the value itself;
// taken for not elevated, an elevated copy of it does.
TEST_P(ReplaceTaskmgr, OnAndOffFromTheMenuWithItsMark) {
    const bool throughCopy = GetParam();
    if (throughCopy) AssumeNotElevated();
    ASSERT_TRUE(Start());
    const std::wstring value = Quoted(veyra_.ExePath());

    const std::optional<int> off = ReplaceMarkInk(L"0_off.png");
    ASSERT_TRUE(off.has_value()) << "the Options menu did not open";
    ASSERT_TRUE(ChooseReplace());
    ASSERT_TRUE(AnswerOpenFolderWarning(IDYES));
    EXPECT_EQ(Eventually([] { return ReadDebugger(); }, value, kFirstWindowTimeout), value);
    EXPECT_TRUE(NoBoxFor(Millis(500))) << "a box came after the change";

    const std::optional<int> on = ReplaceMarkInk(L"1_on.png");
    ASSERT_TRUE(on.has_value());
    EXPECT_GT(*on, *off + 5) << "no check mark beside 替换任务管理器";

    // Off: the value goes, and the key with it, which held nothing else.
    ASSERT_TRUE(ChooseReplace());
    EXPECT_TRUE(WaitFor([] { return !OptionsKeyExists(); }, kFirstWindowTimeout)) << "the key stayed";
    EXPECT_TRUE(NoBoxFor(Millis(500)));
    const std::optional<int> offAgain = ReplaceMarkInk(L"2_off_again.png");
    ASSERT_TRUE(offAgain.has_value());
    EXPECT_LT(*offAgain, *on - 5) << "the check mark stayed";
}

INSTANTIATE_TEST_SUITE_P(, ReplaceTaskmgr, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughAnElevatedCopy" : "Elevated"; });

// Off keeps what else the key holds; the mark reads the registry each time the menu opens, so a
// value written behind Veyra's back shows too.
TEST_F(AdminTest, MarkReadsTheRegistryAndOffKeepsTheRestOfTheKey) {
    ASSERT_TRUE(Start());
    const std::optional<int> off = ReplaceMarkInk(L"0_off.png");
    ASSERT_TRUE(off.has_value());
    ASSERT_TRUE(WriteOption(L"Debugger", Quoted(veyra_.ExePath())));
    ASSERT_TRUE(WriteOption(L"GlobalFlag", L"0"));
    const std::optional<int> on = ReplaceMarkInk(L"1_on_from_outside.png");
    ASSERT_TRUE(on.has_value());
    EXPECT_GT(*on, *off + 5) << "the mark does not show a value written from outside";

    ASSERT_TRUE(ChooseReplace());
    EXPECT_TRUE(WaitFor([] { return !ReadDebugger().has_value(); })) << "the value stayed";
    EXPECT_TRUE(OptionsKeyExists()) << "the key went with the other value in it";
}

TEST_F(AdminTest, AnotherProgramsValueIsReplacedOnlyOnYes) {
    const std::wstring other = L"\"C:\\Tools\\procexp64.exe\" /e";
    ASSERT_TRUE(WriteOption(L"Debugger", other));
    ASSERT_TRUE(Start());
    const std::optional<int> unmarked = ReplaceMarkInk(L"0_other_program.png");
    ASSERT_TRUE(unmarked.has_value());

    auto namesTheOther = [](const MessageBoxInfo& box) {
        EXPECT_NE(box.text.find(L"C:\\Tools\\procexp64.exe"), std::wstring::npos) << Narrow(box.text);
        EXPECT_NE(box.text.find(L"另一个程序"), std::wstring::npos) << Narrow(box.text);
    };
    ASSERT_TRUE(ChooseReplace());
    ASSERT_TRUE(Answer(IDNO, namesTheOther));
    EXPECT_TRUE(NoBoxFor(Millis(1000))) << "No went on to another box";
    EXPECT_EQ(ReadDebugger(), other);

    ASSERT_TRUE(ChooseReplace());
    ASSERT_TRUE(Answer(IDYES, namesTheOther));
    ASSERT_TRUE(AnswerOpenFolderWarning(IDYES));
    const std::wstring ours = Quoted(veyra_.ExePath());
    EXPECT_EQ(Eventually([] { return ReadDebugger(); }, ours), ours);
    const std::optional<int> marked = ReplaceMarkInk(L"1_replaced.png");
    ASSERT_TRUE(marked.has_value());
    EXPECT_GT(*marked, *unmarked + 5);
}

TEST_F(AdminTest, FolderAnyoneMayChangeIsWarnedAboutAndNoLeavesEverythingAsItWas) {
    ASSERT_TRUE(OpenToEveryone(dir_.Path()));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ChooseReplace());
    ASSERT_TRUE(AnswerOpenFolderWarning(IDNO));
    EXPECT_TRUE(NoBoxFor(Millis(1000)));
    EXPECT_FALSE(OptionsKeyExists()) << "No still wrote to the registry";
    // The window carries on.
    EXPECT_TRUE(WaitUntilIdle(main_));
    EXPECT_TRUE(veyra_.Running());
}

// ---- the private switch of the elevated copy ---------------------------------------------

// The copy alone, as the elevation prompt would start it: it writes only its own path, shows
// nothing and exits with the outcome.
TEST_F(AdminTest, HelperSwitchChangesOnlyItsOwnValue) {
    TempDir otherDir;
    auto run = [&](const std::vector<std::wstring>& args) -> std::optional<DWORD> {
        VeyraProcess copy;
        if (!copy.Start(dir_.Path(), std::nullopt, args)) return std::nullopt;
        bool window = false;
        const bool ended = WaitFor(
            [&] {
                window = window || copy.HasMainWindow();
                return !copy.Running();
            },
            kFirstWindowTimeout);
        EXPECT_TRUE(ended) << "the copy kept running";
        EXPECT_FALSE(window) << "the copy opened a window";
        return copy.ExitCode();
    };
    const std::wstring exe = JoinPath(dir_.Path(), L"Veyra.exe");
    const std::wstring sw = L"--veyra-taskmgr-debugger";

    EXPECT_EQ(run({sw, L"on", exe}), 0u);
    EXPECT_EQ(ReadDebugger(), Quoted(exe));
    EXPECT_EQ(run({sw, L"off"}), 0u);
    EXPECT_FALSE(OptionsKeyExists());

    // Never another program, nor anything but the two forms.
    struct Refused {
        const char* name;
        std::vector<std::wstring> args;
    };
    const Refused refused[] = {
        {"another path", {sw, L"on", JoinPath(otherDir.Path(), L"Veyra.exe")}},
        {"no path", {sw, L"on"}},
        {"two paths", {sw, L"on", exe, exe}},
        {"unknown verb", {sw, L"set", exe}},
        {"off with a path", {sw, L"off", exe}},
        {"restart without a process", {L"--veyra-elevated-restart"}},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(run(r.args), kInvalidParameter) << r.name;
        EXPECT_FALSE(OptionsKeyExists()) << r.name;
    }

    // Off leaves another program's value.
    ASSERT_TRUE(WriteOption(L"Debugger", L"\"C:\\Tools\\procexp64.exe\""));
    EXPECT_EQ(run({sw, L"off"}), 0u);
    EXPECT_EQ(ReadDebugger(), L"\"C:\\Tools\\procexp64.exe\"");
}

// ---- starts in Task Manager's place ---------------------------------------------------------

// The system starts the Debugger value's program with taskmgr.exe's command line after it:
// Veyra ignores it, opens on the saved tab, and a second such start hands over to the first.
TEST_F(AdminTest, DebuggerStyleStartIsAUsualStart) {
    const std::vector<std::wstring> taskmgrArgs = {L"C:\\windows\\system32\\taskmgr.exe", L"/7"};
    ASSERT_TRUE(Start(taskmgrArgs, 3));
    HWND tab = FindControl(main_, kTabControlId);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(Eventually([&] { return TabSelection(tab); }, 3), 3) << "the saved tab was not selected";

    PostMessageW(main_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(main_) != FALSE; }));
    VeyraProcess second;
    ASSERT_TRUE(second.Start(dir_.Path(), std::nullopt, taskmgrArgs));
    bool secondWindow = false;
    EXPECT_TRUE(WaitFor(
        [&] {
            secondWindow = secondWindow || second.HasMainWindow();
            return !second.Running();
        },
        kFirstWindowTimeout))
        << "the second start kept running";
    EXPECT_FALSE(secondWindow);
    EXPECT_TRUE(WaitFor([&] { return IsIconic(main_) == FALSE; })) << "the first window was not brought back";
    EXPECT_EQ(VeyraMainWindows(), std::vector<HWND>{main_});
}

// Whether the system honours the value: on Windows, starting taskmgr.exe starts Veyra.
TEST_F(AdminTest, StartingTaskmgrStartsVeyraWhereTheSystemHonoursTheValue) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(veyra_.Close());
    ASSERT_TRUE(WriteOption(L"Debugger", Quoted(veyra_.ExePath())));
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    Process taskmgr;
    ASSERT_TRUE(taskmgr.Start(JoinPath(system, L"taskmgr.exe"), {}));
    const std::wstring image = ProcessName(taskmgr.Pid());
    if (_wcsicmp(image.c_str(), L"taskmgr.exe") == 0) {
        taskmgr.KillTree();
        GTEST_SKIP() << "this system (Wine 8) starts taskmgr.exe itself and ignores its Debugger value";
    }
    HWND window = nullptr;
    EXPECT_TRUE(WaitFor(
        [&] {
            for (HWND w : VeyraMainWindows())
                if (WindowPid(w) == taskmgr.Pid() && IsVisible(w)) window = w;
            return window != nullptr;
        },
        kFirstWindowTimeout))
        << "starting taskmgr.exe did not bring up Veyra";
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    taskmgr.WaitExit();
}

// ---- caption and the restart as administrator ---------------------------------------------

// The caption says when the window is elevated, and the File menu then has no restart item:
// its popup is one entry shorter.
TEST_F(AdminTest, CaptionAndFileMenuFollowTheElevation) {
    auto fileMenuHeight = [&](const wchar_t* shot) {
        HWND popup = OpenMenu('F');
        if (!popup) return 0;
        const RECT r = WindowRect(popup);
        SaveScreenRectPng(r, JoinPath(OutputDir(CurrentTestName()), shot));
        RealKeys({VK_ESCAPE, VK_ESCAPE});
        WaitFor([&] { return OpenPopupMenu(veyra_.Pid()) == nullptr; });
        return static_cast<int>(r.bottom - r.top);
    };
    ASSERT_TRUE(Start());
    const std::optional<bool> elevated = ProcessElevated(veyra_.Pid());
    ASSERT_TRUE(elevated.has_value());
    EXPECT_EQ(WindowText(main_), *elevated ? kElevatedTitle : kTitle);
    const int asIs = fileMenuHeight(L"0_file_menu.png");
    ASSERT_GT(asIs, 0) << "the File menu did not open";
    ASSERT_TRUE(veyra_.Close());

    AssumeNotElevated();
    ASSERT_TRUE(Start());
    EXPECT_EQ(WindowText(main_), kTitle);
    const int notElevated = fileMenuHeight(L"1_file_menu_not_elevated.png");
    ASSERT_GT(notElevated, 0);
    // Five entries against four.
    if (*elevated) {
        EXPECT_NEAR(notElevated - asIs, (notElevated - 6) / 5, 2) << "the restart item is still there";
    } else {
        EXPECT_EQ(notElevated, asIs);
    }
}

// The copy that takes over reads the settings the old window saved (its tab), shows its window,
// and the old one then closes: one Veyra window in the end, which later starts hand over to.
TEST_F(AdminTest, RestartAsAdministratorEndsWithOneWindow) {
    AssumeNotElevated();
    ASSERT_TRUE(Start());
    HWND tab = FindControl(main_, kTabControlId);
    ASSERT_TRUE(tab && ClickTab(tab, 3));
    ASSERT_EQ(Eventually([&] { return TabSelection(tab); }, 3), 3);

    ASSERT_TRUE(OpenMenu('F')) << "the File menu did not open";
    SaveScreenPng(JoinPath(OutputDir(CurrentTestName()), L"0_file_menu.png"));
    ASSERT_TRUE(RealKeys({'A'}));

    HWND newWindow = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (HWND w : VeyraMainWindows())
                if (WindowPid(w) != veyra_.Pid() && IsVisible(w)) newWindow = w;
            return newWindow != nullptr;
        },
        kFirstWindowTimeout))
        << "no window of a new Veyra appeared";
    const DWORD newPid = WindowPid(newWindow);
    UniqueHandle newProcess(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, newPid));
    EXPECT_TRUE(veyra_.WaitExit(kFirstWindowTimeout)) << "the old Veyra stayed";
    EXPECT_EQ(Eventually([] { return VeyraMainWindows(); }, std::vector<HWND>{newWindow}),
              std::vector<HWND>{newWindow});
    ASSERT_TRUE(WaitUntilIdle(newWindow));
    HWND newTab = FindControl(newWindow, kTabControlId);
    EXPECT_EQ(Eventually([&] { return TabSelection(newTab); }, 3), 3) << "the new copy did not read the saved tab";
    SaveWindowPng(newWindow, JoinPath(OutputDir(CurrentTestName()), L"1_new_window.png"));

    // The new copy holds the single-instance rule now: a further start hands over to it.
    VeyraProcess third;
    ASSERT_TRUE(third.Start(dir_.Path()));
    EXPECT_TRUE(third.WaitExit(kFirstWindowTimeout)) << "a further start did not hand over";
    EXPECT_EQ(VeyraMainWindows(), std::vector<HWND>{newWindow});

    PostMessageW(newWindow, WM_CLOSE, 0, 0);
    if (newProcess) {
        EXPECT_EQ(WaitForSingleObject(newProcess.Get(), 10000), WAIT_OBJECT_0);
    }
}

}  // namespace
}  // namespace veyra::ui
