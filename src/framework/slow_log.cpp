/*
 * Two scope objects take a counter reading when built and, when destroyed, write a line if the
 * time spent reaches the threshold. Both treat a zero start_ as not timing, so the choice made in
 * the constructor holds for the destructor. StartMark is independent of them, with its own
 * variable and file.
 */
#include "framework/slow_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fw {

namespace {

// The threshold in performance-counter ticks, read once; 0 when off.
LONGLONG ThresholdTicks() {
    // At 10,000,000 ticks a second, a setting of 5 gives 50,000 ticks. Zero, negative or
    // non-numeric text gives 1 tick rather than 0, because 0 means off; practically everything is
    // then logged.
    static const LONGLONG ticks = [] {
        const char* ms = std::getenv("VEYRA_SLOW_MS");
        if (!ms || !*ms) return 0LL;
        LARGE_INTEGER frequency;
        ::QueryPerformanceFrequency(&frequency);
        const LONGLONG value = std::atoll(ms);
        return value > 0 ? value * frequency.QuadPart / 1000 : 1LL;
    }();
    return ticks;
}

// Counts the SlowMessageTimer objects alive on this thread; SlowScope only prints it.
thread_local int depth = 0;

void Write(const char* line) {
    const char* path = std::getenv("VEYRA_SLOW_LOG");
    if (!path || !*path) {
        ::OutputDebugStringA(line);
        return;
    }
    // Append access puts each line at the end of the file, and opening it per line with shared
    // writing lets other threads or programs use it in between.
    HANDLE file = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    ::CloseHandle(file);
}

LONGLONG Now() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double Milliseconds(LONGLONG ticks) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

SlowScope::SlowScope(const char* what) : what_(what) {
    if (ThresholdTicks()) start_ = Now();
}

SlowScope::~SlowScope() {
    if (!start_) return;
    const LONGLONG spent = Now() - start_;
    if (spent < ThresholdTicks()) return;
    char line[192];
    std::snprintf(line, sizeof line, "%lu scope depth %d %s: %.1f ms\n", ::GetTickCount(), depth, what_,
                  Milliseconds(spent));
    Write(line);
}

SlowMessageTimer::SlowMessageTimer(const char* where, HWND hwnd, UINT msg, WPARAM wp)
    : where_(where), hwnd_(hwnd), msg_(msg), wp_(wp) {
    if (!ThresholdTicks()) return;
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    start_ = now.QuadPart;
    // Raised only when timing, matching the destructor, which lowers it only when start_ is set.
    ++depth;
}

SlowMessageTimer::~SlowMessageTimer() {
    if (!start_) return;
    // Lowered before the threshold test so that quick messages keep the count balanced too. The
    // printed depth is therefore the number of enclosing timers, 0 for the outermost, while a
    // SlowScope directly inside that one prints 1.
    --depth;
    LARGE_INTEGER now, frequency;
    ::QueryPerformanceCounter(&now);
    const LONGLONG spent = now.QuadPart - start_;
    if (spent < ThresholdTicks()) return;
    ::QueryPerformanceFrequency(&frequency);
    char cls[64] = "?";
    // The class is looked up after the handling, and only for slow messages; without a window it
    // stays "?".
    if (hwnd_) ::GetClassNameA(hwnd_, cls, sizeof cls);
    char line[256];
    std::snprintf(line, sizeof line, "%lu %s depth %d msg 0x%04x wp 0x%llx class %s: %.1f ms\n",
                  ::GetTickCount(), where_, depth, msg_, static_cast<unsigned long long>(wp_), cls,
                  static_cast<double>(spent) * 1000.0 / static_cast<double>(frequency.QuadPart));
    Write(line);
}

void StartMark(const char* what) {
    static const char* const path = [] {
        const char* p = std::getenv("VEYRA_START_TRACE");
        return p && *p ? p : nullptr;
    }();
    if (!path) return;
    FILETIME created, exited, kernel, user, now;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return;
    ::GetSystemTimePreciseAsFileTime(&now);
    // A FILETIME counts units of 100 ns, so dividing the difference by 1e4 gives milliseconds:
    // 25,000,000 units are 2500.0 ms. The rounding to double is far below the printed tenth.
    const auto ticks = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    char line[192];
    std::snprintf(line, sizeof line, "%8.1f ms  tick %lu  thread %lu  %s\n", (ticks(now) - ticks(created)) / 1e4,
                  ::GetTickCount(), ::GetCurrentThreadId(), what);
    HANDLE file = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    ::CloseHandle(file);
}

}  // namespace fw
