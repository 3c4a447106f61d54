#include "framework/dpi_scale.h"

#include "app/settings_record.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>

namespace veyra {
namespace {

TEST(DpiScale, ScalesLikeTheSystemMetrics) {
    // The system's own small icon is 16 pixels at 100 % and grows with the
    // density: 20 at 125 %, 24 at 150 %, 28 at 175 %, 32 at 200 %.
    struct Case {
        int pixels, dpi, expected;
    };
    const Case cases[] = {
        {16, 96, 16},  {16, 120, 20}, {16, 144, 24}, {16, 168, 28}, {16, 192, 32},
        {28, 144, 42}, {22, 144, 33}, {259, 144, 389}, {311, 144, 467}, {90, 144, 135},
        // Halves go away from zero, as MulDiv rounds: 17 * 1.5 = 25.5, 25 * 1.25 = 31.25.
        {17, 144, 26}, {25, 120, 31}, {1, 144, 2}, {-1, 144, -2}, {-30, 144, -45}, {-17, 144, -26},
        {0, 192, 0},
        // A failed density query (0) must not make every size 0.
        {28, 0, 28}, {28, -5, 28},
        {INT_MAX / 2, 192, INT_MAX - 1}, {INT_MAX, 192, INT_MAX}, {INT_MIN, 192, INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleToDpi(c.pixels, c.dpi), c.expected) << c.pixels << " at " << c.dpi;
}

TEST(DpiScale, EverySizeStaysAsItIsAt96Dpi) {
    for (int px = -2000; px <= 2000; ++px) {
        ASSERT_EQ(ScaleToDpi(px, 96), px);
        ASSERT_EQ(UnscaleFromDpi(px, 96), px);
        ASSERT_EQ(ScaleToDpi(static_cast<float>(px), 96), static_cast<float>(px));
    }
}

TEST(DpiScale, UnscaleUndoesScale) {
    for (int dpi : {96, 120, 144, 168, 192, 240, 288})
        for (int px = -500; px <= 500; ++px) ASSERT_EQ(UnscaleFromDpi(ScaleToDpi(px, dpi), dpi), px) << px << " at " << dpi;
}

TEST(DpiScale, RescalesBetweenMonitors) {
    struct Case {
        int pixels, from, to, expected;
    };
    const Case cases[] = {
        {42, 144, 96, 28}, {28, 96, 144, 42}, {42, 144, 192, 56}, {56, 192, 120, 35}, {33, 144, 144, 33},
        {28, 0, 144, 42}, {42, 144, 0, 28},
    };
    for (const Case& c : cases) EXPECT_EQ(RescaleDpi(c.pixels, c.from, c.to), c.expected) << c.pixels;
}

TEST(DpiScale, RectanglesThatTouchStillTouch) {
    // A row of neighbours at odd places: each shared edge lands on one pixel.
    const int edges[] = {-1, 1, 14, 27, 41, 56, 59};
    for (int dpi : {120, 144, 168}) {
        for (size_t i = 0; i + 2 < std::size(edges); ++i) {
            const Rect32 a = ScaleRectToDpi(Rect32{edges[i], 3, edges[i + 1], 10}, dpi);
            const Rect32 b = ScaleRectToDpi(Rect32{edges[i + 1], 10, edges[i + 2], 17}, dpi);
            EXPECT_EQ(a.right, b.left) << edges[i + 1] << " at " << dpi;
            EXPECT_EQ(a.bottom, b.top) << dpi;
        }
    }
    const Rect32 same = ScaleRectToDpi(Rect32{-1, 56, 1001, 700}, 96);
    EXPECT_EQ(same.left, -1);
    EXPECT_EQ(same.top, 56);
    EXPECT_EQ(same.right, 1001);
    EXPECT_EQ(same.bottom, 700);
    const Rect32 wide = ScaleRectToDpi(Rect32{10, 20, 269, 331}, 144);
    EXPECT_EQ(wide.left, 15);
    EXPECT_EQ(wide.top, 30);
    EXPECT_EQ(wide.right, 404);
    EXPECT_EQ(wide.bottom, 497);
}

TEST(DpiScale, IconStaysInsideItsRow) {
    struct Case {
        int offset, rowHeight, iconHeight, expected;
    };
    const Case cases[] = {
        {5, 28, 16, 5},   // 100 %: as always
        {8, 42, 24, 8},   // 150 %, icon of the same density
        {8, 42, 32, 8},   // a 200 % system icon on a 150 % monitor still fits below the offset
        {12, 42, 32, 10}, // but not this far down
        {3, 22, 48, 0},   // larger than the row: from its top, never above it
        {5, 28, 0, 5},    // no image list
    };
    for (const Case& c : cases)
        EXPECT_EQ(IconTopInRow(c.offset, c.rowHeight, c.iconHeight), c.expected) << c.offset << " " << c.iconHeight;
}

TEST(DpiScale, FirstStartSizesFollowTheSystem) {
    const SettingsRecord defaults = MakeDefaultSettings();
    SettingsRecord same = defaults;
    ScaleDefaultSizes(same, 96);
    EXPECT_EQ(SerializeSettings(same), SerializeSettings(defaults));

    SettingsRecord large = defaults;
    ScaleDefaultSizes(large, 144);
    EXPECT_EQ(large.detailsWindowRect, (Rect32{0, 0, 1035, 885}));
    EXPECT_EQ(large.compactWindowRect, (Rect32{0, 0, 735, 773}));
    for (int i = 0; i < kProcessColumnCount; ++i) {
        EXPECT_EQ(large.processColumns[i].width, ScaleToDpi(defaults.processColumns[i].width, 144)) << i;
        EXPECT_EQ(large.processColumns[i].restoreWidth, ScaleToDpi(defaults.processColumns[i].restoreWidth, 144)) << i;
    }
    for (int i = 0; i < kUserColumnCount; ++i)
        EXPECT_EQ(large.userColumns[i].width, ScaleToDpi(defaults.userColumns[i].width, 144)) << i;
    for (int i = 0; i < kDetailColumnCount; ++i) {
        EXPECT_EQ(large.detailColumns[i].width, ScaleToDpi(defaults.detailColumns[i].width, 144)) << i;
        EXPECT_EQ(large.detailColumns[i].shown, defaults.detailColumns[i].shown) << i;
    }
    // Only sizes change: a hidden column stays hidden (width 0), colours and options stay.
    EXPECT_EQ(large.moreDetails, defaults.moreDetails);
    EXPECT_EQ(large.graphColors[0], defaults.graphColors[0]);
}

TEST(DpiScale, ScaleObjectUsesItsDensity) {
    const DpiScale at150{144}, plain{};
    EXPECT_EQ(at150(28), 42);
    EXPECT_EQ(plain(28), 28);
    EXPECT_FLOAT_EQ(at150(12.0f), 18.0f);
    EXPECT_FLOAT_EQ(plain(18.0f), 18.0f);
}

}  // namespace
}  // namespace veyra
