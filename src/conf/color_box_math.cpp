/*
 * Converts between marker positions and colour bytes, without any drawing. The Move functions turn
 * a byte into a position, while SquareRed, MarkerGreen and MarkerBlue turn a position back into a
 * byte. PressColorBox stores raw client coordinates, and SquareSamplePoint maps them to a bitmap
 * pixel. The two directions have to be changed together, or typed and clicked colours would drift
 * apart.
 */
#include "conf/color_box_math.h"

#include <algorithm>

namespace veyra {
namespace {
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16; }
// Wraps instead of clamping: 256 becomes 0 and -1 becomes 255.
uint8_t LowByte(int v) { return static_cast<uint8_t>(v & 0xFF); }
}  // namespace

BoxArea HitTestColorBox(BoxPoint p) {
    if (kSquareHit.Contains(p)) return BoxArea::kSquare;
    if (kRedBarHit.Contains(p)) return BoxArea::kRedBar;
    if (kAlphaBarHit.Contains(p)) return BoxArea::kAlphaBar;
    return BoxArea::kNone;
}

// Besides the markers this fills pickedColor and pickedAlpha, so the state holds a complete pick
// before the first click.
ColorBoxState ColorBoxFor(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue) {
    ColorBoxState s;
    MoveAlphaMarker(s, alpha);
    s.pickedAlpha = alpha;
    MoveRedMarker(s, red);
    MoveGreenMarker(s, green);
    MoveBlueMarker(s, blue);
    s.pickedColor = Rgb(red, green, blue);
    return s;
}

void MoveAlphaMarker(ColorBoxState& s, uint8_t alpha) { s.alphaPoint.x = alpha + 1; }
void MoveRedMarker(ColorBoxState& s, uint8_t red) { s.redPoint.y = 255 - red; }
// Green grows upwards: 255 sits at y = 1 and 0 at y = 256. MarkerGreen reverses it, so green 200
// gives y = 56 and 256 - 56 is 200 again.
void MoveGreenMarker(ColorBoxState& s, uint8_t green) { s.squarePoint.y = 256 - green; }
void MoveBlueMarker(ColorBoxState& s, uint8_t blue) { s.squarePoint.x = blue + 1; }

uint8_t SquareRed(const ColorBoxState& s) { return static_cast<uint8_t>(255 - LowByte(s.redPoint.y)); }
uint8_t MarkerGreen(const ColorBoxState& s) { return LowByte(256 - s.squarePoint.y); }
uint8_t MarkerBlue(const ColorBoxState& s) { return LowByte(s.squarePoint.x - 1); }

uint32_t SquarePixel(uint8_t red, int x, int y) { return Rgb(red, LowByte(255 - y), LowByte(x)); }

uint32_t RedBarPixel(int i, uint8_t green, uint8_t blue) { return Rgb(LowByte(255 - i), green, blue); }

BoxArea PressColorBox(ColorBoxState& s, BoxPoint p) {
    const BoxArea area = HitTestColorBox(p);
    switch (area) {
        case BoxArea::kSquare:
            s.squarePoint = p;
            break;
        case BoxArea::kRedBar:
            s.redPoint = p;
            break;
        case BoxArea::kAlphaBar:
            s.alphaPoint = p;
            s.pickedAlpha = LowByte(p.x - 1);
            break;
        case BoxArea::kNone:
            break;
    }
    return area;
}

// The square is drawn from client pixel 1, 1, so client 1 is bitmap 0 and client 256 is bitmap
// 255.
BoxPoint SquareSamplePoint(const ColorBoxState& s) {
    return {std::clamp(s.squarePoint.x - 1, 0, 255), std::clamp(s.squarePoint.y - 1, 0, 255)};
}

bool MarkerRingIsBlack(uint32_t pickedColor) {
    // Comparing the sum with 384 avoids a division that would round the mean: 128, 128, 129 adds
    // up to 385 and already counts as light.
    const unsigned sum = (pickedColor & 0xFF) + (pickedColor >> 8 & 0xFF) + (pickedColor >> 16 & 0xFF);
    return sum > 3 * 128;
}

bool CheckerIsGrey(int x, int y) {
    // Squares start at x = 1, 11, ... in the rows from 0 and 10, and at
    // x = 6, 16, ... in the rows from 5 and 15.
    const int row = (y % 10) / 5;
    // The remainder of a negative number is negative in C++, so 10 is added before the second
    // remainder. For x = 0, y = 0 that turns -1 into 9, which is white.
    const int col = ((x - 1 - 5 * row) % 10 + 10) % 10;
    return col < 5;
}

}  // namespace veyra
