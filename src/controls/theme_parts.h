// Which part and state of the visual styles a drawing asks for, and where a
// part of its own size goes. The numbers are those of the system's style
// headers (vsstyle.h); the window code checks them against the headers at
// compile time. Pure C++.
#pragma once

namespace veyra {

// Parts.
inline constexpr int kPartListItem = 1;           // LVP_LISTITEM ("Explorer::ListView")
inline constexpr int kPartListColumnDetail = 10;  // LVP_COLUMNDETAIL: the Details column lines
inline constexpr int kPartTreeItem = 1;           // TVP_TREEITEM ("Explorer::TreeView")
inline constexpr int kPartTreeGlyph = 2;          // TVP_GLYPH
inline constexpr int kPartHeaderSortArrow = 4;    // HP_HEADERSORTARROW
inline constexpr int kPartTabBody = 10;  // TABP_BODY; 11 is the wizard body, not a tab page

// Glyph states (GLPS_*) and sort-arrow states (HSAS_*).
inline constexpr int kGlyphClosed = 1;
inline constexpr int kGlyphOpened = 2;
inline constexpr int kSortedUp = 1;
inline constexpr int kSortedDown = 2;

// The item states of list-view (LISS_*) and tree-view (TREIS_*) items, which
// both headers number alike. kNone: the item is drawn without a state part.
enum class ItemState : int {
    kNone = 0,
    kNormal = 1,
    kHot = 2,
    kSelected = 3,
    kDisabled = 4,
    kSelectedNotFocus = 5,
    kHotSelected = 6,
};

// The one state an item is drawn in: the pointer over a selected item is the
// hot-selected state (not the hot state over the selected one, whose two
// translucent fills would add up), and a selected item of a list without the
// keyboard focus takes the paler not-focused state, as the system's lists do.
ItemState ItemThemeState(bool selected, bool hot, bool focused);

struct PartBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PartBox&) const = default;
};

// A part of its own size (from the theme) centred in `area`, never beyond
// it; the whole area when the size is unknown (0 or less).
PartBox CentredPart(const PartBox& area, int width, int height);

// The sort arrow of a header item: its own size, centred over the item at its
// top edge, never beyond the item; `band` (the strip the arrow sits in) high
// and the item's width when the size is unknown.
PartBox SortArrowBox(const PartBox& item, int width, int height, int band);

}  // namespace veyra
