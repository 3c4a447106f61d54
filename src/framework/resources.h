// Access to the program's own resources.
#pragma once

#include "framework/win.h"

#include <string>

namespace fw {

// A string-table entry; empty when the number is missing.
std::wstring LoadStr(UINT id);

// A small (16 x 16) or large icon resource at the system metrics' size.
HICON LoadIconResource(UINT id, bool small);

}  // namespace fw
