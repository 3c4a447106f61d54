#include "views/tray_logic.h"

#include "views/performance/perf_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veyra {

int TrayBarTop(float sample) {
    const float scaled = sample * static_cast<float>(kTrayIconSize);
    // Not a number, or so low that even the one-pixel line is gone.
    if (!(scaled > -static_cast<float>(kTrayIconSize))) return kTrayIconSize;
    // Clamp before truncating: a wild sample must not overflow the conversion.
    const int whole = static_cast<int>(std::min(scaled, static_cast<float>(2 * kTrayIconSize)));
    return std::clamp(kTrayIconSize - whole - 1, 0, kTrayIconSize);
}

std::array<TrayBar, kTrayBarCount> TrayBars(const float* history) {
    std::array<TrayBar, kTrayBarCount> bars{};
    const int first = kGraphSamples - kTrayBarCount;  // 47 of 61
    for (int i = 0; i < kTrayBarCount; ++i)
        bars[static_cast<size_t>(i)] = {i + 1, TrayBarTop(history[first + i])};
    return bars;
}

TrayPixels TrayIconPixels(const float* history, uint32_t barColor) {
    TrayPixels pixels;
    pixels.fill(0xFFFFFF);
    const auto at = [&](int x, int y) -> uint32_t& { return pixels[static_cast<size_t>(y * kTrayIconSize + x)]; };
    if (history) {
        const uint32_t bar = (barColor & 0xFF) << 16 | (barColor & 0xFF00) | (barColor >> 16 & 0xFF);
        for (const TrayBar& b : TrayBars(history))
            for (int y = b.top; y < kTrayIconSize; ++y) at(b.x, y) = bar;
    }
    // The frame is drawn last, over the bottom end of every bar.
    for (int i = 0; i < kTrayIconSize; ++i) {
        at(i, 0) = at(i, kTrayIconSize - 1) = kTrayFramePixel;
        at(0, i) = at(kTrayIconSize - 1, i) = kTrayFramePixel;
    }
    return pixels;
}

size_t FormatTrayTip(double cpuPercent, double memoryPercent, wchar_t* out, size_t capacity) {
    if (capacity == 0) return 0;
    // %.2f of the largest double takes 300-odd characters; the buffer takes any
    // of them, and only then is the text cut to what the shell accepts.
    char text[1024];
    int n = std::snprintf(text, sizeof text, "Quelt Task Manager\nCPU Usage: %.2f%%  \nMemory Usage:%.2f%%",
                          cpuPercent, memoryPercent);
    if (n < 0) n = 0;
    const size_t length = std::min({static_cast<size_t>(n), sizeof text - 1, capacity - 1});
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    out[length] = L'\0';
    return length;
}

std::wstring SummaryPercentText(double percent) {
    char text[512];
    int n = std::snprintf(text, sizeof text, "%.2f%%", percent);
    if (n < 0) n = 0;
    const size_t length = std::min(static_cast<size_t>(n), sizeof text - 1);
    return std::wstring(text, text + length);
}

int SummaryBarPosition(double percent) {
    if (!(percent > 0)) return 0;  // also not a number
    if (percent >= 100) return 100;
    return static_cast<int>(percent);
}

std::optional<Point32> SummaryPlacement(const Rect32& work, const Rect32& taskbar, int width,
                                        int height, int dpi) {
    // Without a taskbar its rectangle is empty, and {0,0,0,0} would "touch" a
    // work area that starts at 0 on the left.
    if (taskbar.Width() <= 0 || taskbar.Height() <= 0) return std::nullopt;
    const int margin = ScaleToDpi(kSummaryMargin, dpi);
    const int right = work.right - width - margin;
    const int bottom = work.bottom - height - margin;
    if (work.bottom == taskbar.top) return Point32{right, bottom};              // bottom edge
    if (taskbar.right == work.left) return Point32{taskbar.right + margin, bottom};  // left
    if (work.right == taskbar.left) return Point32{right, bottom};              // right edge
    if (work.top == taskbar.bottom) return Point32{right, work.top + margin};   // top edge
    return std::nullopt;
}

Rect32 SummaryLinkStrip(const Rect32& client, int dpi) {
    return {client.left, client.bottom - ScaleToDpi(kSummaryLinkStripHeight, dpi), client.right, client.bottom};
}

Rect32 SummaryLinkArea(const Rect32& client, int dpi) {
    const Rect32 strip = SummaryLinkStrip(client, dpi);
    const int x = ScaleToDpi(80, dpi), y = ScaleToDpi(15, dpi);
    return {strip.left + x, strip.top + y, strip.right - x, strip.bottom - y};
}

bool Contains(const Rect32& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace veyra
