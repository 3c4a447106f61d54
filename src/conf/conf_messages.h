// The private messages of VeyraConf.
#pragma once

#include "framework/win.h"

namespace veyra {

// From the colour box to its dialog: the user picked something.
inline constexpr UINT kMsgColorPicked = WM_USER + 100;  // 1124

// To the task manager that started this program: reread the graph colours.
// The number is Veyra's; both programs keep it fixed.
inline constexpr UINT kMsgReloadTaskManagerColors = WM_USER + 116;  // 1140

}  // namespace veyra
