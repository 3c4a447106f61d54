// Reads the whole machine for the Performance tab once a tick: processor
// times, memory, disks and adapters, into a PerformanceSample. It has no
// window and knows nothing of the page; the caller says what to measure. The
// arithmetic is performance_sample.h's; this side only asks the system.
#pragma once

#include "framework/win.h"
#include "views/performance/kernel_disks.h"
#include "views/performance/performance_counters.h"
#include "views/performance/performance_sample.h"
#include "views/performance/unix_net_counters.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What one tick measures. The counts and the standby list are expensive
// (under Wine a walk of every process and thread, a counter collection), so
// they are measured only while something shows them.
struct SampleRequest {
    double intervalSeconds = 1;
    uint64_t totalPhysicalBytes = 0;
    bool processCounts = false;  // processes, threads and handles
    bool standby = false;        // the standby list
    bool clock = false;          // the processor's current clock
    bool disks = false;          // the disks below; false until they are described
    std::vector<int32_t> diskNumbers;
    std::vector<int32_t> adapterIndices;  // interface indices of the adapters to read
};

class PerformanceSampler {
public:
    PerformanceSampler() = default;
    PerformanceSampler(const PerformanceSampler&) = delete;
    PerformanceSampler& operator=(const PerformanceSampler&) = delete;

    // Takes the first processor reading the first sample is measured against.
    void Start(int processorCount);
    veyra::PerformanceSample Sample(const SampleRequest& request);

    // Outside a tick: the memory pages and, when asked, the process counts
    // with the list they were summed from.
    struct SystemFigures {
        veyra::MemoryPages memory;
        std::optional<veyra::ProcessCounts> counts;
        std::shared_ptr<const std::vector<veyra::ListedProcess>> processList;
    };
    SystemFigures ReadSystemFigures(bool processCounts);
    double ReadClockGhz() const;

    // The disks of a Wine prefix, looked for anew; empty on Windows.
    const std::vector<veyra::KernelDisk>& FindKernelDisks() { return kernelDisks_.Find(); }
    // The ones the last FindKernelDisks found.
    const std::vector<veyra::KernelDisk>& kernelDisks() const { return kernelDisks_.disks(); }
    bool KernelDisksActive() const { return kernelDisks_.Active(); }
    // A disk went: one that comes with its number later starts afresh.
    void ForgetDisk(int32_t disk) { history_.disks.erase(disk); }

private:
    using NtQuerySystemInformationFn = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);

    bool ReadMemoryPages(veyra::MemoryPages& out) const;
    bool ReadPerformanceInfo(SystemFigures& out);
    void ReadMemory(const SampleRequest& request, veyra::SystemReadings& out,
                    std::shared_ptr<const std::vector<veyra::ListedProcess>>& list);
    std::optional<veyra::MemoryParts> ReadKernelMemory();
    void ReadDisks(const SampleRequest& request, veyra::SystemReadings& out);
    bool ReadAdapterTable(const SampleRequest& request, std::vector<veyra::AdapterReading>& out);
    bool ReadAdaptersFromUnix(std::vector<veyra::AdapterReading>& out);
    void ReadProcessorTimes(std::vector<veyra::ProcessorTimes>& out) const;

    int processorCount_ = 1;
    NtQuerySystemInformationFn ntQuerySystemInformation_ = nullptr;
    veyra::SampleHistory history_;
    std::vector<ULONG_PTR> listBuffer_;  // the process list of the counts, kept for its size
    CounterReader modifiedBytes_{L"\\Memory\\Modified Page List Bytes"};
    CounterReader freeAndZeroBytes_{L"\\Memory\\Free & Zero Page List Bytes"};

    // Under Wine the adapters' counters come from /proc/net/dev between two
    // reads of the table, which still tells each adapter's name and speed.
    struct AdapterIdentity {
        std::string unixName;
        uint64_t linkSpeed = 0;
    };
    UnixNetCounters unixNet_;
    bool unixNetTried_ = false;
    std::map<int32_t, AdapterIdentity> adapterIdentities_;  // interface index -> identity
    ULONGLONG identitiesReadAt_ = 0;
    std::vector<veyra::NetDevCounters> netDev_;
    // Under Wine the disks and their counters are the kernel's.
    veyra::KernelDisks kernelDisks_;
    // And the memory's composition.
    veyra::UnixTextFile meminfo_;
    bool kernelMemoryTried_ = false;
    std::string meminfoText_;
};
