// Owners for handles and GDI objects. Copying is deleted so nothing is closed
// twice; borrowed handles stay raw.
#pragma once

#include "framework/win.h"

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

// A memory DC with a compatible bitmap of the given size selected, for
// flicker-free painting; Blit copies it to the target.
class BufferedDc {
public:
    BufferedDc(HDC target, int width, int height)
        : target_(target),
          width_(width),
          height_(height),
          dc_(::CreateCompatibleDC(target)),
          bitmap_(::CreateCompatibleBitmap(target, width > 0 ? width : 1, height > 0 ? height : 1)),
          select_(dc_.get(), bitmap_.get()) {}
    HDC get() const { return dc_.get(); }
    void Blit(int x = 0, int y = 0) const {
        ::BitBlt(target_, x, y, width_, height_, dc_.get(), 0, 0, SRCCOPY);
    }

private:
    HDC target_;
    int width_, height_;
    UniqueMemoryDc dc_;
    UniqueBitmap bitmap_;
    SelectGuard select_;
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
