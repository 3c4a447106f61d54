// The system side of taking Task Manager's place and of running elevated:
// the `Debugger` value under taskmgr.exe's image options, the process's own
// elevation, the elevated copies Veyra starts of itself and the reading of
// who may change the program's files.
#pragma once

#include "framework/handles.h"
#include "framework/win.h"

#include <optional>
#include <string>

namespace veyra {

// Whether this process runs with an administrator's full token. Wine gives
// every program one; tests that need the other side set the environment
// variable VEYRA_ASSUME_NOT_ELEVATED=1, which makes this answer false (and
// so only sends the work through an elevated copy that is not needed).
bool ProcessIsElevated();

// The full path of the running Veyra.exe.
std::wstring OwnExePath();

// The `Debugger` value of taskmgr.exe's image options; nothing when there is
// none (or it cannot be read).
std::optional<std::wstring> ReadTaskmgrDebugger();
bool TaskmgrReplacedBy(const std::wstring& exePath);
// Sets the value to name `exePath`. A Win32 error code, 0 when done.
DWORD ReplaceTaskmgrWith(const std::wstring& exePath);
// Removes the value when it names `exePath` (another program's is left), and
// the key with it when nothing else is left in it. 0 also when there was
// nothing of ours to remove.
DWORD StopReplacingTaskmgr(const std::wstring& exePath);

// Whether someone other than the system, the administrators and the
// installer service could change the program, its folder or a folder above
// so that another program runs in its place.
bool OthersCanChangeProgram(const std::wstring& exePath);

// For a start with a private switch of the elevated copy: runs it and gives
// the process's exit code. Nothing for a usual start.
std::optional<int> RunPrivateStart();
// Whether this start takes over from a running Veyra that asked for it.
bool StartedToTakeOver();

// The security of the single-instance semaphore. The default one of an
// elevated process admits administrators only, so a later start that is not
// elevated (the Start menu after Ctrl+Shift+Esc started Veyra elevated) could
// not even open it; elevated, the user's own starts are admitted too. Null
// (the default) otherwise.
class InstanceSemaphoreSecurity {
public:
    InstanceSemaphoreSecurity();
    ~InstanceSemaphoreSecurity();
    InstanceSemaphoreSecurity(const InstanceSemaphoreSecurity&) = delete;
    InstanceSemaphoreSecurity& operator=(const InstanceSemaphoreSecurity&) = delete;
    SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

struct ElevatedCopy {
    fw::UniqueHandle process;
    DWORD error = 0;  // when there is no process; ERROR_CANCELLED when the user said No
};
// Starts this Veyra.exe elevated with `arguments`. It may wait for the
// user's answer to the elevation prompt: call it off the window thread.
ElevatedCopy StartElevatedCopy(HWND owner, const std::wstring& arguments, int show);

}  // namespace veyra
