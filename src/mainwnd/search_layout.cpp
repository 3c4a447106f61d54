#include "mainwnd/search_layout.h"

#include <algorithm>

namespace veyra {

Rect32 SearchBoxRect(int clientWidth, int itemsRight, int itemTop, int itemHeight, int dpi) {
    const int right = clientWidth - ScaleToDpi(kSearchBoxRightGap, dpi);
    const int leftmost = itemsRight + ScaleToDpi(kSearchBoxTabGap, dpi);
    const int left = std::max(right - ScaleToDpi(kSearchBoxWidth, dpi), leftmost);
    if (right - left < ScaleToDpi(kSearchBoxMinWidth, dpi)) return {0, 0, 0, 0};
    // One pixel inside the row at the top and at the bottom, never shorter
    // than an edit line needs.
    const int inset = ScaleToDpi(1, dpi);
    const int height = std::max(itemHeight - 2 * inset, ScaleToDpi(18, dpi));
    return {left, itemTop + inset, right, itemTop + inset + height};
}

}  // namespace veyra
