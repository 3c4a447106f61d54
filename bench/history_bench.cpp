// The process history's bounds: the memory of 500 processes over the hour
// and the processor time one second's sample costs, against the program's
// once-a-second pass.
//
//   history_bench.exe [processes] [ended per minute]
//
// The store is fed as the enumeration pass feeds it: every process listed
// each second with growing processor times, working sets and transfer
// counts; `ended per minute` processes end and as many new ones start each
// minute, so ended records are kept and evicted as in a busy hour.

#include "procinfo/process_history.h"

#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

size_t CommittedBytes() {
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc),
                           sizeof pmc);
    return pmc.PagefileUsage;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int processes = argc > 1 ? _wtoi(argv[1]) : 500;
    const int churnPerMinute = argc > 2 ? _wtoi(argv[2]) : 0;
    constexpr int64_t kSecond = 10'000'000;
    constexpr uint64_t kHour = veyra::ProcessHistory::kSeconds;

    struct Proc {
        uint32_t pid;
        int64_t created;
        std::wstring name;
        uint64_t cpu = 0, disk = 0;
    };
    std::vector<Proc> live;
    uint32_t nextPid = 1000;
    int64_t now = 133'000'000'000'000'000;
    for (int i = 0; i < processes; ++i, nextPid += 4)
        live.push_back({nextPid, now - kSecond, L"process" + std::to_wstring(i) + L".exe"});

    const size_t before = CommittedBytes();
    auto* history = new veyra::ProcessHistory();
    std::vector<veyra::ProcessHistory::ProcessSample> samples;
    double worstMs = 0, totalMs = 0;
    const uint64_t seconds = kHour + 120;
    for (uint64_t s = 0; s < seconds; ++s) {
        now += kSecond;
        if (churnPerMinute > 0 && s % 60 == 59) {
            for (int k = 0; k < churnPerMinute && !live.empty(); ++k) {
                history->MarkEnded(live.front().pid, 0, now);
                live.erase(live.begin());
                live.push_back({nextPid, now, L"churn" + std::to_wstring(nextPid) + L".exe"});
                nextPid += 4;
            }
        }
        samples.clear();
        for (Proc& p : live) {
            p.cpu += (p.pid % 7) * 10000;
            p.disk += (p.pid % 5) * 4096;
            samples.push_back({p.pid, p.created, p.name, p.cpu, 8u << 20, 9u << 20, p.disk, {}});
        }
        const auto t0 = std::chrono::steady_clock::now();
        history->AddSecond({now, 12.5, 40, 4}, samples);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        totalMs += ms;
        if (s > kHour) worstMs = std::max(worstMs, ms);
    }
    const size_t after = CommittedBytes();
    const auto t0 = std::chrono::steady_clock::now();
    const auto rows = history->RowsInSpan(0, UINT64_MAX);
    const double spanMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();

    std::printf("history: %d processes (%d ended and started a minute), %llu seconds fed\n",
                processes, churnPerMinute, static_cast<unsigned long long>(seconds));
    std::printf("  records kept              %zu (%zu listed over the whole hour)\n",
                history->ProcessCount(), rows.size());
    std::printf("  store's own count         %.2f MB (budget 24 MB: %s)\n",
                history->MemoryBytes() / 1048576.0,
                history->MemoryBytes() <= (size_t{24} << 20) ? "met" : "NOT met");
    std::printf("  committed memory growth   %.2f MB\n", (after - before) / 1048576.0);
    std::printf("  one second's sample       %.3f ms mean, %.3f ms worst after the first hour\n",
                totalMs / double(seconds), worstMs);
    std::printf("  share of one core         %.3f %%\n", totalMs / double(seconds) / 10.0);
    std::printf("  whole-hour span query     %.2f ms\n", spanMs);
    delete history;

    // What the recorder asks the system for each second besides the pass's
    // process list: the processor times and the memory status.
    constexpr int kCalls = 1000;
    const auto m0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
        FILETIME idle, kernel, user;
        ::GetSystemTimes(&idle, &kernel, &user);
        MEMORYSTATUSEX memory{};
        memory.dwLength = sizeof memory;
        ::GlobalMemoryStatusEx(&memory);
    }
    const double machineMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m0).count() / kCalls;
    std::printf("  machine figures a second  %.3f ms (processor times and memory status)\n", machineMs);
    return 0;
}
