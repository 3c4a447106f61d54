// The Linux kernel's own disk and memory figures, as /proc/diskstats,
// /proc/self/mountinfo and /proc/meminfo write them. Under Wine there is no
// disk performance request and no memory-list counter; these files hold the
// figures Windows would report, and the program reads them through the drive
// that maps the Unix root. Pure C++: no Windows headers.
#pragma once

#include "views/performance/perf_math.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veyra {

// ---- /proc/diskstats ---------------------------------------------------------------

// One block device's counters. Sectors are always 512 bytes here, times are
// milliseconds.
struct BlockDeviceStats {
    uint32_t major = 0, minor = 0;
    std::string name;  // "sda", "sda1", "nvme0n1p2"
    uint64_t reads = 0, sectorsRead = 0, readMs = 0;
    uint64_t writes = 0, sectorsWritten = 0, writeMs = 0;
    uint64_t ioMs = 0;  // time with at least one transfer in progress
};

// The devices of the file's text, in its order; a line without the eleven
// figures after major, minor and name is left out.
std::vector<BlockDeviceStats> ParseDiskStats(std::string_view text);

const BlockDeviceStats* FindBlockDevice(const std::vector<BlockDeviceStats>& devices, std::string_view name);

// The whole disk a device belongs to: itself for a disk, for a partition the
// disk listed before it with the same major number whose name begins its own
// ("sda" for "sda2", "nvme0n1" for "nvme0n1p1"). Null when the number is not
// listed.
const BlockDeviceStats* WholeDiskOf(const std::vector<BlockDeviceStats>& devices, uint32_t major, uint32_t minor);

// A disk's readings in the units of the system's disk performance request
// (100 ns) at the clock `clock100ns`, which must run at the kernel's pace
// (any monotonic clock; only its differences count).
DiskCounters DiskCountersOf(const BlockDeviceStats& disk, uint64_t clock100ns);

// ---- /proc/self/mountinfo -----------------------------------------------------------

struct MountPoint {
    uint32_t major = 0, minor = 0;
    std::string path;  // the mount point, its octal escapes decoded
};

std::vector<MountPoint> ParseMountInfo(std::string_view text);

// The mount that holds `unixPath` (an absolute path): the one with the
// longest mount point that is the path or one of its parent folders; the
// later of two mounts on the same point hides the earlier. Null when none.
const MountPoint* MountOfPath(const std::vector<MountPoint>& mounts, std::string_view unixPath);

// ---- /proc/meminfo ---------------------------------------------------------------------

// The figures the memory composition needs, in bytes.
struct KernelMemory {
    uint64_t total = 0;      // MemTotal
    uint64_t free = 0;       // MemFree
    uint64_t buffers = 0;    // Buffers
    uint64_t cached = 0;     // Cached: the page cache, dirty pages and shared memory included
    uint64_t shared = 0;     // Shmem: in the page cache but not droppable
    uint64_t dirty = 0;      // Dirty
    uint64_t writeback = 0;  // Writeback
};

// Nothing when MemTotal or MemFree is missing.
std::optional<KernelMemory> ParseMeminfo(std::string_view text);

// Memory in the four parts of the composition bar, as Windows counts them:
// pages that must be written before reuse (modified), clean cached pages
// that can be dropped (standby), free pages, and the rest (in use). The four
// add up to the total.
struct MemoryParts {
    uint64_t inUse = 0;
    uint64_t modified = 0;
    uint64_t standby = 0;
    uint64_t free = 0;
};
MemoryParts MemoryPartsOf(const KernelMemory& memory);

// ---- Windows memory figures ---------------------------------------------------------------

// Memory in use from the system's performance information: the physical
// total (which already leaves out what the hardware reserves) less the
// available and the modified pages; never below 0.
uint64_t MemoryInUseBytes(uint64_t physicalTotalBytes, uint64_t availableBytes, uint64_t modifiedBytes);

}  // namespace veyra
