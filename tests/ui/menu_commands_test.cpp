// The main menu's commands that belong to no view, driven from outside: About, Save screenshot,
// Settings and Run new task.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "driver.h"

namespace veyra::ui {
namespace {

constexpr UINT kCmdRun = 32788;
constexpr UINT kCmdScreenshot = 32943;
constexpr UINT kCmdSettings = 32940;
constexpr UINT kCmdAbout = 32774;
constexpr int kAboutBuildLine = 1032;
constexpr int kAboutVersionLine = 1061;
const wchar_t kAboutCaption[] = L"关于 Quelt Task Manager";

class MenuCommands : public ::testing::Test {
protected:
    HWND Start() {
        if (!veyra_.Start(dir_.Path(), DefaultSettingsFileBytes())) {
            ADD_FAILURE() << "Veyra.exe could not be started";
            return nullptr;
        }
        HWND main = veyra_.MainWindow();
        if (!main) ADD_FAILURE() << "no main window appeared";
        return main;
    }

    // A visible dialog of Veyra other than the main window (the About box, a file dialog).
    HWND OtherDialog(HWND main) const {
        for (HWND w : TopLevelWindows(veyra_.Pid(), true)) {
            if (w != main && ClassName(w) == L"#32770") return w;
        }
        return nullptr;
    }

    HWND WaitForOtherDialog(HWND main) const {
        HWND found = nullptr;
        WaitFor([&] { return (found = OtherDialog(main)) != nullptr; }, kFirstWindowTimeout);
        return found;
    }

    TempDir dir_;
    VeyraProcess veyra_;
};

TEST_F(MenuCommands, AboutShowsTheBuildLineAndClosesWithOk) {
    HWND main = Start();
    ASSERT_TRUE(main);
    ASSERT_TRUE(SendCommand(main, kCmdAbout));
    HWND about = WaitForOtherDialog(main);
    ASSERT_TRUE(about) << "no About box appeared";
    EXPECT_EQ(WindowText(about), kAboutCaption);
    // "Aug  6 2014  13:18:09  [1.0.4.73]"
    const std::string build = Narrow(WindowText(FindControl(about, kAboutBuildLine)));
    EXPECT_TRUE(std::regex_match(
        build, std::regex(R"([A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}  [0-9]{2}:[0-9]{2}:[0-9]{2}  \[1\.0\.4\.73\])")))
        << build;
    EXPECT_NE(WindowText(FindControl(about, kAboutVersionLine)).find(L"(Alpha)  "),
              std::wstring::npos);
    // Modal: the main window waits until the box is gone.
    EXPECT_FALSE(IsWindowEnabled(main));
    ASSERT_TRUE(WaitUntilIdle(about));
    SaveWindowPng(about, JoinPath(OutputDir(L"menu_commands"), L"about.png"));

    ASSERT_TRUE(PressDialogButton(about, IDOK));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(about); })) << "the About box stayed";
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(main) != FALSE; }));
    EXPECT_TRUE(WaitUntilIdle(main));
}

// A freshly opened About box has its focus on OK, so Enter closes it; the links are reached
// with Tab. Enter on a link would start the browser instead and leave the box open.
TEST_F(MenuCommands, EnterOnAFreshAboutBoxClosesIt) {
    // Should a link still take Enter, its page is one that nothing answers.
    const std::string ini = "[About]\r\nHomePage=http://127.0.0.1:9/\r\n";
    ASSERT_TRUE(WriteFileBytes(JoinPath(dir_.Path(), L"Veyra.ini"), std::vector<uint8_t>(ini.begin(), ini.end())));
    HWND main = Start();
    ASSERT_TRUE(main);
    SetForegroundWindow(main);
    ASSERT_TRUE(SendCommand(main, kCmdAbout));
    HWND about = WaitForOtherDialog(main);
    ASSERT_TRUE(about) << "no About box appeared";
    ASSERT_TRUE(WaitUntilIdle(about));
    SetForegroundWindow(about);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == about; })) << "the About box is not in front";
    const RECT shown = WindowRect(about);
    SaveWindowPng(about, JoinPath(OutputDir(L"menu_commands"), L"about_focus.png"));

    ASSERT_TRUE(RealKeys({VK_RETURN}));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(about); }, Millis(5000)))
        << "Enter did not close the About box (the focus is not on OK)";
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(main) != FALSE; }));
    // Where the box was, the screen now shows the main window or the desktop, not its white band.
    ASSERT_TRUE(WaitUntilIdle(main));
    if (IsWindow(about)) {
        PressDialogButton(about, IDOK);
    } else {
        SaveScreenRectPng(shown, JoinPath(OutputDir(L"menu_commands"), L"about_after_enter.png"));
    }
}

// The file name box of a save dialog: the edit of combo box 1148 in the Explorer style, edit 1152
// in the old one.
HWND FileNameEdit(HWND dialog) {
    for (HWND w : Descendants(dialog)) {
        if (ClassName(w) != L"Edit") continue;
        const int id = GetDlgCtrlID(w);
        HWND parent = GetParent(w);
        if (id == 1152 || (parent != dialog && GetDlgCtrlID(parent) == 1148)) return w;
    }
    return nullptr;
}

