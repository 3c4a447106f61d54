// What sampling the machine costs Veyra on every tick: Veyra in full mode at the
// high refresh speed (a tick every 0.5 s) with the Performance tab shown, and
// again with it hidden (the Startup tab, which the tick leaves alone; the
// sampling still runs), against the floor program (floor_perf.exe), which on
// the same period makes only the system calls of one sample. Disk 0 is
// registered in the prefix for the run, as Windows would list it, so one disk
// row is sampled. Figures, over the same time each:
//   - processor time per tick, from the system's process snapshot (Wine's
//     GetProcessTimes on another process answers with the caller's own times);
//   - responsiveness: a WM_NULL is sent to the main window every 50 ms; the
//     longest wait for one answer and the longest time between two answers.
// Veyra's figure also holds what runs whatever the tab: the tray icon, the
// hung-window check and the process enumeration thread.
//
//   perf_bench.exe <Veyra.exe> <floor_perf.exe> [seconds]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "bench_common.h"

using namespace bench;

namespace {

// ---- the programs -----------------------------------------------------------------------

constexpr int kPerformanceTab = 1;
constexpr int kStartupTab = 5;
constexpr wchar_t kDiskEnumKey[] = L"SYSTEM\\CurrentControlSet\\services\\Disk\\Enum";
constexpr wchar_t kDiskInstance[] = L"SCSI\\Disk&Ven_Veyra&Prod_Bench_Disk\\4&1&0&000000";

bool RegisterDisk() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDiskEnumKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const DWORD count = 1;
    RegSetValueExW(key, L"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
    RegSetValueExW(key, L"0", 0, REG_SZ, reinterpret_cast<const BYTE*>(kDiskInstance),
                   static_cast<DWORD>((wcslen(kDiskInstance) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return true;
}

void UnregisterDisk() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kDiskEnumKey); }

bool MeasureVeyra(const std::wstring& dir, int tab, double seconds, Figures& out) {
    if (!WriteSettings(dir, BenchSettings(tab))) return false;
    Started veyra = StartProgram(dir + L"\\Veyra.exe", L"", dir);
    if (!veyra.process) return false;
    HWND main = WaitForWindow(veyra.pid, true);
    if (main) {
        Sleep(5000);  // the process table filled, the first ticks behind
        out = Measure(veyra.pid, main, seconds);
        PostMessageW(main, WM_CLOSE, 0, 0);
        WaitForSingleObject(veyra.process, 10000);
    }
    EndProgram(veyra);
    return main != nullptr;
}

bool MeasureFloor(const std::wstring& exe, double seconds, Figures& out) {
    Started floor = StartProgram(exe, L"1 " + std::to_wstring(static_cast<int>(kTickSeconds * 1000)));
    if (!floor.process) return false;
    HWND window = WaitForWindow(floor.pid, false);
    if (window) {
        Sleep(1000);
        out = Measure(floor.pid, window, seconds);
        PostMessageW(window, WM_CLOSE, 0, 0);
        WaitForSingleObject(floor.process, 10000);
    }
    EndProgram(floor);
    return window != nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: perf_bench <Veyra.exe> <floor_perf.exe> [seconds]\n");
        return 2;
    }
    const std::wstring veyraExe = argv[1], floorExe = argv[2];
    const double seconds = argc > 3 ? _wtof(argv[3]) : 10.0;
    const std::wstring dir = PrepareVeyraFolder(veyraExe, L"perf_bench");
    RegisterDisk();
    Figures shown, hidden, floor;
    int status = 0;
    std::wprintf(L"Performance sampling at a 0.5 s tick against the floor, %.0f s each:\n", seconds);
    if (!MeasureFloor(floorExe, seconds, floor) || !MeasureVeyra(dir, kPerformanceTab, seconds, shown) ||
        !MeasureVeyra(dir, kStartupTab, seconds, hidden)) {
        std::fwprintf(stderr, L"a window did not appear\n");
        status = 1;
    } else {
        PrintFiguresHeader(16);
        PrintFigures(L"Veyra, tab shown", 16, shown);
        PrintFigures(L"Veyra, tab hidden", 16, hidden);
        PrintFigures(L"floor", 16, floor);
        std::wprintf(L"  ratio to the floor: CPU shown %.1f, hidden %.1f\n", Ratio(shown.cpuMsPerTick, floor.cpuMsPerTick),
                     Ratio(hidden.cpuMsPerTick, floor.cpuMsPerTick));
    }
    UnregisterDisk();
    RemoveVeyraFolder(dir);
    return status;
}
