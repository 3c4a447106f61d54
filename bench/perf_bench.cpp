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

#include "app/settings_record.h"

namespace {

constexpr double kTickSeconds = 0.5;
constexpr DWORD kProbeMs = 50;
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

std::wstring PrepareVeyraFolder(const std::wstring& veyraExe) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir = std::wstring(temp) + L"veyra_perf_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    CopyFileW(veyraExe.c_str(), (dir + L"\\Veyra.exe").c_str(), FALSE);
    return dir;
}

bool WriteSettings(const std::wstring& dir, int tab) {
    veyra::SettingsRecord s = veyra::MakeDefaultSettings();
    s.moreDetails = 1;
    s.selectedTab = static_cast<uint8_t>(tab);
    s.updateInterval = static_cast<float>(kTickSeconds);
    const std::vector<uint8_t> bytes = veyra::SerializeSettings(s);
    HANDLE file = CreateFileW((dir + L"\\Veyra.CFG").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(file);
    return ok;
}

bool MeasureVeyra(const std::wstring& dir, int tab, double seconds, Figures& out) {
    if (!WriteSettings(dir, tab)) return false;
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

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

void Print(const wchar_t* name, const Figures& f) {
    std::wprintf(L"  %-16ls %8.2f ms    %8.1f ms      %8.1f ms    %d (%d)\n", name, f.cpuMsPerTick, f.maxLatencyMs,
                 f.maxGapMs, f.probes, f.unanswered);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: perf_bench <Veyra.exe> <floor_perf.exe> [seconds]\n");
        return 2;
    }
    const std::wstring veyraExe = argv[1], floorExe = argv[2];
    const double seconds = argc > 3 ? _wtof(argv[3]) : 10.0;
    const std::wstring dir = PrepareVeyraFolder(veyraExe);
    RegisterDisk();
    Figures shown, hidden, floor;
    int status = 0;
    std::wprintf(L"Performance sampling at a 0.5 s tick against the floor, %.0f s each:\n", seconds);
    if (!MeasureFloor(floorExe, seconds, floor) || !MeasureVeyra(dir, kPerformanceTab, seconds, shown) ||
        !MeasureVeyra(dir, kStartupTab, seconds, hidden)) {
        std::fwprintf(stderr, L"a window did not appear\n");
        status = 1;
    } else {
        std::wprintf(L"                   CPU per tick   longest answer   longest gap   probes (unanswered)\n");
        Print(L"Veyra, tab shown", shown);
        Print(L"Veyra, tab hidden", hidden);
        Print(L"floor", floor);
        std::wprintf(L"  ratio to the floor: CPU shown %.1f, hidden %.1f\n", Ratio(shown.cpuMsPerTick, floor.cpuMsPerTick),
                     Ratio(hidden.cpuMsPerTick, floor.cpuMsPerTick));
    }
    UnregisterDisk();
    DeleteFileW((dir + L"\\Veyra.CFG").c_str());
    DeleteFileW((dir + L"\\Veyra.exe").c_str());
    RemoveDirectoryW(dir.c_str());
    return status;
}
