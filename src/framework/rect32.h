// A rectangle of 32-bit edges for the pure code, which cannot take RECT from
// <windows.h>: the settings file stores two, the layout and drawing
// arithmetic works on them.
#pragma once

#include <cstdint>

namespace veyra {

// Same layout as a Win32 RECT.
struct Rect32 {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    friend bool operator==(const Rect32&, const Rect32&) = default;
};

}  // namespace veyra
