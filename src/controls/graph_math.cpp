/*
 * Computes where the grid lines and samples of a scrolling graph lie, in pixels. The caller keeps
 * the drift phase between calls: it is advanced once per sample and then passed in to place the
 * vertical lines. Both steps derive the line spacing from the same interval count, so they need
 * the same cell width and dpi.
 */
#include "controls/graph_math.h"

#include <algorithm>

namespace veyra {

uint32_t BlendGridColor(uint32_t background, uint32_t grid, uint8_t alpha) {
    const float a = static_cast<float>(alpha) / 255.0f;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float b = static_cast<float>((background >> shift) & 0xFF);
        const float g = static_cast<float>((grid >> shift) & 0xFF);
        // Truncated, not rounded: 200 and 100 mixed at alpha 128 give 149.8, stored as 149.
        const auto channel = static_cast<uint32_t>(b * (1.0f - a) + g * a);
        out |= (std::min<uint32_t>(channel, 255)) << shift;
    }
    return out;
}

int GridIntervals(int cellWidth, int dpi) {
    if (cellWidth < ScaleToDpi(380, dpi)) return 6;
    if (cellWidth < ScaleToDpi(600, dpi)) return 10;
    return 20;
}

float AdvanceGridPhase(float phase, int cellWidth, int dpi) {
    const float spacing = static_cast<float>(cellWidth) / static_cast<float>(GridIntervals(cellWidth, dpi));
    phase += static_cast<float>(cellWidth) / 60.0f;
    // A 300-pixel cell at 96 DPI has 6 intervals of 50 and moves 5 per sample, so phase 50 stays
    // and the next step, 55, wraps to 5.
    if (phase > spacing) phase -= spacing;
    return phase;
}

float SampleY(float top, float bottom, float value) {
    if (value >= 1.0f) return top + 1.0f;
    return bottom - (bottom - top) * value;
}

float MiniSampleY(float top, float bottom, float value) {
    if (value >= 1.0f) return top + 1.0f;
    if (value <= 0.0f) return bottom - 1.0f;
    return bottom - (bottom - top) * value;
}

std::vector<int> HorizontalGridLines(int row, int cellHeight) {
    const float step = static_cast<float>(cellHeight - 4) / 10.0f;
    std::vector<int> ys;
    float y = static_cast<float>(row * cellHeight + 2);
    for (int i = 0; i < 9; ++i) {
        y += step;
        ys.push_back(static_cast<int>(y));
    }
    return ys;
}

std::vector<int> VerticalGridLines(int column, int cellWidth, float phase, int dpi) {
    const float spacing = static_cast<float>(cellWidth) / static_cast<float>(GridIntervals(cellWidth, dpi));
    // A growing phase moves the lines left. Width 300, column 0 and phase 20 start at 2 + 50 - 20
    // = 32 and give 32, 82, ... 282.
    const float x0 = static_cast<float>(column * cellWidth + 2) + spacing - phase;
    std::vector<int> xs;
    if (spacing <= 0) return xs;
    for (float x = x0; x < x0 + static_cast<float>(cellWidth); x += spacing) xs.push_back(static_cast<int>(x));
    return xs;
}

}  // namespace veyra
