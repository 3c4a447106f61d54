/*
 * Computes new edges only; KeepSplitterInRange moves the bar without changing its width.
 */
#include "controls/splitter_math.h"

#include <algorithm>

namespace veyra {

BoxRect PinSplitter(const BoxRect& proposed, int listTop, int listBottom) {
    return {proposed.left, listTop, proposed.right, listBottom - 5};
}

BoxRect KeepSplitterInRange(const BoxRect& proposed, int listLeft, int pageRight) {
    const int width = proposed.right - proposed.left;
    int left = std::min(proposed.left, pageRight - kMinPageWidth - width);
    // The list's minimum is applied last, so it wins: listLeft 0, pageRight 500 and width 6 cap
    // left at 94, then raise it to 120.
    left = std::max(left, listLeft + kMinItemListWidth);
    return {left, proposed.top, left + width, proposed.bottom};
}

void FollowSplitter(const BoxRect& splitter, BoxRect& left, BoxRect& right) {
    left.right = splitter.left;
    right.left = splitter.right;
}

}  // namespace veyra
