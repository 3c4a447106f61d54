// The installer under Wine: a silent install into Program Files, the installed Veyra started and
// closed (it must be able to write its settings beside itself), and the uninstaller removing
// everything the install put there.

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

#include "driver.h"

namespace veyra::ui {
namespace {

#ifdef VEYRA_UI_INSTALLER_EXE
constexpr char kInstallerPath[] = VEYRA_UI_INSTALLER_EXE;
#else
constexpr char kInstallerPath[] = "";
#endif

const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Veyra";
const wchar_t kTaskmgrOptionsKey[] =
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\taskmgr.exe";

std::wstring CommonProgramsFolder() {
    wchar_t path[MAX_PATH] = {};
    return SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, path) == S_OK ? path : L"";
}

std::wstring ProgramFilesFolder() {
    wchar_t path[MAX_PATH] = {};
    return SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, path) == S_OK ? path : L"";
}

std::optional<std::wstring> UninstallValue(const wchar_t* name) {
    return RegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, name);
}

std::optional<std::wstring> TaskmgrDebugger() {
    return RegistryString(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey, L"Debugger");
}

bool TaskmgrOptionsKeyExists() { return RegistryKeyExists(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey); }

bool Install(const std::wstring& dir) {
    Process setup;
    if (!setup.Start(ToWindowsPath(kInstallerPath), {L"/S"})) return false;
    if (!setup.WaitExit(kFirstWindowTimeout)) return false;
    return setup.ExitCode() == 0u && FileExists(JoinPath(dir, L"Veyra.exe"));
}

bool Uninstall(const std::wstring& dir) {
    // The uninstaller copies itself away and returns at once: wait for the folder to go.
    Process uninstall;
    return uninstall.Start(JoinPath(dir, L"Uninstall.exe"), {L"/S"}) &&
           WaitFor([&] { return GetFileAttributesW(dir.c_str()) == INVALID_FILE_ATTRIBUTES; }, kFirstWindowTimeout) &&
           WaitFor([&] { return !UninstallValue(L"DisplayName").has_value(); });
}

HWND MainWindowOf(DWORD pid) {
    for (HWND w : TopLevelWindows(pid, true)) {
        if (GetPropW(w, kMainWindowProperty)) return w;
    }
    return nullptr;
}

TEST(Installer, InstallsRunsAndUninstallsCleanly) {
    if (kInstallerPath[0] == '\0') GTEST_SKIP() << "this build has no installer (makensis missing)";
    // The installer's own choice; /D would need to come unquoted, which a path with a blank
    // cannot.
    const std::wstring dir = JoinPath(ProgramFilesFolder(), L"Veyra");
    const std::wstring shortcut = JoinPath(CommonProgramsFolder(), L"Veyra\\Veyra.lnk");

    Process setup;
    ASSERT_TRUE(setup.Start(ToWindowsPath(kInstallerPath), {L"/S"}));
    ASSERT_TRUE(setup.WaitExit(kFirstWindowTimeout)) << "the installer did not finish";
    EXPECT_EQ(setup.ExitCode(), 0u);
    for (const wchar_t* name :
         {L"Veyra.exe", L"VeyraConf.exe", L"readme.txt", L"LICENSE.txt", L"Uninstall.exe"}) {
        EXPECT_TRUE(FileExists(JoinPath(dir, name))) << Narrow(name) << " was not installed";
    }
    EXPECT_TRUE(FileExists(shortcut)) << "no Start menu shortcut";
    EXPECT_EQ(UninstallValue(L"DisplayName"), L"Veyra");
    EXPECT_EQ(UninstallValue(L"Publisher"), L"Quelt");
    EXPECT_EQ(UninstallValue(L"DisplayVersion"), L"1.0.4.73");

    // The installed copy starts, and on closing writes its settings beside itself.
    Process veyra;
    ASSERT_TRUE(veyra.Start(JoinPath(dir, L"Veyra.exe"), {}, dir));
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = MainWindowOf(veyra.Pid())) != nullptr; },
                        kFirstWindowTimeout))
        << "the installed Veyra showed no window";
    ASSERT_TRUE(WaitUntilIdle(main));
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(veyra.WaitExit());
    const std::optional<std::vector<uint8_t>> settings = ReadFileBytes(JoinPath(dir, L"Veyra.CFG"));
    ASSERT_TRUE(settings.has_value()) << "the installed Veyra could not write Veyra.CFG";
    EXPECT_EQ(settings->size(), 1526u);

    // The installed copy takes Task Manager's place, as its elevated copy does it; the
    // uninstaller gives it back.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey);
    Process replace;
    const std::wstring installedExe = JoinPath(dir, L"Veyra.exe");
    ASSERT_TRUE(replace.Start(installedExe, {L"--veyra-taskmgr-debugger", L"on", installedExe}));
    ASSERT_TRUE(replace.WaitExit(kFirstWindowTimeout));
    EXPECT_EQ(replace.ExitCode(), 0u);
    ASSERT_EQ(TaskmgrDebugger(), L"\"" + installedExe + L"\"");

    // The uninstaller copies itself away and returns at once: wait for the folder to go.
    Process uninstall;
    ASSERT_TRUE(uninstall.Start(JoinPath(dir, L"Uninstall.exe"), {L"/S"}));
    EXPECT_TRUE(WaitFor([&] { return GetFileAttributesW(dir.c_str()) == INVALID_FILE_ATTRIBUTES; },
                        kFirstWindowTimeout))
        << "the install folder stayed";
    EXPECT_TRUE(WaitFor([&] { return !UninstallValue(L"DisplayName").has_value(); }))
        << "the uninstall entry stayed";
    EXPECT_FALSE(FileExists(shortcut)) << "the Start menu shortcut stayed";
    EXPECT_FALSE(TaskmgrOptionsKeyExists()) << "Task Manager's place was not given back";
}

// Another program's place in Task Manager's stead is not the uninstaller's to take away.
TEST(Installer, UninstallLeavesAnotherProgramInTaskManagersPlace) {
    if (kInstallerPath[0] == '\0') GTEST_SKIP() << "this build has no installer (makensis missing)";
    const std::wstring dir = JoinPath(ProgramFilesFolder(), L"Veyra");
    ASSERT_TRUE(Install(dir)) << "the installer failed";
    const std::wstring other = L"\"C:\\Tools\\procexp64.exe\"";
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey, L"Debugger", REG_SZ, other.c_str(),
                              static_cast<DWORD>((other.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    EXPECT_TRUE(Uninstall(dir)) << "the uninstaller did not finish";
    EXPECT_EQ(TaskmgrDebugger(), other);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey, KEY_WOW64_64KEY, 0);
}

}  // namespace
}  // namespace veyra::ui
