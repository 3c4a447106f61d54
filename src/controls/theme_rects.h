// Drawing theme parts at their own size, and the check that the part and
// state numbers of theme_parts.h are the system's.
#pragma once

#include "controls/theme_parts.h"
#include "framework/theme.h"
#include "framework/win.h"

#include <vsstyle.h>

static_assert(veyra::kPartListItem == LVP_LISTITEM &&
              veyra::kPartListColumnDetail == LVP_COLUMNDETAIL);
static_assert(veyra::kPartTreeItem == TVP_TREEITEM && veyra::kPartTreeGlyph == TVP_GLYPH);
static_assert(veyra::kPartHeaderSortArrow == HP_HEADERSORTARROW &&
              veyra::kPartTabBody == TABP_BODY);
static_assert(veyra::kGlyphClosed == GLPS_CLOSED && veyra::kGlyphOpened == GLPS_OPENED);
static_assert(veyra::kSortedUp == HSAS_SORTEDUP && veyra::kSortedDown == HSAS_SORTEDDOWN);
static_assert(static_cast<int>(veyra::ItemState::kHot) == LISS_HOT &&
              static_cast<int>(veyra::ItemState::kSelected) == LISS_SELECTED &&
              static_cast<int>(veyra::ItemState::kSelectedNotFocus) == LISS_SELECTEDNOTFOCUS &&
              static_cast<int>(veyra::ItemState::kHotSelected) == LISS_HOTSELECTED);
static_assert(static_cast<int>(veyra::ItemState::kHot) == TREIS_HOT &&
              static_cast<int>(veyra::ItemState::kSelected) == TREIS_SELECTED &&
              static_cast<int>(veyra::ItemState::kSelectedNotFocus) == TREIS_SELECTEDNOTFOCUS &&
              static_cast<int>(veyra::ItemState::kHotSelected) == TREIS_HOTSELECTED);

namespace veyra {

inline PartBox BoxOf(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}
inline RECT RectOf(const PartBox& b) {
    return {b.left, b.top, b.right, b.bottom};
}

// The part at the size the theme gives it, centred in `area` (a glyph in
// its row's square); false without a theme.
inline bool DrawPartCentred(const fw::Theme& theme, HDC dc, int part, int state, const RECT& area) {
    if (!theme) return false;
    SIZE size{};
    if (!theme.PartSize(dc, part, state, size)) size = {};
    return theme.DrawBackground(dc, part, state,
                                RectOf(CentredPart(BoxOf(area), size.cx, size.cy)));
}

// The header's sort arrow at its own size, centred at the top of the item;
// false without a theme.
inline bool DrawSortArrow(const fw::Theme& theme, HDC dc, bool ascending, const RECT& item,
                          int band) {
    if (!theme) return false;
    const int state = ascending ? kSortedUp : kSortedDown;
    SIZE size{};
    if (!theme.PartSize(dc, kPartHeaderSortArrow, state, size)) size = {};
    return theme.DrawBackground(dc, kPartHeaderSortArrow, state,
                                RectOf(SortArrowBox(BoxOf(item), size.cx, size.cy, band)));
}

// An item's state background; false when there is no state to draw or no
// theme to draw it with.
inline bool DrawItemState(const fw::Theme& theme, HDC dc, int part, ItemState state,
                          const RECT& rect) {
    return state != ItemState::kNone &&
           theme.DrawBackground(dc, part, static_cast<int>(state), rect);
}

}  // namespace veyra
