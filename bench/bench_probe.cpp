// The Windows side of the budget benchmark (bench/budget.py drives it from
// Linux, where it reads the processor time and memory of the Unix processes).
// Each command does one small job and prints `key value` lines:
//
//   bench_probe settings <folder> <tab> <more details 0|1> <hide when minimised 0|1> [interval]
//       writes Veyra.CFG for a run at the high speed (or at `interval` seconds)
//   bench_probe helpers <vhelper.exe> <count> [lifetime in seconds]
//       starts idle helpers, waits until each is ready, and leaves them running;
//       each ends by itself after its lifetime (15 minutes unless given)
//   bench_probe rect <window title>
//       the outer rectangle of a visible top-level window with that title
//   bench_probe minimise
//       minimises Veyra's main window the way its minimise button does
//   bench_probe watch <seconds> <veyra | class:NAME | title:TEXT> <ready file>
//       finds the window, creates <ready file>, sends WM_NULL every 50 ms for
//       <seconds> and prints the longest round trip; then the process's private
//       bytes, handle count and GDI objects as the system reports them
//   bench_probe wheel
//       with Veyra on its Processes tab: turns the wheel over the list notch by
//       notch from the top to the bottom and prints the longest frame
//   bench_probe newrows <vhelper.exe> <count>
//       with Veyra on its Details tab: starts helpers one by one and prints the
//       delay from each start to a new row in the Details list
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench_common.h"

using namespace bench;

namespace {

constexpr int kDetailsListId = 1016;

struct FindByText {
    std::wstring className, title;
    HWND found = nullptr;
};

BOOL CALLBACK FindByTextProc(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<FindByText*>(lp);
    if (!IsWindowVisible(hwnd)) return TRUE;
    wchar_t text[256] = {};
    if (!f->className.empty()) {
        GetClassNameW(hwnd, text, 256);
        if (f->className != text) return TRUE;
    } else {
        GetWindowTextW(hwnd, text, 256);
        if (f->title != text) return TRUE;
    }
    f->found = hwnd;
    return FALSE;
}

// Waits up to kWindowTimeoutMs for the window a target names.
HWND WaitForTarget(const std::wstring& target) {
    const ULONGLONG deadline = GetTickCount64() + kWindowTimeoutMs;
    for (;;) {
        HWND found = nullptr;
        if (target == L"veyra") {
            found = FindMarkedWindow();
        } else {
            FindByText f;
            if (target.rfind(L"class:", 0) == 0) f.className = target.substr(6);
            else if (target.rfind(L"title:", 0) == 0) f.title = target.substr(6);
            else return nullptr;
            EnumWindows(FindByTextProc, reinterpret_cast<LPARAM>(&f));
            found = f.found;
        }
        if (found || GetTickCount64() >= deadline) return found;
        Sleep(20);
    }
}

int Settings(wchar_t** argv) {
    veyra::SettingsRecord s = BenchSettings(_wtoi(argv[1]));
    s.moreDetails = static_cast<uint8_t>(_wtoi(argv[2]));
    s.hideWhenMinimized = _wtoi(argv[3]);
    if (argv[4]) s.updateInterval = static_cast<float>(_wtof(argv[4]));
    return WriteSettings(argv[0], s) ? 0 : 1;
}

int Helpers(wchar_t** argv) {
    std::vector<Started> helpers;
    const DWORD lifetimeMs = argv[2] ? static_cast<DWORD>(_wtoi(argv[2])) * 1000 : 900000;
    const bool ok = StartHelpers(argv[0], _wtoi(argv[1]), helpers, lifetimeMs);
    for (Started& h : helpers) CloseHandle(h.process);  // they stay running
    std::wprintf(L"started %d\n", static_cast<int>(helpers.size()));
    return ok ? 0 : 1;
}

int Rect(wchar_t** argv) {
    HWND window = WaitForTarget(std::wstring(L"title:") + argv[0]);
    RECT r{};
    if (!window || !GetWindowRect(window, &r)) return 1;
    std::wprintf(L"rect %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    return 0;
}

int Minimise() {
    HWND window = WaitForTarget(L"veyra");
    if (!window) return 1;
    SendMessageTimeoutW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0, SMTO_NORMAL, 10000, nullptr);
    return 0;
}

int Watch(wchar_t** argv) {
    const double seconds = _wtof(argv[0]);
    HWND window = WaitForTarget(argv[1]);
    if (!window) {
        std::fwprintf(stderr, L"no window for %ls\n", argv[1]);
        return 1;
    }
    HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    const Figures f = Measure(0, window, seconds);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    std::wprintf(L"pid %lu\nlongest_ms %.1f\nprobes %d\nunanswered %d\n", pid, f.maxLatencyMs, f.probes, f.unanswered);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process) {
        PROCESS_MEMORY_COUNTERS_EX memory{};
        memory.cb = sizeof memory;
        if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
            std::wprintf(L"private_bytes %llu\n", static_cast<unsigned long long>(memory.PrivateUsage));
        DWORD handles = 0;
        if (GetProcessHandleCount(process, &handles)) std::wprintf(L"handles %lu\n", handles);
        std::wprintf(L"gdi_objects %lu\n", GetGuiResources(process, GR_GDIOBJECTS));
        std::wprintf(L"user_objects %lu\n", GetGuiResources(process, GR_USEROBJECTS));
        CloseHandle(process);
    }
    std::wprintf(L"handle_table %lld\n", ProcessHandleTableCount(pid));
    return 0;
}

