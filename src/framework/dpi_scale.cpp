/*
 * Converts pixel sizes between densities with one rounding helper. Each integer conversion only
 * picks the numerator and denominator, and passes densities through Valid, so the divisor is
 * always positive.
 */
#include "framework/dpi_scale.h"

#include <cstdint>

namespace veyra {
namespace {

int Valid(int dpi) { return dpi > 0 ? dpi : kBaseDpi; }

// a * b / c rounded half away from zero, in 64 bits so that no size overflows.
int MulDivRound(int a, int b, int c) {
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t half = c / 2;
    // Integer division truncates toward zero, so a negative product is rounded as its positive
    // mirror: 5 at 144 DPI is 720 / 96 = 7.5, giving 8, and -5 gives -8.
    const int64_t q = product >= 0 ? (product + half) / c : -((-product + half) / c);
    if (q > INT32_MAX) return INT32_MAX;
    if (q < INT32_MIN) return INT32_MIN;
    return static_cast<int>(q);
}

}  // namespace

int ScaleToDpi(int pixels, int dpi) { return MulDivRound(pixels, Valid(dpi), kBaseDpi); }

float ScaleToDpi(float pixels, int dpi) {
    return pixels * static_cast<float>(Valid(dpi)) / static_cast<float>(kBaseDpi);
}

int UnscaleFromDpi(int pixels, int dpi) { return MulDivRound(pixels, kBaseDpi, Valid(dpi)); }

Rect32 ScaleRectToDpi(const Rect32& r, int dpi) {
    return Rect32{ScaleToDpi(r.left, dpi), ScaleToDpi(r.top, dpi), ScaleToDpi(r.right, dpi), ScaleToDpi(r.bottom, dpi)};
}

int IconTopInRow(int offset, int rowHeight, int iconHeight) {
    if (iconHeight <= 0) return offset;
    const int lowest = rowHeight - iconHeight;
    // With a 20-pixel row and an 18-pixel icon, offset 4 becomes 2; a 24-pixel icon gives -4,
    // raised to 0 below.
    if (offset > lowest) offset = lowest;
    return offset < 0 ? 0 : offset;
}

int RescaleDpi(int pixels, int fromDpi, int toDpi) { return MulDivRound(pixels, Valid(toDpi), Valid(fromDpi)); }

}  // namespace veyra
