/*
 * Support code for Windows tests, in three groups: message loop control, scratch windows and
 * folders, and small file, process and text helpers. The loop helpers work on the calling thread's
 * queue. The watchdog's timer callback records in a shared flag that it ran and posts a quit, and
 * the destructor uses that flag to decide whether to drain the queue. Linking this in also
 * registers a test environment that prepares the common controls before the tests run.
 */
#include "win_test_support.h"

#include "framework/app.h"

#include <gtest/gtest.h>

#include <iostream>

#include "../helpers/start_process.h"

namespace wintest {
namespace {

// Shared by all ModalWatchdog objects because a timer callback gets no object pointer. A second
// watchdog clears it on construction and destruction, so they must not overlap.
bool g_watchdogFired = false;

// Runs when the modal loop dispatches WM_TIMER. The timer has no window, so it is killed by id
// alone, which makes it fire once.
void CALLBACK WatchdogProc(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    g_watchdogFired = true;
    ::PostQuitMessage(ModalWatchdog::kWatchdogQuitCode);
}

// Windows whose controls the tests create from templates need the common
// control classes registered once per process.
class CommonControlsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        ::InitCommonControlsEx(&icc);
    }
};

// Initialised before main, so the environment is registered before the tests start. GoogleTest
// takes ownership and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new CommonControlsEnvironment);

// Works depth first, since RemoveDirectoryW only removes an empty folder. Attributes are reset
// first because a read-only file cannot be deleted. Failures are ignored.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring full = folder + L"\\" + name;
            ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                ::DeleteFileW(full.c_str());
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

bool RunLoopUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, nullptr);
    fw::Application::RunLoop([&] { return done() || ::GetTickCount64() >= deadline; });
    ::KillTimer(nullptr, timer);
    // Asked once more after the loop, so a condition met right at the deadline still counts. The
    // callback must therefore bear repeated calls.
    return done();
}

long long TakePendingQuit() {
    MSG msg;
    // Bounded: only what is already queued is looked at.
    for (int i = 0; i < 10000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) return static_cast<long long>(msg.wParam);
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // Also reached when the 10000 message limit runs out before a quit is seen.
    return -1;
}

ModalWatchdog::ModalWatchdog(UINT timeoutMs) {
    g_watchdogFired = false;
    timer_ = ::SetTimer(nullptr, 0, timeoutMs, WatchdogProc);
}

ModalWatchdog::~ModalWatchdog() {
    ::KillTimer(nullptr, timer_);
    // Drained only if the watchdog fired, so a quit posted by the tested code stays queued
    // otherwise.
    if (g_watchdogFired) TakePendingQuit();
    g_watchdogFired = false;
}

bool ModalWatchdog::fired() const { return g_watchdogFired; }

// For a child window the menu argument carries the control id; for other styles it is a menu
// handle, so `id` should stay 0 there.
PlainWindow::PlainWindow(DWORD style, HWND parent, int id, const wchar_t* cls)
    : hwnd_(::CreateWindowExW(0, cls, L"plain", style, 10, 10, 200, 120, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              ::GetModuleHandleW(nullptr), nullptr)) {}

PlainWindow::~PlainWindow() {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
}

TempFolder::TempFolder() {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    static int serial = 0;
    // With process id 1234 the first name ends in "-1234-1"; if a folder left from an earlier run
    // has it, "-1234-2" is tried. Any other error ends the loop, as retrying could go on forever.
    for (;;) {
        path_ = std::wstring(temp) + L"veyra-测试-" + std::to_wstring(::GetCurrentProcessId()) +
                L"-" + std::to_wstring(++serial);
        if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            ADD_FAILURE() << "cannot create a temporary folder, error " << ::GetLastError();
            break;
        }
    }
}

TempFolder::~TempFolder() { RemoveTree(path_); }

bool FileExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    // Empty input needs no write, because CREATE_ALWAYS has already truncated the file. A short
    // write counts as failure.
    const bool ok = bytes.empty() || (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                                  &wrote, nullptr) &&
                                      wrote == bytes.size());
    ::CloseHandle(file);
    return ok;
}

std::vector<uint8_t> ReadWholeFile(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // An empty result can mean an unopenable file, a failed read or an empty file.
    if (file == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() && (!::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got,
                                       nullptr) ||
                           got != bytes.size()))
        bytes.clear();
    ::CloseHandle(file);
    return bytes;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

bool StartProcess(const std::wstring& exe, const std::wstring& commandLine,
                  PROCESS_INFORMATION& pi) {
    int lost = 0;
    const bool started = vtest::StartProcess(exe, commandLine, 0, nullptr, pi, &lost);
    if (lost > 0) {
        // Saved because writing to the stream may change the last error, which the caller reads.
        const DWORD error = ::GetLastError();
        std::cerr << "note: Wine lost " << lost << " start(s) of " << Narrow(exe)
                  << (started ? "; a later one worked\n" : "\n");
        ::SetLastError(error);
    }
    return started;
}

std::wstring WinePath(const std::string& unixPath) {
    // The count includes the terminator: "/tmp/a" gives 7, so 6 characters are kept and the result
    // is "Z:\tmp\a". A relative path only has its slashes turned.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, unixPath.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) ::MultiByteToWideChar(CP_UTF8, 0, unixPath.c_str(), -1, wide.data(), n);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    return !wide.empty() && wide.front() == L'\\' ? L"Z:" + wide : wide;
}

std::string Narrow(const std::wstring& text) {
    // The explicit length leaves out the terminator, so the count is used as it is; empty text
    // gives 0 and an empty result.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                              nullptr, nullptr);
    return out;
}

}  // namespace wintest
