/*
 * Picks the single state an item is drawn in and places theme parts with integer arithmetic,
 * trimming each computed box to its area.
 */
#include "controls/theme_parts.h"

#include <algorithm>

namespace veyra {

ItemState ItemThemeState(bool selected, bool hot, bool focused) {
    // Tested first, so focus makes no difference while the pointer is over a selected item.
    if (selected && hot) return ItemState::kHotSelected;
    if (selected) return focused ? ItemState::kSelected : ItemState::kSelectedNotFocus;
    if (hot) return ItemState::kHot;
    return ItemState::kNone;
}

namespace {

PartBox ClipTo(PartBox box, const PartBox& area) {
    box.left = std::max(box.left, area.left);
    box.top = std::max(box.top, area.top);
    // Left is settled before right, so a box lying past the area's right edge gets zero width, not
    // a negative one.
    box.right = std::max(box.left, std::min(box.right, area.right));
    box.bottom = std::max(box.top, std::min(box.bottom, area.bottom));
    return box;
}

}  // namespace

PartBox CentredPart(const PartBox& area, int width, int height) {
    if (width <= 0 || height <= 0) return area;
    // An oversized part starts outside the area and is then cut: width 16 in 0 to 10 gives -3 to
    // 13, clipped to 0 to 10.
    const int left = area.left + (area.right - area.left - width) / 2;
    const int top = area.top + (area.bottom - area.top - height) / 2;
    return ClipTo({left, top, left + width, top + height}, area);
}

PartBox SortArrowBox(const PartBox& item, int width, int height, int band) {
    if (width <= 0 || height <= 0)
        return ClipTo({item.left, item.top, item.right, item.top + band}, item);
    const int left = item.left + (item.right - item.left - width) / 2;
    return ClipTo({left, item.top, left + width, item.top + height}, item);
}

}  // namespace veyra
