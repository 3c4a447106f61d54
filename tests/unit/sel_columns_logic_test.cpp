#include "views/details/sel_columns_logic.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace veyra {
namespace {

constexpr int kColumns = 33;

// The Details columns as the program lays them out at start: hidden ones at
// the front in index order, then the shown ones in index order.
ColumnArrangement StartLayout(const std::vector<int>& shown) {
    ColumnArrangement a;
    a.widths.assign(kColumns, 0);
    for (int c : shown) a.widths[static_cast<size_t>(c)] = 90;
    for (int c = 0; c < kColumns; ++c)
        if (a.widths[static_cast<size_t>(c)] == 0) a.order.push_back(c);
    for (int c = 0; c < kColumns; ++c)
        if (a.widths[static_cast<size_t>(c)] != 0) a.order.push_back(c);
    return a;
}

const std::vector<int> kDefaultShown = {0, 1, 2, 3, 4, 6, 11, 31};

// The items of the dialog: column c is item c - 1, checked when shown.
std::vector<bool> ChosenFrom(const ColumnArrangement& a) {
    std::vector<bool> chosen;
    for (int c = 1; c < kColumns; ++c) chosen.push_back(a.widths[static_cast<size_t>(c)] != 0);
    return chosen;
}

std::vector<int> RightOfName(const ColumnArrangement& a) {
    auto name = std::find(a.order.begin(), a.order.end(), 0);
    return std::vector<int>(name + 1, a.order.end());
}

TEST(ArrangeChosenColumns, OkWithoutChangesReversesTheShownColumns) {
    const ColumnArrangement start = StartLayout(kDefaultShown);
    const ColumnArrangement result = ArrangeChosenColumns(start, ChosenFrom(start));
    EXPECT_EQ(RightOfName(result), (std::vector<int>{31, 11, 6, 4, 3, 2, 1}));
    for (int c : kDefaultShown) {
        if (c != 0) {
            EXPECT_EQ(result.widths[static_cast<size_t>(c)], kChosenColumnWidth) << c;
        }
    }
    EXPECT_EQ(result.widths[0], 90);  // Name keeps its width
    // Every hidden column stays hidden, left of Name.
    EXPECT_EQ(result.order.size(), static_cast<size_t>(kColumns));
    EXPECT_EQ(result.order[kColumns - 8], 0);
}

TEST(ArrangeChosenColumns, NothingChosenLeavesOnlyName) {
    const ColumnArrangement result =
        ArrangeChosenColumns(StartLayout(kDefaultShown), std::vector<bool>(kColumns - 1, false));
    EXPECT_EQ(result.order.back(), 0);
    // Each unchosen column went to the front in turn: the last one is first.
    EXPECT_EQ(result.order.front(), 32);
    for (int c = 1; c < kColumns; ++c) EXPECT_EQ(result.widths[static_cast<size_t>(c)], 0) << c;
}

TEST(ArrangeChosenColumns, ExactOrders) {
    struct Case {
        const char* name;
        std::vector<int> order;
        std::vector<bool> chosen;
        std::vector<int> expected;
    };
    // Four columns, so every move can be followed by hand.
    const Case cases[] = {
        // 1: stays after Name. 2: to after Name. 3: to after Name.
        {"all shown right of Name", {0, 1, 2, 3}, {true, true, true}, {0, 3, 2, 1}},
        // 2 stood left of Name: out (Name moves to 0), in at 2, after 1.
        {"a newly chosen column left of Name", {2, 0, 1, 3}, {true, true, false}, {3, 0, 1, 2}},
        {"hidden ones gather at the front", {0, 1, 2, 3}, {false, true, false}, {3, 1, 0, 2}},
        // 1 goes last (past the end), 2 behind it, 3 between them.
        {"Name last with everything chosen", {1, 2, 3, 0}, {true, true, true}, {0, 1, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColumnArrangement start{c.order, {50, 50, 50, 50}};
        EXPECT_EQ(ArrangeChosenColumns(start, c.chosen).order, c.expected);
    }
}

TEST(ArrangeChosenColumns, ChoosingAHiddenColumnShowsIt) {
    ColumnArrangement start = StartLayout(kDefaultShown);
    std::vector<bool> chosen = ChosenFrom(start);
    chosen[29 - 1] = true;  // Command line
    const ColumnArrangement result = ArrangeChosenColumns(start, chosen);
    EXPECT_EQ(result.widths[29], kChosenColumnWidth);
    const std::vector<int> right = RightOfName(result);
    EXPECT_EQ(right.size(), 8u);
    EXPECT_NE(std::find(right.begin(), right.end(), 29), right.end());
}

TEST(ArrangeChosenColumns, ChosenWidthFollowsTheDensity) {
    ColumnArrangement start = StartLayout(kDefaultShown);
    std::vector<bool> chosen = ChosenFrom(start);
    chosen[29 - 1] = true;
    const ColumnArrangement result = ArrangeChosenColumns(start, chosen, 144);
    EXPECT_EQ(result.widths[29], 185);  // 123 at 150 %
    EXPECT_EQ(result.widths[1], 185);
    EXPECT_EQ(result.widths[0], start.widths[0]);  // Name keeps its own
    EXPECT_EQ(result.widths[5], 0);
    EXPECT_EQ(result.order, ArrangeChosenColumns(start, chosen).order);
}

}  // namespace
}  // namespace veyra
