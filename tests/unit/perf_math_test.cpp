#include "app/uptime_clock.h"
#include "views/performance/perf_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace veyra {
namespace {

// ---- scale ladders ------------------------------------------------------------------------

struct LadderCase {
    double rate;  // bytes per second
    const wchar_t* label;
    double scale;
};

TEST(ScaleLadder, DiskRungBoundaries) {
    const LadderCase cases[] = {
        {0, L"100 KB/s", 102400},
        {199 * 1024.0 + 1023, L"100 KB/s", 102400},
        {150 * 1024.0, L"100 KB/s", 102400},  // the first rung reaches 199 KB
        {200 * 1024.0, L"500 KB/s", 512000},
        {499 * 1024.0 + 1023, L"500 KB/s", 512000},
        {500 * 1024.0, L"1 MB/s", 1048576},
        {1048575, L"1 MB/s", 1048576},
        {1048576, L"5 MB/s", 5242880},
        {4 * 1048576.0 + 1048575, L"5 MB/s", 5242880},
        {5 * 1048576.0, L"10 MB/s", 10485760},
        {9 * 1048576.0 + 1048575, L"10 MB/s", 10485760},
        {10 * 1048576.0, L"50 MB/s", 52428800},
        {49 * 1048576.0 + 1048575, L"50 MB/s", 52428800},
        {50 * 1048576.0, L"100 MB/s", 104857600},
        {99 * 1048576.0 + 1048575, L"100 MB/s", 104857600},
        {100 * 1048576.0, L"250 MB/s", 262144000},
        {249 * 1048576.0 + 1048575, L"250 MB/s", 262144000},
        {250 * 1048576.0, L"500 MB/s", 524288000},
        {499 * 1048576.0 + 1048575, L"500 MB/s", 524288000},
        {500 * 1048576.0, L"1000 MB/s", 1048576000},
        {600 * 1048576.0, L"1000 MB/s", 1048576000},
        {1e15, L"1000 MB/s", 1048576000},  // however large, the top rung
    };
    for (const LadderCase& c : cases) {
        // The larger of the two rates decides, whichever it is.
        for (const RateScale s : {DiskScaleFor(c.rate, 0), DiskScaleFor(0, c.rate), DiskScaleFor(c.rate, c.rate / 2)}) {
            EXPECT_EQ(std::wstring(s.label), c.label) << c.rate;
            EXPECT_EQ(s.scale, c.scale) << c.rate;
        }
    }
}

TEST(ScaleLadder, NetworkRungsReadInBits) {
    // Byte rates whose bit rates sit on the rung boundaries.
    const LadderCase cases[] = {
        {0, L"100 Kbps", 12800},
        {199 * 1024.0 / 8 + 127, L"100 Kbps", 12800},
        {200 * 1024.0 / 8, L"500 Kbps", 64000},
        {500 * 1024.0 / 8, L"1 Mbps", 131072},
        {1048576.0 / 8, L"5 Mbps", 655360},
        {5 * 1048576.0 / 8, L"10 Mbps", 1310720},
        {10 * 1048576.0 / 8, L"50 Mbps", 6553600},
        {50 * 1048576.0 / 8, L"100 Mbps", 13107200},
        {100 * 1048576.0 / 8, L"250 Mbps", 32768000},
        {250 * 1048576.0 / 8, L"500 Mbps", 65536000},
        {500 * 1048576.0 / 8, L"1000 Mbps", 131072000},
    };
    for (const LadderCase& c : cases) {
        const RateScale s = NetworkScaleFor(0, c.rate);
        EXPECT_EQ(std::wstring(s.label), c.label) << c.rate;
        EXPECT_EQ(s.scale, c.scale) << c.rate;
        // Every adapter scale is its label's bit rate over 8.
        EXPECT_EQ(NetworkScaleFor(c.rate, 0).scale, c.scale) << c.rate;
    }
}

TEST(ScaleLadder, NotANumberKeepsTheFirstRung) {
    EXPECT_EQ(DiskScaleFor(std::nan(""), -5).scale, kDiskInitialScale);
    EXPECT_EQ(NetworkScaleFor(-1, std::numeric_limits<double>::infinity()).scale, kNetworkInitialScale);
}

TEST(ScaleLadder, RescalingKeepsTrueValues) {
    std::vector<float> samples = {0.0f, 1.0f, 0.5f, 10.24f};
    RescaleSamples(samples.data(), samples.size(), 102400.0, 1048576.0);  // 100 KB/s -> 1 MB/s
    EXPECT_FLOAT_EQ(samples[0], 0.0f);
    EXPECT_FLOAT_EQ(samples[1], 1.0f / 10.24f);
    EXPECT_FLOAT_EQ(samples[2], 0.5f / 10.24f);
    EXPECT_FLOAT_EQ(samples[3], 1.0f);
    RescaleSamples(samples.data(), samples.size(), 1048576.0, 102400.0);  // and back
    EXPECT_FLOAT_EQ(samples[1], 1.0f);
    EXPECT_FLOAT_EQ(samples[3], 10.24f);
}

TEST(ScaleLadder, SixSecondRuleAtEachSpeed) {
    struct Case {
        float interval;
        float start;
        int ticks;
        std::vector<int> expectedTicks;  // 1-based ticks on which the ladder runs
    };
    const Case cases[] = {
        {1.0f, 0.0f, 13, {6, 12}},
        {1.0f, 1.0f, 13, {5, 11}},
        {0.5f, 0.0f, 14, {1, 12, 13}},         // 0.5: two ticks in a row every 6 s
        {4.0f, 0.0f, 9, {3, 6, 9}},            // even start: every third tick
        {4.0f, 1.0f, 30, {}},                  // odd start: never
        {4.0f, 52.0f, 6, {2, 5}},              // 56, 0 (the minute carried), 4, 8, 12, 16
    };
    for (const Case& c : cases) {
        UptimeClock clock{0, 0, 0, c.start};
        std::vector<int> hits;
        for (int tick = 1; tick <= c.ticks; ++tick) {
            AdvanceUptime(clock, c.interval);
            if (IsScaleTick(clock.seconds)) hits.push_back(tick);
        }
        EXPECT_EQ(hits, c.expectedTicks) << c.interval << " from " << c.start;
    }
}

// ---- processors ---------------------------------------------------------------------------

TEST(ProcessorShare, WholePercentQuantisation) {
    struct Case {
        int64_t user, kernel, idle;
        ProcessorShare expected;
    };
    const Case cases[] = {
        {0, 300, 1, {100, 100}},   // 1 idle unit of 300 still counts as fully used
        {0, 300, 300, {0, 0}},     // all idle (kernel time includes idle)
        {100, 200, 100, {67, 34}}, // 100 - 33 = 67; 100 - 66 = 34
        {150, 150, 0, {100, 50}},
        {0, 0, 0, {0, 0}},         // no time passed
        {0, 0, 5, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessorShareOf(c.user, c.kernel, c.idle), c.expected)
            << c.user << "/" << c.kernel << "/" << c.idle;
}

TEST(ProcessorGrid, LayoutForOneToSixtyFourProcessors) {
    for (int n = 1; n <= 64; ++n) {
        const GridShape s = ProcessorGridShape(n);
        EXPECT_EQ(s.rows * s.columns, n) << n;
        EXPECT_LE(s.rows, s.columns) << n;
        // rows is the largest divisor of n not above the integer square root.
        int expected = 1;
        for (int d = 1; d * d <= n; ++d)
            if (n % d == 0) expected = d;
        EXPECT_EQ(s.rows, expected) << n;
    }
    const std::pair<int, GridShape> named[] = {{1, {1, 1}}, {6, {2, 3}}, {7, {1, 7}}, {8, {2, 4}},
                                               {12, {3, 4}}, {16, {4, 4}}, {64, {8, 8}}, {0, {1, 1}}};
    for (const auto& [n, shape] : named) EXPECT_EQ(ProcessorGridShape(n), shape) << n;
}

// ---- graph geometry -----------------------------------------------------------------------

TEST(GraphGeometry, GridColourBlend) {
    struct Case {
        uint32_t background, grid;
        uint8_t alpha;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x00FFFFFF, 0x00123456, 0, 0x00FFFFFF},    // invisible: the background
        {0x00FFFFFF, 0x00123456, 255, 0x00123456},  // the grid colour itself
        {0x00000000, 0x00FFFFFF, 128, 0x00808080},  // 255 * 128/255 = 128
        {0x00FF0000, 0x000000FF, 51, 0x00CC0033},   // 255 * 0.8 = 204, 255 * 0.2 = 51
        {0x00F0E0D0, 0x00102030, 100, 0x00989491},  // 148.7 truncated to 148 (0x94)
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendGridColor(c.background, c.grid, c.alpha), c.expected)
            << std::hex << c.background << " " << c.grid << " " << int(c.alpha);
}

TEST(GraphGeometry, SampleHeights) {
    // Inner box from top 10 to bottom 110.
    EXPECT_FLOAT_EQ(SampleY(10, 110, 0.0f), 110.0f);  // on the bottom edge
    EXPECT_FLOAT_EQ(SampleY(10, 110, 0.25f), 85.0f);
    EXPECT_FLOAT_EQ(SampleY(10, 110, 1.0f), 11.0f);   // one pixel below the top
    EXPECT_FLOAT_EQ(SampleY(10, 110, 7.5f), 11.0f);
    // The mini graphs keep 0 and less one pixel above the bottom.
    EXPECT_FLOAT_EQ(MiniSampleY(10, 50, 0.0f), 49.0f);
    EXPECT_FLOAT_EQ(MiniSampleY(10, 50, -3.0f), 49.0f);
    EXPECT_FLOAT_EQ(MiniSampleY(10, 50, 0.5f), 30.0f);
    EXPECT_FLOAT_EQ(MiniSampleY(10, 50, 1.0f), 11.0f);
    EXPECT_FLOAT_EQ(MiniSampleY(10, 50, 2.0f), 11.0f);
}

TEST(GraphGeometry, GridIntervalsByCellWidth) {
    const std::pair<int, int> cases[] = {{1, 6},    {100, 6},   {379, 6},  {380, 10},
                                         {599, 10}, {600, 20},  {2000, 20}};
    for (const auto& [width, intervals] : cases) EXPECT_EQ(GridIntervals(width), intervals) << width;
    // The lines of one cell at phase 0: one every width / intervals from the left margin.
    const std::vector<int> at300 = VerticalGridLines(0, 300, 0.0f);
    EXPECT_EQ(at300, (std::vector<int>{52, 102, 152, 202, 252, 302}));
    EXPECT_EQ(VerticalGridLines(1, 400, 0.0f).size(), 10u);
    EXPECT_EQ(VerticalGridLines(0, 600, 0.0f).size(), 20u);
}

TEST(GraphGeometry, GridIntervalsKeepTheirWidthsAt150Percent) {
    // A graph of 300, 400 or 600 pixels at 96 DPI is 450, 600 or 900 at 144: the same grid.
    const std::pair<int, int> cases[] = {{450, 6}, {569, 6}, {570, 10}, {600, 10}, {899, 10}, {900, 20}};
    for (const auto& [width, intervals] : cases) EXPECT_EQ(GridIntervals(width, 144), intervals) << width;
    EXPECT_EQ(VerticalGridLines(0, 450, 0.0f, 144).size(), 6u);
    float phase = 0.0f;
    for (int i = 0; i < 11; ++i) phase = AdvanceGridPhase(phase, 450, 144);
    EXPECT_FLOAT_EQ(phase, 7.5f);  // wraps at the 75-pixel spacing, as 300 does at 50
}

TEST(GraphGeometry, GridDriftsOneSampleAndWraps) {
    // 300 px: samples 5 px apart, lines 50 px apart.
    float phase = 0.0f;
    for (int i = 0; i < 10; ++i) phase = AdvanceGridPhase(phase, 300);
    EXPECT_FLOAT_EQ(phase, 50.0f);  // not above the spacing yet
    phase = AdvanceGridPhase(phase, 300);
    EXPECT_FLOAT_EQ(phase, 5.0f);
    EXPECT_EQ(VerticalGridLines(0, 300, phase).front(), 47);  // moved left by the phase
    // A resize puts the phase back to 0, where the lines start again.
    EXPECT_EQ(VerticalGridLines(0, 300, 0.0f).front(), 52);
}

TEST(GraphGeometry, HorizontalLinesSplitARowInTenBands) {
    EXPECT_EQ(HorizontalGridLines(0, 104), (std::vector<int>{12, 22, 32, 42, 52, 62, 72, 82, 92}));
    EXPECT_EQ(HorizontalGridLines(1, 104).front(), 104 + 12);
    EXPECT_EQ(HorizontalGridLines(0, 59).front(), 7);  // 2 + 5.5, truncated
}

// ---- disks and adapters ----------------------------------------------------------------------

TEST(Rates, CounterRateStartsAtZeroAndFollowsTheInterval) {
    uint64_t previous = 0;
    EXPECT_EQ(CounterRate(1'000'000, previous, 1.0), 0.0);  // first reading
    EXPECT_EQ(previous, 1'000'000u);
    EXPECT_DOUBLE_EQ(CounterRate(1'102'400, previous, 1.0), 102400.0);
    EXPECT_DOUBLE_EQ(CounterRate(1'153'600, previous, 0.5), 102400.0);
    EXPECT_DOUBLE_EQ(CounterRate(1'563'200, previous, 4.0), 102400.0);
    EXPECT_EQ(CounterRate(1'563'200, previous, 1.0), 0.0);  // still
    EXPECT_EQ(CounterRate(1'000, previous, 1.0), 0.0);      // went back: no rate
    EXPECT_EQ(previous, 1'000u);
}

// Readings of a disk as its performance request reports them: times and the
// clock in 100-ns units.
DiskCounters Reading(uint64_t clock, uint64_t idle, uint64_t readTime, uint64_t writeTime, uint64_t reads,
                     uint64_t writes) {
    DiskCounters c;
    c.queryTime = clock;
    c.idleTime = idle;
    c.readTime = readTime;
    c.writeTime = writeTime;
    c.readCount = reads;
    c.writeCount = writes;
    return c;
}

TEST(Rates, DiskActivityAndResponseTime) {
    constexpr uint64_t kSecond = 10'000'000;
    struct Step {
        const char* what;
        DiskCounters now;
        double active, responseMs;
    };
    const Step steps[] = {
        // The first reading has nothing to compare with.
        {"first reading", Reading(50 * kSecond, 40 * kSecond, 3 * kSecond, 2 * kSecond, 1000, 1000), 0, 0},
        // 1 s later: idle 0.8 s, 100 transfers of 2 ms each: 20 % active, 2 ms.
        {"one busy second", Reading(51 * kSecond, 40 * kSecond + 8'000'000, 3 * kSecond + 1'000'000,
                                    2 * kSecond + 1'000'000, 1050, 1050),
         0.2, 2.0},
        // An SSD with 16 transfers in flight for half of the second: their
        // summed time is 8 s, the disk idle for 0.5 s. Active is 50 % (busy
        // over busy plus idle time would say 94 %), a transfer took 2 ms.
        {"overlapping transfers", Reading(52 * kSecond, 41 * kSecond + 3'000'000, 7 * kSecond + 1'000'000,
                                          6 * kSecond + 1'000'000, 3050, 3050),
         0.5, 2.0},
        // Over four seconds the same 2 ms per transfer stays 2 ms: the tick's
        // length does not enter the response time.
        {"a 4-second tick", Reading(56 * kSecond, 44 * kSecond + 3'000'000, 7 * kSecond + 2'000'000,
                                    6 * kSecond + 2'000'000, 3100, 3100),
         0.25, 2.0},
        {"no transfer", Reading(57 * kSecond, 45 * kSecond + 3'000'000, 7 * kSecond + 2'000'000,
                                6 * kSecond + 2'000'000, 3100, 3100),
         0.0, 0.0},
        {"clock did not move", Reading(57 * kSecond, 45 * kSecond + 3'000'000, 7 * kSecond + 2'000'000,
                                       6 * kSecond + 2'000'000, 3100, 3100),
         0.0, 0.0},
    };
    DiskTimes times;
    for (const Step& step : steps) {
        const DiskActivity a = DiskActivityOf(step.now, times);
        EXPECT_NEAR(a.active, step.active, 1e-12) << step.what;
        EXPECT_NEAR(a.responseMs, step.responseMs, 1e-12) << step.what;
    }
}

TEST(Rates, DiskWithoutCountersIsIdleNotNaN) {
    DiskTimes times;
    for (int tick = 0; tick < 3; ++tick) {
        const DiskActivity a = DiskActivityOf(DiskCounters{}, times);
        EXPECT_EQ(a.active, 0.0);
        EXPECT_EQ(a.responseMs, 0.0);
    }
}

TEST(Rates, NormalisedDiskRate) {
    EXPECT_DOUBLE_EQ(NormalisedDiskRate(51200, 102400), 0.5);
    EXPECT_EQ(NormalisedDiskRate(150 * 1024.0, 102400), 0.0);  // over full scale: plotted as 0
    EXPECT_DOUBLE_EQ(NormalisedDiskRate(102400, 102400), 1.0);
    EXPECT_EQ(NormalisedDiskRate(50, 102400), 0.0);  // below 0.001
}

TEST(Rates, AdapterUtilisation) {
    EXPECT_DOUBLE_EQ(AdapterUtilisation(6'250'000, 6'250'000, 100'000'000), 1.0);
    EXPECT_DOUBLE_EQ(AdapterUtilisation(1'250'000, 0, 100'000'000), 0.1);
    // Link speed 0 (Wine reports it for every adapter): no utilisation, no NaN.
    const double u = AdapterUtilisation(5000, 7000, 0);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(AdapterUtilisation(5000, 7000, 7), 0.0);  // below one byte per second
}

// ---- texts -------------------------------------------------------------------------------

TEST(PerformanceTexts, ValueLines) {
    EXPECT_EQ(CpuValueLine(0, 2.4), L"0.00%  2.40 GHz");
    EXPECT_EQ(CpuValueLine(37.5, 3.0), L"37.50%  3.00 GHz");
    EXPECT_EQ(MemoryValueLine(0, 8ull << 30, 0), L"0.0/8.0 GB (0.00%)");
    EXPECT_EQ(MemoryValueLine(3ull << 29, 4ull << 30, 0.375), L"1.5/4.0 GB (37.50%)");
    EXPECT_EQ(DiskValueLine(0), L"0.00%");
    EXPECT_EQ(DiskValueLine(0.1234), L"12.34%");
    EXPECT_EQ(NetworkValueLine(0, 0), L"S: 0 Kbps R: 0 Kbps");
    EXPECT_EQ(NetworkValueLine(1280, 12800), L"S: 10 Kbps R: 100 Kbps");
}

TEST(PerformanceTexts, StatisticsTexts) {
    struct Case {
        std::wstring actual, expected;
    };
    const Case cases[] = {
        {DiskSpeedText(0), L"0.0 KB/s"},
        {DiskSpeedText(1024 * 1024.0), L"1024.0 KB/s"},  // MB only above 1024 KB
        {DiskSpeedText(1024 * 1025.0), L"1.0 MB/s"},
        {DiskSpeedText(3.5 * 1048576), L"3.5 MB/s"},
        {PercentText0(12.6), L"13%"},
        {ResponseTimeText(0), L"0.0 ms"},
        {ResponseTimeText(12.34), L"12.3 ms"},
        {NetworkRateText(0), L"0.00 Kbps"},
        {NetworkRateText(128), L"1.00 Kbps"},
        {NetworkRateText(131072), L"1024.00 Kbps"},  // Mbps only above 1024 K
        {NetworkRateText(262144), L"2.00 Mbps"},
        {MegabytesText(512), L"512.0 MB"},
        {MegabytesText(1023.9), L"1023.9 MB"},
        {MegabytesText(1024), L"1.0 GB"},
        {MegabytesText(6144), L"6.0 GB"},
        {CommitText(512, 1000), L"512.0/1000.0 MB"},
        {CommitText(2048, 8192), L"2.0/8.0 GB"},
        {UptimeText(0, 0, 0, 0), L"0:00:00:00"},
        {UptimeText(3, 4, 5, 6.5f), L"3:04:05:06"},
        {GhzText(2.4), L"2.40 GHz"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// ---- page layout ------------------------------------------------------------------------------

TEST(PageLayout, MainGraphRectangle) {
    EXPECT_EQ(MainGraphRect(800, 600), (PageRect{22, 72, 780, 400}));
    EXPECT_EQ(MainGraphRect(420, 352), (PageRect{22, 72, 400, 152}));
    EXPECT_EQ(MainGraphRect(300, 200), (PageRect{22, 72, 400, 152}));  // never narrower than 378
    EXPECT_EQ(MainGraphRect(419, 351).bottom, 152);
}

TEST(PageLayout, GraphBottomByKind) {
    const PageRect main = MainGraphRect(800, 600);  // bottom 400
    EXPECT_EQ(GraphBottomFor(0, main, 600, false), 400);
    EXPECT_EQ(GraphBottomFor(1, main, 600, false), 320);
    EXPECT_EQ(GraphBottomFor(2, main, 600, false), 350);
    EXPECT_EQ(GraphBottomFor(3, main, 600, false), 450);
    EXPECT_EQ(GraphBottomFor(3, main, 200, false), 155);  // at least 155
    const PageRect low = MainGraphRect(800, 400);         // bottom 200
    EXPECT_EQ(GraphBottomFor(1, low, 400, false), 152);
    EXPECT_EQ(GraphBottomFor(2, low, 400, false), 152);
    EXPECT_EQ(GraphBottomFor(1, main, 600, true), 475);
    EXPECT_EQ(GraphBottomFor(0, main, 600, true), 560);
}

TEST(PageLayout, TheSameLayoutAt150Percent) {
    // The page of 800 x 600 at 96 DPI is 1200 x 900 at 144: every place and
    // limit is one and a half times as far.
    const PageRect main = MainGraphRect(1200, 900, 144);
    EXPECT_EQ(main, (PageRect{33, 108, 1170, 600}));
    EXPECT_EQ(GraphBottomFor(0, main, 900, false, 144), 600);
    EXPECT_EQ(GraphBottomFor(1, main, 900, false, 144), 480);
    EXPECT_EQ(GraphBottomFor(2, main, 900, false, 144), 525);
    EXPECT_EQ(GraphBottomFor(3, main, 900, false, 144), 675);
    EXPECT_EQ(GraphBottomFor(1, main, 900, true, 144), 712);  // 900 - 188 (187.5 rounded away)
    // The smallest graph is 378 x 80 at 96 DPI, 567 x 120 at 144; the limits scale with it.
    EXPECT_EQ(MainGraphRect(450, 300, 144), (PageRect{33, 108, 600, 228}));
    EXPECT_EQ(MainGraphRect(630, 528, 144), (PageRect{33, 108, 600, 228}));
    EXPECT_EQ(MainGraphRect(631, 529, 144), (PageRect{33, 108, 601, 229}));
    EXPECT_EQ(GraphBottomFor(3, main, 300, false, 144), 233);
}

}  // namespace
}  // namespace veyra
