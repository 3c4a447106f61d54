#include "controls/cool_header_ctrl.h"

#include "app/veyra_app.h"
#include "mainwnd/messages.h"

#include <cstdlib>

namespace {

constexpr int kCaptionTopGap = 10;
constexpr int kCaptionInsetX = 8;
constexpr int kCaptionInsetY = 5;
constexpr int kTotalTop = 16;
constexpr COLORREF kTotalColor = 0x636363;
constexpr int kDividerCover = 6;
constexpr int kSeparatorTop = 10;
constexpr DWORD kHoverMs = 10;

// Whether text in `a` can be read on `b`: the channels differ by enough in all.
bool Legible(COLORREF a, COLORREF b) {
    const int d = std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
                  std::abs(GetBValue(a) - GetBValue(b));
    return d >= 192;
}

Gdiplus::Color Opaque(COLORREF c) { return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

void Fill(HDC dc, const RECT& r, COLORREF color) {
    ::SetBkColor(dc, color);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

}  // namespace

bool CCoolheaderCtrl::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_PAINT:
            if (wp) return false;  // a paint into a given DC: the control's own
            Paint();
            result = 0;
            return true;
        case WM_ERASEBKGND:
            result = 1;
            return true;
        case HDM_LAYOUT: {
            result = Default(msg, wp, lp);
            auto* layout = reinterpret_cast<HDLAYOUT*>(lp);
            if (owner && ::GetParent(hwnd_) == owner) {
                // The band lives outside the list: the list's rows start at
                // its top. Some lists take the header's height from the window
                // position rather than the rectangle, so both say 0 here and
                // the real height is forced when the window moves.
                layout->pwpos->y = 0;
                layout->pwpos->cy = 0;
                layout->prc->top = 0;
            }
            return true;
        }
        case WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
            if (!(pos->flags & SWP_NOMOVE)) {
                pos->x = headerLeft;
                pos->y = 0;
            }
            if (!(pos->flags & SWP_NOSIZE)) pos->cy = headerHeight;
            result = Default(msg, wp, lp);
            return true;
        }
        case WM_MOUSEMOVE:
            if (!tracking_) {
                TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE | TME_HOVER, hwnd_, kHoverMs};
                tracking_ = ::TrackMouseEvent(&tme) != FALSE;
            }
            return false;
        case WM_MOUSELEAVE:
            pressed_ = false;
            tracking_ = false;
            return false;
        case WM_LBUTTONDOWN: {
            // A press on a divider resizes, never sorts. The header's own hit
            // test tells where it shows the resize cursor; the cursor itself
            // cannot be asked, as not every system has switched it by the time
            // the press arrives (under Wine it still shows where the mouse was).
            HDHITTESTINFO hit{};
            hit.pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ::SendMessageW(hwnd_, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            const bool onDivider = (hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) != 0;
            if (!onDivider) {
                pressed_ = true;
                pressPoint_ = hit.pt;
            }
            return false;
        }
        case WM_LBUTTONUP:
            if (pressed_) {
                pressed_ = false;
                const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                const int count = ItemCount();
                for (int i = 0; i < count; ++i) {
                    const RECT r = ItemRect(i);
                    if (::PtInRect(&r, pt)) {
                        ::InvalidateRect(hwnd_, nullptr, TRUE);
                        ::PostMessageW(Owner(), veyra::kMsgHeaderSort, static_cast<WPARAM>(i), 0);
                        break;
                    }
                }
            }
            return false;
        case WM_CONTEXTMENU:
            ::PostMessageW(Owner(), veyra::kMsgHeaderMenu, 0, 0);
            result = 0;
            return true;
        case WM_COMMAND:
            ::PostMessageW(Owner(), WM_COMMAND, wp, lp);
            return false;
        default:
            return false;
    }
}

bool CCoolheaderCtrl::OnReflected(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    if (msg != WM_DRAWITEM) return false;
    DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
    result = TRUE;
    return true;
}

