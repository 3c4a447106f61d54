// Sizes for the display's pixel density. Every fixed pixel size of the layout,
// the fonts and the drawing is written for 96 DPI (100 %); a window at another
// density multiplies it by dpi / 96. At 96 DPI every size stays exactly what it
// was, so the pictures at 100 % do not change.
#pragma once

#include "framework/rect32.h"

namespace veyra {

inline constexpr int kBaseDpi = 96;

// `pixels` at 96 DPI, scaled to `dpi` and rounded to the nearest pixel (halves
// away from zero, as MulDiv rounds). A density the system cannot have (0 or
// less, from a failed query) counts as 96.
int ScaleToDpi(int pixels, int dpi);
float ScaleToDpi(float pixels, int dpi);

// The reverse, for a size the system gives at `dpi` (a window's frame) that is
// to be stored or compared at 96 DPI.
int UnscaleFromDpi(int pixels, int dpi);

// Every edge of a rectangle scaled alone: two neighbours that share an edge at
// 96 DPI still share it.
Rect32 ScaleRectToDpi(const Rect32& r, int dpi);

// `pixels` at `fromDpi` expressed at `toDpi`, for a window that moves to a
// monitor of another density.
int RescaleDpi(int pixels, int fromDpi, int toDpi);

// The top of an icon drawn `offset` pixels below a row's top, moved up as far
// as needed to keep it inside the row: the system's icons follow the system's
// density, which on a second monitor can be larger than this window's.
int IconTopInRow(int offset, int rowHeight, int iconHeight);

// A window's density as a value to scale with: `px(28)` is 28 pixels at 96 DPI
// in this window's pixels.
struct DpiScale {
    int dpi = kBaseDpi;
    int operator()(int pixels) const { return ScaleToDpi(pixels, dpi); }
    float operator()(float pixels) const { return ScaleToDpi(pixels, dpi); }
};

}  // namespace veyra
