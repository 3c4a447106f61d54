/*
 * Turns load fractions into cell colours and rearranges a list's columns purely in memory. Hiding
 * and showing change two records together, the column table and the ColumnLayout passed in, so a
 * caller that reads only one of them sees half the change. Both directions reorder columns through
 * the same take-out-and-insert move.
 */
#include "controls/cool_list_logic.h"

#include <algorithm>

namespace veyra {

uint32_t HeatColor(double x) {
    if (!(x > 0.0001)) return kHeatNone;
    if (x <= 0.2) return ColorRgb(249, 236, 168);
    if (x <= 0.4) return ColorRgb(255, 228, 135);
    if (x <= 0.6) return ColorRgb(255, 210, 100);
    if (x <= 0.8) return ColorRgb(250, 184, 25);
    return ColorRgb(255, 167, 29);
}

void MoveColumnTo(std::vector<int>& order, int column, int position) {
    const auto at = std::find(order.begin(), order.end(), column);
    if (at == order.end()) return;
    order.erase(at);
    // The position counts in the shortened order: moving 1 to position 2 in {0,1,2,3} gives
    // {0,2,1,3}.
    position = std::clamp(position, 0, static_cast<int>(order.size()));
    order.insert(order.begin() + position, column);
}

int HeaderDropPosition(const std::vector<int>& order, const std::vector<int>& lefts, const std::vector<int>& rights,
                       int x) {
    int first = -1, last = -1;
    for (int p = 0; p < static_cast<int>(order.size()); ++p) {
        const auto column = static_cast<size_t>(order[static_cast<size_t>(p)]);
        if (column >= lefts.size() || column >= rights.size() || rights[column] <= lefts[column]) continue;
        if (first < 0) first = p;
        last = p;
        if (x >= lefts[column] && x < rights[column]) return p;
        // Positions count hidden columns too: with {2,0,1} and column 2 hidden, an x left of
        // column 0 gives 1, not 0.
        if (x < lefts[column] && p == first) return p;
    }
    return last;
}

namespace {
int PositionOf(const std::vector<int>& order, int column) {
    const auto at = std::find(order.begin(), order.end(), column);
    return at == order.end() ? 0 : static_cast<int>(at - order.begin());
}
}  // namespace

bool ToggleColumn(ColumnSetting* columns, int i, ColumnLayout& layout) {
    ColumnSetting& c = columns[i];
    const size_t index = static_cast<size_t>(i);
    const int nameOrder = PositionOf(layout.order, 0);
    if (c.hidden) {
        c.width = c.restoreWidth > 0 ? c.restoreWidth : kDefaultRestoreWidth;
        c.inView = 1;
        c.hidden = 0;
        // Hiding 1 and then 2 of {0,1,2,3} gives {2,1,0,3}. Showing 1 takes max(1, 2) = 2; taking
        // it out shifts Name one place left, so it lands directly right of Name: {2,0,1,3}.
        MoveColumnTo(layout.order, i, std::max<int>(c.savedOrder, nameOrder));
        layout.widths[index] = c.width;
        return true;
    }
    c.savedOrder = static_cast<uint8_t>(PositionOf(layout.order, i));
    c.restoreWidth = layout.widths[index];
    c.width = 0;
    c.inView = 0;
    c.hidden = 1;
    MoveColumnTo(layout.order, i, 0);
    layout.widths[index] = 0;
    return false;
}

}  // namespace veyra
