/*
 * Answers density and metric queries for a window through two user32 functions looked up at run
 * time, so the program still starts where they do not exist. A density query tries the per-window
 * function first, then falls back to the system density, which is read once from the screen's
 * device context and kept.
 */
#include "framework/dpi.h"

namespace fw {
namespace {

// Windows 10 1607 and later; earlier systems (and a Wine without them) have
// one density for every window, the one the screen's device context reports.
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);

struct DpiFunctions {
    GetDpiForWindowFn forWindow = nullptr;
    GetSystemMetricsForDpiFn metricForDpi = nullptr;
    DpiFunctions() {
        HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        if (!user32) return;
        forWindow = reinterpret_cast<GetDpiForWindowFn>(
            reinterpret_cast<void*>(::GetProcAddress(user32, "GetDpiForWindow")));
        metricForDpi = reinterpret_cast<GetSystemMetricsForDpiFn>(
            reinterpret_cast<void*>(::GetProcAddress(user32, "GetSystemMetricsForDpi")));
    }
};

const DpiFunctions& Functions() {
    // The lookup runs once, on the first call; either pointer may stay null, so callers test the
    // one they use.
    static const DpiFunctions functions;
    return functions;
}

int ReadSystemDpi() {
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : veyra::kBaseDpi;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : veyra::kBaseDpi;
}

}  // namespace

int SystemDpi() {
    // Changes only with a new log-on.
    static const int dpi = ReadSystemDpi();
    return dpi;
}

int WindowDpi(HWND hwnd) {
    if (hwnd && Functions().forWindow) {
        const UINT dpi = Functions().forWindow(hwnd);
        // GetDpiForWindow returns 0 for an invalid window handle, which falls through to the
        // system density.
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return SystemDpi();
}

int MetricForWindow(HWND hwnd, int index) {
    if (Functions().metricForDpi) return Functions().metricForDpi(index, static_cast<UINT>(WindowDpi(hwnd)));
    return ::GetSystemMetrics(index);
}

void RescaleColumnWidths(HWND list, int fromDpi, int toDpi) {
    if (!list || fromDpi == toDpi) return;
    // The count is -1 on failure, and the loop then does nothing.
    const int count = Header_GetItemCount(ListView_GetHeader(list));
    for (int c = 0; c < count; ++c) {
        const int width = ListView_GetColumnWidth(list, c);
        // A 100-pixel column going from 96 to 144 DPI becomes 150.
        if (width > 0) ListView_SetColumnWidth(list, c, veyra::RescaleDpi(width, fromDpi, toDpi));
    }
}

int ImageListIconHeight(HIMAGELIST list) {
    int cx = 0, cy = 0;
    if (!list || !::ImageList_GetIconSize(list, &cx, &cy)) return 0;
    return cy;
}

}  // namespace fw
