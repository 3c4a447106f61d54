// Starting a program from a test, a test support library or vhelper itself.
//
// Under Wine a start now and then fails with ERROR_INTERNAL_ERROR. That is how Wine reports a new
// process that vanished while Wine itself was still setting it up, before it had loaded a single
// DLL: none of the program's code ran, so the start had no effects and is tried again, a few
// times. Every other failure is returned at once.

#pragma once

#include <windows.h>

#include <string>

namespace vtest {

constexpr int kStartAttempts = 5;

// CreateProcessW with default start-up information and no inherited handles. `failedAttempts`,
// when given, receives the number of starts that Wine lost on the way. The last error is that of
// the last attempt.
inline bool StartProcess(const std::wstring& exe, const std::wstring& commandLine, DWORD flags,
                         const wchar_t* workDir, PROCESS_INFORMATION& pi,
                         int* failedAttempts = nullptr) {
    if (failedAttempts) *failedAttempts = 0;
    for (int attempt = 1;; ++attempt) {
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        // CreateProcessW may write into the command line.
        std::wstring line = commandLine;
        if (CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                           workDir, &si, &pi)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == kStartAttempts) {
            SetLastError(error);
            return false;
        }
        if (failedAttempts) ++*failedAttempts;
        // A short pause, longer each time, in case the loss had a cause that passes.
        Sleep(static_cast<DWORD>(50 * attempt));
    }
}

}  // namespace vtest
