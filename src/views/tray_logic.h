// Arithmetic and texts of the notification-area icon and of the graph summary
// window that opens from it, kept apart from the window code so they can be
// checked without a shell or a taskbar.
#pragma once

#include "app/settings_record.h"
#include "framework/dpi_scale.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace veyra {

// The icon is a 16 x 16 picture: a frame with one bar per sample inside.
inline constexpr int kTrayIconSize = 16;
inline constexpr int kTrayBarCount = 14;
// The shell's tip buffer, terminator included.
inline constexpr size_t kTrayTipCapacity = 128;

struct TrayBar {
    int x = 0;    // the column of the bar, 1 for the oldest sample shown
    int top = 0;  // first row of the bar; the bar reaches the bottom edge
    int Height() const { return kTrayIconSize - top; }
};

// First row of a bar for a load fraction: the whole part of sample x 16,
// one pixel higher, so an idle processor still shows a one-pixel line.
// Loads above 1 fill the column; below 0 (or not a number) draw nothing.
int TrayBarTop(float sample);

// The bars of the icon from a graph history of kGraphSamples samples, oldest
// first: the newest kTrayBarCount samples at x = 1 (oldest) to 14 (newest).
std::array<TrayBar, kTrayBarCount> TrayBars(const float* history);

// The icon's picture as the rows of a top-down 32-bit bitmap, one 0x00RRGGBB
// pixel each: white, a grey frame round the edge, and the bars of `history`
// in `barColor` (a COLORREF, 0x00BBGGRR). Without a history (the performance
// page has no graph yet) the icon is the empty square.
inline constexpr uint32_t kTrayFramePixel = 0x636363;  // RGB(99, 99, 99)
using TrayPixels = std::array<uint32_t, kTrayIconSize * kTrayIconSize>;
TrayPixels TrayIconPixels(const float* history, uint32_t barColor);

// The icon's tip for the machine's load in percent, written into `out` with
// its terminator and never more than `capacity` characters in all (the shell
// cuts nothing itself); returns the length without the terminator.
size_t FormatTrayTip(double cpuPercent, double memoryPercent, wchar_t* out, size_t capacity);

// A load in percent as the summary window's labels show it: two decimals.
std::wstring SummaryPercentText(double percent);
// The same load as a progress position: truncated, within 0..100.
int SummaryBarPosition(double percent);

struct Point32 {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point32&, const Point32&) = default;
};

// Distance of the summary window from the taskbar and the work area's edges,
// at 96 DPI.
inline constexpr int kSummaryMargin = 9;

// Top-left corner of a summary window of `width` x `height` beside the
// taskbar, found from which edge of the work area the taskbar touches; none
// when it touches none of them or there is no taskbar (an empty rectangle):
// the window then keeps its position. The margin is scaled to `dpi`.
std::optional<Point32> SummaryPlacement(const Rect32& workArea, const Rect32& taskbar, int width,
                                        int height, int dpi = kBaseDpi);

// The summary window's link: a strip across the bottom of the client area,
// and within it the area that reacts to the mouse; sizes at 96 DPI, scaled
// to `dpi`.
inline constexpr int kSummaryLinkStripHeight = 50;
Rect32 SummaryLinkStrip(const Rect32& client, int dpi = kBaseDpi);
Rect32 SummaryLinkArea(const Rect32& client, int dpi = kBaseDpi);
bool Contains(const Rect32& r, int x, int y);

}  // namespace veyra
