/*
 * Checks how text from the Linux kernel becomes the figures of a performance view. Disk lines are
 * parsed into running totals, converted to bytes and 100-nanosecond units, and compared with an
 * earlier reading to give activity, response time and rate; the earlier values live in variables
 * the caller keeps between calls. Mount lines tie a path to a device number, and a device number
 * can be traced to its whole disk. Memory lines are split into four parts that add up to the
 * total, and a last test covers the in-use figure on Windows.
 */
#include "views/performance/kernel_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veyra {
namespace {

// Lines as a 6.x kernel writes them (17 or 20 figures; older ones stop at 11).
constexpr const char* kDiskStats =
    "   7       0 loop0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "   8       0 sda 38226 10068 4211658 14959 14456 14446 5017696 20526 0 8456 36469 5031 148 629960 906 1286 77\n"
    "   8       1 sda1 3000 0 60000 900 1200 10 400000 1500 0 700 2400 0 0 0 0\n"
    "   8      16 sdb 10 0 80 2 0 0 0 0 0 2 2\n"
    " 259       0 nvme0n1 500 0 9000 100 600 0 12000 300 2 350 400 0 0 0 0 0 0\n"
    " 259       1 nvme0n1p1 100 0 2000 20 50 0 1000 30 0 40 50 0 0 0 0 0 0\n"
    " 253       0 dm-0 1 2 3\n"
    "garbage line\n";

// Seven of the figures after the name are checked: the first, third, fourth, fifth, seventh,
// eighth and tenth. Those between them count merged requests and transfers in flight, so a shift
// by one place would put a wrong but plausible number into a field.
TEST(DiskStats, ReadsEveryCompleteLine) {
    const std::vector<BlockDeviceStats> all = ParseDiskStats(kDiskStats);
    ASSERT_EQ(all.size(), 6u);  // dm-0 has too few figures, the last line none
    const BlockDeviceStats* sda = FindBlockDevice(all, "sda");
    ASSERT_TRUE(sda);
    EXPECT_EQ(sda->major, 8u);
    EXPECT_EQ(sda->minor, 0u);
    EXPECT_EQ(sda->reads, 38226u);
    EXPECT_EQ(sda->sectorsRead, 4211658u);
    EXPECT_EQ(sda->readMs, 14959u);
    EXPECT_EQ(sda->writes, 14456u);
    EXPECT_EQ(sda->sectorsWritten, 5017696u);
    EXPECT_EQ(sda->writeMs, 20526u);
    EXPECT_EQ(sda->ioMs, 8456u);
    const BlockDeviceStats* sdb = FindBlockDevice(all, "sdb");
    ASSERT_TRUE(sdb);  // the eleven figures of an old kernel are enough
    EXPECT_EQ(sdb->ioMs, 2u);
    EXPECT_FALSE(FindBlockDevice(all, "dm-0"));
}

TEST(DiskStats, PartitionsBelongToTheirDisk) {
    const std::vector<BlockDeviceStats> all = ParseDiskStats(kDiskStats);
    // A partition gives its disk's entry although it has a line of its own, and a whole disk gives
    // itself. Sharing the major number is not enough: 8:1 belongs to sda, but 8:16 is sdb. A
    // device that has no line, such as 0:27, gives null.
    struct Case {
        uint32_t major, minor;
        const char* disk;  // null: not listed
    } cases[] = {
        {8, 0, "sda"}, {8, 1, "sda"}, {8, 16, "sdb"}, {259, 1, "nvme0n1"}, {259, 0, "nvme0n1"}, {0, 27, nullptr},
    };
    for (const Case& c : cases) {
        const BlockDeviceStats* d = WholeDiskOf(all, c.major, c.minor);
        if (!c.disk) {
            EXPECT_FALSE(d) << c.major << ":" << c.minor;
            continue;
        }
        ASSERT_TRUE(d) << c.major << ":" << c.minor;
        EXPECT_EQ(d->name, c.disk) << c.major << ":" << c.minor;
    }
}

TEST(DiskStats, CountersInTheUnitsOfTheDiskPerformanceRequest) {
    BlockDeviceStats d;
    d.reads = 10;
    d.writes = 20;
    d.sectorsRead = 8;       // 4 KB
    d.sectorsWritten = 2048;  // 1 MB
    d.readMs = 3;
    d.writeMs = 40;
    d.ioMs = 25;
    // Sectors count 512 bytes each, so 8 become 4096. Times go from milliseconds to units of 100
    // nanoseconds, a factor of 10,000: 3 ms become 30,000. Idle time is not read from the kernel
    // but is the clock less the busy time, here 25 ms or 250,000 units.
    const DiskCounters c = DiskCountersOf(d, 1'000'000'000);
    EXPECT_EQ(c.bytesRead, 4096u);
    EXPECT_EQ(c.bytesWritten, 1048576u);
    EXPECT_EQ(c.readTime, 30'000u);
    EXPECT_EQ(c.writeTime, 400'000u);
    EXPECT_EQ(c.readCount, 10u);
    EXPECT_EQ(c.writeCount, 20u);
    EXPECT_EQ(c.queryTime, 1'000'000'000u);
    EXPECT_EQ(c.idleTime, 1'000'000'000u - 250'000u);
}

// Two readings of the kernel one second apart: 250 ms with transfers in
// flight, 50 transfers that took 400 ms together, 10 MB written.
TEST(DiskStats, ActivityAndResponseFromTwoReadings) {
    BlockDeviceStats before;
    before.writes = 1000;
    before.writeMs = 5000;
    before.ioMs = 90'000;
    before.sectorsWritten = 1'000'000;
    BlockDeviceStats after = before;
    after.writes += 50;
    after.writeMs += 400;
    after.ioMs += 250;
    after.sectorsWritten += 20480;
    DiskTimes times;
    uint64_t previousWritten = 0;
    const uint64_t clock = 7'000'000'000;  // any clock: only its differences count
    DiskCounters c = DiskCountersOf(before, clock);
    // The first calls only store a baseline in times and previousWritten, so their results are
    // dropped. Without them the second reading would have nothing to be compared with, and the
    // rate would cover everything written since the counter began.
    DiskActivityOf(c, times);
    CounterRate(c.bytesWritten, previousWritten, 1.0);
    // 10,000,000 clock units are one second. Idle time grows by 7,500,000 of them, which leaves
    // 0.25 active; 400 ms over 50 transfers gives 8 ms each; 20480 sectors of 512 bytes are 10 MB.
    c = DiskCountersOf(after, clock + 10'000'000);
    const DiskActivity a = DiskActivityOf(c, times);
    EXPECT_NEAR(a.active, 0.25, 1e-12);
    EXPECT_NEAR(a.responseMs, 8.0, 1e-12);
    EXPECT_DOUBLE_EQ(CounterRate(c.bytesWritten, previousWritten, 1.0), 10.0 * 1048576);
}

TEST(MountInfo, MountsAndTheMountOfAPath) {
    const std::vector<MountPoint> mounts = ParseMountInfo(
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "40 28 8:17 / /home rw - ext4 /dev/sdb1 rw\n"
        "41 40 8:33 / /home/me/My\\040Games rw - ext4 /dev/sdc1 rw\n"
        "42 28 0:50 / /home rw - tmpfs tmpfs rw\n"  // hides the first /home
        "43 28 8:49 / /media/usb/ rw - vfat /dev/sdd1 rw\n"
        "broken\n");
    ASSERT_EQ(mounts.size(), 6u);
    // The kernel writes a space in a path as the octal escape \040, which has to be decoded before
    // the path can match a real one.
    EXPECT_EQ(mounts[3].path, "/home/me/My Games");
    // The deepest mount that contains the path wins, whatever the order of lines: the My Games
    // mount is chosen although the second /home is listed after it. Between mounts on the same
    // path the later one wins, hence 0:50 and not 8:17. A match must end at a path separator, so
    // /homework falls to the root, and the trailing slash of /media/usb/ makes no difference.
    struct Case {
        const char* path;
        uint32_t major, minor;
    } cases[] = {
        {"/root/.wine/dosdevices/c:/", 254, 0},
        {"/", 254, 0},
        {"/home/me/.wine/drive_c", 0, 50},
        {"/home/me/My Games/save", 8, 33},
        {"/home/me/My Gamesx", 0, 50},  // a longer name is not inside the mount
        {"/homework", 254, 0},
        {"/media/usb", 8, 49},
        {"/media/usb/a", 8, 49},
    };
    for (const Case& c : cases) {
        const MountPoint* m = MountOfPath(mounts, c.path);
        ASSERT_TRUE(m) << c.path;
        EXPECT_EQ(m->major, c.major) << c.path;
        EXPECT_EQ(m->minor, c.minor) << c.path;
    }
    // Even with a root mount in the list, a path that does not start at the root belongs to no
    // mount.
    EXPECT_FALSE(MountOfPath(mounts, "relative/path"));
    EXPECT_FALSE(MountOfPath({}, "/"));
}

constexpr const char* kMeminfo =
    "MemTotal:       16000000 kB\n"
    "MemFree:         4000000 kB\n"
    "MemAvailable:   10000000 kB\n"
    "Buffers:          200000 kB\n"
    "Cached:          6000000 kB\n"
    "SwapCached:            0 kB\n"
    "Shmem:            300000 kB\n"
    "Dirty:            150000 kB\n"
    "Writeback:         50000 kB\n"
    "HugePages_Total:       0\n";

TEST(Meminfo, FourPartsThatAddUpToTheTotal) {
    const std::optional<KernelMemory> m = ParseMeminfo(kMeminfo);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->total, 16000000ull * 1024);
    EXPECT_EQ(m->free, 4000000ull * 1024);
    EXPECT_EQ(m->buffers, 200000ull * 1024);
    EXPECT_EQ(m->cached, 6000000ull * 1024);
    EXPECT_EQ(m->shared, 300000ull * 1024);
    EXPECT_EQ(m->dirty, 150000ull * 1024);
    EXPECT_EQ(m->writeback, 50000ull * 1024);

    const MemoryParts p = MemoryPartsOf(*m);
    EXPECT_EQ(p.modified, 200000ull * 1024);                      // dirty + write-back
    // Shared memory is counted in the kernel's Cached figure but is taken out here, and so ends up
    // in use. In kB, 200,000 + 6,000,000 - 300,000 - 200,000 leaves 5,700,000.
    EXPECT_EQ(p.standby, (6200000ull - 300000 - 200000) * 1024);  // the clean page cache
    EXPECT_EQ(p.free, 4000000ull * 1024);
    EXPECT_EQ(p.inUse + p.modified + p.standby + p.free, m->total);
    // In use is what remains after the other three parts, here 6,100,000 kB.
    EXPECT_EQ(p.inUse, (16000000ull - 4000000 - 200000 - 5700000) * 1024);
}

TEST(Meminfo, PartsNeverExceedTheTotal) {
    struct Case {
        const char* what;
        KernelMemory m;
    } cases[] = {
        {"free above the total", {100, 150, 0, 0, 0, 0, 0}},
        {"cache all dirty", {100, 10, 0, 40, 0, 40, 10}},
        {"shared memory above the cache", {100, 10, 5, 20, 60, 0, 0}},
        {"huge figures", {UINT64_MAX, 1, UINT64_MAX, UINT64_MAX, 0, UINT64_MAX, UINT64_MAX}},
    };
    for (const Case& c : cases) {
        const MemoryParts p = MemoryPartsOf(c.m);
        // The order of these checks matters. Each bound subtracts the parts already checked, and
        // since the values are unsigned, a part that was too large would wrap the next bound to a
        // huge number that almost anything satisfies.
        EXPECT_LE(p.free, c.m.total) << c.what;
        EXPECT_LE(p.modified, c.m.total - p.free) << c.what;
        EXPECT_LE(p.standby, c.m.total - p.free - p.modified) << c.what;
        EXPECT_EQ(p.inUse, c.m.total - p.free - p.modified - p.standby) << c.what;
    }
}

// Total and free memory are both required, and lacking either gives an empty result; the remaining
// fields may be absent.
TEST(Meminfo, WithoutTotalOrFreeThereIsNothing) {
    EXPECT_FALSE(ParseMeminfo(""));
    EXPECT_FALSE(ParseMeminfo("MemTotal: 100 kB\n"));
    EXPECT_FALSE(ParseMeminfo("MemFree: 100 kB\nCached: 5 kB\n"));
    EXPECT_TRUE(ParseMeminfo("MemTotal: 100 kB\nMemFree: 5 kB"));  // no final new line
}

// The system's performance information counts the physical total without
// the memory the hardware keeps for itself: in use is that total less the
// available and the modified pages, and nothing more is taken off.
TEST(WindowsMemory, InUseIsTotalLessAvailableAndModified) {
    constexpr uint64_t kGb = 1ull << 30;
    // 16 GB installed, 15.8 GB visible, 6 GB available, 0.5 GB modified.
    EXPECT_EQ(MemoryInUseBytes(15 * kGb + 8 * kGb / 10, 6 * kGb, kGb / 2), 15 * kGb + 8 * kGb / 10 - 6 * kGb - kGb / 2);
    // 8 - 9 and 8 - 7 - 2 would fall below zero, which in unsigned arithmetic wraps to an enormous
    // figure, so the result stops at 0.
    EXPECT_EQ(MemoryInUseBytes(8 * kGb, 9 * kGb, 0), 0u);           // available read a moment later
    EXPECT_EQ(MemoryInUseBytes(8 * kGb, 7 * kGb, 2 * kGb), 0u);     // modified above the rest
    EXPECT_EQ(MemoryInUseBytes(8 * kGb, 2 * kGb, 0), 6 * kGb);
}

}  // namespace
}  // namespace veyra
