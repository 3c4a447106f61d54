// The arithmetic of the splitter between the Performance item list and its
// page: where a dragged bar may go and how its neighbours follow it. Pure
// C++: no Windows headers.
#pragma once

namespace veyra {

// A rectangle with RECT's edges, for the layout arithmetic of the views and
// controls.
struct BoxRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const BoxRect&, const BoxRect&) = default;
};

// The splitter being dragged to `proposed` (screen coordinates): pinned to
// the list's height so it only moves sideways.
BoxRect PinSplitter(const BoxRect& proposed, int listTop, int listBottom);
// The narrowest the item list and the page may be made by the splitter: the list keeps room for
// its small graphs and some text, the page for its graphs at their smallest.
inline constexpr int kMinItemListWidth = 120;
inline constexpr int kMinPageWidth = 400;
// The splitter being dragged to `proposed` (the parent's client coordinates), moved sideways as
// far as needed for the list, which starts at `listLeft`, to keep kMinItemListWidth and the page,
// which ends at `pageRight`, kMinPageWidth. Where the view is too narrow for both, the list's
// width wins and the page gets what is left.
BoxRect KeepSplitterInRange(const BoxRect& proposed, int listLeft, int pageRight);
// The neighbours of a splitter at `splitter` (the parent's client
// coordinates): the left one ends at its left edge, the right one starts at
// its right edge; both keep their other edges.
void FollowSplitter(const BoxRect& splitter, BoxRect& left, BoxRect& right);

}  // namespace veyra
