// Reading the hardware behind the Performance tab's graphs from the system:
// processor brand and topology, the firmware's memory devices, each disk's
// letters and sizes, each adapter's addresses. The texts are made by the pure
// code of hardware_facts.h; this side only asks the system.
#pragma once

#include "framework/win.h"

#include "app/system_load.h"
#include "views/performance/hardware_facts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace veyra {

struct ProcessorFacts {
    std::wstring processorName;  // empty when the registry has none
    uint32_t ratedMhz = 0;       // 0 when the registry has none
    int32_t processorCount = 1;
};

// Brand and rated clock from the registry, then the topology; the processor
// count is the logical processor count (the system's count when that is 0).
ProcessorFacts ReadProcessorFacts(SystemLoadSummary& load);

// Topology and cache texts into `load`. On failure nothing changes.
bool ReadLogicalProcessorInfo(SystemLoadSummary& load);

// The processor description block's value text from what `load` holds.
std::wstring ProcessorDescription(uint32_t ratedMhz, const SystemLoadSummary& load);

// The raw firmware table (SMBIOS): from WMI, or from the firmware-table call
// when WMI yields no table (Wine, some Windows builds).
bool ReadSmbiosTables(SmbiosBuffer& buffer);

// The memory devices of the firmware table; all empty without one.
MemoryModules ReadMemoryModules();

// What the workers found out about one disk.
struct DiskDescription {
    int32_t disk = 0;
    std::wstring volumes;  // " C: D:", or a single blank
    std::wstring value;    // description block value text
};

// Letters, capacity and formatted size of disk `disk` (worker thread).
DiskDescription DescribeDisk(int32_t disk);

// The outcome of one batch of disk rows, handed to the window thread.
struct DiskBatch {
    std::vector<DiskDescription> disks;
    std::vector<DriveOnDisk> associations;  // from WMI, for disks whose letters were not found
};

// Appends the system-disk and page-file words to every disk of the batch and,
// when some disk had no letters, asks WMI which drive lies on which disk
// (worker thread, after every DescribeDisk of the batch).
void FinishDiskDescriptions(DiskBatch& batch);

// Describes `disks` on worker threads, one per disk, and a finishing worker
// that waits for them; it posts `message` to `target` with a DiskBatch* as
// lParam, which the receiver owns. `describe` stands in for DescribeDisk
// where the disks are not the system's physical drives (Wine).
void StartDiskDescriptions(HWND target, UINT message, std::vector<int32_t> disks,
                           std::function<DiskDescription(int32_t)> describe = DescribeDisk);

struct AdapterDescription {
    int32_t ifIndex = 0;
    bool wireless = false;
    std::wstring typeName;     // "以太网" or "无线网络"
    std::wstring description;  // the adapter's description
    std::wstring value;        // description block value text
};

// Every Ethernet and wireless adapter with its description value.
std::vector<AdapterDescription> DescribeAdapters();

}  // namespace veyra
