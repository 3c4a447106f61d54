// Owners for handles and GDI objects. Copying is deleted so nothing is closed
// twice; borrowed handles stay raw.
#pragma once

#include "framework/win.h"

#include <cstdint>
#include <utility>

namespace fw {

// The null value of most handle kinds.
template <typename T>
struct NullIsInvalid {
    static T Invalid() { return T{}; }
};
// Files and snapshots use INVALID_HANDLE_VALUE instead.
struct MinusOneIsInvalid {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
};

template <typename T, auto Close, typename None = NullIsInvalid<T>>
class Unique {
    static T Invalid() { return None::Invalid(); }

public:
    Unique() = default;
    explicit Unique(T h) : h_(h) {}
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    Unique(Unique&& o) noexcept : h_(std::exchange(o.h_, Invalid())) {}
    Unique& operator=(Unique&& o) noexcept {
        if (this != &o) reset(std::exchange(o.h_, Invalid()));
        return *this;
    }
    ~Unique() { reset(); }

    T get() const { return h_; }
    explicit operator bool() const { return h_ != Invalid(); }
    T release() { return std::exchange(h_, Invalid()); }
    void reset(T h = Invalid()) {
        if (h_ != Invalid()) Close(h_);
        h_ = h;
    }
    // For out-parameters of creating calls.
    T* put() {
        reset();
        return &h_;
    }

private:
    T h_ = Invalid();
};

namespace detail {
inline void CloseH(HANDLE h) { ::CloseHandle(h); }
inline void DeleteGdi(HGDIOBJ h) { ::DeleteObject(h); }
inline void DestroyIco(HICON h) { ::DestroyIcon(h); }
inline void DestroyMnu(HMENU h) { ::DestroyMenu(h); }
inline void FreeLib(HMODULE h) { ::FreeLibrary(h); }
inline void CloseTheme(HTHEME h) { ::CloseThemeData(h); }
inline void DestroyImgList(HIMAGELIST h) { ::ImageList_Destroy(h); }
inline void DestroyAccel(HACCEL h) { ::DestroyAcceleratorTable(h); }
inline void DeleteMemDc(HDC h) { ::DeleteDC(h); }
}  // namespace detail

using UniqueHandle = Unique<HANDLE, detail::CloseH>;
// Handles whose "none" is INVALID_HANDLE_VALUE (files, snapshots).
using UniqueFile = Unique<HANDLE, detail::CloseH, MinusOneIsInvalid>;
using UniqueBrush = Unique<HBRUSH, detail::DeleteGdi>;
using UniqueFont = Unique<HFONT, detail::DeleteGdi>;
using UniqueBitmap = Unique<HBITMAP, detail::DeleteGdi>;
using UniquePen = Unique<HPEN, detail::DeleteGdi>;
using UniqueRegion = Unique<HRGN, detail::DeleteGdi>;
using UniqueIcon = Unique<HICON, detail::DestroyIco>;
using UniqueMenu = Unique<HMENU, detail::DestroyMnu>;
using UniqueModule = Unique<HMODULE, detail::FreeLib>;
using UniqueTheme = Unique<HTHEME, detail::CloseTheme>;
using UniqueImageList = Unique<HIMAGELIST, detail::DestroyImgList>;
using UniqueAccel = Unique<HACCEL, detail::DestroyAccel>;
using UniqueMemoryDc = Unique<HDC, detail::DeleteMemDc>;

// BeginPaint/EndPaint.
class PaintDc {
public:
    explicit PaintDc(HWND hwnd) : hwnd_(hwnd) { dc_ = ::BeginPaint(hwnd, &ps_); }
    ~PaintDc() { ::EndPaint(hwnd_, &ps_); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC get() const { return dc_; }
    const PAINTSTRUCT& paint() const { return ps_; }

private:
    HWND hwnd_;
    HDC dc_;
    PAINTSTRUCT ps_{};
};

// GetDC/GetWindowDC with ReleaseDC.
class WindowDc {
public:
    explicit WindowDc(HWND hwnd, bool wholeWindow = false)
        : hwnd_(hwnd), dc_(wholeWindow ? ::GetWindowDC(hwnd) : ::GetDC(hwnd)) {}
    ~WindowDc() {
        if (dc_) ::ReleaseDC(hwnd_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// Selects an object into a DC for the scope and puts the old one back.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ obj) : dc_(dc), old_(obj ? ::SelectObject(dc, obj) : nullptr) {}
    ~SelectGuard() {
        if (old_) ::SelectObject(dc_, old_);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A DIB section of 32-bit pixels, rows from the top, 0xAARRGGBB; `bits`
// receives the pixels (null on failure).
inline HBITMAP CreateTopDownDib(int width, int height, uint32_t** bits) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    *bits = bitmap ? static_cast<uint32_t*>(p) : nullptr;
    return bitmap;
}

// A memory DC with a compatible bitmap of at least the given size selected,
// for flicker-free painting; Blit copies it to the target. The window thread
// paints a dozen small controls on every tick, so for a window's DC the
// thread's one buffer is lent out, grown as needed and kept, instead of a DC
// and a bitmap made and thrown away each time; its state (colours, modes,
// selected objects) is saved when lent and restored when given back. A paint
// inside a paint, or another kind of target, gets a buffer of its own.
class BufferedDc {
public:
    BufferedDc(HDC target, int width, int height)
        : target_(target), width_(width > 0 ? width : 1), height_(height > 0 ? height : 1) {
        Shared& shared = ThreadShared();
        if (!shared.busy && ::GetObjectType(target) == OBJ_DC && shared.Fit(target, width_, height_)) {
            shared.busy = true;
            shared_ = &shared;
            dc_ = shared.dc.get();
            saved_ = ::SaveDC(dc_);
            return;
        }
        ownDc_.reset(::CreateCompatibleDC(target));
        ownBitmap_.reset(::CreateCompatibleBitmap(target, width_, height_));
        if (ownDc_ && ownBitmap_) ownOld_ = ::SelectObject(ownDc_.get(), ownBitmap_.get());
        dc_ = ownDc_.get();
    }
    ~BufferedDc() {
        if (shared_) {
            ::RestoreDC(dc_, saved_);
            shared_->busy = false;
        } else if (ownOld_) {
            ::SelectObject(ownDc_.get(), ownOld_);
        }
    }
    BufferedDc(const BufferedDc&) = delete;
    BufferedDc& operator=(const BufferedDc&) = delete;
    HDC get() const { return dc_; }
    void Blit(int x = 0, int y = 0) const { ::BitBlt(target_, x, y, width_, height_, dc_, 0, 0, SRCCOPY); }

private:
    struct Shared {
        UniqueMemoryDc dc;
        UniqueBitmap bitmap;
        HGDIOBJ original = nullptr;  // the DC's own bitmap, put back before ours goes
        int width = 0, height = 0;
        bool busy = false;
        ~Shared() {
            if (original) ::SelectObject(dc.get(), original);
            bitmap.reset();
            dc.reset();
        }
        // Makes the buffer at least width x height; false when that fails.
        bool Fit(HDC target, int w, int h) {
            if (!dc) dc.reset(::CreateCompatibleDC(target));
            if (!dc) return false;
            if (bitmap && w <= width && h <= height) return true;
            const int newWidth = w > width ? w : width, newHeight = h > height ? h : height;
            UniqueBitmap grown(::CreateCompatibleBitmap(target, newWidth, newHeight));
            if (!grown) return false;
            HGDIOBJ previous = ::SelectObject(dc.get(), grown.get());
            if (!original) original = previous;
            bitmap = std::move(grown);  // the smaller one, no longer selected, goes
            width = newWidth;
            height = newHeight;
            return true;
        }
    };
    static Shared& ThreadShared() {
        static thread_local Shared shared;
        return shared;
    }

    HDC target_;
    int width_, height_;
    HDC dc_ = nullptr;
    Shared* shared_ = nullptr;
    int saved_ = 0;
    UniqueMemoryDc ownDc_;
    UniqueBitmap ownBitmap_;
    HGDIOBJ ownOld_ = nullptr;
};

template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() { f_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F f_;
};

}  // namespace fw
