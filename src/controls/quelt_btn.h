// The flat owner-drawn button: either the fewer/more-details toggle of the
// main window (expand glyph and text) or a link-like button with a small icon.
#pragma once

#include "framework/controls.h"

class CQueltBtn : public fw::ButtonCtrl {
public:
    int isToggle = 0;
    COLORREF textColor = ::GetSysColor(COLOR_BTNTEXT);
    HICON icon = nullptr;  // borrowed; the owner keeps it alive
    int hovering = 0;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void OnPaint();
    void DrawToggleGlyph(HDC dc, const RECT& client);
    void DrawIconPart(HDC dc, const RECT& client);
};
