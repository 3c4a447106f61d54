// The colour box of the colour selection dialog: the blue-green square at the
// current red, the red bar and the alpha bar over a checkerboard, with their
// markers. A click or a drag with the left button moves a marker, takes the
// colour under the square's marker and tells the parent (kMsgColorPicked).
#pragma once

#include "conf/color_box_math.h"
#include "framework/controls.h"
#include "framework/handles.h"

#include <cstdint>
#include <memory>

class CColorBox : public fw::StaticCtrl {
public:
    CColorBox();
    ~CColorBox() override;

    // Takes over the dialog's static control and makes the square bitmap.
    bool Create(HWND dialog, int id);

    veyra::ColorBoxState state;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    // A left press began in the box and has not been let go.
    bool pressed_ = false;

    void Paint(HDC dc, const RECT& client);
    void PaintSquare(HDC dc);
    void PaintRedBar(HDC dc);
    void PaintAlphaBar(HDC dc);
    void PaintMarkers(HDC dc);
    void Pick(POINT p);
    uint32_t SquareBitmapPixel(veyra::BoxPoint at) const;

    // The square as last painted: a 256 x 256 top-down 32-bit bitmap selected
    // into a memory DC compatible with the screen.
    fw::UniqueMemoryDc squareDc_;
    fw::UniqueBitmap squareBitmap_;
    std::unique_ptr<fw::SelectGuard> squareSelect_;
    uint32_t* squareBits_ = nullptr;  // 0x00RRGGBB per pixel, owned by the bitmap
};
