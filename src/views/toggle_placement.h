// Where the fewer/more-details button sits: bottom left of whatever holds it
// (a view in full mode, the main dialog in compact mode), in the strip the
// compact list leaves free.
#pragma once

#include "framework/win.h"

namespace veyra {

// Button rectangle in the client coordinates of `holder`, whose client height
// is `holderHeight`. The size is the template's (73 x 17 dialog units of the
// main dialog), kept across re-parenting.
RECT ToggleButtonRect(HWND holder, HWND toggle, int holderHeight);

// In full mode the button sits in a view's bottom strip: 15 pixels from the left, 13 below the
// list, which ends 50 pixels above the view's bottom, 95 x 25.
inline constexpr int kViewStripHeight = 50;
inline constexpr int kToggleLeftInView = 15;
inline constexpr int kToggleGapBelowList = 13;
inline constexpr int kToggleWidthInView = 95;
inline constexpr int kToggleHeightInView = 25;
RECT ToggleButtonRectInView(int viewHeight);

}  // namespace veyra