TEST_F(MenuCommands, SaveScreenshotWritesAPngOfTheWholeWindow) {
    HWND main = Start();
    ASSERT_TRUE(main);
    ASSERT_TRUE(SendCommand(main, kCmdScreenshot));
    HWND dialog = WaitForOtherDialog(main);
    ASSERT_TRUE(dialog) << "no save dialog appeared";
    HWND edit = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (edit = FileNameEdit(dialog)) != nullptr; }))
        << "the save dialog has no file name box";

    // The proposed name: Veyra_(YYYYMMDD-HHMMSS), no colon.
    const std::string proposed = Narrow(WindowText(edit));
    EXPECT_TRUE(std::regex_search(proposed, std::regex(R"(^Veyra_\([0-9]{8}-[0-9]{6}\))")))
        << proposed;

    const std::wstring path = dir_.File(L"shot.png");
    {
        // The text travels with the message: the system copies it into the dialog's process.
        DWORD_PTR unused = 0;
        ASSERT_NE(SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()),
                                      SMTO_ABORTIFHUNG, 5000, &unused),
                  0);
    }
    ASSERT_TRUE(PressDialogButton(dialog, IDOK));
    ASSERT_TRUE(WaitFor([&] { return FileExists(path); }, kFirstWindowTimeout))
        << "no picture was written to " << Narrow(path);

    const RECT r = WindowRect(main);
    std::optional<SIZE> size;
    ASSERT_TRUE(WaitFor([&] { return (size = PictureSize(path)).has_value(); }))
        << "the file does not decode as a picture";
    EXPECT_EQ(size->cx, r.right - r.left);
    EXPECT_EQ(size->cy, r.bottom - r.top);
    // Always on top was off, and stays off after the picture.
    EXPECT_TRUE(WaitFor([&] { return (GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0; }));
}

TEST_F(MenuCommands, SettingsStartsThePreferencesProgramBesideTheExecutable) {
    HWND main = Start();
    ASSERT_TRUE(main);
    // A stand-in for VeyraConf.exe beside Veyra.exe.
    const std::wstring conf = dir_.File(L"VeyraConf.exe");
    ASSERT_TRUE(CopyFileW(HelperExePath().c_str(), conf.c_str(), FALSE));

    auto confPids = [] {
        std::vector<DWORD> pids;
        for (const ProcessEntry& e : ProcessSnapshot()) {
            if (_wcsicmp(ProcessName(e.pid).c_str(), L"VeyraConf.exe") == 0) pids.push_back(e.pid);
        }
        return pids;
    };
    ASSERT_TRUE(confPids().empty());
    ASSERT_TRUE(SendCommand(main, kCmdSettings));
    std::vector<DWORD> started;
    ASSERT_TRUE(WaitFor([&] { return !(started = confPids()).empty(); }, kFirstWindowTimeout))
        << "VeyraConf.exe was not started";
    for (DWORD pid : started) {
        HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (h) {
            TerminateProcess(h, 0);
            WaitForSingleObject(h, 5000);
            CloseHandle(h);
        }
    }
}

TEST_F(MenuCommands, SettingsLooksNowhereButBesideTheExecutable) {
    HWND main = Start();
    ASSERT_TRUE(main);
    // No VeyraConf.exe beside Veyra.exe; one in the system folder, which a search would find.
    wchar_t systemDir[MAX_PATH] = {};
    GetSystemDirectoryW(systemDir, MAX_PATH);
    const std::wstring decoy = JoinPath(systemDir, L"VeyraConf.exe");
    ASSERT_TRUE(CopyFileW(HelperExePath().c_str(), decoy.c_str(), FALSE));
    struct Remove {
        std::wstring path;
        ~Remove() { DeleteFileW(path.c_str()); }
    } removeDecoy{decoy};

    auto running = [] {
        for (const ProcessEntry& e : ProcessSnapshot()) {
            if (_wcsicmp(ProcessName(e.pid).c_str(), L"VeyraConf.exe") == 0) return true;
        }
        return false;
    };
    ASSERT_TRUE(SendCommand(main, kCmdSettings));
    EXPECT_FALSE(WaitFor(running, Millis(3000))) << "a VeyraConf.exe from elsewhere was started";
    // A failed start is silent: no box, and the window goes on answering.
    HWND box = OtherDialog(main);
    EXPECT_EQ(box, nullptr) << "a box appeared: " << Narrow(WindowText(box));
    EXPECT_TRUE(WaitUntilIdle(main));
}

TEST_F(MenuCommands, RunNewTaskOpensTheSystemRunDialog) {
    HWND main = Start();
    ASSERT_TRUE(main);
    ASSERT_TRUE(SendCommand(main, kCmdRun));
    HWND run = WaitForOtherDialog(main);
    ASSERT_TRUE(run) << "no Run dialog appeared";
    ASSERT_TRUE(PressDialogButton(run, IDCANCEL));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(run); }));
    EXPECT_TRUE(WaitUntilIdle(main));
}

}  // namespace
}  // namespace veyra::ui
