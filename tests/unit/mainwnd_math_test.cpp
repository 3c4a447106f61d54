/*
 * Checks the arithmetic behind the main window with tables of fixed inputs and expected results:
 * splitting and advancing the uptime clock, mapping speed commands to intervals, timer periods and
 * labels, and placing the tab control, view and compact list. No window is created. AdvanceUptime
 * changes the clock passed to it, so its tests compare that clock afterwards; the other functions
 * are judged by what they return.
 */
#include "app/uptime_clock.h"
#include "mainwnd/layout_math.h"
#include "mainwnd/update_speed.h"

#include <gtest/gtest.h>

namespace veyra {
namespace {

TEST(UptimeClock, SplitsTickCount) {
    struct Case {
        uint64_t ms;
        UptimeClock expected;
    };
    // Milliseconds are dropped, not rounded: 3'661'500 is 1 h 1 min 1.5 s and gives second 1. Days
    // neither wrap nor stop at a limit, and 400 days in milliseconds no longer fits in 32 bits,
    // hence the ull.
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        {999, {0, 0, 0, 0}},
        {59'999, {0, 0, 0, 59}},
        {60'000, {0, 0, 1, 0}},
        {3'600'000 + 61'500, {0, 1, 1, 1}},
        {86'400'000ull * 3 + 23 * 3'600'000ull + 59 * 60'000ull + 59'999, {3, 23, 59, 59}},
        {86'400'000ull * 400, {400, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(UptimeFromMilliseconds(c.ms), c.expected) << c.ms;
}

TEST(UptimeClock, AdvancesAndCarries) {
    struct Case {
        UptimeClock start;
        float interval;
        UptimeClock expected;
    };
    // A carry keeps the remainder: 58 + 4 = 62 becomes minute 1, second 2, not second 0.
    const Case cases[] = {
        {{0, 0, 0, 10.0f}, 1.0f, {0, 0, 0, 11.0f}},
        {{0, 0, 0, 59.5f}, 0.5f, {0, 0, 1, 0.0f}},
        {{0, 0, 0, 58.0f}, 4.0f, {0, 0, 1, 2.0f}},
        {{0, 0, 59, 59.0f}, 1.0f, {0, 1, 0, 0.0f}},
        {{0, 23, 59, 59.0f}, 1.0f, {1, 0, 0, 0.0f}},
        {{6, 23, 59, 56.0f}, 4.0f, {7, 0, 0, 0.0f}},
    };
    for (const Case& c : cases) {
        UptimeClock clock = c.start;
        AdvanceUptime(clock, c.interval);
        EXPECT_EQ(clock, c.expected);
    }
}

TEST(UptimeClock, HalfSecondTicksAccumulateExactly) {
    UptimeClock clock;
    // 7200 steps of 0.5 make one hour. Halves below 60 are exact in a float, so the exact
    // comparison holds.
    for (int i = 0; i < 2 * 3600; ++i) AdvanceUptime(clock, 0.5f);
    EXPECT_EQ(clock, (UptimeClock{0, 1, 0, 0.0f}));
}

TEST(UptimeClock, HungCheckOnEvenWholeSeconds) {
    EXPECT_TRUE(IsHungCheckTick({0, 0, 0, 0.0f}));
    // The fraction is cut before the parity check: 2.5 counts as 2 and passes, 59.5 counts as 59
    // and fails.
    EXPECT_TRUE(IsHungCheckTick({0, 0, 0, 2.5f}));
    EXPECT_FALSE(IsHungCheckTick({0, 0, 0, 3.0f}));
    EXPECT_FALSE(IsHungCheckTick({0, 0, 0, 59.5f}));
}

TEST(UpdateSpeed, CommandTable) {
    struct Case {
        int command;
        float interval;
        std::optional<unsigned> period;
        std::optional<int> label;
    };
    // The period is the interval times 1000. The negative interval is still a valid speed with its
    // own command, yet it has no period and no label.
    const Case cases[] = {
        {32783, 0.5f, 500u, 157},
        {32784, 1.0f, 1000u, 156},
        {32785, 4.0f, 4000u, 155},
        {32786, -1.0f, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto speed = SpeedForCommand(c.command);
        ASSERT_TRUE(speed) << c.command;
        EXPECT_EQ(speed->interval, c.interval);
        EXPECT_EQ(CommandForInterval(c.interval), c.command);
        EXPECT_EQ(TimerPeriodMs(c.interval), c.period);
        EXPECT_EQ(SpanLabelForInterval(c.interval), c.label);
    }
    EXPECT_FALSE(SpeedForCommand(32787));
    EXPECT_FALSE(SpeedForCommand(32782));
    EXPECT_FALSE(CommandForInterval(2.0f));  // no radio mark for a speed off the menu
    // The period is calculated rather than looked up, so an interval without a command still has
    // one.
    EXPECT_EQ(TimerPeriodMs(2.0f), 2000u);
    EXPECT_FALSE(TimerPeriodMs(0.0f));
}

TEST(MainLayout, ViewTop) {
    EXPECT_EQ(ViewTop(true, 24, true), 0);
    // 3 pixels are added to the 24 when the last flag is set, 18 when it is not.
    EXPECT_EQ(ViewTop(false, 24, true), 27);
    EXPECT_EQ(ViewTop(false, 24, false), 42);
}

TEST(MainLayout, Rectangles) {
    EXPECT_EQ(TabControlRect(600, 500), (Rect32{0, 0, 605, 505}));
    EXPECT_EQ(ViewRect(600, 500, 27), (Rect32{0, 27, 600, 500}));
    // The bottom is 500 - 50 for the strip, plus 1 for the border that lies outside.
    EXPECT_EQ(CompactListRect(600, 500), (Rect32{-1, -1, 601, 451}));
}

TEST(MainLayout, CompactNameColumnLeavesRoomForScrollBar) {
    // 10 rows of 28 pixels fit in 280 but not in 279.
    EXPECT_EQ(CompactNameColumnWidth(400, 280, 10, 17), 396);
    // 400 less a margin of 4 is 396; the 17 of the scroll bar comes off as well once the rows
    // overflow.
    EXPECT_EQ(CompactNameColumnWidth(400, 279, 10, 17), 379);
    EXPECT_EQ(CompactNameColumnWidth(400, 100, 0, 17), 396);
    // 2 - 4 - 17 is negative and must be held at 0.
    EXPECT_EQ(CompactNameColumnWidth(2, 100, 50, 17), 0);
}

TEST(MainLayout, ScalesWithTheDensity) {
    // At 150 %: the tab item is measured by the system already; the gaps and
    // the 50-pixel strip under the compact list grow, the list's border stays
    // one pixel outside.
    EXPECT_EQ(ViewTop(false, 36, true, 144), 36 + 5);
    // 18 * 1.5 is exactly 27, whereas the 3 and 5 pixel offsets become 4.5 and 7.5 and round up to
    // 5 and 8.
    EXPECT_EQ(ViewTop(false, 36, false, 144), 36 + 27);
    EXPECT_EQ(ViewTop(true, 36, false, 144), 0);
    EXPECT_EQ(TabControlRect(900, 750, 144), (Rect32{0, 0, 908, 758}));
    EXPECT_EQ(CompactListRect(900, 750, 144), (Rect32{-1, -1, 901, 676}));
    // 10 rows of 42 pixels fit in 420, not in 419.
    EXPECT_EQ(CompactNameColumnWidth(600, 420, 10, 26, 42, 144), 594);
    EXPECT_EQ(CompactNameColumnWidth(600, 419, 10, 26, 42, 144), 568);
    // Rows measured at 28 would fit in 419 and leave the last row under a missing scroll bar.
    EXPECT_EQ(CompactNameColumnWidth(600, 419, 10, 26, 28, 144), 594);
}

TEST(MainLayout, ModeSwitchKeepsTopLeft) {
    EXPECT_EQ(KeepTopLeft({100, 50, 300, 250}, {0, 0, 690, 590}), (Rect32{100, 50, 790, 640}));
    // The corner comes from the first rectangle and only the size from the second: 490 x 515
    // placed at (-20, -5) ends at (470, 510).
    EXPECT_EQ(KeepTopLeft({-20, -5, 0, 0}, {10, 10, 500, 525}), (Rect32{-20, -5, 470, 510}));
}

// A compact row's name stops a gap before its status, and takes the whole row without one.
TEST(CompactNameRight, EndsBeforeTheStatus) {
    struct Case {
        const char* what;
        int left, right, statusWidth, expected;
    };
    const Case cases[] = {
        {"no status: the whole width", 34, 240, 0, 240},
        {"a status takes its width and the gap", 34, 240, 90, 240 - 90 - kCompactStatusGap},
        {"a status wider than the row leaves no room for the name", 34, 120, 200, 34},
    };
    // The gap is subtracted only when there is a status, and the result never falls left of the
    // row's start: 120 - 200 is held at 34.
    for (const Case& c : cases) EXPECT_EQ(CompactNameRight(c.left, c.right, c.statusWidth), c.expected) << c.what;
}

}  // namespace
}  // namespace veyra
