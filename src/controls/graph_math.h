// The geometry of the scrolling graphs (the Performance page's graphs and the
// item list's mini graphs): the sample count, the grid's colour and lines and
// its drift, and where a sample lies. Pure C++: no Windows headers.
#pragma once

#include "framework/dpi_scale.h"

#include <cstdint>
#include <vector>

namespace veyra {

inline constexpr int kGraphSamples = 61;

// The grid colour: background and grid mixed by alpha / 255 per channel, in
// single precision and truncated. Colours are 0x00BBGGRR.
uint32_t BlendGridColor(uint32_t background, uint32_t grid, uint8_t alpha);

// The number of vertical grid intervals across one cell of `cellWidth` pixels;
// the widths where it changes (380 and 600 at 96 DPI) scale with `dpi`, so a
// graph gets the same grid at every density.
int GridIntervals(int cellWidth, int dpi = kBaseDpi);

// Moves the drifting grid one sample width on; returns the new phase.
float AdvanceGridPhase(float phase, int cellWidth, int dpi = kBaseDpi);

// y of a sample inside the box [top, bottom]: 0 lies on the bottom, 1 and
// more one pixel below the top.
float SampleY(float top, float bottom, float value);
// The same for the item list's mini graphs, which also keep 0 and less one
// pixel above the bottom.
float MiniSampleY(float top, float bottom, float value);

// The y of the nine horizontal grid lines of one row of cells (truncated).
std::vector<int> HorizontalGridLines(int row, int cellHeight);
// The x of the vertical grid lines of cell column `column`.
std::vector<int> VerticalGridLines(int column, int cellWidth, float phase, int dpi = kBaseDpi);

}  // namespace veyra
