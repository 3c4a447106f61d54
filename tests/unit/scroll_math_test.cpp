#include "framework/scroll_math.h"

#include <gtest/gtest.h>

#include <ostream>

namespace fw {

void PrintTo(const ScrollAxis& a, std::ostream* os) {
    *os << "{bar " << a.bar << ", visible " << a.visible << ", position " << a.position << ", max "
        << a.maxPosition << "}";
}

namespace {

constexpr int kBar = 17;

// The Performance page's content is 420 x 400.
TEST(ScrollBars, AppearOnlyWhereTheViewIsSmallerThanTheContent) {
    struct Case {
        const char* name;
        int width, height;
        bool horizontal, vertical;
        int visibleWidth, visibleHeight;
    };
    const Case cases[] = {
        {"roomy", 800, 600, false, false, 800, 600},
        {"exactly the content", 420, 400, false, false, 420, 400},
        {"short", 800, 300, false, true, 800 - kBar, 300},
        {"narrow", 300, 600, true, false, 300, 600 - kBar},
        {"both", 300, 300, true, true, 300 - kBar, 300 - kBar},
        // Tall enough alone, but the horizontal bar takes 17 pixels: now too short.
        {"narrow and just tall enough", 300, 410, true, true, 300 - kBar, 410 - kBar},
        // Wide enough alone, but the vertical bar makes it too narrow.
        {"short and just wide enough", 430, 300, true, true, 430 - kBar, 300 - kBar},
        {"empty", 0, 0, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScrollLayout l = ScrollBarsFor(c.width, c.height, 420, 400, kBar, kBar, 0, 0);
        EXPECT_EQ(l.x.bar, c.horizontal);
        EXPECT_EQ(l.y.bar, c.vertical);
        EXPECT_EQ(l.x.visible, c.visibleWidth);
        EXPECT_EQ(l.y.visible, c.visibleHeight);
        EXPECT_EQ(l.x.maxPosition, c.horizontal ? 420 - c.visibleWidth : 0);
        EXPECT_EQ(l.y.maxPosition, c.vertical ? 400 - c.visibleHeight : 0);
    }
}

TEST(ScrollBars, NoContentSizeNeverScrolls) {
    const ScrollLayout l = ScrollBarsFor(10, 10, 0, 0, kBar, kBar, 50, 50);
    EXPECT_EQ(l, (ScrollLayout{{false, 10, 0, 0}, {false, 10, 0, 0}}));
}

TEST(ScrollBars, PositionStaysWithinTheContent) {
    // Scrolled to the bottom, then the view grows: the content comes back down.
    EXPECT_EQ(ScrollBarsFor(800, 300, 420, 400, kBar, kBar, 0, 100).y.position, 100);
    EXPECT_EQ(ScrollBarsFor(800, 350, 420, 400, kBar, kBar, 0, 100).y.position, 50);
    EXPECT_EQ(ScrollBarsFor(800, 500, 420, 400, kBar, kBar, 0, 100).y.position, 0);
    EXPECT_EQ(ScrollBarsFor(800, 300, 420, 400, kBar, kBar, -5, -5).y.position, 0);
}

TEST(ScrollRequest, MovesByLinesPagesAndTheThumbWithinTheRange) {
    const ScrollAxis axis{true, 300, 40, 100};
    struct Case {
        int code, thumb, expected;
    };
    const Case cases[] = {
        {0, 0, 20},    // line up
        {1, 0, 60},    // line down
        {2, 0, 0},     // page up: a whole page, stopped at the top
        {3, 0, 100},   // page down, stopped at the end
        {4, 70, 70},   // thumb released
        {5, 130, 100}, // thumb dragged past the end
        {6, 0, 0},     // top
        {7, 0, 100},   // bottom
        {8, 0, 40},    // end of scrolling: nothing moves
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollTarget(axis, c.code, c.thumb, 20), c.expected) << "code " << c.code;
}

TEST(WheelScroll, ANotchScrollsItsLinesForwardUpAndKeepsTheRemainder) {
    int carry = 0;
    EXPECT_EQ(WheelScroll(120, 3, 20, carry), -60);
    EXPECT_EQ(WheelScroll(-240, 3, 20, carry), 120);
    EXPECT_EQ(carry, 0);
    // A fine wheel: forty steps of 3 add up to one notch.
    int total = 0;
    for (int i = 0; i < 40; ++i) total += WheelScroll(-3, 3, 20, carry);
    EXPECT_EQ(total, 60);
    EXPECT_EQ(carry, 0);
}

}  // namespace
}  // namespace fw
