// Shared pieces of the Windows integration tests: running the program's own
// message loop with a deadline, guarding modal loops against hangs, temporary
// folders, and test windows that need no class of their own.
#pragma once

#include "framework/win.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wintest {

// Runs fw::Application::RunLoop until `done` answers true or `timeoutMs`
// passes; returns the last answer. A thread timer wakes the loop, so the
// deadline holds even when no other message arrives.
bool RunLoopUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);

// Takes the WM_QUIT left pending on this thread, dispatching what is queued
// before it; returns its exit code, or -1 when none is pending.
long long TakePendingQuit();

// Ends any modal loop still running after `timeoutMs` by posting WM_QUIT with
// kWatchdogQuitCode, so a loop that never ends fails its test instead of
// hanging the run. The quit it posted is taken back on destruction.
class ModalWatchdog {
public:
    static constexpr int kWatchdogQuitCode = 0x7D06;
    explicit ModalWatchdog(UINT timeoutMs = 5000);
    ~ModalWatchdog();
    ModalWatchdog(const ModalWatchdog&) = delete;
    ModalWatchdog& operator=(const ModalWatchdog&) = delete;
    bool fired() const;

private:
    UINT_PTR timer_;
};

// A plain top-level window (a hidden popup of the system's static class),
// destroyed at scope end if still there.
class PlainWindow {
public:
    explicit PlainWindow(DWORD style = WS_POPUP, HWND parent = nullptr, int id = 0,
                         const wchar_t* cls = L"STATIC");
    ~PlainWindow();
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;
    HWND get() const { return hwnd_; }

private:
    HWND hwnd_;
};

// A new, empty folder under the temporary folder, with a Chinese name so wide
// paths are exercised; removed with its files at scope end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

bool FileExists(const std::wstring& path);
bool WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadWholeFile(const std::wstring& path);
std::vector<uint8_t> Bytes(const std::string& text);

// Starts `exe` with `commandLine` (which names the program first), no inherited handles. A start
// that Wine loses on the way (ERROR_INTERNAL_ERROR, see start_process.h) is tried again, with a
// note on the test's output; false with the last error of the last try.
bool StartProcess(const std::wstring& exe, const std::wstring& commandLine,
                  PROCESS_INFORMATION& pi);

// A Unix path as Wine's Z: drive shows it.
std::wstring WinePath(const std::string& unixPath);
std::string Narrow(const std::wstring& text);

}  // namespace wintest
