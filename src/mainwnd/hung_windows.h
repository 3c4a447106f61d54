// Which top-level windows stopped answering, followed from check to check.
#pragma once

#include "framework/win.h"

#include <functional>
#include <map>

namespace veyra {

// Adds every top-level window (tool windows aside) that is hung now to
// `table` (window to process id) and tells `tell(pid, true)`; takes out the
// windows that are gone, and those that answer again after `tell(pid, false)`.
void CheckHungWindows(std::map<HWND, DWORD>& table, const std::function<void(DWORD pid, bool hung)>& tell);

}  // namespace veyra