void CCoolheaderCtrl::Paint() {
    CVeyraApp& app = theApp();
    fw::PaintDc paint(hwnd_);
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const int width = client.right, height = client.bottom;
    fw::BufferedDc buffer(paint.get(), width, height);
    HDC dc = buffer.get();
    Fill(dc, client, app.windowColor);
    ::SendMessageW(hwnd_, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);

    Gdiplus::Graphics g(dc);
    const Gdiplus::Rect band(0, client.top + kSeparatorTop, 1, height > 0 ? height : 1);
    Gdiplus::LinearGradientBrush separator(band, Gdiplus::Color(0, 0, 0, 0), Opaque(app.windowFrameColor),
                                           Gdiplus::LinearGradientModeVertical);
    Gdiplus::LinearGradientBrush alarm(band, Gdiplus::Color(0x00, 0xFF, 0, 0), Gdiplus::Color(0x80, 0xFF, 0, 0),
                                       Gdiplus::LinearGradientModeVertical);
    if (!app.themeActive) Fill(dc, RECT{0, height - 2, width, height}, app.windowColor);

    int sum = 0;
    const int count = ItemCount();
    for (int i = 0; i < count; ++i) {
        const RECT r = ItemRect(i);
        Fill(dc, RECT{r.right - kDividerCover, r.top, r.right, r.bottom}, app.windowColor);
        const int x = app.themeActive ? r.right : r.right - 1;
        g.FillRectangle(&separator, x, kSeparatorTop, 1, height - kSeparatorTop);
        if (columns && i < columnCount && columns[i].headerPercent > kAlarmPercent)
            g.FillRectangle(&alarm, static_cast<int>(r.left), kSeparatorTop, static_cast<int>(r.right - r.left),
                            static_cast<int>(r.bottom - r.top));
        sum += r.right - r.left;
    }
    Fill(dc, RECT{sum, 0, width, height}, app.windowColor);
    if (count > 0) {
        const RECT first = ItemRect(0);
        Fill(dc, RECT{first.left, 0, first.left + 1, height}, app.windowColor);
    }
    g.FillRectangle(&separator, sum, kSeparatorTop, 1, height - kSeparatorTop);
    buffer.Blit();
}

void CCoolheaderCtrl::DrawItem(const DRAWITEMSTRUCT& dis) {
    CVeyraApp& app = theApp();
    const int i = static_cast<int>(dis.itemID);
    wchar_t caption[260] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = caption;
    item.cchTextMax = 260;
    Header_GetItem(hwnd_, i, &item);
    if (!columns || i < 0 || i >= columnCount || columns[i].width == 0) return;
    const veyra::ColumnSetting& c = columns[i];
    HDC dc = dis.hDC;
    RECT rc = dis.rcItem;
    Fill(dc, rc, app.windowColor);

    RECT text = rc;
    text.top += kCaptionTopGap;
    ::InflateRect(&text, -kCaptionInsetX, -kCaptionInsetY);
    if (sortColumn && ascending && *sortColumn == i && app.themeActive) {
        RECT arrow{rc.left, rc.top, rc.right, rc.top + kSortBand};
        headerTheme_.DrawBackground(dc, HP_HEADERSORTARROW, *ascending ? HSAS_SORTEDUP : HSAS_SORTEDDOWN, arrow);
    }
    const UINT align = c.alignment == 2 ? DT_RIGHT : (c.alignment == 1 ? DT_CENTER : DT_LEFT);
    ::SetBkMode(dc, TRANSPARENT);
    // Where styles are on but their link colour cannot be read, the application
    // falls back to the background colour, and some colour schemes (Wine's
    // light one) make the hot-light colour a pale grey: a caption that would
    // vanish takes the next colour that can be read.
    COLORREF color = app.themeActive ? app.linkColor : ::GetSysColor(COLOR_HOTLIGHT);
    if (!Legible(color, app.windowColor)) color = ::GetSysColor(COLOR_HOTLIGHT);
    if (!Legible(color, app.windowColor)) color = ::GetSysColor(COLOR_HIGHLIGHT);
    if (!Legible(color, app.windowColor)) color = app.windowTextColor;
    ::SetTextColor(dc, color);
    ::DrawTextW(dc, caption, -1, &text, align | DT_END_ELLIPSIS | DT_SINGLELINE | DT_BOTTOM);
    if (c.heatMap) {
        fw::SelectGuard font(dc, app.uiFont.get());
        text.top = kTotalTop;
        ::SetTextColor(dc, kTotalColor);
        // The total may come from an old settings file: never read past its field.
        const auto* chars = reinterpret_cast<const wchar_t*>(c.headerText);
        const std::wstring total(chars, ::wcsnlen(chars, std::size(c.headerText)));
        ::DrawTextW(dc, total.c_str(), -1, &text, align | DT_END_ELLIPSIS | DT_SINGLELINE);
    }
}
