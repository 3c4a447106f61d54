/*
 * Checks the logic of a column list: the colour for a load fraction, hiding and showing columns,
 * and the place where a dragged header lands. A ColumnLayout holds the current state, with order
 * listing column numbers from left to right and widths indexed by column number. The ColumnSetting
 * array keeps what is needed to bring a hidden column back. ToggleColumn updates both together,
 * and a hidden column has width 0 and is moved to the front of the order.
 */
#include "controls/cool_list_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veyra {
namespace {

struct HeatCase {
    double fraction;
    uint32_t color;
};

// Fractions above 1 stay in the last band, and negative ones get no heat. NaN needs care: it fails
// every comparison, so a plain chain of upper limits would let it fall through to the hottest
// band.
TEST(HeatColor, BandsIncludeTheirUpperEdge) {
    const HeatCase cases[] = {
        {0.0, kHeatNone},
        {0.0001, kHeatNone},
        {0.00011, ColorRgb(249, 236, 168)},
        {0.2, ColorRgb(249, 236, 168)},
        {0.2001, ColorRgb(255, 228, 135)},
        {0.4, ColorRgb(255, 228, 135)},
        {0.4001, ColorRgb(255, 210, 100)},
        {0.6, ColorRgb(255, 210, 100)},
        {0.61, ColorRgb(250, 184, 25)},
        {0.8, ColorRgb(250, 184, 25)},
        {0.81, ColorRgb(255, 167, 29)},
        {1.0, ColorRgb(255, 167, 29)},
        {7.5, ColorRgb(255, 167, 29)},
        {-0.5, kHeatNone},
        {std::nan(""), kHeatNone},
    };
    for (const HeatCase& c : cases) EXPECT_EQ(HeatColor(c.fraction), c.color) << c.fraction;
}

TEST(HeatColor, RgbIsTheGdiByteOrder) { EXPECT_EQ(ColorRgb(0x12, 0x34, 0x56), 0x563412u); }

// The Processes columns as the list builds them from the default settings:
// each hidden column is moved to the front as it is inserted.
class ToggleColumnTest : public ::testing::Test {
protected:
    void SetUp() override {
        const SettingsRecord defaults = MakeDefaultSettings();
        std::copy(std::begin(defaults.processColumns), std::end(defaults.processColumns), columns);
        for (int i = 0; i < kProcessColumnCount; ++i) {
            ColumnSetting& c = columns[i];
            c.restoreWidth = kDefaultRestoreWidth;
            c.savedOrder = 0;
            layout.order.push_back(i);
            layout.widths.push_back(c.width);
            // Each hidden column goes in front of those hidden before it, so hidden columns end up
            // in descending order.
            if (c.width == 0) MoveColumnTo(layout.order, i, 0);
        }
    }
    int PositionOf(int column) const {
        return static_cast<int>(std::find(layout.order.begin(), layout.order.end(), column) -
                                layout.order.begin());
    }