int NewRows(wchar_t** argv) {
    const int count = _wtoi(argv[1]);
    HWND main = WaitForTarget(L"veyra");
    HWND list = main ? FindChildById(main, kDetailsListId) : nullptr;
    if (!list) {
        std::fwprintf(stderr, L"no Details list\n");
        return 1;
    }
    auto rows = [list] {
        DWORD_PTR n = 0;
        SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &n);
        return static_cast<int>(n);
    };
    std::vector<Started> helpers;
    std::vector<double> delays;
    int status = 0;
    for (int i = 0; i < count; ++i) {
        const int before = rows();
        const double start = NowMs();
        Started h = StartProgram(argv[0], L"--exit-after 300000");
        if (!h.process) {
            status = 1;
            break;
        }
        helpers.push_back(h);
        double seen = -1;
        while (NowMs() - start < 10000) {
            if (rows() > before) {
                seen = NowMs() - start;
                break;
            }
            Sleep(5);
        }
        std::wprintf(L"delay_ms %.0f\n", seen);
        if (seen >= 0) delays.push_back(seen);
        // Spread the starts over the tick, as processes start whenever they like.
        Sleep(137 + static_cast<DWORD>(i * 53 % 250));
    }
    for (Started& h : helpers) EndProgram(h);
    std::sort(delays.begin(), delays.end());
    if (!delays.empty()) {
        const size_t p95 = std::min(delays.size() - 1, (delays.size() * 95 + 99) / 100 - 1);
        std::wprintf(L"median_ms %.0f\np95_ms %.0f\nmissed %d\n", delays[delays.size() / 2], delays[p95],
                     count - static_cast<int>(delays.size()));
    }
    return status;
}

constexpr int kProcessesListId = 1000;

// With Veyra on its Processes tab: turns the mouse wheel over the list, one
// notch at a time, from the top row to the bottom, and times each frame: from
// the notch to the list showing its new top row with nothing left to paint.
int Wheel() {
    HWND main = WaitForTarget(L"veyra");
    HWND list = main ? FindChildById(main, kProcessesListId) : nullptr;
    if (!list || !IsWindowVisible(list)) {
        std::fwprintf(stderr, L"no Processes list\n");
        return 1;
    }
    auto send = [list](UINT msg, WPARAM wp = 0) {
        DWORD_PTR r = 0;
        SendMessageTimeoutW(list, msg, wp, 0, SMTO_NORMAL, 5000, &r);
        return static_cast<int>(r);
    };
    SetForegroundWindow(main);
    PostMessageW(list, WM_VSCROLL, SB_TOP, 0);
    Sleep(300);
    RECT r;
    GetWindowRect(list, &r);
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    const int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = x * 65535 / std::max(sx - 1, 1);
    move.mi.dy = y * 65535 / std::max(sy - 1, 1);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &move, sizeof move);
    Sleep(200);
    const int rows = send(LVM_GETITEMCOUNT);
    std::vector<double> frames;
    bool end = false;
    for (int notch = 0; notch < 5000 && !end; ++notch) {
        const int top = send(LVM_GETTOPINDEX);
        INPUT wheel{};
        wheel.type = INPUT_MOUSE;
        wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
        wheel.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
        const double start = NowMs();
        SendInput(1, &wheel, sizeof wheel);
        double frame = -1;
        while (NowMs() - start < 2000) {
            if (send(LVM_GETTOPINDEX) != top) {
                // The rows moved; the frame is done once nothing is left to paint.
                while (NowMs() - start < 2000 && GetUpdateRect(list, nullptr, FALSE)) Sleep(1);
                frame = NowMs() - start;
                break;
            }
            Sleep(1);
        }
        if (frame < 0) {
            end = top + send(LVM_GETCOUNTPERPAGE) >= send(LVM_GETITEMCOUNT);
            break;
        }
        frames.push_back(frame);
    }
    std::sort(frames.begin(), frames.end());
    std::wprintf(L"rows %d\nframes %d\nreached_end %d\n", rows, static_cast<int>(frames.size()), end ? 1 : 0);
    if (!frames.empty())
        std::wprintf(L"median_frame_ms %.1f\nlongest_frame_ms %.1f\n", frames[frames.size() / 2], frames.back());
    return end ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    int status = 2;
    if (command == L"settings" && argc > 5) status = Settings(argv + 2);
    else if (command == L"helpers" && argc > 3) status = Helpers(argv + 2);
    else if (command == L"rect" && argc > 2) status = Rect(argv + 2);
    else if (command == L"minimise") status = Minimise();
    else if (command == L"watch" && argc > 4) status = Watch(argv + 2);
    else if (command == L"newrows" && argc > 3) status = NewRows(argv + 2);
    else if (command == L"wheel") status = Wheel();
    else std::fwprintf(stderr, L"usage: see the head of bench/bench_probe.cpp\n");
    std::fflush(stdout);
    return status;
}
