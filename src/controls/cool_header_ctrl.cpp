#include "controls/cool_header_ctrl.h"

#include "app/messages.h"
#include "app/veyra_app.h"
#include "controls/cool_list_logic.h"
#include "controls/theme_rects.h"
#include "framework/dpi.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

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

// Where a column's caption goes; its total starts from the same rectangle.
RECT CaptionRect(const RECT& item, const veyra::DpiScale& px) {
    RECT text = item;
    text.top += px(kCaptionTopGap);
    ::InflateRect(&text, -px(kCaptionInsetX), -px(kCaptionInsetY));
    return text;
}

}  // namespace

bool CCoolheaderCtrl::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_PAINT:
            if (wp) return false;  // a paint into a given DC: the control's own
            Paint();
            return fw::Handled(result);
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
            if (!(pos->flags & SWP_NOSIZE)) pos->cy = fw::DpiScaleOf(hwnd_)(headerHeight);
            if (bandHidden_) pos->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
            result = Default(msg, wp, lp);
            return true;
        }
        case WM_STYLECHANGING:
            // The list sets the control's own drag style with LVS_EX_HEADERDRAGDROP; the
            // header does that drag itself (OnDragMove).
            if (wp == static_cast<WPARAM>(GWL_STYLE))
                reinterpret_cast<STYLESTRUCT*>(lp)->styleNew &= ~static_cast<DWORD>(HDS_DRAGDROP);
            return false;
        case WM_MOUSEMOVE:
            if (!tracking_) {
                TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE | TME_HOVER, hwnd_, kHoverMs};
                tracking_ = ::TrackMouseEvent(&tme) != FALSE;
            }
            if (pressed_ && (wp & MK_LBUTTON)) OnDragMove({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            return false;
        case WM_CAPTURECHANGED:
            if (dragging_ && reinterpret_cast<HWND>(lp) != hwnd_) OnDragEnd({}, false);
            return false;
        case WM_MOUSELEAVE:
            // A drag goes on outside the header; only a plain press ends here.
            if (!dragging_) pressed_ = false;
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
                pressItem_ = (hit.flags & HHT_ONHEADER) ? hit.iItem : -1;
            }
            return false;
        }
        case WM_LBUTTONUP:
            if (dragging_) {
                // The drop first: the control's own release, which lets go of its pressed
                // state, gives up the capture and would end the drag as if cancelled.
                OnDragEnd({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, true);
                result = Default(msg, wp, lp);
                return true;
            }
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
            return fw::Handled(result);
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
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    const int separatorTop = px(kSeparatorTop);
    // A new total repaints only its own column; everything outside the
    // update rectangle is left as it is on screen.
    RECT update = paint.paint().rcPaint;
    if (::IsRectEmpty(&update)) update = client;
    const auto touches = [&update](const RECT& r) {
        RECT overlap;
        return ::IntersectRect(&overlap, &r, &update) != FALSE;
    };
    fw::BufferedDc buffer(paint.get(), width, height);
    HDC dc = buffer.get();
    Fill(dc, client, app.windowColor);
    ::IntersectClipRect(dc, update.left, update.top, update.right, update.bottom);
    const int count = ItemCount();
    std::vector<RECT> items(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) items[static_cast<size_t>(i)] = ItemRect(i);
    if (::GetCapture() == hwnd_ && !dragging_) {
        // A column being dragged or sized: the control's own paint adds the
        // drop mark between columns.
        ::SendMessageW(hwnd_, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    } else {
        // Every item is drawn here over a filled background, which covers all
        // the control's own paint would draw; under Wine that paint costs a
        // themed background per item, several milliseconds a paint.
        std::optional<fw::SelectGuard> font;
        if (const auto hfont = reinterpret_cast<HFONT>(::SendMessageW(hwnd_, WM_GETFONT, 0, 0)))
            font.emplace(dc, hfont);
        for (int i = 0; i < count; ++i) {
            const RECT& r = items[static_cast<size_t>(i)];
            if (r.right <= r.left || !touches(r)) continue;
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_HEADER;
            dis.CtlID = static_cast<UINT>(::GetDlgCtrlID(hwnd_));
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.hwndItem = hwnd_;
            dis.hDC = dc;
            dis.rcItem = r;
            DrawItem(dis);
        }
    }
    DrawTotals(dc, items, update, px);

    // The red wash, and a separator drawn over another, are left to GDI+.
    std::optional<Gdiplus::Graphics> graphics;
    std::optional<Gdiplus::LinearGradientBrush> alarm, fade;
    const Gdiplus::Rect band(0, client.top + separatorTop, 1, height > 0 ? height : 1);
    const auto gdiplus = [&]() -> Gdiplus::Graphics& {
        if (!graphics) graphics.emplace(dc);
        return *graphics;
    };
    const HBITMAP separator = SeparatorStrip(dc, height, separatorTop);
    // One DC holds the strip for every separator of the paint: under Wine each
    // bitmap selection is a round trip to the server.
    fw::UniqueMemoryDc strip(separator ? ::CreateCompatibleDC(dc) : nullptr);
    std::optional<fw::SelectGuard> stripSelected;
    if (strip) stripSelected.emplace(strip.get(), separator);
    // The strip is the separator over the background; where something was
    // drawn before it (another separator of a hidden column, a red wash), the
    // gradient is blended over that instead.
    std::vector<int> separatorsDrawn;
    std::vector<RECT> washes;
    const auto overBackground = [&](int x) {
        if (std::find(separatorsDrawn.begin(), separatorsDrawn.end(), x) != separatorsDrawn.end()) return false;
        return std::none_of(washes.begin(), washes.end(), [x](const RECT& w) { return x >= w.left && x < w.right; });
    };
    const auto drawSeparator = [&](int x) {
        const RECT line{x, separatorTop, x + 1, height};
        const bool clean = overBackground(x);
        separatorsDrawn.push_back(x);
        if (height <= separatorTop || !touches(line)) return;
        if (strip && clean) {
            ::BitBlt(dc, x, separatorTop, 1, height - separatorTop, strip.get(), 0, separatorTop, SRCCOPY);
            return;
        }
        if (!fade)
            fade.emplace(band, Gdiplus::Color(0, 0, 0, 0), Opaque(app.windowFrameColor),
                         Gdiplus::LinearGradientModeVertical);
        gdiplus().FillRectangle(&*fade, x, separatorTop, 1, height - separatorTop);
    };
    if (!app.themeActive) Fill(dc, RECT{0, height - px(2), width, height}, app.windowColor);

    int sum = 0;
    for (int i = 0; i < count; ++i) {
        const RECT r = items[static_cast<size_t>(i)];
        sum += r.right - r.left;
        Fill(dc, RECT{r.right - px(kDividerCover), r.top, r.right, r.bottom}, app.windowColor);
        drawSeparator(app.themeActive ? r.right : r.right - 1);
        if (!columns || i >= columnCount || !(columns[i].headerPercent > kAlarmPercent) || !touches(r)) continue;
        if (!alarm)
            alarm.emplace(band, Gdiplus::Color(0x00, 0xFF, 0, 0), Gdiplus::Color(0x80, 0xFF, 0, 0),
                          Gdiplus::LinearGradientModeVertical);
        gdiplus().FillRectangle(&*alarm, static_cast<int>(r.left), separatorTop, static_cast<int>(r.right - r.left),
                                static_cast<int>(r.bottom - r.top));
        washes.push_back(r);
    }
    Fill(dc, RECT{sum, 0, width, height}, app.windowColor);
    if (count > 0) {
        const RECT first = items[0];
        Fill(dc, RECT{first.left, 0, first.left + 1, height}, app.windowColor);
    }
    // The background was just filled under the last separator.
    std::erase_if(separatorsDrawn, [sum](int x) { return x >= sum; });
    drawSeparator(sum);
    if (dragging_ && dropMark_ >= 0)
        Fill(dc, RECT{dropMark_, 0, dropMark_ + kDropMarkWidth, height}, ::GetSysColor(COLOR_HIGHLIGHT));
    buffer.Blit();
}

void CCoolheaderCtrl::SetBandShown(bool shown) {
    bandHidden_ = !shown;
    if ((::IsWindowVisible(hwnd_) != FALSE) != shown) ::ShowWindow(hwnd_, shown ? SW_SHOWNA : SW_HIDE);
}

// ---- moving a heading --------------------------------------------------------------

int CCoolheaderCtrl::DropPosition(int x) const {
    const int count = ItemCount();
    if (count <= 0) return -1;
    std::vector<int> order(static_cast<size_t>(count)), lefts(order.size()), rights(order.size());
    if (!Header_GetOrderArray(hwnd_, count, order.data())) return -1;
    for (int i = 0; i < count; ++i) {
        const RECT r = ItemRect(i);
        lefts[static_cast<size_t>(i)] = r.left;
        rights[static_cast<size_t>(i)] = r.right;
    }
    return veyra::HeaderDropPosition(order, lefts, rights, x);
}

LRESULT CCoolheaderCtrl::NotifyList(UINT code, int item, int order) const {
    HDITEMW hdi{};
    hdi.mask = HDI_ORDER;
    hdi.iOrder = order;
    NMHEADERW nm{};
    nm.hdr.hwndFrom = hwnd_;
    nm.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(hwnd_));
    nm.hdr.code = code;
    nm.iItem = item;
    nm.iButton = 0;
    nm.pitem = &hdi;
    return ::SendMessageW(list, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CCoolheaderCtrl::OnDragMove(POINT pt) {
    if (!dragging_) {
        if (!list || pressItem_ < 0 ||
            !(ListView_GetExtendedListViewStyle(list) & LVS_EX_HEADERDRAGDROP))
            return;
        if (std::abs(pt.x - pressPoint_.x) <= ::GetSystemMetrics(SM_CXDRAG) &&
            std::abs(pt.y - pressPoint_.y) <= ::GetSystemMetrics(SM_CYDRAG))
            return;
        // The list may refuse (the Name column stays first).
        if (NotifyList(HDN_BEGINDRAG, pressItem_, -1)) {
            pressed_ = false;
            return;
        }
        dragging_ = true;
        if (::GetCapture() != hwnd_) ::SetCapture(hwnd_);
    }
    const int position = DropPosition(pt.x);
    int mark = -1;
    if (position >= 0) {
        const int column = Header_OrderToIndex(hwnd_, position);
        const RECT target = ItemRect(column);
        const RECT moving = ItemRect(pressItem_);
        // The mark sits on the side of the target the heading comes in from.
        mark = target.left > moving.left ? target.right - kDropMarkWidth : target.left;
    }
    if (mark != dropMark_) {
        dropMark_ = mark;
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

void CCoolheaderCtrl::OnDragEnd(POINT pt, bool drop) {
    const int item = pressItem_;
    dragging_ = false;
    pressed_ = false;
    pressItem_ = -1;
    dropMark_ = -1;
    if (::GetCapture() == hwnd_) ::ReleaseCapture();
    const int position = drop ? DropPosition(pt.x) : -1;
    // The list checks the place and moves the column there at once.
    if (position >= 0 && item >= 0) NotifyList(HDN_ENDDRAG, item, position);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void CCoolheaderCtrl::DrawTotals(HDC dc, const std::vector<RECT>& items, const RECT& update,
                                 const veyra::DpiScale& px) {
    CVeyraApp& app = theApp();
    if (!columns) return;
    // Under some systems every font selection reads the display's settings
    // afresh: the totals share one selection per paint.
    std::optional<fw::SelectGuard> font;
    for (int i = 0; i < static_cast<int>(items.size()) && i < columnCount; ++i) {
        const veyra::ColumnSetting& c = columns[i];
        RECT rc = items[static_cast<size_t>(i)], overlap;
        if (!c.heatMap || c.width == 0 || !::IntersectRect(&overlap, &rc, &update)) continue;
        if (!font) {
            font.emplace(dc, app.uiFont.get());
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, kTotalColor);
        }
        RECT text = CaptionRect(rc, px);
        text.top = px(kTotalTop);
        const UINT align = c.alignment == 2 ? DT_RIGHT : (c.alignment == 1 ? DT_CENTER : DT_LEFT);
        // The total may come from an old settings file: never read past its field.
        const auto* chars = reinterpret_cast<const wchar_t*>(c.headerText);
        const std::wstring total(chars, ::wcsnlen(chars, std::size(c.headerText)));
        ::DrawTextW(dc, total.c_str(), -1, &text, align | DT_END_ELLIPSIS | DT_SINGLELINE);
    }
}

HBITMAP CCoolheaderCtrl::SeparatorStrip(HDC dc, int height, int separatorTop) {
    CVeyraApp& app = theApp();
    if (height <= separatorTop) return nullptr;
    if (separator_ && separatorHeight_ == height && separatorTop_ == separatorTop && separatorBack_ == app.windowColor &&
        separatorFrame_ == app.windowFrameColor)
        return separator_.get();
    // The separator fades in from the background, which is all it is ever
    // drawn over: drawn once into a strip, each paint only copies it.
    separator_.reset(::CreateCompatibleBitmap(dc, 1, height));
    if (!separator_) return nullptr;
    separatorHeight_ = height;
    separatorTop_ = separatorTop;
    separatorBack_ = app.windowColor;
    separatorFrame_ = app.windowFrameColor;
    fw::UniqueMemoryDc strip(::CreateCompatibleDC(dc));
    fw::SelectGuard select(strip.get(), separator_.get());
    Fill(strip.get(), RECT{0, 0, 1, height}, app.windowColor);
    Gdiplus::Graphics g(strip.get());
    const Gdiplus::Rect band(0, separatorTop, 1, height);
    Gdiplus::LinearGradientBrush brush(band, Gdiplus::Color(0, 0, 0, 0), Opaque(app.windowFrameColor),
                                       Gdiplus::LinearGradientModeVertical);
    g.FillRectangle(&brush, 0, separatorTop, 1, height - separatorTop);
    return separator_.get();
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

    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    RECT text = CaptionRect(rc, px);
    if (sortColumn && ascending && *sortColumn == i && app.themeActive) {
        veyra::DrawSortArrow(headerTheme_, dc, *ascending, rc, px(kSortBand));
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
}
