/*
 * Carries out two menu commands that need administrator rights: making this program the task
 * manager's replacement, or undoing that, and restarting elevated. Without those rights each
 * command starts an elevated copy from a worker thread, which waits for it and posts a Win32
 * outcome to the window. OnMessage takes that message on the window thread and finishes the
 * command. The flags changing_ and restarting_ are used on the window thread alone and keep a
 * command from starting again while its worker runs.
 */
#include "mainwnd/admin_commands.h"

#include "app/elevation.h"
#include "app/messages.h"
#include "app/taskmgr_replace.h"
#include "framework/com.h"
#include "framework/controls.h"
#include "framework/worker.h"
#include "resource.h"

#include <chrono>

namespace {

using namespace veyra;

// From the workers: wParam is the Win32 outcome, 0 when done.
constexpr UINT kMsgReplacementDone = WM_APP + 60;
constexpr UINT kMsgElevatedCopyShown = WM_APP + 61;

// How long the old window waits for the elevated copy to show its window before it gives up
// and stays; the copy may still be loading, but the user has a working window either way.
constexpr auto kTakeOverWait = std::chrono::seconds(120);

const wchar_t kAdminSuffix[] = L" (管理员)";
const wchar_t kOtherProgramQuestion[] =
    L"任务管理器目前已由另一个程序替换：\n\n%s\n\n要改用 Veyra 替换任务管理器吗？";
const wchar_t kOpenFolderWarning[] =
    L"Veyra.exe 所在的文件夹没有受到保护，没有管理员权限的用户和程序也能更改其中的文件：\n\n%s\n\n"
    L"替换任务管理器后，无论谁按 Ctrl+Shift+Esc，都会以他自己的权限运行这个 Veyra.exe，管理员也不例外。"
    L"这样一来，你运行的任何程序都可以先把它换成别的程序，借此取得管理员权限。\n\n"
    L"建议改用安装版的 Veyra（安装在“Program Files”文件夹中）。\n\n仍要用这个 Veyra.exe 替换任务管理器吗？";
const wchar_t kReplacementFailed[] = L"无法更改任务管理器的替换设置。";
const wchar_t kRestartFailed[] = L"无法以管理员身份重新启动 Veyra。";

// Replaces the first %s and inserts the value as it is, so a percent sign in a path has no special
// meaning.
std::wstring Format(const wchar_t* pattern, const std::wstring& value) {
    std::wstring text = pattern;
    const size_t at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, value);
    return text;
}

// "C:\Apps\Veyra.exe" gives "C:\Apps"; a path without a backslash comes back whole.
std::wstring FolderOf(const std::wstring& path) {
    const size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? path : path.substr(0, cut);
}

// The visible main window of process `pid`, or null.
HWND ShownMainWindowOf(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found;
    } search{pid, nullptr};
    ::EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(w, &owner);
            // The property tells a main window from the process's other windows. TRUE goes on to
            // the next window, FALSE ends the enumeration.
            if (owner != s->pid || !::GetPropW(w, kMainWindowProperty) || !::IsWindowVisible(w)) return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

// The dialog must already have its window, since the handle is copied here. The handlers capture
// this object, so it must live as long as they can be called.
void CAdminCommands::RegisterCommands(fw::Window& dialog, HMENU mainMenu, std::function<void()> saveSettings) {
    hwnd_ = dialog.hwnd();
    saveSettings_ = std::move(saveSettings);
    if (ProcessIsElevated()) {
        ::SetWindowTextW(hwnd_, (fw::WindowText(hwnd_) + kAdminSuffix).c_str());
        if (mainMenu) ::DeleteMenu(mainMenu, ID_FILE_RESTART_AS_ADMIN, MF_BYCOMMAND);
    }
    // The flag is tested here as well as in the update handler, since a command need not come from
    // a menu that was just refreshed.
    dialog.OnCommand(ID_OPTIONS_REPLACE_TASKMGR, [this] {
        if (!changing_) ToggleReplacement();
    });
    // Read again each time the menu opens: another program, or another Veyra, may have changed it.
    dialog.OnUpdateCommand(ID_OPTIONS_REPLACE_TASKMGR, [this](fw::CmdUi& ui) {
        ui.SetCheck(TaskmgrReplacedBy(OwnExePath()));
        ui.Enable(!changing_);
    });
    dialog.OnCommand(ID_FILE_RESTART_AS_ADMIN, [this] {
        if (!restarting_) RestartElevated();
    });
    dialog.OnUpdateCommand(ID_FILE_RESTART_AS_ADMIN, [this](fw::CmdUi& ui) { ui.Enable(!restarting_); });
}

bool CAdminCommands::OnMessage(UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
        case kMsgReplacementDone:
            OnReplacementDone(static_cast<DWORD>(wp));
            return true;
        case kMsgElevatedCopyShown:
            OnElevatedCopyShown(static_cast<DWORD>(wp));
            return true;
        default:
            return false;
    }
}

