#include "procinfo/process_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace veyra {
namespace {

constexpr int64_t kSecond = 10'000'000;  // FILETIME units
constexpr int64_t kStart = 133'000'000'000'000'000;
constexpr uint64_t kHour = ProcessHistory::kSeconds;

// A machine of `processors` whose processes are fed one second at a time:
// each second a process is given a share of one core (percent of a core),
// from which its processor time grows.
class HistoryFixture : public ::testing::Test {
protected:
    struct Proc {
        uint32_t pid;
        int64_t created;
        std::wstring name;
        double corePercent = 0;
        uint64_t cpuTime = 0;
        uint64_t workingSet = 4096 * 1024;
        std::optional<uint64_t> disk;
    };

    // One second passes; the listed processes ran at their shares during it.
    void Tick(double machineCpu = 10) {
        now += kSecond;
        std::vector<ProcessHistory::ProcessSample> samples;
        for (Proc& p : live) {
            if (p.created < now - kSecond)
                p.cpuTime += static_cast<uint64_t>(p.corePercent / 100 * kSecond);
            else
                p.cpuTime += static_cast<uint64_t>(p.corePercent / 100 * double(now - p.created));
            if (p.disk) *p.disk += 3000;
            samples.push_back(
                {p.pid, p.created, p.name, p.cpuTime, p.workingSet, p.workingSet, p.disk, {}});
        }
        history.AddSecond({now, machineCpu, 40, processors}, samples);
    }
    void Ticks(uint64_t n) {
        for (uint64_t i = 0; i < n; ++i) Tick();
    }
    Proc& Start(uint32_t pid, const std::wstring& name, double corePercent) {
        // Born half a second before the next sample.
        live.push_back({pid, now + kSecond / 2, name, corePercent});
        return live.back();
    }
    void Stop(uint32_t pid, std::optional<uint32_t> exitCode) {
        live.erase(
            std::remove_if(live.begin(), live.end(), [&](const Proc& p) { return p.pid == pid; }),
            live.end());
        history.MarkEnded(pid, exitCode, now);
    }
    std::optional<ProcessHistory::SpanRow> Row(uint64_t first, uint64_t last, uint32_t pid) const {
        for (const auto& row : history.RowsInSpan(first, last))
            if (row.pid == pid) return row;
        return std::nullopt;
    }

