// A picture drawn in memory and put on a device context at once: the plain
// fills and lines through the pixel canvas, the anti-aliased figures through
// GDI+ straight into the same pixels. Kept by its control between paints, so
// a repaint allocates nothing unless the size changed.
//
//   surface.Resize(width, height);
//   surface.Canvas().Fill(...);
//   { Gdiplus::Graphics g(surface.Bitmap()); g.FillPath(...); }
//   surface.Put(dc, 0, 0);
#pragma once

#include "framework/pixel_canvas.h"
#include "framework/win.h"

#include <memory>

namespace fw {

class MemorySurface {
public:
    MemorySurface() = default;
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;

    // The pixels' content is undefined after a change of size.
    void Resize(int width, int height);
    veyra::PixelCanvas& Canvas() { return canvas_; }
    // GDI+ over the canvas pixels; null for an empty picture. Valid until the
    // next Resize that changes the size.
    Gdiplus::Bitmap* Bitmap();
    // Copies the picture to `dc` with its top-left corner at x, y.
    void Put(HDC dc, int x, int y) const;

private:
    veyra::PixelCanvas canvas_;
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

}  // namespace fw
