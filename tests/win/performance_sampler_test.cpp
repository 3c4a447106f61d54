// The Performance tab's sampler against the real system, without any window: it measures what
// it is asked for and leaves out the expensive parts that nothing shows.

#include "views/performance/performance_sampler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Samples the live machine, so the tests check ranges and relations between figures rather than
// fixed values. Each one starts a sampler with the processor count, fills a SampleRequest on top
// of PlainRequest and looks at which parts of the returned sample are present. Optional parts that
// were not requested must come back empty.
int LogicalProcessors() {
    return static_cast<int>(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
}

// Switches on no optional part, so each test adds just what it needs. If the memory query fails,
// the total keeps its default.
SampleRequest PlainRequest() {
    SampleRequest r;
    MEMORYSTATUSEX status{sizeof status};
    if (::GlobalMemoryStatusEx(&status)) r.totalPhysicalBytes = status.ullTotalPhys;
    return r;
}

TEST(PerformanceSampler, LeavesOutWhatIsNotAskedFor) {
    PerformanceSampler sampler;
    sampler.Start(LogicalProcessors());
    const veyra::PerformanceSample s = sampler.Sample(PlainRequest());
    EXPECT_EQ(s.processorUse.size(), static_cast<size_t>(LogicalProcessors()));
    EXPECT_EQ(s.processorKernel.size(), s.processorUse.size());
    EXPECT_FALSE(s.counts);
    EXPECT_FALSE(s.processList);
    EXPECT_FALSE(s.clockGhz);
    EXPECT_FALSE(s.disksSampled);
    EXPECT_TRUE(s.adapters.empty());
    EXPECT_EQ(s.networkLoadPercent, 0);
    // Memory is measured on every tick.
    EXPECT_GT(s.memory.pages.pageSize, 0u);
    // Strictly greater, because a running system has some physical memory in use.
    EXPECT_GT(s.memory.pages.physicalTotal, s.memory.pages.physicalAvailable);
    EXPECT_GT(s.memory.inUseBytes, 0u);
    EXPECT_GT(s.memory.fraction, 0);
    EXPECT_LE(s.memory.fraction, 1);
    EXPECT_GE(s.cpuTotal, 0);
    EXPECT_LE(s.cpuTotal, 1);
}

TEST(PerformanceSampler, CountsComeWithTheListTheyAreSummedFrom) {
    PerformanceSampler sampler;
    sampler.Start(LogicalProcessors());
    SampleRequest r = PlainRequest();
    r.processCounts = true;
    r.clock = true;
    const veyra::PerformanceSample s = sampler.Sample(r);
    ASSERT_TRUE(s.counts);
    ASSERT_TRUE(s.processList);
    // An exact match is possible because both come from one process list; two separate snapshots
    // could differ as processes come and go.
    EXPECT_EQ(s.counts->processes, s.processList->size());
    EXPECT_GT(s.counts->processes, 1u);  // this test and the services at least
    EXPECT_GT(s.counts->threads, s.counts->processes);
    EXPECT_GT(s.counts->handles, 0u);
    EXPECT_TRUE(s.clockGhz);

    // The argument decides whether counts are included, independently of the request used above.
    const PerformanceSampler::SystemFigures figures = sampler.ReadSystemFigures(true);
    ASSERT_TRUE(figures.counts);
    EXPECT_EQ(figures.memory.pageSize, s.memory.pages.pageSize);
    EXPECT_FALSE(sampler.ReadSystemFigures(false).counts);
}

TEST(PerformanceSampler, ReadsTheDisksAskedForInTheirOrder) {
    PerformanceSampler sampler;
    sampler.Start(LogicalProcessors());
    std::vector<int32_t> disks;
    const size_t kernelDisks = sampler.FindKernelDisks().size();
    // Inserting at the front reverses the numbers: three disks give {2, 1, 0}. With more than one
    // disk, a result in ascending order would fail.
    for (size_t i = 0; i < kernelDisks; ++i) disks.insert(disks.begin(), static_cast<int32_t>(i));
    if (disks.empty()) disks = {0};  // Windows: the first physical drive
    SampleRequest r = PlainRequest();
    r.disks = true;
    r.diskNumbers = disks;
    // This result is dropped. The sample checked below is the second, with an earlier reading of
    // the same disks behind it.
    sampler.Sample(r);
    const veyra::PerformanceSample s = sampler.Sample(r);
    ASSERT_TRUE(s.disksSampled);
    ASSERT_EQ(s.disks.size(), disks.size());
    for (size_t i = 0; i < disks.size(); ++i) {
        EXPECT_EQ(s.disks[i].disk, disks[i]);
        EXPECT_GE(s.disks[i].activity.active, 0);
        // Activity is a fraction from 0 to 1, while the load below is a percentage from 0 to 100.
        EXPECT_LE(s.disks[i].activity.active, 1);
    }
    EXPECT_GE(s.diskLoadPercent, 0);
    EXPECT_LE(s.diskLoadPercent, 100);
}

TEST(PerformanceSampler, AnAdapterThatIsNotThereGivesNoReading) {
    PerformanceSampler sampler;
    sampler.Start(LogicalProcessors());
    SampleRequest r = PlainRequest();
    // An absent adapter must be left out of the result, not reported as an entry with zeros.
    r.adapterIndices = {-12345};
    const veyra::PerformanceSample s = sampler.Sample(r);
    EXPECT_TRUE(s.adapters.empty());
    EXPECT_EQ(s.networkLoadPercent, 0);
}

}  // namespace
