#include "framework/memory_surface.h"

namespace fw {

void MemorySurface::Resize(int width, int height) {
    if (width == canvas_.Width() && height == canvas_.Height()) return;
    // The bitmap points into the pixels, which may move now.
    bitmap_.reset();
    canvas_.Resize(width, height);
}

Gdiplus::Bitmap* MemorySurface::Bitmap() {
    if (canvas_.Width() == 0) return nullptr;
    if (!bitmap_) {
        // Every canvas pixel is opaque, so the premultiplied format blends
        // without converting a pixel.
        bitmap_ = std::make_unique<Gdiplus::Bitmap>(canvas_.Width(), canvas_.Height(), canvas_.Stride(),
                                                    PixelFormat32bppPARGB,
                                                    reinterpret_cast<BYTE*>(canvas_.Pixels()));
        if (bitmap_->GetLastStatus() != Gdiplus::Ok) bitmap_.reset();
    }
    return bitmap_.get();
}

void MemorySurface::Put(HDC dc, int x, int y) const {
    if (canvas_.Width() == 0) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = canvas_.Width();
    info.bmiHeader.biHeight = -canvas_.Height();  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(canvas_.Width()), static_cast<DWORD>(canvas_.Height()), 0, 0,
                        0, static_cast<UINT>(canvas_.Height()), canvas_.Pixels(), &info, DIB_RGB_COLORS);
}

}  // namespace fw
