/*
 * Finds out whether the process is elevated, starts an elevated copy of the program, and registers
 * or removes the program as the one Windows runs in place of taskmgr.exe. The registration is a
 * machine-wide registry value, so an elevated copy started with a private command line writes it:
 * RunPrivateStart parses that line, does the work and returns an exit code. Paths passed on or
 * compared come from OwnExePath, so that both sides spell them alike. Failures are reported as
 * Win32 error codes.
 */
#include "app/elevation.h"

#include "app/taskmgr_replace.h"

#include <aclapi.h>
#include <sddl.h>

#include <cwchar>
#include <vector>

namespace veyra {

namespace {

// Windows reads the Debugger value under this key when taskmgr.exe is started and runs the program
// it names instead.
const wchar_t kTaskmgrOptionsKey[] =
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\taskmgr.exe";
const wchar_t kDebuggerValue[] = L"Debugger";
// 64-bit Veyra reads the 64-bit view anyway; said so that a 32-bit build could not write
// the redirected key the system never looks at.
constexpr REGSAM kView = KEY_WOW64_64KEY;

// Closes the key on each way out of the scope. A null key, left by a failed open, is skipped.
struct KeyCloser {
    HKEY key = nullptr;
    ~KeyCloser() {
        if (key) ::RegCloseKey(key);
    }
};

// The security descriptor of a file or folder in its text form; nothing when it cannot be read.
std::optional<std::wstring> SddlOf(const std::wstring& path) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, what, nullptr, nullptr, nullptr, nullptr, &sd) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::wstring> text;
    LPWSTR string = nullptr;
    // Asks for the same parts that were read, owner and DACL. On failure text stays empty, and sd
    // is still freed below.
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, what, &string, nullptr)) {
        text = string;
        ::LocalFree(string);
    }
    ::LocalFree(sd);
    return text;
}

}  // namespace

