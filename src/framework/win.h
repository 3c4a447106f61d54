// The one place that includes the Windows headers for the framework and the
// window code, in the order they need.
#pragma once

#include <algorithm>
#include <windows.h>
#include <windowsx.h>
#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>
#include <shellapi.h>
#include <objbase.h>

// mingw's GDI+ headers use unqualified min/max, which NOMINMAX removes.
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>
