// An icon's own pixels, recovered from two pictures of it: drawn once over
// black and once over white. Whatever way the icon is stored (a colour mask
// pair or 32-bit colour with alpha), over black each channel is the colour
// already weighted by the icon's opacity, and over white each channel is that
// plus the white let through. This gives the premultiplied pixels that an
// alpha blend needs to lay the icon over anything as drawing it there would.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veyra {

// `onBlack` and `onWhite` hold `count` pixels 0x??RRGGBB (the top byte is
// ignored); `out` receives 0xAARRGGBB, premultiplied, every channel at most
// the alpha.
void PremultipliedFromBlackAndWhite(const uint32_t* onBlack, const uint32_t* onWhite, uint32_t* out,
                                    size_t count);

}  // namespace veyra