    ProcessHistory history;
    std::vector<Proc> live;
    int64_t now = kStart;
    uint32_t processors = 4;
};

TEST_F(HistoryFixture, SpanAverageIsTheProcessShareOverItsOwnSamplesInTheSpan) {
    Start(100, L"idle.exe", 0);
    Ticks(10);                     // samples 0..9
    Start(200, L"burn.exe", 100);  // one whole core of four
    Ticks(5);                      // samples 10..14
    Stop(200, 7);
    Ticks(10);  // samples 15..24

    struct Case {
        const char* name;
        uint64_t first, last;
        bool listed;
        double cpu;
    };
    const Case cases[] = {
        {"exactly its life", 10, 14, true, 25},   {"a span wider than its life", 5, 20, true, 25},
        {"the whole hour", 0, 1000000, true, 25}, {"its last two seconds", 13, 14, true, 25},
        {"one moment inside", 12, 12, true, 25},  {"before it started", 0, 9, false, 0},
        {"after it ended", 15, 24, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = Row(c.first, c.last, 200);
        ASSERT_EQ(row.has_value(), c.listed);
        if (!row) continue;
        // Its first sample covers the half second since its birth.
        EXPECT_NEAR(row->spanCpuPercent, c.cpu, 0.02);
        EXPECT_TRUE(row->ended);
        EXPECT_EQ(row->exitCode, 7u);
        EXPECT_EQ(row->endTime, kStart + 15 * kSecond);
        EXPECT_NEAR(row->peakCpuPercent, 25, 0.02);
        EXPECT_EQ(row->cpuTime, static_cast<uint64_t>(4.5 * kSecond));
    }
    const auto idle = Row(0, 24, 100);
    ASSERT_TRUE(idle);
    EXPECT_FALSE(idle->ended);
    EXPECT_EQ(idle->endTime, 0);
    EXPECT_EQ(idle->spanCpuPercent, 0);
}

TEST_F(HistoryFixture, RingWrapsKeepingTheLastHourAndEvictsEndedProcessesOlderThanIt) {
    Tick();  // a first sample without processes: every share below has an interval
    Start(1, L"lives.exe", 50);
    Start(2, L"early.exe", 10);
    Ticks(100);
    Stop(2, 0);
    Start(3, L"late.exe", 20);
    Ticks(10);
    Stop(3, 1);

    struct Case {
        const char* name;
        uint64_t extraTicks;  // after sample 110
        bool earlyKept;
        bool lateKept;
    };
    // early.exe's last sample is 100, late.exe's 110, and 111 samples are
    // in. Sample i leaves the ring once SampleCount() passes i + kHour.
    const Case cases[] = {
        {"within the hour", 0, true, true},
        {"early's last sample is the oldest kept", kHour + 100 - 111, true, true},
        {"early's last sample just left", 1, false, true},
        {"late's last sample just left", 10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ticks(c.extraTicks);
        EXPECT_EQ(Row(0, UINT64_MAX, 2).has_value(), c.earlyKept);
        EXPECT_EQ(Row(0, UINT64_MAX, 3).has_value(), c.lateKept);
        const auto lives = Row(0, UINT64_MAX, 1);
        ASSERT_TRUE(lives);
        EXPECT_NEAR(lives->spanCpuPercent, 12.5, 0.02);
        EXPECT_EQ(history.OldestIndex() + std::min<uint64_t>(history.SampleCount(), kHour),
                  history.SampleCount());
    }
    EXPECT_EQ(history.ProcessCount(), 1u);
    // The times of kept indices survive the wrap; the oldest is an hour back.
    const uint64_t newest = history.SampleCount() - 1;
    EXPECT_EQ(history.TimeAt(newest) - history.TimeAt(history.OldestIndex()),
              int64_t(kHour - 1) * kSecond);
    EXPECT_EQ(history.IndexAt(history.TimeAt(newest) - 30 * kSecond), newest - 30);
    EXPECT_EQ(history.IndexAt(history.TimeAt(newest) - 30 * kSecond - kSecond / 3), newest - 30);
    EXPECT_EQ(history.IndexAt(kStart), history.OldestIndex());
}

TEST_F(HistoryFixture, AWrappedRingAveragesOnlyTheNewSamples) {
    Proc& p = Start(5, L"changes.exe", 80);
    Ticks(kHour);
    p.corePercent = 40;  // a quarter of the shares from here on
    Ticks(kHour / 2);
    const uint64_t newest = history.SampleCount() - 1;
    const auto recent = Row(newest - kHour / 2 + 1, newest, 5);
    ASSERT_TRUE(recent);
    EXPECT_NEAR(recent->spanCpuPercent, 10, 0.02);
    const auto all = Row(0, newest, 5);
    ASSERT_TRUE(all);
    EXPECT_NEAR(all->spanCpuPercent, 15, 0.02);
    EXPECT_NEAR(all->peakCpuPercent, 20, 0.02);
    const auto points = history.PointsOf(all->id, 0, newest);
    EXPECT_EQ(points.size(), kHour);
}

TEST_F(HistoryFixture, AnEndedProcessGivesBackTheChunksOfSamplesThatLeftTheHour) {
    Tick();
    Start(9, L"ended.exe", 40);
    Ticks(1000);  // samples 1..1000
    Stop(9, 0);
    const size_t atEnd = history.MemoryBytes();
    Ticks(3000);  // the oldest kept sample is now 401
    EXPECT_LT(history.MemoryBytes(), atEnd);
    const auto row = Row(0, UINT64_MAX, 9);
    ASSERT_TRUE(row);
    EXPECT_NEAR(row->spanCpuPercent, 10, 0.02);
    EXPECT_EQ(history.PointsOf(row->id, 0, UINT64_MAX).size(), 1000u - history.OldestIndex() + 1);
}

TEST_F(HistoryFixture, AnEndedProcessStillListedIsNotStartedAgainButAReusedIdIs) {
    Start(40, L"first.exe", 0);
    Ticks(3);
    // Ended, yet listed a while longer (as while a handle to it is open).
    history.MarkEnded(40, 3, now);
    Ticks(3);
    auto rows = history.RowsInSpan(0, UINT64_MAX);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].ended);
    EXPECT_EQ(rows[0].exitCode, 3u);
    // A new process with the same id and another creation time.
    live.clear();
    Start(40, L"second.exe", 0);
    Ticks(2);
    rows = history.RowsInSpan(0, UINT64_MAX);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].name, L"second.exe");
    EXPECT_FALSE(rows[1].ended);
    // A pass that no longer lists a running process ends it; the exit code
    // that comes after is given to it.
    live.clear();
    Tick();
    history.MarkEnded(40, 9, now);
    rows = history.RowsInSpan(0, UINT64_MAX);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[1].ended);
    EXPECT_EQ(rows[1].exitCode, 9u);
    EXPECT_EQ(rows[0].exitCode, 3u);

    // An id taken by a newcomer within one pass: the pass ends the old record
    // and starts one for the newcomer; the exit code told after it belongs
    // to the old one.
    live.clear();
    Start(60, L"old.exe", 0);
    Ticks(2);
    live.clear();
    Start(60, L"new.exe", 0);
    Tick();
    history.MarkEnded(60, 5, now);
    rows = history.RowsInSpan(0, UINT64_MAX);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].name, L"old.exe");
    EXPECT_TRUE(rows[2].ended);
    EXPECT_EQ(rows[2].exitCode, 5u);
    EXPECT_EQ(rows[3].name, L"new.exe");
    EXPECT_FALSE(rows[3].ended);
}

