#include "framework/icon_pixels.h"

#include <algorithm>

namespace veyra {

void PremultipliedFromBlackAndWhite(const uint32_t* onBlack, const uint32_t* onWhite, uint32_t* out,
                                    size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t b = onBlack[i], w = onWhite[i];
        int letThrough = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int cb = static_cast<int>((b >> shift) & 0xFF), cw = static_cast<int>((w >> shift) & 0xFF);
            letThrough += std::clamp(cw - cb, 0, 255);
        }
        // The three channels let the same white through; their mean evens out
        // the rounding of the two drawings.
        const uint32_t alpha = 255u - static_cast<uint32_t>((letThrough + 1) / 3);
        uint32_t pixel = alpha << 24;
        for (int shift = 0; shift <= 16; shift += 8)
            pixel |= std::min((b >> shift) & 0xFFu, alpha) << shift;
        out[i] = pixel;
    }
}

}  // namespace veyra
