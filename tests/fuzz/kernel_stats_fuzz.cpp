// The kernel's disk, mount and memory files are outside text: under Wine any
// program of the machine can mount file systems with odd names, and a file
// cut short by a full buffer ends anywhere. The target reads the same bytes
// as each of the three files and checks what the readers promise: partitions
// resolve to a listed disk, the mount of a path holds it, and the memory
// parts never add up to more than the total.
#include <string_view>

#include "views/performance/kernel_stats.h"

using namespace veyra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::vector<BlockDeviceStats> devices = ParseDiskStats(text);
    for (const BlockDeviceStats& d : devices) {
        const BlockDeviceStats* disk = WholeDiskOf(devices, d.major, d.minor);
        if (!disk || disk->major != d.major || disk < devices.data() || disk >= devices.data() + devices.size())
            __builtin_trap();
        DiskTimes times;
        DiskActivityOf(DiskCountersOf(d, 1000), times);
        const DiskActivity a = DiskActivityOf(DiskCountersOf(*disk, 2000), times);
        if (!(a.active >= 0 && a.active <= 1) || !(a.responseMs >= 0)) __builtin_trap();
    }

    const std::vector<MountPoint> mounts = ParseMountInfo(text);
    for (const MountPoint& m : mounts) {
        const MountPoint* holder = MountOfPath(mounts, m.path + "/x");
        if (!holder || m.path.empty() || m.path.front() != '/') __builtin_trap();
    }

    if (const std::optional<KernelMemory> memory = ParseMeminfo(text)) {
        const MemoryParts p = MemoryPartsOf(*memory);
        if (p.free > memory->total || p.modified > memory->total - p.free ||
            p.standby > memory->total - p.free - p.modified ||
            p.inUse != memory->total - p.free - p.modified - p.standby)
            __builtin_trap();
    }
    return 0;
}