    ColumnSetting columns[kProcessColumnCount]{};
    ColumnLayout layout;
};

// Columns 1, 3, 4, 5 and 6 start hidden. They stand reversed at the front, which leaves column 0
// at position 5.
TEST_F(ToggleColumnTest, StartLayoutPutsHiddenColumnsInFront) {
    EXPECT_EQ(layout.order, (std::vector<int>{6, 5, 4, 3, 1, 0, 2, 7, 8, 9, 10}));
}

TEST_F(ToggleColumnTest, HidingAndShowingRestoresWidthAndPosition) {
    // The width is changed in the layout and in the settings, so that both agree before the
    // toggle.
    layout.widths[7] = 97;  // the user widened CPU
    columns[7].width = 97;
    const std::vector<int> before = layout.order;

    // The return value is the new state: false for hidden, true for shown.
    EXPECT_FALSE(ToggleColumn(columns, 7, layout));
    EXPECT_EQ(layout.widths[7], 0);
    EXPECT_EQ(columns[7].width, 0);
    EXPECT_EQ(columns[7].hidden, 1);
    EXPECT_EQ(columns[7].inView, 0);
    EXPECT_EQ(PositionOf(7), 0);

    EXPECT_TRUE(ToggleColumn(columns, 7, layout));
    EXPECT_EQ(layout.widths[7], 97);
    EXPECT_EQ(columns[7].width, 97);
    EXPECT_EQ(columns[7].hidden, 0);
    EXPECT_EQ(columns[7].inView, 1);
    EXPECT_EQ(layout.order, before);
}

TEST_F(ToggleColumnTest, ShownColumnNeverLandsBeforeName) {
    // CPU is hidden while it stands right of Name; hiding three more columns
    // then pushes Name further right than CPU's old place.
    ToggleColumn(columns, 7, layout);
    for (int i : {8, 9, 10}) ToggleColumn(columns, i, layout);
    // Column 7 is hidden from position 7. The four hidden columns push Name from 5 to 9, so going
    // back to the saved place would put the column left of Name. The assertion makes sure that
    // this situation really arises.
    ASSERT_GT(PositionOf(0), columns[7].savedOrder);

    EXPECT_TRUE(ToggleColumn(columns, 7, layout));
    // The saved place is given up here, and the column goes directly to the right of Name.
    EXPECT_EQ(PositionOf(7), PositionOf(0) + 1);
    for (int i = 1; i < kProcessColumnCount; ++i) {
        if (layout.widths[static_cast<size_t>(i)] > 0) {
            EXPECT_GT(PositionOf(i), PositionOf(0)) << i;
        }
    }
}

TEST_F(ToggleColumnTest, FirstShowOfADefaultHiddenColumnUsesTheStartWidth) {
    EXPECT_TRUE(ToggleColumn(columns, 4, layout));  // PID
    EXPECT_EQ(layout.widths[4], kDefaultRestoreWidth);
    // SetUp left savedOrder at 0, which is in front of Name, so the column must be placed to its
    // right here too.
    EXPECT_GT(PositionOf(4), PositionOf(0));
}

TEST(MoveColumnTo, TakesOutAndPutsBackLikeTheHeader) {
    std::vector<int> order{0, 1, 2, 3};
    // The target counts after the column is taken out: without 0 the order is 1, 2, 3, and
    // inserting at 2 gives 1, 2, 0, 3.
    MoveColumnTo(order, 0, 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 3}));
    MoveColumnTo(order, 3, 0);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2, 0}));
    // A target past the end puts the column last.
    MoveColumnTo(order, 1, 99);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 0, 1}));
    MoveColumnTo(order, 7, 0);  // no such column: nothing moves
    EXPECT_EQ(order, (std::vector<int>{3, 2, 0, 1}));
}

TEST(HeaderDropPosition, ThePlaceOfTheShownItemUnderThePointer) {
    // Display order 0, 3(hidden), 1, 2: Name 0-100, column 1 100-180, column 2 180-260.
    const std::vector<int> order{0, 3, 1, 2};
    // Edges are indexed by column number, not by display place. Column 3 has equal edges and so
    // counts as hidden.
    const std::vector<int> lefts{0, 100, 180, 0};
    const std::vector<int> rights{100, 180, 260, 0};
    struct Case {
        int x;
        int position;
    };
    // Results are places in the full order, hidden columns included: x 100 hits column 1, which
    // stands at place 2 behind hidden column 3. The right edge belongs to the next item, so 179
    // gives 2 and 180 gives 3.
    for (const Case& c : std::vector<Case>{{50, 0},    // on the Name item
                                           {100, 2},   // the left edge belongs to the item
                                           {179, 2},
                                           {180, 3},
                                           {259, 3},
                                           {400, 3},   // past the last item: the last place
                                           {-20, 0}})  // left of all: the first shown place
        EXPECT_EQ(HeaderDropPosition(order, lefts, rights, c.x), c.position) << "x " << c.x;
    EXPECT_EQ(HeaderDropPosition(order, {0, 0, 0, 0}, {0, 0, 0, 0}, 10), -1) << "nothing shown";
    EXPECT_EQ(HeaderDropPosition({3, 0}, lefts, rights, -5), 1) << "a hidden column in front is skipped";
}

}  // namespace
}  // namespace veyra
