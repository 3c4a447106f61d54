// The arithmetic of the heat-map list that needs no window: the heat colour of
// a load fraction and what hiding or showing a column does to the column
// table, the display order and the widths. Pure C++.
#pragma once

#include "app/settings_record.h"

#include <cstdint>
#include <vector>

namespace veyra {

// A GDI colour (0x00BBGGRR).
constexpr uint32_t ColorRgb(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// Cell background of a load column with no load, and of the strip below the
// last row.
inline constexpr uint32_t kHeatNone = ColorRgb(255, 244, 196);
// Load cells of a group header row.
inline constexpr uint32_t kHeatHeaderRow = ColorRgb(255, 249, 228);
// The vertical lines at both edges of a load column.
inline constexpr uint32_t kHeatGridLine = ColorRgb(234, 213, 160);

// The background of a load cell for a fraction 0..1 of full load, in five
// bands of 0.2; a band includes its upper edge, so 0.2 is still the first
// band. 0.0001 or less (and anything that is not a number) is no load.
uint32_t HeatColor(double fraction);

// The width a column gets when it is shown for the first time.
inline constexpr int32_t kDefaultRestoreWidth = 123;

// The column layout of a list as its header holds it.
struct ColumnLayout {
    std::vector<int> order;   // column indices from left to right
    std::vector<int> widths;  // per column index
};

// Moves `column` to display position `position` the way the header does: it
// is taken out and put in again there, the others closing up.
void MoveColumnTo(std::vector<int>& order, int column, int position);

// Where a heading dragged to x lands: the display position of the shown item under x (a
// position for MoveColumnTo), the first shown one left of every item and the last one right of
// them; -1 when no item is shown. `order` holds the column indices from left to right, `lefts`
// and `rights` each column's span in header coordinates; columns of width 0 take no part.
int HeaderDropPosition(const std::vector<int>& order, const std::vector<int>& lefts, const std::vector<int>& rights,
                       int x);

// Hides column `i` or shows it again (i > 0; the Name column stays). Hiding
// keeps the column's width and position in its entry (`restoreWidth`,
// `savedOrder`) and moves it, with width 0, to the front where nothing of it
// shows. Showing gives them back, but never a position left of the Name
// column (column 0), which other hidden columns may have pushed right.
// Returns true when the column became visible.
bool ToggleColumn(ColumnSetting* columns, int i, ColumnLayout& layout);

}  // namespace veyra
