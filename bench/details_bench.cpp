// What the Details table costs while it is shown: Veyra in full mode on the
// Details tab at the high refresh speed (a tick every 0.5 s) against the floor
// program (floor_snapshot.exe), which on the same period takes one process
// snapshot and reads the per-row counters of the rows a screen shows. Both run
// with N extra processes (copies of vhelper.exe) alive; for each N the figures
// are measured over the same time:
//   - processor time per tick, from the system's process snapshot (Wine's
//     GetProcessTimes on another process answers with the caller's own times);
//   - responsiveness: a WM_NULL is sent to the main window every 50 ms; the
//     longest wait for one answer and the longest time between two answers.
//
//   details_bench.exe <Veyra.exe> <vhelper.exe> <floor_snapshot.exe> [seconds] [N ...]
#include <windows.h>
#include <commctrl.h>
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

// Built a second time as processes_bench for the Processes tab (its list 1000).
#ifndef VEYRA_BENCH_TAB
#define VEYRA_BENCH_TAB 3
#define VEYRA_BENCH_LIST 1016
#define VEYRA_BENCH_NAME L"Details"
#endif
constexpr int kDetailsListId = VEYRA_BENCH_LIST;
constexpr int kDetailsTab = VEYRA_BENCH_TAB;
constexpr int kVisibleRows = 20;

bool MeasureVeyra(const std::wstring& dir, double seconds, Figures& out) {
    if (!WriteSettings(dir, BenchSettings(kDetailsTab))) return false;
    Started veyra = StartProgram(dir + L"\\Veyra.exe", L"", dir);
    if (!veyra.process) return false;
    HWND main = WaitForWindow(veyra.pid, true);
    HWND list = main ? FindChildById(main, kDetailsListId) : nullptr;
    bool ok = main && list;
    if (ok) {
        // Every process listed, then a few seconds for the first refresh of all rows.
        const ULONGLONG deadline = GetTickCount64() + kWindowTimeoutMs;
        DWORD_PTR rows = 0;
        while (GetTickCount64() < deadline) {
            SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &rows);
            if (static_cast<int>(rows) >= SystemProcessCount()) break;
            Sleep(100);
        }
        std::wprintf(L"  Veyra lists %d rows\n", static_cast<int>(rows));
        Sleep(3000);
        out = Measure(veyra.pid, main, seconds);
        PostMessageW(main, WM_CLOSE, 0, 0);
        WaitForSingleObject(veyra.process, 10000);
    }
    EndProgram(veyra);
    return ok;
}

bool MeasureFloor(const std::wstring& exe, double seconds, Figures& out) {
    Started floor = StartProgram(exe, std::to_wstring(kVisibleRows) + L" " +
                                          std::to_wstring(static_cast<int>(kTickSeconds * 1000)));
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
    if (argc < 4) {
        std::fwprintf(stderr,
                      L"usage: details_bench <Veyra.exe> <vhelper.exe> <floor_snapshot.exe> "
                      L"[seconds] [N ...]\n");
        return 2;
    }
    const std::wstring veyraExe = argv[1], helperExe = argv[2], floorExe = argv[3];
    const double seconds = argc > 4 ? _wtof(argv[4]) : 10.0;
    std::vector<int> counts;
    for (int i = 5; i < argc; ++i) counts.push_back(_wtoi(argv[i]));
    if (counts.empty()) counts = {20, 200};

    const std::wstring dir = PrepareVeyraFolder(veyraExe, L"details_bench");
    std::vector<Started> helpers;
    int status = 0;
    std::wprintf(L"%ls tab at a 0.5 s tick against the floor, %.0f s each:\n", VEYRA_BENCH_NAME, seconds);
    for (int n : counts) {
        const int more = n - static_cast<int>(helpers.size());
        if (more > 0 && !StartHelpers(helperExe, more, helpers)) {
            std::fwprintf(stderr, L"could not start %d helpers\n", n);
            status = 1;
            break;
        }
        std::wprintf(L"N = %d helpers (%d processes in all)\n", n, SystemProcessCount());
        Figures veyra, floor;
        if (!MeasureFloor(floorExe, seconds, floor) || !MeasureVeyra(dir, seconds, veyra)) {
            std::fwprintf(stderr, L"N = %d: a window did not appear\n", n);
            status = 1;
            break;
        }
        PrintFiguresHeader(14);
        PrintFigures(L"Veyra", 14, veyra);
        PrintFigures(L"floor", 14, floor);
        std::wprintf(L"  ratio Veyra / floor: CPU %.1f, longest answer %.1f, longest gap %.2f\n",
                     Ratio(veyra.cpuMsPerTick, floor.cpuMsPerTick),
                     Ratio(veyra.maxLatencyMs, floor.maxLatencyMs),
                     Ratio(veyra.maxGapMs, floor.maxGapMs));
        std::fflush(stdout);
    }
    for (Started& h : helpers) EndProgram(h);
    RemoveVeyraFolder(dir);
    return status;
}
