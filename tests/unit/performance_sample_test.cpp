/*
 * Checks how one tick's raw readings become the figures to show. The tests fill a SystemReadings,
 * pass it to BuildSample with a SampleHistory and compare the PerformanceSample that comes back.
 * The history holds the previous counters and BuildSample updates it, so ticks must be fed in time
 * order with the same history, and a fresh one means nothing was read before. The third argument
 * is the interval in seconds that rates are divided by; the fourth is the memory total that the
 * used fraction is taken of.
 */
#include "views/performance/performance_sample.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace veyra {
namespace {

constexpr uint64_t kMiB = 1048576;

// Kernel time includes idle time, so the time passed is kernel plus user, and idle must not exceed
// kernel. Times(100, 200, 0) means 200 units passed, half of them idle.
ProcessorTimes Times(int64_t idle, int64_t kernel, int64_t user) {
    return {idle, kernel, user, 0, 0, 0};
}

// ---- processors -------------------------------------------------------------------------

struct ProcessorCase {
    const char* name;
    ProcessorTimes before, now;
    float use, kernel;  // fractions of the cell
};

// The last case, traced: idle grows by 50, kernel by 100 and user by 100, so 200 units passed.
// Idle is 25 %, which leaves 0.75 in use; idle and user together are 75 %, which leaves 0.25 for
// the kernel.
TEST(PerformanceSample, ProcessorCellsFromTimeDifferences) {
    const ProcessorCase cases[] = {
        {"idle", Times(0, 0, 0), Times(300, 300, 0), 0.0f, 0.0f},
        {"user only", Times(0, 0, 0), Times(0, 0, 300), 1.0f, 0.0f},
        {"half kernel, half idle", Times(0, 0, 0), Times(100, 200, 0), 0.5f, 0.5f},
        // Whole percents: 1 idle unit out of 300 is 100 - 0.
        {"quantised", Times(0, 0, 0), Times(1, 1, 299), 1.0f, 0.0f},
        {"no time passed", Times(5, 9, 7), Times(5, 9, 7), 0.0f, 0.0f},
        {"from a non-zero start", Times(1000, 2000, 500), Times(1050, 2100, 600), 0.75f, 0.25f},
    };
    for (const ProcessorCase& c : cases) {
        SCOPED_TRACE(c.name);
        SampleHistory history;
        // Setting the history by hand stands in for an earlier tick.
        history.processors = {c.before};
        SystemReadings readings;
        readings.processors = {c.now};
        const PerformanceSample s = BuildSample(readings, history, 1, 0);
        ASSERT_EQ(s.processorUse.size(), 1u);
        EXPECT_FLOAT_EQ(s.processorUse[0], c.use);
        EXPECT_FLOAT_EQ(s.processorKernel[0], c.kernel);
        // With one processor the machine's load equals its cell. The exact comparison works
        // because the fractions in the table are exact as floats; one such as 0.67 would differ
        // once widened to double.
        EXPECT_DOUBLE_EQ(s.cpuLoadPercent, c.use * 100.0);
        // The next tick is measured against this one.
        EXPECT_EQ(history.processors[0].user, c.now.user);
        EXPECT_EQ(history.processors[0].idle, c.now.idle);
    }
}

TEST(PerformanceSample, MachineTotalIsTheMeanOfTheCells) {
    SampleHistory history;
    history.processors = {Times(0, 0, 0), Times(0, 0, 0), Times(0, 0, 0), Times(0, 0, 0)};
    SystemReadings readings;
    // The cells come to 1, 0, 0.5 and 1 in use, so the total is 2.5 / 4 = 0.625, and to 0, 0, 0.5
    // and 1 for the kernel, so its mean is 0.375.
    readings.processors = {Times(0, 0, 100), Times(100, 100, 0), Times(50, 100, 0),
                           Times(0, 100, 0)};
    const PerformanceSample s = BuildSample(readings, history, 1, 0);
    EXPECT_DOUBLE_EQ(s.cpuTotal, (1.0 + 0.0 + 0.5 + 1.0) / 4);
    EXPECT_DOUBLE_EQ(s.cpuKernel, (0.0 + 0.0 + 0.5 + 1.0) / 4);
    EXPECT_DOUBLE_EQ(s.cpuLoadPercent, s.cpuTotal * 100);
}

TEST(PerformanceSample, FirstSampleWithoutAnEarlierReadingCountsFromZero) {
    SampleHistory history;  // nothing read before
    SystemReadings readings;
    // Measured from zero, 400 units passed and 100 were idle, which gives 0.75. Disks and adapters
    // differ: their first reading yields no rate.
    readings.processors = {Times(100, 200, 200)};
    const PerformanceSample s = BuildSample(readings, history, 1, 0);
    ASSERT_EQ(history.processors.size(), 1u);
    EXPECT_FLOAT_EQ(s.processorUse[0], 0.75f);
}

// ---- memory --------------------------------------------------------------------------------

struct MemoryCase {
    const char* name;
    MemoryPages pages;
    double modified;
    // Empty when the standby figure was not asked for; the expected standby is then empty too,
    // unless the kernel's split is given.
    std::optional<double> freeAndZero;
    // When set, this replaces the page and counter figures altogether.
    std::optional<MemoryParts> kernel;
    uint64_t total;  // physical bytes the fraction is of
    uint64_t inUse;
    std::optional<double> standby;
    uint64_t available;
    double fraction;
};

TEST(PerformanceSample, MemoryFiguresFromPagesCountersOrTheKernel) {
    // Sizes here are counts of pages: 262,144 pages of 4096 bytes make 1 GiB. Without the kernel's
    // split, memory in use is total less available less modified, 1024 - 256 - 64 = 704 MiB, held
    // at 0 when modified is larger than the rest. Standby is available less free and zero, 256 -
    // 56 = 200 MiB.
    MemoryPages pages;
    pages.pageSize = 4096;
    pages.physicalTotal = 1024 * 256;     // 1 GiB
    pages.physicalAvailable = 1024 * 64;  // 256 MiB
    // In use, modified, standby and free, in that order, adding up to 1024 MiB. Available is the
    // last two together, 374 MiB, not the 256 MiB that the pages report.
    const MemoryParts kernel{600 * kMiB, 50 * kMiB, 200 * kMiB, 174 * kMiB};
    const MemoryCase cases[] = {
        {"windows, standby not asked", pages, 64.0 * kMiB, std::nullopt, std::nullopt, 1024 * kMiB,
         704 * kMiB, std::nullopt, 256 * kMiB, 704.0 / 1024},
        {"windows, standby asked", pages, 64.0 * kMiB, 56.0 * kMiB, std::nullopt, 1024 * kMiB,
         704 * kMiB, 200.0 * kMiB, 256 * kMiB, 704.0 / 1024},
        {"modified beyond what is used", pages, 2048.0 * kMiB, std::nullopt, std::nullopt,
         1024 * kMiB, 0, std::nullopt, 256 * kMiB, 0},
        // A total smaller than what is in use caps the fraction.
        {"fraction at most one", pages, 0, std::nullopt, std::nullopt, 512 * kMiB, 768 * kMiB,
         std::nullopt, 256 * kMiB, 1},
        {"no total", pages, 0, std::nullopt, std::nullopt, 0, 768 * kMiB, std::nullopt, 256 * kMiB,
         0},
        // The kernel's split wins over the counters and gives the standby list always.
        {"kernel", pages, 1, 1, kernel, 1024 * kMiB, 600 * kMiB, 200.0 * kMiB, 374 * kMiB,
         600.0 / 1024},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        SystemReadings readings;
        readings.memory = c.pages;
        readings.modifiedCounter = c.modified;
        readings.freeAndZeroCounter = c.freeAndZero;
        readings.kernelMemory = c.kernel;
        SampleHistory history;
        // The total passed here serves only the fraction; the bytes in use come from the pages.
        // That is how 768 MiB in use can meet a total of 512 and be capped at 1, or a total of 0
        // and give 0 without a division.
        const PerformanceSample s = BuildSample(readings, history, 1, c.total);
        EXPECT_EQ(s.memory.inUseBytes, c.inUse);
        EXPECT_EQ(s.memory.standbyBytes, c.standby);
        EXPECT_EQ(AvailableBytes(s.memory), c.available);
        EXPECT_DOUBLE_EQ(s.memory.fraction, c.fraction);
        EXPECT_DOUBLE_EQ(s.memoryLoadPercent, c.fraction * 100);
        // The kernel case sets both counters to 1, so a counter that slipped through would show up
        // here and in the standby figure.
        EXPECT_DOUBLE_EQ(s.memory.modifiedBytes, c.kernel ? 50.0 * kMiB : c.modified);
    }
}

// ---- disks and adapters over ticks ----------------------------------------------------------

DiskCounters Disk(uint64_t read, uint64_t written, uint64_t idle, uint64_t clock) {
    DiskCounters d;
    d.bytesRead = read;
    d.bytesWritten = written;
    // Idle time and clock must be in the same unit, since activity is the part of the clock's
    // advance that was not idle.
    d.idleTime = idle;
    d.queryTime = clock;
    return d;
}

struct DiskTick {
    std::vector<DiskReading> disks;
    std::vector<DiskFigures> expected;
    double loadPercent;
};

// In the second tick disk 0 reads 4096 bytes in 2 seconds, a rate of 2048, and is idle for
// 15,000,000 of 20,000,000 units, so it is 0.25 active. Disk 3 is idle throughout, and the load is
// the mean of 25 % and 0 %. In the third tick the read counter of disk 0 falls, which zeroes its
// rate but leaves its activity at 0.25, because that comes from the idle time and the clock.
TEST(PerformanceSample, DiskRatesAndActivityAcrossTicks) {
    // Two disks at a 2-second interval; times in 100 ns, 2 s = 20,000,000.
    const DiskTick ticks[] = {
        // The first reading of a disk has no rate and no activity.
        {{{0, Disk(1000, 500, 0, 100)}, {3, Disk(7, 7, 0, 100)}},
         {{0, 0, 0, {}}, {3, 0, 0, {}}},
         0},
        {{{0, Disk(1000 + 4096, 500, 15000000, 20000100)},
          {3, Disk(7, 7 + 2048, 20000000, 20000100)}},
         {{0, 2048, 0, {0.25, 0}}, {3, 0, 1024, {0, 0}}},
         12.5},
        // A counter that went back starts again rather than jumping.
        {{{0, Disk(10, 500, 30000000, 40000100)}, {3, Disk(7, 7 + 2048, 40000000, 40000100)}},
         {{0, 0, 0, {0.25, 0}}, {3, 0, 0, {0, 0}}},
         12.5},
    };
    // Declared outside the loop so that each tick is measured against the one before it.
    SampleHistory history;
    int n = 0;
    for (const DiskTick& tick : ticks) {
        SCOPED_TRACE(n++);
        SystemReadings readings;
        readings.disksRead = true;
        readings.disks = tick.disks;
        const PerformanceSample s = BuildSample(readings, history, 2, 0);
        ASSERT_TRUE(s.disksSampled);
        // Stops the test on a wrong count, because the loop below indexes both lists.
        ASSERT_EQ(s.disks.size(), tick.expected.size());
        for (size_t i = 0; i < s.disks.size(); ++i) {
            EXPECT_EQ(s.disks[i].disk, tick.expected[i].disk);
            EXPECT_DOUBLE_EQ(s.disks[i].readRate, tick.expected[i].readRate);
            EXPECT_DOUBLE_EQ(s.disks[i].writeRate, tick.expected[i].writeRate);
            EXPECT_DOUBLE_EQ(s.disks[i].activity.active, tick.expected[i].activity.active);
        }
        EXPECT_DOUBLE_EQ(s.diskLoadPercent, tick.loadPercent);
    }
}

TEST(PerformanceSample, DisksNotYetDescribedAreNotSampled) {
    SampleHistory history;
    SystemReadings readings;
    readings.disks = {{0, Disk(1, 1, 1, 1)}};  // ignored: not read this tick
    const PerformanceSample s = BuildSample(readings, history, 1, 0);
    EXPECT_FALSE(s.disksSampled);
    EXPECT_TRUE(s.disks.empty());
    // The history stays empty as well, so the first real reading later still counts as a first
    // one.
    EXPECT_TRUE(history.disks.empty());
}

TEST(PerformanceSample, ADiskForgottenStartsAfresh) {
    SampleHistory history;
    SystemReadings readings;
    readings.disksRead = true;
    readings.disks = {{1, Disk(1000, 0, 0, 10)}};
    BuildSample(readings, history, 1, 0);
    // Dropping the entry makes the next reading a first one. Left in place, it would give a rate
    // of 8000, from 9000 - 1000 over one second.
    history.disks.erase(1);
    readings.disks = {{1, Disk(9000, 0, 0, 20)}};
    const PerformanceSample s = BuildSample(readings, history, 1, 0);
    EXPECT_DOUBLE_EQ(s.disks[0].readRate, 0);
}

struct AdapterCase {
    const char* name;
    // Goes into adaptersRead for both ticks. When false, the adapters listed in the readings are
    // ignored and the sample has none.
    bool read;
    std::vector<AdapterReading> first, second;
    std::vector<AdapterFigures> expected;  // of the second tick
    double loadPercent;
};

TEST(PerformanceSample, AdapterRatesAndNetworkLoad) {
    // Link speeds are in bits per second and rates in bytes, hence the 8. The busy adapter
    // receives 30,000 and sends 20,000 bytes in a second, together half of the 100,000 the link
    // carries, so the load is 50 %.
    constexpr uint64_t kLink = 8 * 100000;  // 100,000 bytes per second
    const AdapterCase cases[] = {
        {"one busy adapter",
         true,
         {{5, 1000, 2000, kLink}},
         {{5, 1000 + 30000, 2000 + 20000, kLink}},
         {{5, 30000, 20000}},
         50},
        // The idle adapter adds nothing to the sum but counts in the mean.
        {"busy and idle",
         true,
         {{5, 1000, 2000, kLink}, {9, 10, 10, kLink}},
         {{5, 1000 + 30000, 2000 + 20000, kLink}, {9, 10, 10, kLink}},
         {{5, 30000, 20000}, {9, 0, 0}},
         25},
        // A link speed of 0 gives no utilisation rather than a division by zero.
        {"unknown link speed", true, {{5, 1000, 2000, 0}}, {{5, 2000, 2000, 0}}, {{5, 1000, 0}}, 0},
        {"table failed", false, {{5, 1000, 2000, kLink}}, {{5, 9000, 9000, kLink}}, {}, 0},
    };
    for (const AdapterCase& c : cases) {
        SCOPED_TRACE(c.name);
        SampleHistory history;
        SystemReadings readings;
        readings.adaptersRead = c.read;
        readings.adapters = c.first;
        // The first tick mainly fills the history; the expected figures belong to the second,
        // which must reuse the same history.
        const PerformanceSample first = BuildSample(readings, history, 1, 0);
        for (const AdapterFigures& a : first.adapters) {
            EXPECT_EQ(a.receiveRate, 0);  // no earlier reading
            EXPECT_EQ(a.sendRate, 0);
        }
        readings.adapters = c.second;
        const PerformanceSample s = BuildSample(readings, history, 1, 0);
        ASSERT_EQ(s.adapters.size(), c.expected.size());
        for (size_t i = 0; i < s.adapters.size(); ++i) {
            EXPECT_EQ(s.adapters[i].index, c.expected[i].index);
            EXPECT_DOUBLE_EQ(s.adapters[i].receiveRate, c.expected[i].receiveRate);
            EXPECT_DOUBLE_EQ(s.adapters[i].sendRate, c.expected[i].sendRate);
        }
        EXPECT_DOUBLE_EQ(s.networkLoadPercent, c.loadPercent);
    }
}

TEST(PerformanceSample, AskedForPartsPassThrough) {
    SampleHistory history;
    SystemReadings readings;
    // An empty optional in the readings stays empty in the sample, so "not asked for" can be told
    // apart from a real 0.
    EXPECT_FALSE(BuildSample(readings, history, 1, 0).clockGhz);
    EXPECT_FALSE(BuildSample(readings, history, 1, 0).counts);
    readings.clockGhz = 2.5;
    readings.counts = ProcessCounts{120, 1500, 40000};
    const PerformanceSample s = BuildSample(readings, history, 1, 0);
    EXPECT_EQ(s.clockGhz, 2.5);
    // Must stop the test when the counts are missing, since the next line reads through the
    // optional.
    ASSERT_TRUE(s.counts);
    EXPECT_EQ(s.counts->threads, 1500u);
}

}  // namespace
}  // namespace veyra
