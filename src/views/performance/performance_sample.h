// One sample of the whole machine for the Performance tab, and how it is made
// from what the system reported on a tick: processor times, memory pages,
// disk and adapter counters. The counters only grow, so rates and shares come
// from the difference to the previous tick, which a SampleHistory keeps.
// Pure C++: no Windows headers; the system is read by PerformanceSampler.
//
// Units: rates are bytes per second, fractions 0..1, processor times 100 ns.
#pragma once

#include "procinfo/table_logic.h"
#include "views/performance/kernel_stats.h"
#include "views/performance/perf_math.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace veyra {

// ---- what the system reported ---------------------------------------------------------

// One logical processor's times, in the layout the system fills them in.
struct ProcessorTimes {
    int64_t idle;
    int64_t kernel;  // includes idle
    int64_t user;
    int64_t dpc;
    int64_t interrupt;
    uint32_t interruptCount;
};
static_assert(sizeof(ProcessorTimes) == 48);

// The memory half of the system's performance information, in pages.
struct MemoryPages {
    uint64_t pageSize = 0;  // bytes
    uint64_t physicalTotal = 0;
    uint64_t physicalAvailable = 0;
    uint64_t commitTotal = 0;
    uint64_t commitLimit = 0;
    uint64_t commitPeak = 0;
    uint64_t kernelPaged = 0;
    uint64_t kernelNonpaged = 0;
};

// The sums over the system's process list.
struct ProcessCounts {
    uint32_t processes = 0;
    uint32_t threads = 0;
    uint32_t handles = 0;
};

struct DiskReading {
    int32_t disk = 0;  // the disk's number
    DiskCounters counters;
};

struct AdapterReading {
    int32_t index = 0;      // interface index
    uint64_t received = 0;  // octets so far
    uint64_t sent = 0;
    uint64_t linkSpeed = 0;  // bits per second
};

// Everything one tick read, raw.
struct SystemReadings {
    std::vector<ProcessorTimes> processors;  // one per logical processor
    MemoryPages memory;
    std::optional<ProcessCounts> counts;  // read only when asked for
    // The memory lists: the kernel's own split where there is one (Wine),
    // otherwise the two counters, free-and-zero only when asked for.
    std::optional<MemoryParts> kernelMemory;
    double modifiedCounter = 0;
    std::optional<double> freeAndZeroCounter;
    bool disksRead = false;  // false until the disk descriptions are in
    std::vector<DiskReading> disks;
    bool adaptersRead = false;             // false when the interface table failed
    std::vector<AdapterReading> adapters;  // only adapters with a row
    std::optional<double> clockGhz;        // read only when asked for
};

// ---- the sample ----------------------------------------------------------------------------

struct MemorySample {
    MemoryPages pages;
    uint64_t inUseBytes = 0;
    double modifiedBytes = 0;
    std::optional<double> standbyBytes;      // measured only when asked for
    std::optional<MemoryParts> kernelParts;  // the kernel's own split, where there is one
    double fraction = 0;                     // in use over the physical total, at most 1
};

// What can be had at once: standby and free memory. Under Wine that is the
// kernel's free and clean cached memory.
uint64_t AvailableBytes(const MemorySample& memory);

struct DiskFigures {
    int32_t disk = 0;
    double readRate = 0;
    double writeRate = 0;
    DiskActivity activity;
};

struct AdapterFigures {
    int32_t index = 0;
    double receiveRate = 0;
    double sendRate = 0;
};

struct PerformanceSample {
    // Per logical processor, in whole percent as fractions.
    std::vector<float> processorUse;
    std::vector<float> processorKernel;
    double cpuTotal = 0;   // mean of processorUse
    double cpuKernel = 0;  // mean of processorKernel
    std::optional<double> clockGhz;

    MemorySample memory;
    std::optional<ProcessCounts> counts;
    // The process list the counts were summed from, for the process pass.
    std::shared_ptr<const std::vector<ListedProcess>> processList;

    bool disksSampled = false;
    std::vector<DiskFigures> disks;
    std::vector<AdapterFigures> adapters;

    // The machine-load summary's figures.
    double cpuLoadPercent = 0;
    double memoryLoadPercent = 0;
    double diskLoadPercent = 0;     // mean active time of the disks sampled
    double networkLoadPercent = 0;  // mean utilisation of the busy adapters
};

// ---- between ticks ----------------------------------------------------------------------

// The previous readings the rates are taken against.
struct SampleHistory {
    std::vector<ProcessorTimes> processors;
    struct Disk {
        uint64_t previousRead = 0;  // 0 = no reading yet
        uint64_t previousWritten = 0;
        DiskTimes times;
    };
    std::map<int32_t, Disk> disks;  // by disk number
    struct Adapter {
        uint64_t previousReceived = 0;
        uint64_t previousSent = 0;
    };
    std::map<int32_t, Adapter> adapters;  // by interface index
};

// The memory figures of one reading; `totalPhysicalBytes` is the machine's
// physical memory the fraction is taken of.
MemorySample MemorySampleOf(const SystemReadings& readings, uint64_t totalPhysicalBytes);

// The whole sample of one tick, moving `history` on to these readings.
PerformanceSample BuildSample(const SystemReadings& readings, SampleHistory& history,
                              double intervalSeconds, uint64_t totalPhysicalBytes);

}  // namespace veyra
