#include "views/toggle_placement.h"

#include "framework/dpi.h"

namespace veyra {

RECT ToggleButtonRect(HWND holder, HWND toggle, int holderHeight) {
    RECT r{};
    ::GetWindowRect(toggle, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // 7 dialog units in from the left; centred in the 50-pixel strip at the bottom.
    RECT margin{7, 0, 0, 0};
    ::MapDialogRect(::GetParent(toggle) ? ::GetAncestor(toggle, GA_ROOT) : holder, &margin);
    const int strip = fw::DpiScaleOf(holder)(50);
    const int top = holderHeight - strip + (strip - h) / 2;
    return {margin.left, top, margin.left + w, top + h};
}

RECT ToggleButtonRectInView(int viewHeight) {
    const int top = viewHeight - kViewStripHeight + kToggleGapBelowList;
    return {kToggleLeftInView, top, kToggleLeftInView + kToggleWidthInView, top + kToggleHeightInView};
}

}  // namespace veyra
