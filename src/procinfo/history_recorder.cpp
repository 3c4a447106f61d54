/*
 * Turns each accepted enumeration pass into one machine sample and one sample per listed process,
 * and hands them to the store together. CPU use is the change between two samples, so the previous
 * tick and the idle and busy totals live on between calls, outside the lock, which holds only
 * while one thread calls OnPass. System calls and sample building come before the lock, so readers
 * wait only for the store's own work.
 */
#include "procinfo/history_recorder.h"

#include <cstdlib>

namespace veyra {

namespace {

// A pass that comes this soon after the last sample is not a new second.
constexpr ULONGLONG kMinSampleGapMs = 900;

uint64_t Ticks(const FILETIME& t) {
    return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
}

int64_t WallTimeNow() {
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    return static_cast<int64_t>(Ticks(now));
}

}  // namespace

// The variable is looked up once, on the first call, and an empty value counts as unset. The
// recorder is never deleted, so the pointer stays good until the process ends.
HistoryRecorder* HistoryRecorder::Instance() {
    static HistoryRecorder* const recorder = [] {
        const char* off = std::getenv("VEYRA_NO_HISTORY");
        return off && *off ? nullptr : new HistoryRecorder();
    }();
    return recorder;
}

HistoryRecorder::HistoryRecorder() {
    processors_ = std::max<DWORD>(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS), 1);
}

void HistoryRecorder::OnPass(const std::vector<ListedProcess>& list) {
    const ULONGLONG tick = ::GetTickCount64();
    if (lastSampleTick_ != 0 && tick - lastSampleTick_ < kMinSampleGapMs) return;
    // Only an accepted pass moves the mark: after a sample at 1000 ms, a pass at 1500 is dropped
    // and one at 2000 is taken.
    lastSampleTick_ = tick;

    ProcessHistory::MachineSample machine;
    machine.wallTime = WallTimeNow();
    machine.processors = processors_;
    FILETIME idle{}, kernel{}, user{};
    if (::GetSystemTimes(&idle, &kernel, &user)) {
        // Kernel time includes the idle time.
        const uint64_t idleNow = Ticks(idle);
        const uint64_t busyNow = Ticks(kernel) + Ticks(user) - idleNow;
        const uint64_t idleDelta = idleNow - lastIdle_, busyDelta = busyNow - lastBusy_;
        // The first sample has no earlier totals and leaves cpuPercent unset. Deltas of 80 idle,
        // 90 kernel and 10 user make 20 busy, so 20 percent.
        if (lastIdle_ != 0 && idleDelta + busyDelta > 0)
            machine.cpuPercent = 100.0 * double(busyDelta) / double(idleDelta + busyDelta);
        lastIdle_ = idleNow;
        lastBusy_ = busyNow;
    }
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (::GlobalMemoryStatusEx(&memory) && memory.ullTotalPhys > 0)
        machine.memoryPercent =
            100.0 * double(memory.ullTotalPhys - memory.ullAvailPhys) / double(memory.ullTotalPhys);

    samples_.clear();
    for (const ListedProcess& p : list) {
        ProcessHistory::ProcessSample s;
        s.pid = p.pid;
        s.created = p.created;
        // The names the Details tab gives the two system entries.
        s.name =
            p.pid == 0 ? std::wstring_view(L"System Idle Process") : std::wstring_view(p.imageName);
        s.cpuTime = p.kernelTime + p.userTime;
        s.workingSet = p.workingSet;
        s.peakWorkingSet = p.peakWorkingSet;
        if (p.hasTransfers) s.diskBytes = p.transferBytes;
        samples_.push_back(s);
    }
    std::lock_guard lock(lock_);
    store_.AddSecond(machine, samples_);
}

void HistoryRecorder::OnEnded(uint32_t pid, HANDLE handle) {
    std::optional<uint32_t> exitCode;
    DWORD code = 0;
    // A running process reports STILL_ACTIVE (259), so that value leaves the exit code empty, as a
    // null handle or a failed call does.
    if (handle && ::GetExitCodeProcess(handle, &code) && code != STILL_ACTIVE) exitCode = code;
    const int64_t now = WallTimeNow();
    std::lock_guard lock(lock_);
    store_.MarkEnded(pid, exitCode, now);
}

void HistoryRecorder::OnFacts(uint32_t pid, const std::wstring& path,
                              const std::wstring& commandLine) {
    std::lock_guard lock(lock_);
    store_.SetFacts(pid, path, commandLine);
}

}  // namespace veyra
