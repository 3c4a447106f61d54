#include "mainwnd/layout_math.h"

#include <algorithm>

namespace veyra {

int ViewTop(bool summaryView, int firstTabItemHeight, bool visualStyles) {
    if (summaryView) return 0;
    return firstTabItemHeight + 3 + (visualStyles ? 0 : 15);
}

Rect32 TabControlRect(int clientWidth, int clientHeight) {
    return {0, 0, clientWidth + 5, clientHeight + 5};
}

Rect32 ViewRect(int clientWidth, int clientHeight, int viewTop) {
    return {0, viewTop, clientWidth, clientHeight};
}

Rect32 CompactListRect(int clientWidth, int clientHeight) {
    return {-1, -1, clientWidth + 1, clientHeight + 1 - 50};
}

int CompactNameColumnWidth(int listWidth, int listHeight, int itemCount, int scrollBarWidth) {
    int width = listWidth - 4;
    if (static_cast<long long>(itemCount) * kCompactRowHeight > listHeight) width -= scrollBarWidth;
    return width < 0 ? 0 : width;
}

Rect32 KeepTopLeft(const Rect32& current, const Rect32& sizeFrom) {
    return {current.left, current.top, current.left + sizeFrom.Width(),
            current.top + sizeFrom.Height()};
}

int CompactNameRight(int textLeft, int textRight, int statusWidth) {
    if (statusWidth <= 0) return textRight;
    return std::max(textLeft, textRight - statusWidth - kCompactStatusGap);
}

}  // namespace veyra
