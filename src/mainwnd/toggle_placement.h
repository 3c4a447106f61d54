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

}  // namespace veyra
