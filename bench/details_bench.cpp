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

#include "app/settings_record.h"

namespace {

constexpr double kTickSeconds = 0.5;
constexpr DWORD kProbeMs = 50;
// Built a second time as processes_bench for the Processes tab (its list 1000).
#ifndef VEYRA_BENCH_TAB
#define VEYRA_BENCH_TAB 3
#define VEYRA_BENCH_LIST 1016
#define VEYRA_BENCH_NAME L"Details"
#endif
constexpr int kDetailsListId = VEYRA_BENCH_LIST;
constexpr int kDetailsTab = VEYRA_BENCH_TAB;
constexpr int kVisibleRows = 20;
constexpr DWORD kWindowTimeoutMs = 60000;

// ---- process times from the system snapshot ------------------------------------------

using NtQuerySystemInformationFn = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG kSystemProcessInformation = 5;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
// Offsets in one entry of the 64-bit layout.
constexpr size_t kUserTime = 40, kKernelTime = 48, kProcessId = 80, kMinimumEntry = 88;

// Kernel + user time of a process in 100-ns units; -1 when it is not listed.
long long ProcessCpuTime(DWORD pid) {
    static const auto query = reinterpret_cast<NtQuerySystemInformationFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    std::vector<unsigned long long> buffer(64 * 1024);
    for (;;) {
        ULONG needed = 0;
        const ULONG bytes = static_cast<ULONG>(buffer.size() * sizeof buffer[0]);
        const LONG status = query(kSystemProcessInformation, buffer.data(), bytes, &needed);
        if (status == kInfoLengthMismatch && buffer.size() < 8 * 1024 * 1024) {
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed / sizeof buffer[0] + 8192));
            continue;
        }
        if (status < 0) return -1;
        const auto* base = reinterpret_cast<const unsigned char*>(buffer.data());
        for (size_t offset = 0; offset + kMinimumEntry <= bytes;) {
            ULONG next;
            ULONG_PTR id;
            long long user, kernel;
            std::memcpy(&next, base + offset, sizeof next);
            std::memcpy(&id, base + offset + kProcessId, sizeof id);
            std::memcpy(&user, base + offset + kUserTime, sizeof user);
            std::memcpy(&kernel, base + offset + kKernelTime, sizeof kernel);
            if (id == pid) return user + kernel;
            if (next == 0) break;
            offset += next;
        }
        return -1;
    }
}

// ---- processes ------------------------------------------------------------------------

struct Started {
    HANDLE process = nullptr;
    DWORD pid = 0;
};

Started StartProgram(const std::wstring& exe, const std::wstring& args,
                     const std::wstring& dir = {}) {
    std::wstring cmd = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &si, &pi))
        return {};
    CloseHandle(pi.hThread);
    return {pi.hProcess, pi.dwProcessId};
}

void EndProgram(Started& p) {
    if (!p.process) return;
    if (WaitForSingleObject(p.process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(p.process, 1);
        WaitForSingleObject(p.process, 10000);
    }
    CloseHandle(p.process);
    p = {};
}

// Starts `count` helpers, each waited for until it reported ready.
bool StartHelpers(const std::wstring& exe, int count, std::vector<Started>& out) {
    for (int i = 0; i < count; ++i) {
        const std::wstring ready = L"veyra-details-bench-" +
                                   std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(out.size());
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
        Started p = StartProgram(exe, L"--exit-after 900000 --ready-event " + ready);
        if (!p.process) {
            CloseHandle(event);
            return false;
        }
        out.push_back(p);
        HANDLE waits[2] = {event, p.process};
        const DWORD r = WaitForMultipleObjects(2, waits, FALSE, 30000);
        CloseHandle(event);
        if (r != WAIT_OBJECT_0) return false;
    }
    return true;
}

int SnapshotProcessCount() {
    // The count the toolhelp snapshot gives, through the system's process list.
    PERFORMANCE_INFORMATION info{};
    info.cb = sizeof info;
    return GetPerformanceInfo(&info, sizeof info) ? static_cast<int>(info.ProcessCount) : 0;
}

struct FindWindowOf {
    DWORD pid;
    bool marked;  // Veyra marks its main window with a property
    HWND found = nullptr;
};

BOOL CALLBACK FindTopLevel(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<FindWindowOf*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == f->pid && IsWindowVisible(hwnd) &&
        (!f->marked || GetPropW(hwnd, L"QUELT_VEYRA_001"))) {
        f->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForWindow(DWORD pid, bool marked) {
    FindWindowOf f{pid, marked};
    const ULONGLONG deadline = GetTickCount64() + kWindowTimeoutMs;
    while (!f.found && GetTickCount64() < deadline) {
        EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&f));
        if (!f.found) Sleep(20);
    }
    return f.found;
}

BOOL CALLBACK FindDetailsList(HWND hwnd, LPARAM lp) {
    if (GetDlgCtrlID(hwnd) != kDetailsListId) return TRUE;
    *reinterpret_cast<HWND*>(lp) = hwnd;
    return FALSE;
}

