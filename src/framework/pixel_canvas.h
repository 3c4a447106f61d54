// A picture in memory for the graphs: top-down rows of 32-bit pixels, each
// 0xFFRRGGBB (opaque), the layout of both a 32-bit DIB and a GDI+ bitmap.
// It offers the few plain GDI drawing operations the graphs use, giving the
// pixels GDI gives for them; the anti-aliased curves are drawn into the same
// pixels by GDI+. Drawing in memory and putting the picture on screen once
// costs less than GDI+ on a device context, which under Wine goes through
// temporary device contexts for every figure.
#pragma once

#include "framework/rect32.h"

#include <cstdint>
#include <vector>

namespace veyra {

class PixelCanvas {
public:
    // Sizes below 1 make an empty picture that every drawing ignores.
    // The pixels keep their memory when the picture shrinks.
    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t* Pixels() { return pixels_.data(); }
    const uint32_t* Pixels() const { return pixels_.data(); }
    int Stride() const { return width_ * 4; }
    // The pixel at x, y; 0 outside the picture.
    uint32_t At(int x, int y) const;

    // As FillRect: left and top inside, right and bottom outside.
    void Fill(const Rect32& r, uint32_t colorref);
    // As MoveToEx(x0, y) + LineTo(x1, y) with a one-pixel pen: the end point
    // is not drawn. Only the straight lines the grids need.
    void HorizontalLine(int x0, int x1, int y, uint32_t colorref);
    void VerticalLine(int x, int y0, int y1, uint32_t colorref);
    // As FrameRect with a solid brush: a one-pixel border just inside `r`.
    void Frame(const Rect32& r, uint32_t colorref);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
};

// A COLORREF (0x00BBGGRR) as an opaque pixel of the canvas.
constexpr uint32_t CanvasPixel(uint32_t colorref) {
    return 0xFF000000u | (colorref & 0xFFu) << 16 | (colorref & 0xFF00u) | (colorref >> 16 & 0xFFu);
}

}  // namespace veyra
