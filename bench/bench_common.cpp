/*
 * Supplies the shared steps of a benchmark run: prepare a private program folder, start programs
 * and helpers, find a window, probe it and print the figures. Measure ties the pieces together,
 * taking a processor-time reading from the system snapshot before and after a loop of timed window
 * messages. Snapshot readers share one growing-buffer query and walk the raw bytes by fixed
 * offsets. A Started value owns its process handle, so it has to reach EndProgram or have the
 * handle closed by the caller. A program must have ended before its folder is removed, because a
 * running executable cannot be deleted.
 */
#include "bench_common.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace bench {

namespace {

using NtQuerySystemInformationFn = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG kSystemProcessInformation = 5;
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
// Offsets in one process entry of the 64-bit layout.
constexpr size_t kUserTime = 40, kKernelTime = 48, kProcessId = 80, kMinimumEntry = 88;
// One entry of the handle table: 16-bit pid at 0 in a 24-byte record after a
// 64-bit count (the 64-bit layout).
constexpr size_t kHandleEntry = 24;

NtQuerySystemInformationFn NtQuery() {
    static const auto query = reinterpret_cast<NtQuerySystemInformationFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    return query;
}

// Starts at 65,536 elements of 8 bytes (512 KB) and retries while the system reports the buffer as
// too short. Once the buffer holds 8M elements (64 MB), a further mismatch is returned as failure,
// since that status is negative. An already grown buffer keeps its size for the next call.
bool QueryGrowing(ULONG infoClass, std::vector<unsigned long long>& buffer) {
    const auto query = NtQuery();
    if (!query) return false;
    if (buffer.empty()) buffer.resize(64 * 1024);
    for (;;) {
        ULONG needed = 0;
        const ULONG bytes = static_cast<ULONG>(buffer.size() * sizeof buffer[0]);
        const LONG status = query(infoClass, buffer.data(), bytes, &needed);
        if (status == kInfoLengthMismatch && buffer.size() < 8 * 1024 * 1024) {
            // At least doubles, or takes the reported size plus 8192 elements (64 KB) of slack,
            // because the data can grow between two calls.
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed / sizeof buffer[0] + 8192));
            continue;
        }
        return status >= 0;
    }
}

struct FindWindowOf {
    DWORD pid;
    bool marked;
    HWND found = nullptr;
};

