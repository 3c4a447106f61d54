#include "mainwnd/search_layout.h"

#include <gtest/gtest.h>

namespace veyra {
namespace {

struct PlaceCase {
    int clientWidth, itemsRight, itemTop, itemHeight, dpi;
    Rect32 expected;
};

class SearchBoxPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(SearchBoxPlace, SitsAtTheRightEndOfTheTabRow) {
    const PlaceCase& c = GetParam();
    const Rect32 r = SearchBoxRect(c.clientWidth, c.itemsRight, c.itemTop, c.itemHeight, c.dpi);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SearchBoxPlace,
    ::testing::Values(
        // Room to spare: 220 wide, 8 from the right edge, inside the row.
        PlaceCase{800, 300, 2, 24, 96, {572, 3, 792, 25}},
        // Twice the density: everything doubles.
        PlaceCase{1600, 600, 4, 48, 192, {1144, 6, 1584, 50}},
        // The tab items come close: narrower, 12 clear of them.
        PlaceCase{500, 300, 2, 24, 96, {312, 3, 492, 25}},
        // Not even 80 pixels left: no box.
        PlaceCase{380, 300, 2, 24, 96, {0, 0, 0, 0}},
        // A low row still gets an edit line's height.
        PlaceCase{800, 300, 0, 10, 96, {572, 1, 792, 19}}));

}  // namespace
}  // namespace veyra
