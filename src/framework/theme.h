// Visual styles. The one rule every drawing path follows: a null theme handle
// means "draw without styles". Wine reports styles as active while it opens no
// theme for classes such as "Explorer::ListView", and Windows can fail the
// same way; a themed path taken with a null handle would draw nothing at all,
// so selection, glyphs or sort arrows would silently vanish.
#pragma once

#include "framework/handles.h"

namespace fw {

class Theme {
public:
    Theme() = default;
    Theme(HWND hwnd, const wchar_t* classList) { Open(hwnd, classList); }
    // Opens a class only while visual styles are on; otherwise stays null.
    void Open(HWND hwnd, const wchar_t* classList);
    void Close() { handle_.reset(); }

    HTHEME get() const { return handle_.get(); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

    // Each returns false when there is no theme, so the caller draws its own.
    bool DrawBackground(HDC dc, int part, int state, const RECT& rect) const;
    bool PartSize(HDC dc, int part, int state, SIZE& size) const;
    bool TextColor(int part, int state, COLORREF& color) const;

private:
    UniqueTheme handle_;
};

// Theme colour of a class opened just for this read; false without styles.
bool ReadThemeColor(const wchar_t* classList, int part, int state, int property, COLORREF& color);

}  // namespace fw
