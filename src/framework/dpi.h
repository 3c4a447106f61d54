// The pixel density a window is shown at, for scaling the layout's 96-DPI
// sizes (framework/dpi_scale.h). The program is per-monitor aware where the system
// can do that, so a window's density is its monitor's, and it changes when
// the window moves to another monitor (WM_DPICHANGED).
#pragma once

#include "framework/dpi_scale.h"
#include "framework/win.h"

namespace fw {

// The window's density; without a window (or on a system that has no
// per-window density) the system's.
int WindowDpi(HWND hwnd);
int SystemDpi();
inline veyra::DpiScale DpiScaleOf(HWND hwnd) { return veyra::DpiScale{WindowDpi(hwnd)}; }

// A system metric at the window's density (GetSystemMetricsForDpi where the
// system has it).
int MetricForWindow(HWND hwnd, int index);

// Every column of a list view made `toDpi / fromDpi` as wide, for a window
// that moved to a monitor of another density; hidden columns (width 0) stay
// hidden.
void RescaleColumnWidths(HWND list, int fromDpi, int toDpi);

// The side of an icon of `list`, 0 when there is no list.
int ImageListIconHeight(HIMAGELIST list);

}  // namespace fw