// ---- one measurement --------------------------------------------------------------------

struct Figures {
    double cpuMsPerTick = -1;
    double maxLatencyMs = 0;
    double maxGapMs = 0;
    int probes = 0;
    int unanswered = 0;
};

double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

Figures Measure(DWORD pid, HWND window, double seconds) {
    Figures f;
    const long long cpuBefore = ProcessCpuTime(pid);
    const double start = NowMs();
    double lastAnswer = start;
    while (NowMs() - start < seconds * 1000) {
        const double sent = NowMs();
        DWORD_PTR result = 0;
        const bool answered =
            SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
        const double back = NowMs();
        ++f.probes;
        if (!answered) {
            ++f.unanswered;
        } else {
            f.maxLatencyMs = std::max(f.maxLatencyMs, back - sent);
            f.maxGapMs = std::max(f.maxGapMs, back - lastAnswer);
            lastAnswer = back;
        }
        const double next = sent + kProbeMs;
        const double wait = next - NowMs();
        if (wait > 0) Sleep(static_cast<DWORD>(wait));
    }
    const double elapsed = NowMs() - start;
    const long long cpuAfter = ProcessCpuTime(pid);
    if (cpuBefore >= 0 && cpuAfter >= cpuBefore) {
        const double ticks = elapsed / 1000.0 / kTickSeconds;
        f.cpuMsPerTick = static_cast<double>(cpuAfter - cpuBefore) / 10000.0 / ticks;
    }
    return f;
}

// ---- the two programs -------------------------------------------------------------------

std::wstring PrepareVeyraFolder(const std::wstring& veyraExe) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir =
        std::wstring(temp) + L"veyra_details_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    CopyFileW(veyraExe.c_str(), (dir + L"\\Veyra.exe").c_str(), FALSE);
    return dir;
}

bool WriteSettings(const std::wstring& dir) {
    veyra::SettingsRecord s = veyra::MakeDefaultSettings();
    s.moreDetails = 1;
    s.selectedTab = kDetailsTab;
    s.updateInterval = static_cast<float>(kTickSeconds);
    const std::vector<uint8_t> bytes = veyra::SerializeSettings(s);
    HANDLE file = CreateFileW((dir + L"\\Veyra.CFG").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    CloseHandle(file);
    return ok;
}

bool MeasureVeyra(const std::wstring& dir, double seconds, Figures& out) {
    if (!WriteSettings(dir)) return false;
    Started veyra = StartProgram(dir + L"\\Veyra.exe", L"", dir);
    if (!veyra.process) return false;
    HWND main = WaitForWindow(veyra.pid, true);
    HWND list = nullptr;
    if (main) EnumChildWindows(main, FindDetailsList, reinterpret_cast<LPARAM>(&list));
    bool ok = main && list;
    if (ok) {
        // Every process listed, then a few seconds for the first refresh of all rows.
        const ULONGLONG deadline = GetTickCount64() + kWindowTimeoutMs;
        DWORD_PTR rows = 0;
        while (GetTickCount64() < deadline) {
            SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &rows);
            if (static_cast<int>(rows) >= SnapshotProcessCount()) break;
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

double Ratio(double a, double b) {
    return b > 0 ? a / b : 0;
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

    const std::wstring dir = PrepareVeyraFolder(veyraExe);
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
        std::wprintf(L"N = %d helpers (%d processes in all)\n", n, SnapshotProcessCount());
        Figures veyra, floor;
        if (!MeasureFloor(floorExe, seconds, floor) || !MeasureVeyra(dir, seconds, veyra)) {
            std::fwprintf(stderr, L"N = %d: a window did not appear\n", n);
            status = 1;
            break;
        }
        std::wprintf(
            L"                 CPU per tick   longest answer   longest gap   probes "
            L"(unanswered)\n");
        std::wprintf(L"  Veyra          %8.2f ms    %8.1f ms      %8.1f ms    %d (%d)\n",
                     veyra.cpuMsPerTick, veyra.maxLatencyMs, veyra.maxGapMs, veyra.probes,
                     veyra.unanswered);
        std::wprintf(L"  floor          %8.2f ms    %8.1f ms      %8.1f ms    %d (%d)\n",
                     floor.cpuMsPerTick, floor.maxLatencyMs, floor.maxGapMs, floor.probes,
                     floor.unanswered);
        std::wprintf(L"  ratio Veyra / floor: CPU %.1f, longest answer %.1f, longest gap %.2f\n",
                     Ratio(veyra.cpuMsPerTick, floor.cpuMsPerTick),
                     Ratio(veyra.maxLatencyMs, floor.maxLatencyMs),
                     Ratio(veyra.maxGapMs, floor.maxGapMs));
        std::fflush(stdout);
    }
    for (Started& h : helpers) EndProgram(h);
    DeleteFileW((dir + L"\\Veyra.CFG").c_str());
    DeleteFileW((dir + L"\\Veyra.exe").c_str());
    RemoveDirectoryW(dir.c_str());
    return status;
}
