/*
 * Draws and drives the colour picker control. WM_PAINT goes through Paint, which builds the
 * square, both bars, the markers and the frames from the one shared `state`. A left press, or a
 * move while that press is held, goes to Pick, which moves a marker in `state`, reads the chosen
 * colour back from the square's own bitmap and posts a message to the parent. The bitmap is
 * therefore both the picture on screen and the source of the pick, and its pixels are refreshed
 * only in PaintSquare. Create has to succeed before the square can be painted or sampled.
 */
#include "conf/color_box.h"

#include "conf/conf_messages.h"

namespace {

using veyra::BoxPoint;

constexpr int kSide = 256;
constexpr COLORREF kFrameGrey = RGB(128, 128, 128);
constexpr COLORREF kCheckerGrey = RGB(0x9E, 0x9E, 0x9E);

// Opaque text output with no text fills the rectangle with the background colour, so no brush has
// to be made and freed. The DC keeps `colour` as its background colour afterwards.
void FillSolid(HDC dc, int x, int y, int w, int h, COLORREF colour) {
    const RECT r{x, y, x + w, y + h};
    ::SetBkColor(dc, colour);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void Frame(HDC dc, const veyra::BoxRect& r) {
    // A 3-D rectangle with both sides in the same grey: a one-pixel frame.
    FillSolid(dc, r.left, r.top, r.right - r.left - 1, 1, kFrameGrey);
    // The right and bottom of `r` are excluded, so the last column is right - 1. For 0, 0, 258,
    // 258 the top line covers x 0 to 256, and the right line at x = 257 supplies the missing
    // corner.
    FillSolid(dc, r.left, r.top, 1, r.bottom - r.top - 1, kFrameGrey);
    FillSolid(dc, r.right - 1, r.top, 1, r.bottom - r.top, kFrameGrey);
    FillSolid(dc, r.left, r.bottom - 1, r.right - r.left, 1, kFrameGrey);
}

}  // namespace

CColorBox::CColorBox() = default;
CColorBox::~CColorBox() = default;

// Gives up before making any GDI object if the control can't be attached. The result otherwise
// depends on the pixel pointer, which stays null when the bitmap can't be made; PaintSquare and
// SquareBitmapPixel test the same pointer.
bool CColorBox::Create(HWND dialog, int id) {
    if (!AttachDlgItem(dialog, id)) return false;
    fw::WindowDc screen(nullptr);
    squareDc_.reset(::CreateCompatibleDC(screen.get()));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kSide;
    info.bmiHeader.biHeight = -kSide;  // top-down: row y is line y
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    squareBitmap_.reset(::CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    squareBits_ = static_cast<uint32_t*>(bits);
    // The guard is declared after the DC and the bitmap in the class, so it is destroyed before
    // both of them. Keep that order: a bitmap should not be deleted while it is still selected
    // into a DC.
    squareSelect_ = std::make_unique<fw::SelectGuard>(squareDc_.get(), squareBitmap_.get());
    return squareBits_ != nullptr;
}

bool CColorBox::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_ERASEBKGND:
            // The paint covers the whole client area through a buffer.
            result = 1;
            return true;
        case WM_PAINT: {
            fw::PaintDc dc(hwnd_);
            RECT client;
            ::GetClientRect(hwnd_, &client);
            fw::BufferedDc buffer(dc.get(), client.right, client.bottom);
            Paint(buffer.get(), client);
            buffer.Blit();
            return fw::Handled(result);
        }
        case WM_LBUTTONDOWN:
            // Only a press that begins here drags a marker: the button may be down
            // already when the dialog opens under the pointer (the double-click that
            // opened it), and its release must pick nothing. The capture keeps the
            // drag while the pointer leaves the box.
            pressed_ = true;
            ::SetCapture(hwnd_);
            // The coordinates are read as signed values. During a capture the pointer can be left
            // of or above the box, which gives negative positions that must not turn into large
            // positive ones.
            Pick({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            return fw::Handled(result);
        case WM_MOUSEMOVE:
            // Both tests are needed: `pressed_` says the drag began here, and MK_LBUTTON says the
            // button is still down now.
            if (pressed_ && (wp & MK_LBUTTON) != 0) Pick({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            return fw::Handled(result);
        case WM_LBUTTONUP:
            pressed_ = false;
            if (::GetCapture() == hwnd_) ::ReleaseCapture();
            return fw::Handled(result);
        // Another window can take the capture in the middle of a drag, and the button-up then
        // never arrives here. Clearing the flag ends the drag in that case too.
        case WM_CAPTURECHANGED:
            pressed_ = false;
            return fw::Handled(result);
        default:
            (void)wp;
            return false;
    }
}

// The order matters because each step paints over the one before: background, coloured areas,
// markers on top of them, frames last.
void CColorBox::Paint(HDC dc, const RECT& client) {
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    PaintSquare(dc);
    PaintRedBar(dc);
    PaintAlphaBar(dc);
    PaintMarkers(dc);
    Frame(dc, veyra::kSquareFrame);
    Frame(dc, veyra::kRedBarFrame);
    Frame(dc, veyra::kAlphaBarFrame);
}

// Recomputes all 65,536 pixels from the current red on each paint, which is what keeps the bitmap
// in step for SquareBitmapPixel.
void CColorBox::PaintSquare(HDC dc) {
    if (!squareBits_) return;
    const uint8_t red = veyra::SquareRed(state);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint32_t c = veyra::SquarePixel(red, x, y);
            // COLORREF 0x00BBGGRR into the bitmap's 0x00RRGGBB.
            squareBits_[y * kSide + x] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        }
    ::GdiFlush();
    ::BitBlt(dc, veyra::kSquareArea.left, veyra::kSquareArea.top, kSide, kSide, squareDc_.get(), 0, 0,
             SRCCOPY);
}

// Draws one line per red value, with green and blue held at the square marker's values. The area
// starts at y = 1, hence i + 1: i = 55 is red 200 and lands on row 56.
void CColorBox::PaintRedBar(HDC dc) {
    const uint8_t green = veyra::MarkerGreen(state), blue = veyra::MarkerBlue(state);
    for (int i = 0; i < kSide; ++i)
        FillSolid(dc, veyra::kRedBarArea.left, i + 1, veyra::kBarThickness, 1,
                  veyra::RedBarPixel(i, green, blue));
}

void CColorBox::PaintAlphaBar(HDC dc) {
    // The bar is composed in its own buffer with the origin at 0, 0 and moved to its place only by
    // the final Blit, so x here is one less than the client x.
    fw::BufferedDc bar(dc, kSide, veyra::kBarThickness);
    FillSolid(bar.get(), 0, 0, kSide, veyra::kBarThickness, RGB(255, 255, 255));
    // A fill starts only where a grey run begins, so one call paints a whole 5 x 5 square instead
    // of one call per pixel.
    for (int y = 0; y < veyra::kBarThickness; y += 5)
        for (int x = 0; x < kSide; ++x)
            if (veyra::CheckerIsGrey(x, y) && (x == 0 || !veyra::CheckerIsGrey(x - 1, y)))
                FillSolid(bar.get(), x, y, 5, 5, kCheckerGrey);
    {
        // The inner block destroys the GDI+ objects before the Blit, so that GDI+ has finished
        // with the DC when GDI copies from it.
        const COLORREF c = state.pickedColor;
        const BYTE r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        Gdiplus::Graphics graphics(bar.get());
        // Both ends have the same colour and only the alpha rises, from 0 at the left to 255 at
        // the right, so the checkerboard shows through less and less.
        Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, 0), Gdiplus::Point(kSide, 0),
                                           Gdiplus::Color(0, r, g, b), Gdiplus::Color(255, r, g, b));
        graphics.FillRectangle(&brush, 0, 0, kSide, veyra::kBarThickness);
    }
    bar.Blit(veyra::kAlphaBarArea.left, veyra::kAlphaBarArea.top);
}

void CColorBox::PaintMarkers(HDC dc) {
    {
        Gdiplus::Graphics graphics(dc);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        // Near an edge the ring would spill over the frame and the bars, so it is clipped to the
        // square.
        graphics.SetClip(Gdiplus::Rect(veyra::kSquareArea.left, veyra::kSquareArea.top, kSide, kSide));
        const bool black = veyra::MarkerRingIsBlack(state.pickedColor);
        Gdiplus::Pen pen(black ? Gdiplus::Color(255, 0, 0, 0) : Gdiplus::Color(255, 255, 255, 255), 1.0f);
        // 21 / 2 gives 10. The ellipse starts 10 pixels before the marker and is 20 wide, so it
        // runs from x - 10 to x + 10 with the marker in the middle.
        const int half = veyra::kMarkerRingSize / 2;
        graphics.DrawEllipse(&pen, state.squarePoint.x - half, state.squarePoint.y - half,
                             veyra::kMarkerRingSize - 1, veyra::kMarkerRingSize - 1);
    }
    FillSolid(dc, veyra::kRedBarArea.left, state.redPoint.y, veyra::kBarThickness, 1, RGB(0, 0, 0));
    FillSolid(dc, state.alphaPoint.x, veyra::kAlphaBarArea.top, 1, veyra::kBarThickness, RGB(0, 0, 0));
}

// Returns a COLORREF, so red and blue swap places: a stored 0x00112233 comes back as 0x00332211.
// Without a bitmap the result is 0. `at` is not checked and must lie within 0 to 255 each way, as
// SquareSamplePoint ensures. GDI is flushed first because it may still hold batched work on the
// bitmap.
uint32_t CColorBox::SquareBitmapPixel(BoxPoint at) const {
    if (!squareBits_) return 0;
    ::GdiFlush();
    const uint32_t v = squareBits_[at.y * kSide + at.x];
    return RGB(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
}

// The parent is told by a posted message, not a sent one, because the dialog handles it in
// PreTranslateMessage, which sees only what comes through the message loop. A point outside the
// three areas moves no marker, but the repaint and the message still follow.
void CColorBox::Pick(POINT p) {
    veyra::PressColorBox(state, {p.x, p.y});
    ::InvalidateRect(hwnd_, nullptr, TRUE);
    // The bitmap still holds the square as last painted, so a new red shows
    // in the pick only after the repaint.
    state.pickedColor = SquareBitmapPixel(veyra::SquareSamplePoint(state));
    ::PostMessageW(::GetParent(hwnd_), veyra::kMsgColorPicked, 0, 0);
}
