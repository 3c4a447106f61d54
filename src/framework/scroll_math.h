// The arithmetic of a scrolling view: which scroll bars a view needs for its
// content, how much of the content shows and where the scrolled origin may
// lie. No windows here, so the rules are tested natively.
#pragma once

#include <algorithm>

namespace fw {

struct ScrollAxis {
    bool bar = false;  // the scroll bar of this direction is shown
    int visible = 0;   // the view's client extent with the bars in place
    int position = 0;  // content offset at the view's client origin
    int maxPosition = 0;
    friend bool operator==(const ScrollAxis&, const ScrollAxis&) = default;
};

struct ScrollLayout {
    ScrollAxis x, y;
    friend bool operator==(const ScrollLayout&, const ScrollLayout&) = default;
};

// `outerWidth` x `outerHeight` is the client area the view would have with no
// scroll bar; `contentWidth` x `contentHeight` what it should show (0 in a
// direction: no scrolling that way). A bar takes room from the other
// direction, which may then need its own bar too.
inline ScrollLayout ScrollBarsFor(int outerWidth, int outerHeight, int contentWidth, int contentHeight,
                                  int verticalBarWidth, int horizontalBarHeight, int positionX, int positionY) {
    bool vertical = false, horizontal = false;
    for (int pass = 0; pass < 3; ++pass) {
        const int w = outerWidth - (vertical ? verticalBarWidth : 0);
        const int h = outerHeight - (horizontal ? horizontalBarHeight : 0);
        vertical = contentHeight > 0 && h < contentHeight;
        horizontal = contentWidth > 0 && w < contentWidth;
    }
    ScrollLayout out;
    out.x.bar = horizontal;
    out.y.bar = vertical;
    out.x.visible = std::max(0, outerWidth - (vertical ? verticalBarWidth : 0));
    out.y.visible = std::max(0, outerHeight - (horizontal ? horizontalBarHeight : 0));
    out.x.maxPosition = horizontal ? contentWidth - out.x.visible : 0;
    out.y.maxPosition = vertical ? contentHeight - out.y.visible : 0;
    out.x.position = std::clamp(positionX, 0, out.x.maxPosition);
    out.y.position = std::clamp(positionY, 0, out.y.maxPosition);
    return out;
}

// Where a scroll request takes one axis. `code` is the request of a scroll
// bar (0 line up, 1 line down, 2 page up, 3 page down, 4 and 5 the thumb at
// `thumb`, 6 top, 7 bottom); anything else leaves the position.
inline int ScrollTarget(const ScrollAxis& axis, int code, int thumb, int line) {
    int to = axis.position;
    switch (code) {
        case 0: to -= line; break;
        case 1: to += line; break;
        case 2: to -= std::max(axis.visible, 1); break;
        case 3: to += std::max(axis.visible, 1); break;
        case 4:
        case 5: to = thumb; break;
        case 6: to = 0; break;
        case 7: to = axis.maxPosition; break;
        default: break;
    }
    return std::clamp(to, 0, axis.maxPosition);
}

// The pixels a wheel turn of `delta` (120 a notch, forward positive)
// scrolls, `linesPerNotch` lines of `line` pixels a notch: forward scrolls
// towards the top. `carry` keeps what a fine wheel gave short of one pixel.
inline int WheelScroll(int delta, int linesPerNotch, int line, int& carry) {
    const int total = carry + delta * linesPerNotch * line;
    const int pixels = total / 120;
    carry = total - pixels * 120;
    return -pixels;
}

}  // namespace fw
