/*
 * Wraps a visual-style handle so that a missing theme and a failed theme call both come back as
 * false, and the caller can draw by itself.
 */
#include "framework/theme.h"

namespace fw {

void Theme::Open(HWND hwnd, const wchar_t* classList) {
    handle_.reset(::IsThemeActive() ? ::OpenThemeData(hwnd, classList) : nullptr);
}

bool Theme::DrawBackground(HDC dc, int part, int state, const RECT& rect) const {
    return handle_ && SUCCEEDED(::DrawThemeBackground(handle_.get(), dc, part, state, &rect, nullptr));
}

bool Theme::PartSize(HDC dc, int part, int state, SIZE& size) const {
    // TS_TRUE asks for the part's unstretched size, so no target rectangle is given.
    return handle_ &&
           SUCCEEDED(::GetThemePartSize(handle_.get(), dc, part, state, nullptr, TS_TRUE, &size));
}

bool Theme::TextColor(int part, int state, COLORREF& color) const {
    return handle_ && SUCCEEDED(::GetThemeColor(handle_.get(), part, state, TMT_TEXTCOLOR, &color));
}

bool ReadThemeColor(const wchar_t* classList, int part, int state, int property, COLORREF& color) {
    Theme theme(nullptr, classList);
    return theme && SUCCEEDED(::GetThemeColor(theme.get(), part, state, property, &color));
}

}  // namespace fw
