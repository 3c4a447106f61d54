// Where the search box sits: at the right end of the tab strip's row, kept
// clear of the tab items, vertically within the row. Sizes at 96 DPI, scaled.
#pragma once

#include "framework/dpi_scale.h"
#include "app/settings_record.h"

namespace veyra {

inline constexpr int kSearchBoxWidth = 220;
inline constexpr int kSearchBoxRightGap = 8;
inline constexpr int kSearchBoxTabGap = 12;
inline constexpr int kSearchBoxMinWidth = 80;

// `itemsRight` is the right edge of the last tab item, `itemTop` and
// `itemHeight` the row's place. Narrower when the row leaves less room; an
// empty rectangle when not even the minimum fits.
Rect32 SearchBoxRect(int clientWidth, int itemsRight, int itemTop, int itemHeight, int dpi = kBaseDpi);

}  // namespace veyra
