// Arithmetic of the main window's layout, kept apart from the window code so
// it can be checked without a window.
#pragma once

#include "app/settings_record.h"
#include "framework/dpi_scale.h"

namespace veyra {

inline constexpr int kCompactRowHeight = 28;

// Where the views begin under the tab strip, in client pixels. Every size
// below is given at 96 DPI and scaled to `dpi`.
int ViewTop(bool summaryView, int firstTabItemHeight, bool visualStyles, int dpi = kBaseDpi);

// The tab control overlaps the client area by 5 pixels right and below so its
// own border never shows there.
Rect32 TabControlRect(int clientWidth, int clientHeight, int dpi = kBaseDpi);

// Every view fills the client area below the tab strip.
Rect32 ViewRect(int clientWidth, int clientHeight, int viewTop);

// The compact list covers the client area (its border pushed just outside) and
// leaves 50 pixels at the bottom for the toggle button.
Rect32 CompactListRect(int clientWidth, int clientHeight, int dpi = kBaseDpi);

// Column 0 of the compact list takes the whole width, less the vertical
// scroll bar when the rows do not fit.
// `rowHeight` is the list's own (kCompactRowHeight scaled).
int CompactNameColumnWidth(int listWidth, int listHeight, int itemCount, int scrollBarWidth,
                           int rowHeight = kCompactRowHeight, int dpi = kBaseDpi);

// The right edge of a compact row's name: with a status text (`statusWidth`
// pixels, right-aligned at `textRight`) the name ends a gap before it, so a
// long name is cut with its ellipsis instead of printing over the status;
// never left of `textLeft`.
inline constexpr int kCompactStatusGap = 8;
int CompactNameRight(int textLeft, int textRight, int statusWidth);

// The rectangle of a mode switch: the current top-left corner with the size
// remembered for the other mode.
Rect32 KeepTopLeft(const Rect32& current, const Rect32& sizeFrom);

}  // namespace veyra
