#include "views/details/quelt_list_ctrl.h"

#include "app/veyra_app.h"
#include "controls/theme_rects.h"
#include "framework/dpi.h"
#include "procinfo/process_record.h"

#include <string>

bool CQueltListCtrl::AttachTo(HWND dialog, int id) {
    if (!AttachDlgItem(dialog, id)) return false;
    header.Attach(Header());
    header.ascending = &ascending;
    header.sortColumn = &sortColumn;
    return true;
}

bool CQueltListCtrl::ColumnDrawn(int column) const {
    if (!columns || column < 0 || column >= columnCount) return false;
    const veyra::DetailColumnSetting& c = columns[column];
    return c.width > 0 && (c.shown || drawEveryColumn);
}

RECT CQueltListCtrl::CellRect(int row, int column) const {
    RECT r{};
    r.top = column;
    r.left = column == 0 ? LVIR_LABEL : LVIR_BOUNDS;
    ::SendMessageW(hwnd_, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    return r;
}

void CQueltListCtrl::SetHotRow(int row) {
    if (row == hotRow) return;
    hotRow = row;
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

bool CQueltListCtrl::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_SIZE:
        case WM_SIZING:
            // A resize uncovers columns: draw them all until it is done.
            drawEveryColumn = true;
            result = Default(msg, wp, lp);
            ::InvalidateRect(hwnd_, nullptr, FALSE);
            if (onViewMoved) onViewMoved();
            drawEveryColumn = false;
            return true;
        case WM_HSCROLL:
        case LVM_SCROLL:
            // Both move the columns sideways; only the first is a scroll bar's.
            result = Default(msg, wp, lp);
            if (onViewMoved) onViewMoved();
            ::InvalidateRect(hwnd_, nullptr, FALSE);
            return true;
        case WM_MOUSEMOVE: {
            if (!trackingLeave_) {
                TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd_, 0};
                trackingLeave_ = ::TrackMouseEvent(&tme) != FALSE;
            }
            RECT first{};
            ListView_GetItemRect(hwnd_, 0, &first, LVIR_BOUNDS);
            const int y = GET_Y_LPARAM(lp);
            const int rowHeight = first.bottom > first.top ? first.bottom - first.top : kRowHeight;
            const int row = ItemCount() > 0 && y >= first.top ? (y - first.top) / rowHeight : -1;
            SetHotRow(row < ItemCount() ? row : -1);
            return false;
        }
        case WM_MOUSELEAVE:
            trackingLeave_ = false;
            SetHotRow(-1);
            return false;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The selected rows change between the focused and not-focused states.
            ::InvalidateRect(hwnd_, nullptr, FALSE);
            return false;
        case WM_NOTIFY: {
            // A hidden column keeps width 0: its divider cannot be dragged or
            // double-clicked open.
            auto* nm = reinterpret_cast<NMHEADERW*>(lp);
            if (nm->hdr.hwndFrom != Header()) return false;
            if (nm->hdr.code == HDN_BEGINTRACKW || nm->hdr.code == HDN_DIVIDERDBLCLICKW ||
                nm->hdr.code == HDN_BEGINTRACKA || nm->hdr.code == HDN_DIVIDERDBLCLICKA) {
                if (columns && nm->iItem >= 0 && nm->iItem < columnCount && ColumnWidth(nm->iItem) == 0) {
                    result = TRUE;
                    return true;
                }
            }
            return false;
        }
        default:
            return false;
    }
}

bool CQueltListCtrl::OnReflected(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    if (msg == WM_DRAWITEM) {
        DrawRow(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
        result = TRUE;
        return true;
    }
    if (msg != WM_NOTIFY) return false;
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    switch (hdr->code) {
        case NM_CUSTOMDRAW:
            result = OnCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lp));
            return true;
        case LVN_BEGINSCROLL:
            drawEveryColumn = true;
            return false;
        case LVN_ENDSCROLL:
            drawEveryColumn = false;
            if (onViewMoved) onViewMoved();
            return false;
        default:
            return false;
    }
}

