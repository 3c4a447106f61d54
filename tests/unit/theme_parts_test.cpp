/*
 * Checks the arithmetic and choices behind drawing themed list parts: the state of an item, the
 * place of a glyph in its row square, and the place of the sort arrow over a column. Boxes are
 * given as left, top, right, bottom.
 */
#include "controls/theme_parts.h"

#include <gtest/gtest.h>

namespace veyra {
namespace {

TEST(ThemeParts, OneStatePerItem) {
    struct Case {
        bool selected, hot, focused;
        ItemState state;
    };
    // Focus matters only for an item that is selected and not hot.
    const Case cases[] = {
        {false, false, true, ItemState::kNone},
        {false, false, false, ItemState::kNone},
        {false, true, true, ItemState::kHot},
        {false, true, false, ItemState::kHot},
        {true, false, true, ItemState::kSelected},
        {true, false, false, ItemState::kSelectedNotFocus},
        {true, true, true, ItemState::kHotSelected},
        {true, true, false, ItemState::kHotSelected},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemThemeState(c.selected, c.hot, c.focused), c.state)
            << "selected " << c.selected << " hot " << c.hot << " focused " << c.focused;
}

TEST(ThemeParts, GlyphTakesItsOwnSizeInTheRowSquare) {
    struct Case {
        const char* what;
        PartBox area;
        int width, height;
        PartBox box;
    };
    // Half the leftover goes before the glyph: 22 - 16 = 6 gives 3, so 44 becomes 47; 21 - 16 = 5
    // gives 2.
    const Case cases[] = {
        {"16 px glyph in a 22 px row square", {0, 44, 22, 66}, 16, 16, {3, 47, 19, 63}},
        {"odd leftover rounds towards the top left", {10, 0, 31, 21}, 16, 16, {12, 2, 28, 18}},
        {"glyph of the 150 % theme in a 28 px square", {0, 0, 28, 28}, 24, 24, {2, 2, 26, 26}},
        {"glyph larger than the square stays inside", {0, 0, 12, 12}, 16, 16, {0, 0, 12, 12}},
        {"unknown size fills the square", {5, 5, 27, 27}, 0, 0, {5, 5, 27, 27}},
    };
    for (const Case& c : cases) EXPECT_EQ(CentredPart(c.area, c.width, c.height), c.box) << c.what;
}

TEST(ThemeParts, SortArrowSitsCentredAtTheTopOfItsColumn) {
    struct Case {
        const char* what;
        PartBox item;
        // The band height is used only when the arrow's size is unknown.
        int width, height, band;
        PartBox box;
    };
    // (100 - 9) / 2 = 45, so the arrow runs from 245 to 254. A 6 px column cuts its width to 6.
    const Case cases[] = {
        {"9 x 5 arrow over a 100 px column", {200, 0, 300, 40}, 9, 5, 10, {245, 0, 254, 5}},
        {"arrow wider than a narrow column", {0, 0, 6, 40}, 9, 5, 10, {0, 0, 6, 5}},
        {"unknown size: the band over the whole column",
         {50, 0, 150, 40},
         0,
         0,
         10,
         {50, 0, 150, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortArrowBox(c.item, c.width, c.height, c.band), c.box) << c.what;
}

}  // namespace
}  // namespace veyra
