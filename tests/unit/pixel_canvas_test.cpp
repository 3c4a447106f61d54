/*
 * Checks PixelCanvas by drawing on small canvases and comparing the result with pictures typed as
 * text. Each drawing case starts from a canvas that Blank has sized and filled, makes one call on
 * it and reads the pixels back through Picture, so one pixel too many or too few shows as a
 * changed character. The last test keeps one canvas through several sizes instead, because it is
 * about what Resize leaves behind.
 */
#include "framework/pixel_canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace veyra {
namespace {

constexpr uint32_t kRed = 0x0000FF;  // COLORREF
constexpr uint32_t kBack = 0xFFFFFF;

// The canvas as rows of characters: '#' for red, '.' for the background,
// '?' for anything else.
std::string Picture(const PixelCanvas& c) {
    std::string out;
    for (int y = 0; y < c.Height(); ++y) {
        for (int x = 0; x < c.Width(); ++x) {
            const uint32_t p = c.At(x, y);
            // At gives the stored pixel, not a COLORREF, so both colours go through CanvasPixel
            // before they are compared.
            out += p == CanvasPixel(kRed) ? '#' : p == CanvasPixel(kBack) ? '.' : '?';
        }
        out += '\n';
    }
    return out;
}

PixelCanvas Blank(int width, int height) {
    PixelCanvas c;
    c.Resize(width, height);
    // Without this fill, pixels a case leaves alone need not read as '.', and the expected
    // pictures would not match.
    c.Fill({0, 0, width, height}, kBack);
    return c;
}

TEST(PixelCanvas, PixelsAreOpaqueRgbFromColorref) {
    // The low byte of a COLORREF is red: 0x11 moves up to bits 16-23, 0x33 (blue) down to the
    // lowest byte, and 0xFF goes on top as alpha.
    EXPECT_EQ(CanvasPixel(0x00332211), 0xFF112233u);
    EXPECT_EQ(CanvasPixel(0), 0xFF000000u);
    // Whatever sits in the top byte of a COLORREF is not a colour.
    EXPECT_EQ(CanvasPixel(0x01FFFFFF), 0xFFFFFFFFu);
}

TEST(PixelCanvas, DrawsAsGdiDoesIncludingTheEdgesGdiLeavesOut) {
    struct Case {
        const char* what;
        void (*draw)(PixelCanvas&);
        const char* picture;  // 5 x 4
    };
    // Rectangles are left, top, right, bottom; a horizontal line takes its two x values and then
    // y, a vertical one x and then its two y values. The start is painted and the end is not, in
    // either direction: from 3 to 0 paints 3, 2 and 1.
    const Case cases[] = {
        {"fill leaves right and bottom out", [](PixelCanvas& c) { c.Fill({1, 1, 3, 3}, kRed); },
         ".....\n.##..\n.##..\n.....\n"},
        {"fill clipped on every side", [](PixelCanvas& c) { c.Fill({-3, -3, 99, 99}, kRed); },
         "#####\n#####\n#####\n#####\n"},
        {"inverted fill draws nothing", [](PixelCanvas& c) { c.Fill({3, 3, 1, 1}, kRed); },
         ".....\n.....\n.....\n.....\n"},
        {"line rightwards leaves its end out", [](PixelCanvas& c) { c.HorizontalLine(1, 4, 1, kRed); },
         ".....\n.###.\n.....\n.....\n"},
        {"line leftwards starts at its start", [](PixelCanvas& c) { c.HorizontalLine(3, 0, 2, kRed); },
         ".....\n.....\n.###.\n.....\n"},
        {"line downwards", [](PixelCanvas& c) { c.VerticalLine(2, 1, 4, kRed); },
         ".....\n..#..\n..#..\n..#..\n"},
        {"line upwards", [](PixelCanvas& c) { c.VerticalLine(0, 3, 0, kRed); },
         ".....\n#....\n#....\n#....\n"},
        {"zero-length line draws nothing", [](PixelCanvas& c) { c.HorizontalLine(2, 2, 2, kRed); },
         ".....\n.....\n.....\n.....\n"},
        {"line below the picture", [](PixelCanvas& c) { c.HorizontalLine(0, 5, 4, kRed); },
         ".....\n.....\n.....\n.....\n"},
        {"frame just inside", [](PixelCanvas& c) { c.Frame({0, 0, 5, 4}, kRed); },
         "#####\n#...#\n#...#\n#####\n"},
        {"frame one pixel wide", [](PixelCanvas& c) { c.Frame({2, 0, 3, 4}, kRed); },
         "..#..\n..#..\n..#..\n..#..\n"},
        {"frame reaching out of the picture", [](PixelCanvas& c) { c.Frame({-1, 1, 3, 9}, kRed); },
         ".....\n###..\n..#..\n..#..\n"},
        {"empty frame draws nothing", [](PixelCanvas& c) { c.Frame({1, 1, 1, 3}, kRed); },
         ".....\n.....\n.....\n.....\n"},
    };
    for (const Case& c : cases) {
        PixelCanvas canvas = Blank(5, 4);
        c.draw(canvas);
        EXPECT_EQ(Picture(canvas), c.picture) << c.what;
    }
}

TEST(PixelCanvas, ResizeKeepsRowsTightAndEmptySizesDrawNothing) {
    PixelCanvas c = Blank(8, 8);
    c.Resize(3, 2);
    // Three pixels of 4 bytes make 12; a stride kept from the width of 8 would be 32.
    EXPECT_EQ(c.Stride(), 12);
    c.Fill({0, 0, 3, 2}, kRed);
    EXPECT_EQ(Picture(c), "###\n###\n");
    // Outside the picture At returns 0, which no drawn pixel can equal, since their alpha is 0xFF.
    EXPECT_EQ(c.At(3, 0), 0u);
    EXPECT_EQ(c.At(-1, 0), 0u);

    // One empty or negative side is enough to make both dimensions 0.
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-2, -2}}) {
        c.Resize(w, h);
        EXPECT_EQ(c.Width(), 0);
        EXPECT_EQ(c.Height(), 0);
        c.Fill({0, 0, 5, 5}, kRed);
        c.Frame({0, 0, 5, 5}, kRed);
        c.HorizontalLine(0, 5, 0, kRed);
        EXPECT_EQ(c.At(0, 0), 0u);
    }
}

}  // namespace
}  // namespace veyra
