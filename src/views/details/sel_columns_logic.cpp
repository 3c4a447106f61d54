/*
 * Works out a new column arrangement on a copy, one column at a time, so each move sees the order
 * the earlier ones left behind.
 */
#include "views/details/sel_columns_logic.h"

#include <algorithm>

namespace veyra {

namespace {

// Takes `column` out of the order and puts it in at `position` (or last).
void MoveColumn(std::vector<int>& order, int column, size_t position) {
    const auto it = std::find(order.begin(), order.end(), column);
    if (it == order.end()) return;
    order.erase(it);
    // Clamped after the erase, since the order is one shorter by then and an insert past its end
    // is undefined.
    position = std::min(position, order.size());
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(position), column);
}

size_t PositionOf(const std::vector<int>& order, int column) {
    return static_cast<size_t>(std::find(order.begin(), order.end(), column) - order.begin());
}

}  // namespace

ColumnArrangement ArrangeChosenColumns(ColumnArrangement current, const std::vector<bool>& chosen, int dpi) {
    const int chosenWidth = ScaleToDpi(kChosenColumnWidth, dpi);
    const int count = static_cast<int>(current.widths.size());
    for (int c = 1; c < count; ++c) {
        const size_t item = static_cast<size_t>(c - 1);
        if (item < chosen.size() && chosen[item]) {
            // With order {1, 0, 2}, column 1 aims at position 2; taking it out leaves {0, 2}, so
            // it lands last: {0, 2, 1}.
            MoveColumn(current.order, c, PositionOf(current.order, 0) + 1);
            current.widths[static_cast<size_t>(c)] = chosenWidth;
        } else {
            MoveColumn(current.order, c, 0);
            current.widths[static_cast<size_t>(c)] = 0;
        }
    }
    return current;
}

}  // namespace veyra
