// The machine-wide load figures measured by the Performance tab and read by
// the views, the tray icon and the summary window. Numbers are written whole
// by the window thread and read by workers; atomics make each read see either
// the previous or the new sample of a field, never a torn one.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace veyra {

// The four load figures of the latest sample, in percent.
struct LoadPercents {
    double cpu = 0;
    double memory = 0;
    double disk = 0;
    double network = 0;
};

struct SystemLoadSummary {
    std::atomic<int32_t> processCount{0};
    std::atomic<double> cpuLoadPercent{0};
    std::atomic<double> memoryLoadPercent{0};
    std::atomic<double> networkLoadPercent{0};
    std::atomic<double> diskLoadPercent{0};
    std::atomic<uint64_t> memoryInUseBytes{0};
    std::atomic<double> modifiedBytes{0};
    std::atomic<double> standbyBytes{0};
    std::atomic<uint64_t> installedMemoryKb{0};
    std::atomic<uint64_t> totalPhysicalBytes{0};
    std::atomic<int32_t> numaNodeCount{0};
    std::atomic<int32_t> socketCount{0};
    std::atomic<int32_t> coreCount{0};
    std::atomic<int32_t> logicalProcessorCount{0};
    // Written once by the window thread or the description workers before the
    // Performance tab shows them; read only there.
    std::wstring l1CacheText, l2CacheText, l3CacheText;
    std::wstring memoryTypeText;

    // What the summary window and the tray show: the latest sample's load.
    LoadPercents Latest() const {
        return {cpuLoadPercent.load(), memoryLoadPercent.load(), diskLoadPercent.load(), networkLoadPercent.load()};
    }
};

static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);

}  // namespace veyra