bool CAdminCommands::Ask(const std::wstring& text) const {
    // No is the default button, so a stray Enter changes nothing.
    return fw::MessageBoxOver(hwnd_, text.c_str(), fw::WindowText(hwnd_).c_str(),
                              MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void CAdminCommands::ShowFailure(const wchar_t* what, DWORD error) const {
    std::wstring text = what;
    wchar_t* reason = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in reason, hence the cast
    // here and the LocalFree below. A code without a system text leaves the general message alone.
    if (::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&reason), 0, nullptr) &&
        reason) {
        text += L"\n\n";
        text += reason;
        ::LocalFree(reason);
    }
    fw::MessageBoxOver(hwnd_, text.c_str(), fw::WindowText(hwnd_).c_str(), MB_OK | MB_ICONERROR);
}

void CAdminCommands::ToggleReplacement() {
    const std::wstring exe = OwnExePath();
    const std::optional<std::wstring> current = ReadTaskmgrDebugger();
    // The state wanted, not the present one: true when nothing is registered or another program
    // is, false when this executable is. Both questions are asked just for switching on.
    const bool on = !(current && DebuggerNamesExe(*current, exe));
    if (on) {
        const std::wstring other = current ? DebuggerProgram(*current) : std::wstring();
        if (!other.empty() && !Ask(Format(kOtherProgramQuestion, other))) return;
        if (OthersCanChangeProgram(exe) && !Ask(Format(kOpenFolderWarning, FolderOf(exe)))) return;
    }
    // An elevated process makes the change at once and reports through the same function as the
    // worker's message; changing_ is not set on this path.
    if (ProcessIsElevated()) {
        OnReplacementDone(on ? ReplaceTaskmgrWith(exe) : StopReplacingTaskmgr(exe));
        return;
    }
    changing_ = true;
    // The worker gets copies of the handle and the arguments instead of this object, which may be
    // gone before the elevated copy ends.
    HWND hwnd = hwnd_;
    const std::wstring arguments = DebuggerSwitchArguments(on, exe);
    fw::StartWorker([hwnd, arguments] {
        fw::ComApartment com;  // the shell's elevation prompt wants a single-threaded apartment
        ElevatedCopy copy = StartElevatedCopy(hwnd, arguments, SW_HIDE);
        // Without a process the start's own error is the outcome; otherwise the copy's exit code
        // replaces it, zero meaning done. The endless wait holds up this worker and not the
        // window.
        DWORD outcome = copy.error;
        if (copy.process) {
            ::WaitForSingleObject(copy.process.get(), INFINITE);
            if (!::GetExitCodeProcess(copy.process.get(), &outcome)) outcome = ::GetLastError();
        }
        ::PostMessageW(hwnd, kMsgReplacementDone, outcome, 0);
    });
}

void CAdminCommands::OnReplacementDone(DWORD error) {
    changing_ = false;
    // A refused elevation leaves everything as it was, without a word.
    if (error == ERROR_SUCCESS || error == ERROR_CANCELLED) return;
    ShowFailure(kReplacementFailed, error);
}

void CAdminCommands::RestartElevated() {
    // The copy reads the settings file when it starts: it must find this window's state there.
    if (saveSettings_) saveSettings_();
    restarting_ = true;
    HWND hwnd = hwnd_;
    const std::wstring arguments = ElevatedRestartArguments(::GetCurrentProcessId());
    fw::StartWorker([hwnd, arguments] {
        fw::ComApartment com;
        ElevatedCopy copy = StartElevatedCopy(hwnd, arguments, SW_SHOWNORMAL);
        // Reported at once, so that restarting_ is cleared and the command can be used again.
        if (!copy.process) {
            ::PostMessageW(hwnd, kMsgElevatedCopyShown, copy.error, 0);
            return;
        }
        const DWORD pid = ::GetProcessId(copy.process.get());
        const auto end = std::chrono::steady_clock::now() + kTakeOverWait;
        // Stands if the loop runs out of time with the copy still running but no main window
        // shown.
        DWORD outcome = ERROR_TIMEOUT;
        while (std::chrono::steady_clock::now() < end) {
            if (ShownMainWindowOf(pid)) {
                outcome = ERROR_SUCCESS;
                break;
            }
            // Serves as the pause between two looks for the window, 100 ms each, and ends early
            // when the copy exits.
            if (::WaitForSingleObject(copy.process.get(), 100) == WAIT_OBJECT_0) {
                DWORD code = 0;
                // A copy that exits with code 0 before its window was seen still counts as a
                // failure. Passing the 0 on would read as success and close this window with no
                // other to take its place.
                outcome = ::GetExitCodeProcess(copy.process.get(), &code) && code != 0 ? code
                                                                                         : ERROR_PROCESS_ABORTED;
                break;
            }
        }
        ::PostMessageW(hwnd, kMsgElevatedCopyShown, outcome, 0);
    });
}

void CAdminCommands::OnElevatedCopyShown(DWORD error) {
    restarting_ = false;
    if (error == ERROR_SUCCESS) {
        // The usual close: the settings are stored once more, with nothing changed since.
        ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        return;
    }
    // The user refused the elevation, so this window carries on without a message.
    if (error == ERROR_CANCELLED) return;
    ShowFailure(kRestartFailed, error);
}
