/*
 * Checks how a picture drawn once over black and once over white becomes premultiplied ARGB
 * pixels. Opacity comes from how far the two drawings differ, and colour from the black one, where
 * it is already weighted by opacity.
 */
#include "framework/icon_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace veyra {
namespace {

// One pixel as drawn over black and over white, and what an alpha blend needs.
TEST(PremultipliedFromBlackAndWhite, RecoversOpacityAndWeightedColour) {
    struct Case {
        const char* name;
        uint32_t onBlack, onWhite, expected;
    };
    // Opacity is 255 less the average channel difference: 127, 128 and 127 average about 127,
    // which leaves 128 (0x80). In the cut case 0, 255 and 255 average 170, which leaves 85 (0x55),
    // and red is lowered to that.
    const Case cases[] = {
        {"opaque, as a mask icon's picture", 0x00C86432, 0x00C86432, 0xFFC86432},
        {"transparent, as a mask icon's background", 0x00000000, 0x00FFFFFF, 0x00000000},
        {"half covered: (200,100,50) at 128", 0x00643219, 0x00E3B298, 0x80643219},
        {"the top byte of the drawings is ignored", 0xFF102030, 0x7F102030, 0xFF102030},
        {"rounding of the two drawings evened out", 0x00000000, 0x00807F81, 0x7F000000},
        {"a channel above the opacity is cut to it", 0x00FF0000, 0x00FFFFFF, 0x55550000},
        {"opaque white", 0x00FFFFFF, 0x00FFFFFF, 0xFFFFFFFF},
        {"over white darker than over black counts as opaque", 0x00808080, 0x00707070, 0xFF808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t out = 0x12345678;
        PremultipliedFromBlackAndWhite(&c.onBlack, &c.onWhite, &out, 1);
        EXPECT_EQ(out, c.expected) << std::hex << out;
    }
}

TEST(PremultipliedFromBlackAndWhite, WorksThroughEveryPixelAndTouchesNoOther) {
    const uint32_t black[3] = {0x00000000, 0x00112233, 0x00000000};
    const uint32_t white[3] = {0x00FFFFFF, 0x00112233, 0x00FFFFFF};
    // The fourth element lies beyond the count of 3 and must keep its value.
    uint32_t out[4] = {1, 1, 1, 0xDEADBEEF};
    PremultipliedFromBlackAndWhite(black, white, out, 3);
    EXPECT_EQ(out[0], 0x00000000u);
    EXPECT_EQ(out[1], 0xFF112233u);
    EXPECT_EQ(out[2], 0x00000000u);
    EXPECT_EQ(out[3], 0xDEADBEEFu);
    PremultipliedFromBlackAndWhite(black, white, out, 0);  // nothing to do
}

}  // namespace
}  // namespace veyra
