/*
 * Plain drawing on a pixel vector, where lines and frames are all reduced to Fill. Fill is the one
 * place that clips and writes colours, so the other operations may pass rectangles reaching
 * outside the picture.
 */
#include "framework/pixel_canvas.h"

#include <algorithm>

namespace veyra {

void PixelCanvas::Resize(int width, int height) {
    if (width < 1 || height < 1) width = height = 0;
    width_ = width;
    height_ = height;
    // Nothing is cleared or rearranged: after a width change old pixels sit at other coordinates,
    // so the caller has to paint the picture anew.
    pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
}

uint32_t PixelCanvas::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void PixelCanvas::Fill(const Rect32& r, uint32_t colorref) {
    const int left = std::max(r.left, 0), right = std::min(r.right, width_);
    const int top = std::max(r.top, 0), bottom = std::min(r.bottom, height_);
    if (left >= right || top >= bottom) return;
    const uint32_t pixel = CanvasPixel(colorref);
    for (int y = top; y < bottom; ++y) {
        uint32_t* row = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
        std::fill(row + left, row + right, pixel);
    }
}

// From 5 to 2 this fills left 3 to right 6, which is pixels 5, 4 and 3; equal ends draw nothing.
void PixelCanvas::HorizontalLine(int x0, int x1, int y, uint32_t colorref) {
    // LineTo draws from the start towards the end, leaving the end out.
    if (x1 >= x0)
        Fill({x0, y, x1, y + 1}, colorref);
    else
        Fill({x1 + 1, y, x0 + 1, y + 1}, colorref);
}

void PixelCanvas::VerticalLine(int x, int y0, int y1, uint32_t colorref) {
    if (y1 >= y0)
        Fill({x, y0, x + 1, y1}, colorref);
    else
        Fill({x, y1 + 1, x + 1, y0 + 1}, colorref);
}

void PixelCanvas::Frame(const Rect32& r, uint32_t colorref) {
    // Without this check an empty rectangle would still get one-pixel strips from the fills below.
    if (r.right <= r.left || r.bottom <= r.top) return;
    Fill({r.left, r.top, r.right, r.top + 1}, colorref);
    Fill({r.left, r.bottom - 1, r.right, r.bottom}, colorref);
    Fill({r.left, r.top, r.left + 1, r.bottom}, colorref);
    Fill({r.right - 1, r.top, r.right, r.bottom}, colorref);
}

}  // namespace veyra