TEST_F(HistoryFixture, FactsArriveBeforeOrAfterTheFirstSample) {
    history.SetFacts(10, L"C:\\a.exe", L"a.exe -x");
    Start(10, L"a.exe", 0);
    Start(11, L"b.exe", 0);
    Tick();
    history.SetFacts(11, L"C:\\b.exe", L"b.exe");
    const auto a = Row(0, 0, 10);
    const auto b = Row(0, 0, 11);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->path, L"C:\\a.exe");
    EXPECT_EQ(a->commandLine, L"a.exe -x");
    EXPECT_EQ(b->path, L"C:\\b.exe");
}

TEST_F(HistoryFixture, DiskRateAndWorkingSetPerSample) {
    Proc& p = Start(7, L"io.exe", 0);
    p.disk = 0;
    p.workingSet = 12345 * 1024;
    Ticks(3);
    const auto row = Row(0, 2, 7);
    ASSERT_TRUE(row);
    const auto points = history.PointsOf(row->id, 0, 2);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].diskRate, 0u);  // no interval yet
    EXPECT_EQ(points[1].diskRate, 3000u);
    EXPECT_EQ(points[2].workingSet, 12345u * 1024);
    EXPECT_EQ(points[2].netRate, 0u);
    EXPECT_EQ(row->peakWorkingSet, 12345u * 1024);
}

TEST(QuantiseRate, ExactBelowTheMantissaAndCloseAbove) {
    struct Case {
        uint64_t value;
        uint64_t expanded;
    };
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {2047, 2047},
        {2048, 2048},
        {4098, 4100},  // halfway between steps of 4 rounds up
        {1'000'000'000, 999'817'216},
        {UINT64_MAX, uint64_t{2047} << 31},  // saturates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ExpandRate(QuantiseRate(c.value)), c.expanded);
    }
    for (uint64_t v = 1; v < (uint64_t{1} << 40); v = v * 3 + 1) {
        const double back = double(ExpandRate(QuantiseRate(v)));
        EXPECT_LE(std::abs(back - double(v)) / double(v), 1.0 / 1024) << v;
    }
}

TEST_F(HistoryFixture, FiveHundredProcessesOverTheHourFitTheBudget) {
    for (uint32_t i = 0; i < 500; ++i)
        Start(1000 + 4 * i, L"process" + std::to_wstring(i) + L".exe", 1);
    Ticks(kHour + 10);
    EXPECT_EQ(history.ProcessCount(), 500u);
    EXPECT_LT(history.MemoryBytes(), size_t{24} << 20);
}

}  // namespace
}  // namespace veyra
