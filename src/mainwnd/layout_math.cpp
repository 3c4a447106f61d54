/*
 * Turns client sizes, already in pixels, into rectangles and widths for the main window; only the
 * fixed margins go through `ScaleToDpi`. Rectangles are given as left, top, right and bottom
 * edges, not as sizes.
 */
#include "mainwnd/layout_math.h"

#include <algorithm>

namespace veyra {

int ViewTop(bool summaryView, int firstTabItemHeight, bool visualStyles, int dpi) {
    if (summaryView) return 0;
    return firstTabItemHeight + ScaleToDpi(3 + (visualStyles ? 0 : 15), dpi);
}

Rect32 TabControlRect(int clientWidth, int clientHeight, int dpi) {
    const int overlap = ScaleToDpi(5, dpi);
    return {0, 0, clientWidth + overlap, clientHeight + overlap};
}

Rect32 ViewRect(int clientWidth, int clientHeight, int viewTop) {
    return {0, viewTop, clientWidth, clientHeight};
}

Rect32 CompactListRect(int clientWidth, int clientHeight, int dpi) {
    // The border stays one pixel outside at every density.
    return {-1, -1, clientWidth + 1, clientHeight + 1 - ScaleToDpi(50, dpi)};
}

int CompactNameColumnWidth(int listWidth, int listHeight, int itemCount, int scrollBarWidth, int rowHeight,
                           int dpi) {
    int width = listWidth - ScaleToDpi(4, dpi);
    // Multiplied in 64 bits so a huge list cannot overflow: 20 rows of 28 make 560, so a list 500
    // high gives up the scroll bar's width.
    if (static_cast<long long>(itemCount) * rowHeight > listHeight) width -= scrollBarWidth;
    return width < 0 ? 0 : width;
}

Rect32 KeepTopLeft(const Rect32& current, const Rect32& sizeFrom) {
    return {current.left, current.top, current.left + sizeFrom.Width(),
            current.top + sizeFrom.Height()};
}

int CompactNameRight(int textLeft, int textRight, int statusWidth) {
    if (statusWidth <= 0) return textRight;
    // With a text from 10 to 200 and a status 50 wide, the name ends at 200 - 50 - 8 = 142.
    return std::max(textLeft, textRight - statusWidth - kCompactStatusGap);
}

}  // namespace veyra