void CQueltListCtrl::DrawColumnLines(HDC dc, int top, int bottom) {
    const fw::Theme& theme = theApp().listViewTheme;
    if (!theme) return;
    // The lines sit at the right edges of the header's items, mapped into the
    // list (the list moves its header as it scrolls sideways).
    HWND hdr = Header();
    const int count = Header_GetItemCount(hdr);
    for (int i = 0; i < count; ++i) {
        RECT item{};
        Header_GetItemRect(hdr, i, &item);
        if (item.right <= item.left) continue;
        ::MapWindowPoints(hdr, hwnd_, reinterpret_cast<POINT*>(&item), 2);
        const RECT line{item.right - 1, top, item.right, bottom};
        theme.DrawBackground(dc, veyra::kPartListColumnDetail, 0, line);
    }
}

LRESULT CQueltListCtrl::OnCustomDraw(NMLVCUSTOMDRAW& cd) {
    if (cd.nmcd.dwDrawStage != CDDS_PREPAINT) return CDRF_DODEFAULT;
    // Column separators over the whole height, for the part below the last
    // row; each row draws its own stretch again over its opaque background.
    RECT client;
    ::GetClientRect(hwnd_, &client);
    DrawColumnLines(cd.nmcd.hdc, client.top, client.bottom);
    return CDRF_NOTIFYITEMDRAW;
}

void CQueltListCtrl::DrawRow(const DRAWITEMSTRUCT& dis) {
    CVeyraApp& app = theApp();
    const fw::Theme& theme = app.listViewTheme;
    HDC dc = dis.hDC;
    const int row = static_cast<int>(dis.itemID);
    const bool selected = (dis.itemState & ODS_SELECTED) != 0;
    RECT rowRect = dis.rcItem;

    ::SetBkColor(dc, app.windowColor);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rowRect, nullptr, 0, nullptr);
    // One state part per row (hot over selected is the hot-selected part).
    // With no theme (no styles, or a theme the system cannot open) the
    // selection is a plain fill, so it never silently disappears.
    const veyra::ItemState state =
        veyra::ItemThemeState(selected, row == hotRow, ::GetFocus() == hwnd_);
    bool plainSelection = false;
    if (!veyra::DrawItemState(theme, dc, veyra::kPartListItem, state, rowRect) && selected) {
        ::FillRect(dc, &rowRect, ::GetSysColorBrush(COLOR_MENUHILIGHT));
        plainSelection = true;
    }

    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, plainSelection ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : app.windowTextColor);
    HWND hdr = Header();
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    for (int col = 0; col < columnCount; ++col) {
        if (!ColumnDrawn(col)) continue;
        RECT cell = CellRect(row, col);
        if (col == 0 && app.systemImageList) {
            // The label starts after the (empty) image column; the row's
            // icon sits 25 pixels left of the text. Record fields are written
            // on this thread only, so they are read here without the lock.
            if (const auto* record = reinterpret_cast<const CProcessRecord*>(dis.itemData))
                app.systemIcons.Draw(app.systemImageList, record->iconIndex, dc, cell.left + px(6) - px(25),
                                     cell.top + veyra::IconTopInRow(px(3), cell.bottom - cell.top,
                                                                    fw::ImageListIconHeight(app.systemImageList)));
        }
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(hdr, col, &item);
        const UINT align = (item.fmt & HDF_RIGHT) ? DT_RIGHT : DT_LEFT;
        RECT text{cell.left + px(6), cell.top, cell.right - px(6), cell.bottom};
        // Cells hold data (names, paths, command lines): an "&" is a character here.
        const std::wstring s = ItemText(row, col);
        ::DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text,
                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
    }
    // Last: the row's opaque background covered the lines drawn before the rows.
    DrawColumnLines(dc, rowRect.top, rowRect.bottom);
}
