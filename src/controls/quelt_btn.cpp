/*
 * Paints a flat button by hand in one of two looks, chosen by isToggle. The mouse messages keep
 * hovering and textColor up to date, and hover and leave also request a repaint. OnPaint reads
 * that state and builds background, glyph or icon, and text in a buffer before copying it to the
 * window. A press on the toggle also posts the mode switch to the main window.
 */
#include "controls/quelt_btn.h"

#include "app/messages.h"
#include "app/veyra_app.h"
#include "framework/dpi.h"
#include "framework/theme.h"

namespace {

// At 96 DPI the drawn disc ends at 18 and the icon at 26, so the text starts 8 and 10 pixels after
// them.
constexpr int kToggleTextLeft = 26;
constexpr int kIconTextLeft = 36;

bool FullMode() { return theApp().settings.moreDetails != 0; }

}  // namespace

bool CQueltBtn::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            return fw::Handled(result);
        case WM_ERASEBKGND:
            result = 1;  // the paint covers everything
            return true;
        case WM_MOUSEMOVE:
            if (!hovering) {
                // A tracking request ends once the mouse leaves, so it is made on the first move
                // and again only after WM_MOUSELEAVE has cleared hovering.
                TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE | TME_HOVER, hwnd_, 10};
                ::TrackMouseEvent(&tme);
                hovering = 1;
            }
            return false;
        case WM_MOUSEHOVER: {
            COLORREF hot = ::GetSysColor(COLOR_HOTLIGHT);
            if (theApp().themeActive) {
                COLORREF themed;
                if (fw::ReadThemeColor(L"BUTTON", BP_COMMANDLINK, CMDLS_HOT, TMT_TEXTCOLOR, themed))
                    hot = themed;
            }
            textColor = hot;
            ::InvalidateRect(hwnd_, nullptr, FALSE);
            return fw::Handled(result);
        }
        case WM_MOUSELEAVE:
            textColor = ::GetSysColor(COLOR_BTNTEXT);
            ::InvalidateRect(hwnd_, nullptr, TRUE);
            // The repaint requested above comes later as WM_PAINT, so it already sees hovering as
            // 0.
            hovering = 0;
            return fw::Handled(result);
        case WM_LBUTTONDOWN:
            // The mode switches on the press; the button still clicks on release.
            if (isToggle && theApp().mainWindow)
                ::PostMessageW(theApp().mainWindow, veyra::kMsgSwitchMode, 0, 0);
            return false;
        default:
            (void)wp;
            (void)lp;
            return false;
    }
}

void CQueltBtn::OnPaint() {
    fw::PaintDc paint(hwnd_);
    RECT client;
    ::GetClientRect(hwnd_, &client);
    fw::BufferedDc buffer(paint.get(), client.right, client.bottom);
    HDC dc = buffer.get();

    // ExtTextOut with ETO_OPAQUE and no text simply fills the rectangle with the background
    // colour.
    CVeyraApp& app = theApp();
    ::SetBkColor(dc, app.windowColor);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
    const std::wstring text = fw::WindowText(hwnd_);
    fw::SelectGuard font(dc, reinterpret_cast<HFONT>(::SendMessageW(hwnd_, WM_GETFONT, 0, 0)));

    int textLeft;
    if (isToggle) {
        DrawToggleGlyph(dc, client);
        textLeft = fw::DpiScaleOf(hwnd_)(kToggleTextLeft);
    } else {
        DrawIconPart(dc, client);
        textLeft = fw::DpiScaleOf(hwnd_)(kIconTextLeft);
    }
    // DrawIconPart leaves the frame colour as the DC's background, so the window colour is set
    // again before the text.
    RECT textRect{textLeft, 0, client.right, client.bottom};
    ::SetBkColor(dc, app.windowColor);
    ::SetTextColor(dc, textColor);
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
                DT_SINGLELINE | DT_VCENTER);
    buffer.Blit();
}

void CQueltBtn::DrawToggleGlyph(HDC dc, const RECT& client) {
    const bool full = FullMode();
    const int height = client.bottom;
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    fw::Theme theme;
    if (::IsThemeActive()) theme.Open(hwnd_, L"TASKDIALOG");
    SIZE glyph{px(16), px(16)};
    // The size is set again on failure, so it does not depend on what the call left in glyph.
    if (!theme.PartSize(dc, TDLG_EXPANDOBUTTON, 1, glyph)) glyph = {px(16), px(16)};
    const RECT glyphRect{0, (height - glyph.cy) / 2, glyph.cx, (height - glyph.cy) / 2 + glyph.cy};
    // Full mode uses states 4 and 5, compact mode 1 and 2; the higher of each pair is for
    // hovering.
    const int state = full ? (hovering ? 5 : 4) : (hovering ? 2 : 1);
    if (theme.DrawBackground(dc, TDLG_EXPANDOBUTTON, state, glyphRect)) return;

    // Without styles: a light disc with a chevron, up in full mode, down in compact.
    Gdiplus::Graphics g(dc);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    // The disc and the chevron at 96 DPI, scaled as one picture.
    const float k = px(1.0f);
    // With k = 1 and a height of 30, t is 6, so the full-mode chevron runs (4,17), (9,12),
    // (14,17). Its tip points up because y grows downwards.
    const float t = (height - 18 * k) / 2.0f;
    Gdiplus::SolidBrush fill(Gdiplus::Color(0xFFF5F5F5));
    Gdiplus::Pen outline(Gdiplus::Color(0xFF000000), k);
    g.FillEllipse(&fill, 0.0f, t, 18 * k, 18 * k);
    g.DrawEllipse(&outline, 0.0f, t, 18 * k, 18 * k);
    Gdiplus::Pen chevron(Gdiplus::Color(0xFF636363), 2 * k);
    Gdiplus::PointF points[3];
    if (full) {
        points[0] = {4 * k, t + 11 * k}, points[1] = {9 * k, t + 6 * k}, points[2] = {14 * k, t + 11 * k};
    } else {
        points[0] = {4 * k, t + 6 * k}, points[1] = {9 * k, t + 11 * k}, points[2] = {14 * k, t + 6 * k};
    }
    g.DrawLines(&chevron, points, 3);
}

void CQueltBtn::DrawIconPart(HDC dc, const RECT& client) {
    const int height = client.bottom;
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    const int side = px(16), lineHeight = px(15);
    if (icon) ::DrawIconEx(dc, px(10), (height - side) / 2, icon, side, side, 0, nullptr, DI_NORMAL);
    // A vertical line at the left edge, centred like the icon; its height scales with DPI, but its
    // width stays one pixel.
    RECT line{0, (height - lineHeight) / 2, 1, (height - lineHeight) / 2 + lineHeight};
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOWFRAME));
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
}
