// Geometry and colour arithmetic of the colour box: a 256 x 256 blue-green
// square at the current red, a red bar beside it and an alpha bar below.
// Pure C++: no Windows headers. Coordinates are client pixels of the box;
// colours are COLORREF values (0x00BBGGRR).
#pragma once

#include <cstdint>

namespace veyra {

struct BoxPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const BoxPoint&, const BoxPoint&) = default;
};

struct BoxRect {
    int left, top, right, bottom;  // right and bottom excluded
    bool Contains(BoxPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

// Where things are drawn.
inline constexpr BoxRect kSquareArea{1, 1, 257, 257};
inline constexpr BoxRect kRedBarArea{278, 1, 298, 257};
inline constexpr BoxRect kAlphaBarArea{1, 278, 257, 298};
// The frames around them, drawn one pixel outside.
inline constexpr BoxRect kSquareFrame{0, 0, 258, 258};
inline constexpr BoxRect kRedBarFrame{277, 0, 299, 258};
inline constexpr BoxRect kAlphaBarFrame{0, 277, 258, 299};
inline constexpr int kBarThickness = 20;
inline constexpr int kMarkerRingSize = 21;

// Where a click counts. The red bar takes one more pixel on the left than it
// paints (the frame's), the two others start at their painted edge; the right
// and bottom edges are outside, as the last painted row and column are.
inline constexpr BoxRect kSquareHit{1, 1, 256, 256};
inline constexpr BoxRect kRedBarHit{277, 1, 297, 256};
inline constexpr BoxRect kAlphaBarHit{1, 277, 256, 297};

enum class BoxArea { kNone, kSquare, kRedBar, kAlphaBar };

// The first area hit, tested square, red bar, alpha bar.
BoxArea HitTestColorBox(BoxPoint p);

// The markers and the last pick, as the box keeps them.
struct ColorBoxState {
    BoxPoint squarePoint{256, 1};  // x - 1 = blue, 256 - y = green
    BoxPoint redPoint{0, 1};       // only y: red = 255 - y
    uint32_t pickedColor = 0;
    BoxPoint alphaPoint{0, 0};  // only x: alpha = x - 1
    uint8_t pickedAlpha = 0;
};

// The box set to show a colour: the markers where those bytes lie and the
// colour as the current pick.
ColorBoxState ColorBoxFor(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue);

// Each marker moved to a byte typed into the dialog's edits.
void MoveAlphaMarker(ColorBoxState& s, uint8_t alpha);
void MoveRedMarker(ColorBoxState& s, uint8_t red);
void MoveGreenMarker(ColorBoxState& s, uint8_t green);
void MoveBlueMarker(ColorBoxState& s, uint8_t blue);

// The red of the square as the red marker gives it: 255 - (low byte of y).
uint8_t SquareRed(const ColorBoxState& s);
// Green and blue of the red bar: the square marker's, as low bytes.
uint8_t MarkerGreen(const ColorBoxState& s);
uint8_t MarkerBlue(const ColorBoxState& s);

// One pixel of the square bitmap (0..255 each way): red r, green 255 - y, blue x.
uint32_t SquarePixel(uint8_t red, int x, int y);
// Row i (0 at the top) of the red bar.
uint32_t RedBarPixel(int i, uint8_t green, uint8_t blue);

// A press at `p`: the marker of the area hit moves there (the alpha bar also
// sets pickedAlpha). Returns the area hit.
BoxArea PressColorBox(ColorBoxState& s, BoxPoint p);
// The bitmap pixel under the square marker, each coordinate clamped to 0..255.
BoxPoint SquareSamplePoint(const ColorBoxState& s);

// The ring around the square marker is black on a light pick (the mean of
// red, green and blue above 128) and white on a dark one.
bool MarkerRingIsBlack(uint32_t pickedColor);

// The checkerboard under the alpha bar (256 x 20): grey squares of 5 x 5.
bool CheckerIsGrey(int x, int y);

}  // namespace veyra