bool ProcessIsElevated() {
    wchar_t assume[8] = {};
    // Setting this variable to 1 makes an elevated process report that it is not.
    // InstanceSemaphoreSecurity then leaves its attributes unfilled too, since it asks this
    // function.
    if (::GetEnvironmentVariableW(L"VEYRA_ASSUME_NOT_ELEVATED", assume, 8) && std::wcscmp(assume, L"1") == 0)
        return false;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    fw::UniqueHandle owned(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

std::wstring OwnExePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    std::wstring path;
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A result equal to the buffer size means the path was cut off, so the buffer doubles, 260
        // to 520 and on, until the path fits with its terminator.
        if (n < buffer.size()) {
            path.assign(buffer.data(), n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    // Started through a short name (PROGRA~1), the value would not read as the installed path
    // the uninstaller compares it with.
    const DWORD longLength = ::GetLongPathNameW(path.c_str(), nullptr, 0);
    if (longLength == 0) return path;
    std::wstring longPath(longLength, L'\0');
    const DWORD n = ::GetLongPathNameW(path.c_str(), longPath.data(), longLength);
    // The first call counts the terminator and a successful second one does not, so n is normally
    // longLength - 1. A larger n means the path changed in between; the unexpanded path is
    // returned then.
    if (n == 0 || n >= longLength) return path;
    longPath.resize(n);
    return longPath;
}

std::optional<std::wstring> ReadTaskmgrDebugger() {
    std::vector<wchar_t> value(MAX_PATH + 64);
    // The value can grow between two reads, so the size reported by one attempt may be too small
    // for the next. Four attempts bound the loop.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        const LSTATUS status = ::RegGetValueW(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey, kDebuggerValue,
                                              RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND |
                                                  RRF_SUBKEY_WOW6464KEY,
                                              nullptr, value.data(), &bytes);
        if (status == ERROR_SUCCESS) return std::wstring(value.data());
        if (status != ERROR_MORE_DATA) return std::nullopt;
        value.resize(bytes / sizeof(wchar_t) + 1);
    }
    return std::nullopt;
}

bool TaskmgrReplacedBy(const std::wstring& exePath) {
    const auto value = ReadTaskmgrDebugger();
    return value && DebuggerNamesExe(*value, exePath);
}

DWORD ReplaceTaskmgrWith(const std::wstring& exePath) {
    KeyCloser k;
    LSTATUS status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey, 0, nullptr, 0,
                                       KEY_SET_VALUE | kView, nullptr, &k.key, nullptr);
    if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
    const std::wstring text = DebuggerValueText(exePath);
    // The size is in bytes and includes the terminator: a text of 10 characters is stored as 22
    // bytes.
    status = ::RegSetValueExW(k.key, kDebuggerValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    return static_cast<DWORD>(status);
}

DWORD StopReplacingTaskmgr(const std::wstring& exePath) {
    // A missing value, or one that names another program, is left alone and counts as success.
    if (!TaskmgrReplacedBy(exePath)) return ERROR_SUCCESS;
    DWORD subkeys = 0, values = 0;
    {
        // The inner scope closes the key before it is deleted below.
        KeyCloser k;
        LSTATUS status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey, 0,
                                         KEY_SET_VALUE | KEY_QUERY_VALUE | kView, &k.key);
        if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
        status = ::RegDeleteValueW(k.key, kDebuggerValue);
        if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
        if (::RegQueryInfoKeyW(k.key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return ERROR_SUCCESS;  // the value is gone; the key stays
    }
    // The key goes only when nothing else is stored in it, as other options for taskmgr.exe may
    // live there. The result is ignored because the replacement has already ended with the value.
    if (subkeys == 0 && values == 0) ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kTaskmgrOptionsKey, kView, 0);
    return ERROR_SUCCESS;
}

bool OthersCanChangeProgram(const std::wstring& exePath) {
    for (const CheckedPath& p : PathsToCheck(exePath)) {
        const auto sddl = SddlOf(p.path);
        // A path whose descriptor cannot be read counts as changeable. One such path decides the
        // answer.
        if (!sddl || SddlLetsOthersChange(*sddl, p.role)) return true;
    }
    return false;
}

// An empty result means the program should go on with its usual start; a number is the exit code,
// 0 for success.
std::optional<int> RunPrivateStart() {
    const StartRequest request = ParseStartCommandLine(::GetCommandLineW());
    switch (request.mode) {
        case StartMode::kNormal:
        case StartMode::kElevatedRestart:
            return std::nullopt;
        case StartMode::kInvalid:
            return static_cast<int>(ERROR_INVALID_PARAMETER);
        case StartMode::kSetDebugger:
            break;
    }
    // An elevated process takes nothing from its command line but the choice: the only program
    // it ever names is itself.
    const std::wstring self = OwnExePath();
    if (!request.debuggerOn) return static_cast<int>(StopReplacingTaskmgr(self));
    // The path in the request is compared but not used for writing, so a request meant for a
    // different copy of the program ends with an error.
    if (!SamePath(request.debuggerPath, self)) return static_cast<int>(ERROR_INVALID_PARAMETER);
    return static_cast<int>(ReplaceTaskmgrWith(self));
}

bool StartedToTakeOver() {
    return ParseStartCommandLine(::GetCommandLineW()).mode == StartMode::kElevatedRestart;
}

InstanceSemaphoreSecurity::InstanceSemaphoreSecurity() {
    if (!ProcessIsElevated()) return;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    fw::UniqueHandle owned(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    // The first call fails on purpose and reports the size needed, as the SID behind TOKEN_USER
    // varies in length.
    std::vector<BYTE> user(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, user.data(), size, &size)) return;
    LPWSTR sid = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) return;
    // Full access for SYSTEM, administrators and this user. The user is named because the
    // administrators entry grants nothing to an unelevated process of the same account, whose
    // token holds that group for denial only.
    const std::wstring sddl = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;" + std::wstring(sid) + L")";
    ::LocalFree(sid);
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_,
                                                                nullptr))
        descriptor_ = nullptr;
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
}

InstanceSemaphoreSecurity::~InstanceSemaphoreSecurity() {
    if (descriptor_) ::LocalFree(descriptor_);
}

ElevatedCopy StartElevatedCopy(HWND owner, const std::wstring& arguments, int show) {
    const std::wstring exe = OwnExePath();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // Keeps the process handle for the caller, suppresses the shell's error boxes, and makes the
    // call return after the launch is finished.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = owner;
    info.lpVerb = L"runas";
    info.lpFile = exe.c_str();
    info.lpParameters = arguments.c_str();
    info.nShow = show;
    ElevatedCopy copy;
    if (!::ShellExecuteExW(&info)) {
        copy.error = ::GetLastError();
        // Error 0 would read as success to the caller, so a failure without a code is reported as
        // cancelled.
        if (copy.error == 0) copy.error = ERROR_CANCELLED;
        return copy;
    }
    copy.process.reset(info.hProcess);
    // The call can succeed without giving a process handle. The caller would have nothing to wait
    // on, so this is reported as an error.
    if (!copy.process) copy.error = ERROR_INVALID_HANDLE;
    return copy;
}

}  // namespace veyra