BOOL CALLBACK FindTopLevel(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<FindWindowOf*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // The process id is compared first; the mark is required only when asked for. Returning FALSE
    // below stops the enumeration, so the first match wins.
    if (pid == f->pid && IsWindowVisible(hwnd) && (!f->marked || GetPropW(hwnd, kVeyraMark))) {
        f->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindMarked(HWND hwnd, LPARAM lp) {
    if (!GetPropW(hwnd, kVeyraMark)) return TRUE;
    *reinterpret_cast<HWND*>(lp) = hwnd;
    return FALSE;
}

struct FindChild {
    int id;
    HWND found = nullptr;
};

BOOL CALLBACK FindChildProc(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<FindChild*>(lp);
    if (GetDlgCtrlID(hwnd) != f->id) return TRUE;
    f->found = hwnd;
    return FALSE;
}

}  // namespace

double NowMs() {
    // The counter frequency is fixed while the system runs, so it is read once and kept.
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

bool QuerySystemProcesses(std::vector<unsigned long long>& buffer) {
    return QueryGrowing(kSystemProcessInformation, buffer);
}

long long ProcessCpuTime(DWORD pid) {
    std::vector<unsigned long long> buffer;
    if (!QuerySystemProcesses(buffer)) return -1;
    const auto* base = reinterpret_cast<const unsigned char*>(buffer.data());
    const size_t bytes = buffer.size() * sizeof buffer[0];
    // The smallest entry read is 88 bytes: the id at offset 80 plus its 8 bytes. The check keeps
    // all four copies below inside the buffer.
    for (size_t offset = 0; offset + kMinimumEntry <= bytes;) {
        ULONG next;
        ULONG_PTR id;
        long long user, kernel;
        std::memcpy(&next, base + offset, sizeof next);
        std::memcpy(&id, base + offset + kProcessId, sizeof id);
        std::memcpy(&user, base + offset + kUserTime, sizeof user);
        std::memcpy(&kernel, base + offset + kKernelTime, sizeof kernel);
        if (id == pid) return user + kernel;
        // The last entry has a next offset of 0; without this break the loop would read it
        // forever.
        if (next == 0) break;
        offset += next;
    }
    return -1;
}

long long ProcessHandleTableCount(DWORD pid) {
    std::vector<unsigned long long> buffer;
    if (!QueryGrowing(kSystemHandleInformation, buffer)) return -1;
    const auto* base = reinterpret_cast<const unsigned char*>(buffer.data());
    const size_t bytes = buffer.size() * sizeof buffer[0];
    ULONG count = 0;
    std::memcpy(&count, base, sizeof count);
    long long mine = 0;
    // Record i ends at byte 8 + (i + 1) * 24, so the first needs 32 bytes. The size test stops the
    // walk if the count exceeds what the buffer holds.
    for (size_t i = 0; i < count && 8 + (i + 1) * kHandleEntry <= bytes; ++i) {
        USHORT owner = 0;
        std::memcpy(&owner, base + 8 + i * kHandleEntry, sizeof owner);
        // The record keeps only 16 bits of the id, so the wanted id is cut to the same width.
        if (owner == static_cast<USHORT>(pid)) ++mine;
    }
    return mine;
}

Started StartProgram(const std::wstring& exe, const std::wstring& args, const std::wstring& dir) {
    // The quotes keep a path with spaces as one argument. CreateProcessW may write to its command
    // line, hence a mutable string.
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
        // TerminateProcess returns before the process is gone; this wait lets its files be deleted
        // afterwards.
        WaitForSingleObject(p.process, 10000);
    }
    CloseHandle(p.process);
    p = {};
}

bool StartHelpers(const std::wstring& helperExe, int count, std::vector<Started>& out, DWORD lifetimeMs) {
    for (int i = 0; i < count; ++i) {
        // The process id and the current list size keep names distinct across batches: with 20
        // helpers already in the list, the next name ends in -20.
        const std::wstring ready = L"veyra-bench-ready-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(out.size());
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
        Started p = StartProgram(helperExe, L"--exit-after " + std::to_wstring(lifetimeMs) + L" --ready-event " + ready);
        if (!p.process) {
            CloseHandle(event);
            return false;
        }
        // Stored before the wait, so the caller can still end this helper when it never becomes
        // ready.
        out.push_back(p);
        // Waiting on the process too means a helper that exits early ends the wait at once instead
        // of after 30 seconds.
        HANDLE waits[2] = {event, p.process};
        const DWORD r = WaitForMultipleObjects(2, waits, FALSE, 30000);
        CloseHandle(event);
        if (r != WAIT_OBJECT_0) return false;
    }
    return true;
}

int SystemProcessCount() {
    PERFORMANCE_INFORMATION info{};
    info.cb = sizeof info;
    return GetPerformanceInfo(&info, sizeof info) ? static_cast<int>(info.ProcessCount) : 0;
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

HWND FindMarkedWindow() {
    HWND found = nullptr;
    EnumWindows(FindMarked, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND FindChildById(HWND parent, int id) {
    FindChild f{id};
    EnumChildWindows(parent, FindChildProc, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

Figures Measure(DWORD pid, HWND window, double seconds) {
    Figures f;
    const long long cpuBefore = pid ? ProcessCpuTime(pid) : -1;
    const double start = NowMs();
    double lastAnswer = start;
    while (NowMs() - start < seconds * 1000) {
        const double sent = NowMs();
        DWORD_PTR result = 0;
        const bool answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
        const double back = NowMs();
        ++f.probes;
        if (!answered) {
            ++f.unanswered;
        } else {
            f.maxLatencyMs = std::max(f.maxLatencyMs, back - sent);
            // The gap runs from the previous answer, or from the start for the first. Answers at 1
            // ms and 81 ms to probes sent at 0 and 50 give a latency of 31 ms but a gap of 80 ms.
            // An unanswered probe leaves lastAnswer alone, so the next gap spans it.
            f.maxGapMs = std::max(f.maxGapMs, back - lastAnswer);
            lastAnswer = back;
        }
        // Paced from the send time: an answer after 30 ms leaves about 20 ms to sleep, and one
        // slower than 50 ms is followed by the next probe at once.
        const double wait = sent + kProbeMs - NowMs();
        if (wait > 0) Sleep(static_cast<DWORD>(wait));
    }
    // The last probe can overrun the requested time, so the real duration is used for the tick
    // count.
    const double elapsed = NowMs() - start;
    const long long cpuAfter = pid ? ProcessCpuTime(pid) : -1;
    if (cpuBefore >= 0 && cpuAfter >= cpuBefore) {
        const double ticks = elapsed / 1000.0 / kTickSeconds;
        // Dividing by 10000 turns 100-ns units into milliseconds. Over 10 s there are 20 ticks, so
        // 5,000,000 units are 500 ms, or 25 ms per tick. Without two valid readings the figure
        // stays -1.
        f.cpuMsPerTick = static_cast<double>(cpuAfter - cpuBefore) / 10000.0 / ticks;
    }
    return f;
}

std::wstring PrepareVeyraFolder(const std::wstring& veyraExe, const wchar_t* tag) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir =
        std::wstring(temp) + L"veyra_" + tag + L"_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    CopyFileW(veyraExe.c_str(), (dir + L"\\Veyra.exe").c_str(), FALSE);
    return dir;
}

void RemoveVeyraFolder(const std::wstring& dir) {
    DeleteFileW((dir + L"\\Veyra.CFG").c_str());
    DeleteFileW((dir + L"\\Veyra.exe").c_str());
    // RemoveDirectoryW removes only an empty folder, so both files go first.
    RemoveDirectoryW(dir.c_str());
}

veyra::SettingsRecord BenchSettings(int tab) {
    veyra::SettingsRecord s = veyra::MakeDefaultSettings();
    s.moreDetails = 1;
    s.selectedTab = static_cast<uint8_t>(tab);
    s.updateInterval = static_cast<float>(kTickSeconds);
    return s;
}

bool WriteSettings(const std::wstring& dir, const veyra::SettingsRecord& settings) {
    const std::vector<uint8_t> bytes = veyra::SerializeSettings(settings);
    HANDLE file = CreateFileW((dir + L"\\Veyra.CFG").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as failure too.
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(file);
    return ok;
}

void PrintFiguresHeader(int nameWidth) {
    std::wprintf(L"  %-*ls CPU per tick   longest answer   longest gap   probes (unanswered)\n", nameWidth, L"");
}

void PrintFigures(const wchar_t* name, int nameWidth, const Figures& f) {
    std::wprintf(L"  %-*ls %8.2f ms    %8.1f ms      %8.1f ms    %d (%d)\n", nameWidth, name, f.cpuMsPerTick,
                 f.maxLatencyMs, f.maxGapMs, f.probes, f.unanswered);
}

}  // namespace bench
