// What OK in the column selection dialog does to the Details columns,
// computed before anything is applied. Pure C++.
#pragma once

#include "framework/dpi_scale.h"

#include <vector>

namespace veyra {

// The width a column gets when it is chosen, at 96 DPI.
inline constexpr int kChosenColumnWidth = 123;

struct ColumnArrangement {
    // Display order: column indices from left to right.
    std::vector<int> order;
    // Width per column index; 0 hides the column.
    std::vector<int> widths;
};

// Columns 1 to n - 1 in increasing order (`chosen[c - 1]` for column c):
// a chosen one is moved to the display position right after where Name
// (column 0) stood when its turn came, and gets kChosenColumnWidth; one not
// chosen goes to position 0 with width 0. A move takes the column out and
// puts it in at that position, as the list's header does, so a chosen
// column that stood left of Name ends up one further right, and columns
// already shown right of Name end up in decreasing index order. Column 0
// keeps its width. Chosen columns get kChosenColumnWidth scaled to `dpi`.
ColumnArrangement ArrangeChosenColumns(ColumnArrangement current, const std::vector<bool>& chosen,
                                       int dpi = kBaseDpi);

}  // namespace veyra
