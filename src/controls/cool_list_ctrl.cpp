/*
 * Runs a report list whose rows each own a ProcessRow through the item's lParam, and paints those
 * rows itself with heat cells, tree glyphs, icons and texts. AttachTo comes first, then
 * InsertColumns, which moves the heading band into the parent window; after that PlaceHeader keeps
 * the band aligned with the rows. The `columns` table is shared with the header and the view:
 * UpdateColumnsInView and the header notifications write to it, and drawing reads it. A paint
 * enters through OnCustomDraw, which measures the columns once, prepares the background and then
 * calls DrawRow for each row.
 */
#include "controls/cool_list_ctrl.h"

#include "app/messages.h"
#include "app/veyra_app.h"
#include "controls/cool_list_logic.h"
#include "controls/theme_rects.h"
#include "framework/dpi.h"
#include "framework/resources.h"
#include "framework/slow_log.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Lengths in this group are unscaled pixels; the drawing code passes them through the window's
// DpiScale before use.
constexpr int kTextInset = 8;
// Takes the place of kTextInset in child rows rather than adding to it: a child's name starts 18 +
// 28 = 46 pixels into the label, a top row's name 8 + 28 = 36.
constexpr int kChildTextLeft = 18;
constexpr int kNameTextShift = 28;
// Takes back most of the name indent in a heading row, which has no glyph or icon: 8 + 28 - 22 =
// 14 pixels.
constexpr int kHeaderTextPullLeft = 22;
constexpr int kIconOffset = 10;
constexpr int kIconSize = 16;
constexpr int kChildIndent = 28;
// The top byte is the alpha: 0x06 is 6 of 255, about 2 percent black, so the heat colours under
// the band stay readable. This needs GDI+, as plain GDI fills ignore alpha.
constexpr Gdiplus::ARGB kExpandedBand = 0x06000000;
constexpr Gdiplus::ARGB kSelectionFill = 0x3C70C0E7;
constexpr COLORREF kSelectionFrame = RGB(112, 192, 231);
constexpr Gdiplus::ARGB kSeparator = 0x17000000;
// The column header's cells sit 20 pixels high when the view asks what is in view.
constexpr int kInViewProbeHeight = 20;

// An opaque ExtTextOut without text fills the rectangle with the background colour, so there is no
// brush to create or free. The DC keeps that background colour afterwards; DrawRow switches to
// TRANSPARENT before it writes text.
void Fill(HDC dc, const RECT& r, COLORREF color) {
    ::SetBkColor(dc, color);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

}  // namespace

CCoolListCtrl::~CCoolListCtrl() = default;

// The header receives pointers to this object's `ascending` and `sortColumn`, so it reads the
// current sort without being told of changes. This object must therefore stay in place for as long
// as the header may paint.
bool CCoolListCtrl::AttachTo(HWND dialog, int id) {
    if (!AttachDlgItem(dialog, id)) return false;
    treeTheme_.Open(hwnd_, L"Explorer::TreeView");
    if (!header.Attach(Header())) return false;
    header.list = hwnd_;
    header.ascending = &ascending;
    header.sortColumn = &sortColumn;
    header.OpenTheme();
    return true;
}

// For a change of the visual style: handles opened before it belong to the old style, and both the
// rows and the band draw with theirs.
void CCoolListCtrl::ReopenTheme() {
    treeTheme_.Open(hwnd_, L"Explorer::TreeView");
    header.OpenTheme();
}

// Call after AttachTo, with string resources numbered in column order from firstText. The table is
// kept by pointer, not copied, so it must outlive the list. A count above ProcessRow::kMaxColumns
// is cut, and later loops use the cut columnCount.
void CCoolListCtrl::InsertColumns(veyra::ColumnSetting* table, UINT firstText, int count) {
    columns = table;
    columnCount = std::min(count, ProcessRow::kMaxColumns);
    header.columns = table;
    header.columnCount = columnCount;
    for (int i = 0; i < columnCount; ++i) {
        std::wstring text = fw::LoadStr(firstText + static_cast<UINT>(i));
        if (text.size() > 100) text.resize(100);
        veyra::ColumnSetting& c = table[i];
        InsertColumn(i, text.c_str(), c.width, LVCFMT_LEFT);
        // A column without width moves to the front of the display order, so it does not sit
        // between two visible ones. With columns 0, 1, 2 and no width on 1, the order becomes 1,
        // 0, 2. Name may thus stand behind hidden columns, which HDN_ENDDRAG takes into account.
        if (c.width == 0) {
            LVCOLUMNW col{};
            col.mask = LVCF_ORDER;
            col.iOrder = 0;
            ListView_SetColumn(hwnd_, i, &col);
        }
        // These three fields are overwritten whatever the table held before; the width is taken
        // from the table as it is.
        c.showInChildRows = 0;
        c.savedOrder = 0;
        c.restoreWidth = fw::DpiScaleOf(hwnd_)(veyra::kDefaultRestoreWidth);
    }
    // Child rows start with the Name text alone; a view that wants more cells in them sets the
    // flag on those columns after this call.
    if (columnCount > 0) table[0].showInChildRows = 1;

    headerHeight = kDefaultHeaderHeight;
    header.headerHeight = headerHeight;
    HWND parent = ::GetParent(hwnd_);
    header.owner = parent;
    ::SetParent(header.hwnd(), parent);
    // Has to come after the change of parent: PlaceHeader returns at once while the header is not
    // a child of the list's parent.
    PlaceHeader();
}

// Call after InsertColumns, since the owner-draw flag reaches just the header items that exist
// now. The list control gets the images too, although DrawRow paints the icons, because its label
// rectangles leave room for them. Each format is read first so that its other flags survive.
void CCoolListCtrl::SetImageList(HIMAGELIST list) {
    imageList = list;
    ListView_SetImageList(hwnd_, list, LVSIL_SMALL);
    HWND hdr = header.hwnd();
    const int count = Header_GetItemCount(hdr);
    for (int i = 0; i < count; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(hdr, i, &item);
        item.fmt |= HDF_OWNERDRAW;
        Header_SetItem(hdr, i, &item);
    }
}

// Aligns the band with the rows, including when they are scrolled sideways. It reads the list's
// present position, so it must run after the control has handled a scroll or size message, and
// before UpdateColumnsInView, which measures from the header.
void CCoolListCtrl::PlaceHeader() {
    HWND hdr = header.hwnd();
    HWND parent = ::GetParent(hwnd_);
    if (!hdr || !parent || ::GetParent(hdr) != parent) return;
    RECT client;
    ::GetClientRect(hwnd_, &client);
    // The first row's left edge is the scroll offset, negative once scrolled. An empty list has no
    // row to ask, so the scroll bar position stands in for it.
    int rowLeft = 0;
    RECT first{};
    if (ItemCount() > 0 && ListView_GetItemRect(hwnd_, 0, &first, LVIR_BOUNDS))
        rowLeft = first.left;
    else
        rowLeft = -::GetScrollPos(hwnd_, SB_HORZ);
    POINT origin{rowLeft, 0};
    ::MapWindowPoints(hwnd_, parent, &origin, 1);
    headerLeft = origin.x;
    header.headerLeft = headerLeft;
    header.headerHeight = headerHeight;
    // Reaches across the vertical scroll bar as well. With a client width of 800, a scroll bar of
    // 17 and rowLeft at -120, the band is 800 + 17 + 120 = 937 wide, and its right end stays fixed
    // while its left end moves with the rows.
    const int width = client.right + fw::MetricForWindow(hwnd_, SM_CXVSCROLL) - rowLeft;
    ::SetWindowPos(hdr, nullptr, headerLeft, 0, width, HeaderBandHeight(),
                   SWP_NOOWNERZORDER | SWP_NOZORDER | SWP_NOACTIVATE);
}

// headerHeight stays unscaled and is converted on each call, so RescaleColumns has no need to
// touch it: 56 gives 84 at 150 percent.
int CCoolListCtrl::HeaderBandHeight() const { return fw::DpiScaleOf(hwnd_)(headerHeight); }

// Converts pixel widths after a change of density: 100 pixels at 96 dpi become 150 at 144. A
// column without width gets a new restoreWidth but keeps its zero width, so it does not open here.
void CCoolListCtrl::RescaleColumns(int fromDpi, int toDpi) {
    if (!columns || fromDpi == toDpi) return;
    // Tells the HDN_ITEMCHANGING handler that the width comes from code, so it neither stores it
    // in the table nor clears `hidden`.
    widthChangeInProgress = true;
    for (int i = 0; i < columnCount; ++i) {
        veyra::ColumnSetting& c = columns[i];
        c.restoreWidth = veyra::RescaleDpi(c.restoreWidth, fromDpi, toDpi);
        const int width = ColumnWidth(i);
        if (width <= 0) continue;
        c.width = veyra::RescaleDpi(width, fromDpi, toDpi);
        widthChangeInProgress = true;  // each change clears it
        SetColumnWidth(i, c.width);
    }
    // The handler leaves the flag alone while the parent is invisible, so it is reset here. Left
    // on, it would make the user's next width change go unrecorded.
    widthChangeInProgress = false;
    PlaceHeader();
    UpdateColumnsInView();
    ::InvalidateRect(hwnd_, nullptr, TRUE);
    ::InvalidateRect(header.hwnd(), nullptr, TRUE);
}

// Takes the control's current order and widths into a ColumnLayout, lets veyra::ToggleColumn
// change that together with the table, and writes the result back. Column 0 and indexes outside
// the table are refused with false, so false does not by itself mean that a column was hidden.
bool CCoolListCtrl::ToggleColumn(int i) {
    if (!columns || i <= 0 || i >= columnCount) return false;
    veyra::ColumnLayout layout;
    layout.order.resize(static_cast<size_t>(columnCount));
    ListView_GetColumnOrderArray(hwnd_, columnCount, layout.order.data());
    for (int c = 0; c < columnCount; ++c) layout.widths.push_back(ColumnWidth(c));
    // Keeps the width set below from being recorded as one the user dragged; the toggle has
    // already updated the table.
    widthChangeInProgress = true;
    const bool shown = veyra::ToggleColumn(columns, i, layout);
    ListView_SetColumnOrderArray(hwnd_, columnCount, layout.order.data());
    SetColumnWidth(i, layout.widths[static_cast<size_t>(i)]);
    widthChangeInProgress = false;
    UpdateColumnsInView();
    ::InvalidateRect(hwnd_, nullptr, TRUE);
    ::InvalidateRect(header.hwnd(), nullptr, TRUE);
    return shown;
}

// Sets `inView` for each column, which DrawRow uses to skip cells scrolled out of sight, and
// returns the client rectangle. In a client 800 wide, a column from 790 to 890 is in view and one
// from 800 to 900 is not, because touching edges do not intersect.
RECT CCoolListCtrl::UpdateColumnsInView() {
    RECT client;
    ::GetClientRect(hwnd_, &client);
    if (!columns) return client;
    HWND hdr = header.hwnd();
    for (int i = 0; i < columnCount; ++i) {
        veyra::ColumnSetting& c = columns[i];
        if (ColumnWidth(i) <= 0) {
            c.inView = 0;
            continue;
        }
        // The header follows horizontal scrolling, so its item rectangles are
        // the columns' places in the list.
        RECT cell{};
        Header_GetItemRect(hdr, i, &cell);
        ::MapWindowPoints(hdr, hwnd_, reinterpret_cast<POINT*>(&cell), 2);
        // The header lies outside the list's rows, so its own top and bottom say nothing here. A
        // strip at the top of the client takes their place and leaves the test to left and right.
        cell.top = 0;
        cell.bottom = fw::DpiScaleOf(hwnd_)(kInViewProbeHeight);
        RECT overlap;
        c.inView = ::IntersectRect(&overlap, &cell, &client) ? 1 : 0;
    }
    return client;
}

// Children (rowKind 3) stand directly below their parent, so the first row of another kind ends
// the group. The index stays at i + 1 because the rows below move up: for a parent at 4 with
// children at 5 and 6, row 5 is deleted twice.
void CCoolListCtrl::DeleteChildRows(int i) {
    while (i + 1 < ItemCount()) {
        const ProcessRow* below = Row(i + 1);
        if (!below || below->rowKind != 3) break;
        DeleteItem(i + 1);
    }
}

void CCoolListCtrl::DeleteRowWithChildren(int i) {
    const ProcessRow* row = Row(i);
    if (!row) return;
    ::SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    // Children go first, while i still names their parent; once it was gone, they would be left
    // under the row above. A heading row (rowKind -1) is not deleted.
    if (row->rowKind == 1) DeleteChildRows(i);
    if (row->rowKind != -1) DeleteItem(i);
    ::SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
}

// Acts on an expanded row (rowKind 1) and turns it into a closed one (0). The row pointer stays
// good throughout, as just the rows below it are deleted.
void CCoolListCtrl::Collapse(int i) {
    ProcessRow* row = Row(i);
    if (!row || row->rowKind != 1) return;
    ::SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    DeleteChildRows(i);
    row->rowKind = 0;
    ::SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

// Writes a cell and records the change: the column's bit in textsChanged, and an emptied searchKey
// if that column is among searchColumns. Writing through SetItemText directly skips both records.
void CCoolListCtrl::SetCellText(int row, int column, const std::wstring& text) {
    // Most figures read the same from tick to tick; an unchanged cell costs no repaint.
    if (ItemText(row, column) == text) return;
    SetItemText(row, column, text);
    // The masks hold 32 columns, and a shift by 32 or more is undefined. Column 3 sets bit 0x8.
    if (column >= 0 && column < 32) {
        textsChanged |= 1u << column;
        if (searchColumns & (1u << column))
            if (ProcessRow* data = Row(row)) data->searchKey.clear();
    }
}

// Ownership passes to the list when the insertion succeeds. If it fails, the unique_ptr still
// holds the row and frees it on return, so callers must not use a raw pointer to it after a
// negative result.
int CCoolListCtrl::InsertRow(int index, std::unique_ptr<ProcessRow> row, const std::wstring& text) {
    const int icon = row->rowIcon;
    const int at = InsertItem(index, text, icon, reinterpret_cast<LPARAM>(row.get()));
    if (at >= 0) row.release();
    return at;
}

// Lifts a row out of the list with its cell texts, for PutRow to insert elsewhere, without
// destroying its ProcessRow. An index without a row gives a HeldRow whose `row` is empty, which
// PutRow answers with -1.
HeldRow CCoolListCtrl::TakeRow(int index) {
    HeldRow held;
    ProcessRow* row = Row(index);
    if (!row) return held;
    held.texts.resize(static_cast<size_t>(std::max(columnCount, 1)));
    for (int c = 0; c < static_cast<int>(held.texts.size()); ++c) held.texts[static_cast<size_t>(c)] = ItemText(index, c);
    // The list frees the item data of a deleted row: it lets go of it first.
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    // With lParam at zero, the LVN_DELETEITEM that DeleteItem sets off deletes a null pointer,
    // which does nothing. Otherwise the row now owned by `held` would be freed under it.
    item.lParam = 0;
    ListView_SetItem(hwnd_, &item);
    held.row.reset(row);
    ListView_SetItemState(hwnd_, index, 0, LVIS_SELECTED | LVIS_FOCUSED);
    DeleteItem(index);
    // The rows below have moved up, so a hot index at or past this one would name a different row.
    // It stays empty until the next mouse move.
    if (hotRow >= index) hotRow = -1;
    return held;
}

int CCoolListCtrl::PutRow(int index, HeldRow held) {
    if (!held.row) return -1;
    const std::wstring first = held.texts.empty() ? std::wstring() : held.texts[0];
    std::wstring key = std::move(held.searchKey);
    // The unique_ptr is empty after the move into InsertRow, so the address is kept here. It is
    // good just when the insertion succeeds, hence the return before its next use.
    ProcessRow* row = held.row.get();
    const int at = InsertRow(index, std::move(held.row), first);
    if (at < 0) return at;
    // Column 0 went in with the insertion, and a new row's other cells are already empty.
    // SetItemText is used instead of SetCellText, so moving a row does not count as a change of
    // its texts.
    for (size_t c = 1; c < held.texts.size(); ++c)
        if (!held.texts[c].empty()) SetItemText(at, static_cast<int>(c), held.texts[c]);
    row->searchKey = std::move(key);
    return at;
}

// Frees the row data but leaves the items in the list. Each lParam is set to zero, so a later
// LVN_DELETEITEM for the same item does not free it twice.
void CCoolListCtrl::FreeAllRows() {
    const int count = ItemCount();
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        if (!ListView_GetItem(hwnd_, &item) || !item.lParam) continue;
        delete reinterpret_cast<ProcessRow*>(item.lParam);
        item.lParam = 0;
        ListView_SetItem(hwnd_, &item);
    }
}

void CCoolListCtrl::SetHotRow(int row) {
    // Mouse moves arrive many times within one row; without this test each would repaint the whole
    // list.
    if (row == hotRow) return;
    hotRow = row;
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

bool CCoolListCtrl::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_SIZE:
        case WM_HSCROLL:
            // The control scrolls or resizes first, because PlaceHeader reads the row position
            // that results from it.
            result = Default(msg, wp, lp);
            PlaceHeader();
            if (msg == WM_HSCROLL) UpdateColumnsInView();
            return true;
        case WM_VSCROLL:
            ::InvalidateRect(hwnd_, nullptr, TRUE);
            return false;
        case WM_MOUSEMOVE: {
            // The row under the mouse, counted from the first row's top.
            if (!trackingLeave_) {
                // Windows reports a leave once per request, so WM_MOUSELEAVE clears the flag and
                // the next move asks again. A failed request leaves it false and is retried
                // likewise.
                TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd_, 0};
                trackingLeave_ = ::TrackMouseEvent(&tme) != FALSE;
            }
            RECT first{};
            int row = -1;
            if (ItemCount() > 0 && ListView_GetItemRect(hwnd_, 0, &first, LVIR_BOUNDS)) {
                const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
                // The first row's top goes negative when the list is scrolled down, which keeps
                // the division right: top -40, row height 20 and y 30 give (30 + 40) / 20 = 3.
                // Positions right of the columns or past the last row end up as -1.
                const int rowHeight = first.bottom > first.top ? first.bottom - first.top : kRowHeight;
                if (x < first.right && y >= first.top) row = (y - first.top) / rowHeight;
            }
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
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            if (hdr->hwndFrom != header.hwnd()) return false;
            return OnHeaderNotify(*reinterpret_cast<NMHEADERW*>(lp), result);
        }
        case WM_DESTROY:
            // The items must be freed while the window still holds them, as their pointers are
            // stored nowhere else.
            FreeAllRows();
            header.CloseTheme();
            treeTheme_.Close();
            return false;
        default:
            return false;
    }
}

// Decides what the header may do to the columns; a result of TRUE with a true return refuses the
// action. The A and W codes share a branch because iItem, mask and cxy lie at the same places in
// both forms of the structures.
bool CCoolListCtrl::OnHeaderNotify(NMHEADERW& nm, LRESULT& result) {
    const int i = nm.iItem;
    const bool known = columns && i >= 0 && i < columnCount;
    switch (nm.hdr.code) {
        case HDN_BEGINTRACKW:
        case HDN_BEGINTRACKA:
        case HDN_DIVIDERDBLCLICKW:
        case HDN_DIVIDERDBLCLICKA:
            // A hidden column cannot be dragged open.
            if (known && columns[i].hidden) {
                result = TRUE;
                return true;
            }
            return false;
        case HDN_ITEMCHANGINGW:
        case HDN_ITEMCHANGINGA: {
            HWND parent = ::GetParent(hwnd_);
            // While the view is not on screen, width changes are not taken as the user's, and
            // widthChangeInProgress keeps its value.
            if (!parent || !::IsWindowVisible(parent)) return false;
            if (!widthChangeInProgress && known && nm.pitem && (nm.pitem->mask & HDI_WIDTH)) {
                columns[i].width = nm.pitem->cxy;
                if (nm.pitem->cxy > 0) columns[i].hidden = 0;
            }
            // The flag covers one item change, whether or not that concerned a width. Code that
            // sets several widths has to raise it before each.
            widthChangeInProgress = false;
            return false;
        }
        case HDN_ENDTRACKW:
        case HDN_ENDTRACKA:
            if (known && nm.pitem && (nm.pitem->mask & HDI_WIDTH)) {
                SetColumnWidth(i, nm.pitem->cxy);
                UpdateColumnsInView();
                ::InvalidateRect(hwnd_, nullptr, TRUE);
            }
            return false;
        case HDN_BEGINDRAG:
            if (i == 0) {  // the Name column stays first
                result = TRUE;
                return true;
            }
            return false;
        case HDN_ENDDRAG: {
            if (!nm.pitem || i < 0 || i >= columnCount) return false;
            std::vector<int> order(static_cast<size_t>(columnCount));
            ListView_GetColumnOrderArray(hwnd_, columnCount, order.data());
            // Columns hidden at the front may precede Name, so its position is looked up. With the
            // order 3, 0, 1, 2 Name is at 1: drops at 0 or 1 change nothing, and those at 2 or 3
            // are carried out.
            const int nameOrder =
                static_cast<int>(std::find(order.begin(), order.end(), 0) - order.begin());
            result = TRUE;  // the header itself changes nothing: the order is set here
            if (i == 0 || nm.pitem->iOrder <= nameOrder) return true;
            // The drop shows at once: rows, headings and the columns in view follow the new order
            // now, not at the next layout.
            veyra::MoveColumnTo(order, i, nm.pitem->iOrder);
            ListView_SetColumnOrderArray(hwnd_, columnCount, order.data());
            PlaceHeader();
            UpdateColumnsInView();
            ::InvalidateRect(hwnd_, nullptr, TRUE);
            ::InvalidateRect(header.hwnd(), nullptr, TRUE);
            return true;
        }
        default:
            return false;
    }
}

// Handles messages the list sends to its parent and gets back. A row is painted either through
// custom draw or through WM_DRAWITEM, and both end in DrawRow.
bool CCoolListCtrl::OnReflected(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_MEASUREITEM:
            reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = static_cast<UINT>(fw::DpiScaleOf(hwnd_)(kRowHeight));
            result = TRUE;
            return true;
        case WM_DRAWITEM: {
            // Lists that draw owner-drawn rows without asking for custom draw first.
            const auto& dis = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            DrawRow(dis.hDC, static_cast<int>(dis.itemID), (dis.itemState & ODS_SELECTED) != 0);
            result = TRUE;
            return true;
        }
        case WM_NOTIFY:
            break;
        default:
            return false;
    }
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    switch (hdr->code) {
        case NM_CUSTOMDRAW:
            result = OnCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lp));
            return true;
        case NM_CLICK: {
            const auto& act = *reinterpret_cast<NMITEMACTIVATE*>(lp);
            // A click on the empty area below the rows carries -1 and posts nothing.
            if (act.iItem < 0) return false;
            const ProcessRow* row = Row(act.iItem);
            HWND parent = ::GetParent(hwnd_);
            // Clicks in the strip at the left edge toggle the group. The message is posted, not
            // sent, so rows are not inserted or deleted while the control is still handling the
            // click. kMsgRowClicked follows for any row, also after a toggle.
            if (row && row->HasItem() && act.ptAction.x < fw::DpiScaleOf(hwnd_)(kGlyphWidth))
                ::PostMessageW(parent, veyra::kMsgToggleExpand, static_cast<WPARAM>(act.iItem), 0);
            ::PostMessageW(parent, veyra::kMsgRowClicked, 0, 0);
            return false;
        }
        case NM_DBLCLK: {
            const auto& act = *reinterpret_cast<NMITEMACTIVATE*>(lp);
            const ProcessRow* row = act.iItem >= 0 ? Row(act.iItem) : nullptr;
            if (row && row->HasItem())
                ::PostMessageW(::GetParent(hwnd_), veyra::kMsgToggleExpand, static_cast<WPARAM>(act.iItem), 0);
            return false;
        }
        case LVN_ITEMCHANGED:
            // Selection and focus repaint the whole list (the band spans rows);
            // a cell's new text repaints only its own row, which the list does itself.
            if (reinterpret_cast<NMLISTVIEW*>(lp)->uChanged & LVIF_STATE) ::InvalidateRect(hwnd_, nullptr, FALSE);
            return false;
        // The usual end of a ProcessRow, for single deletions and for clearing the list. Rows
        // taken by TakeRow arrive with a zero lParam and are left alone.
        case LVN_DELETEITEM:
            delete reinterpret_cast<ProcessRow*>(reinterpret_cast<NMLISTVIEW*>(lp)->lParam);
            return false;
        case LVN_DELETEALLITEMS:
            result = FALSE;  // one LVN_DELETEITEM per row follows, which frees it
            return true;
        case LVN_ENDSCROLL:
            // Catches scrolling that did not come through WM_HSCROLL, such as by keyboard. The
            // header is placed first because the view test measures its cells.
            PlaceHeader();
            UpdateColumnsInView();
            return false;
        default:
            return false;
    }
}

// Drives one paint: measuring and background before the rows, DrawRow for each row, then the
// clean-up after them.
LRESULT CCoolListCtrl::OnCustomDraw(NMLVCUSTOMDRAW& cd) {
    switch (cd.nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            // Columns have the same left and right edges in all rows, so measuring one row serves
            // the whole paint. Until CDDS_POSTPAINT, spansForPaint_ lets DrawRow reuse these spans
            // instead of asking the control again.
            MeasureColumns(std::max(ListView_GetTopIndex(hwnd_), 0));
            spansForPaint_ = true;
            PrePaint(cd.nmcd.hdc);
            // Both flags are needed: without the item one DrawRow is not called, and without the
            // post-paint one the spans would be reused after the columns had moved.
            return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        case CDDS_POSTPAINT:
            spansForPaint_ = false;
            // Waits for a paint that drew at least one row, so an empty list does not set it off.
            if (rowsDrawn_ && onFirstRowsDrawn) {
                fw::StartMark("list: first rows drawn");
                // Moved out and cleared before the call, so a paint caused by the callback cannot
                // run it again, and a new callback set from inside it is kept.
                auto first = std::move(onFirstRowsDrawn);
                onFirstRowsDrawn = nullptr;
                first();
            }
            return CDRF_DODEFAULT;
        case CDDS_ITEMPREPAINT: {
            const int row = static_cast<int>(cd.nmcd.dwItemSpec);
            rowsDrawn_ = true;
            const bool selected = ListView_GetItemState(hwnd_, row, LVIS_SELECTED) != 0;
            DrawRow(cd.nmcd.hdc, row, selected);
            return CDRF_SKIPDEFAULT;
        }
        default:
            return CDRF_DODEFAULT;
    }
}

// LVM_GETSUBITEMRECT takes its arguments in the rectangle it fills: the column goes in `top` and
// the wanted part in `left`. For column 0 LVIR_BOUNDS would give the whole row, so the label is
// asked for and its left edge is widened below.
RECT CCoolListCtrl::CellRect(int row, int column, bool label) const {
    RECT r{};
    r.top = column;
    r.left = (column == 0 || label) ? LVIR_LABEL : LVIR_BOUNDS;
    ::SendMessageW(hwnd_, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    if (column == 0 && !label) {
        // The Name cell spans from the row's left edge (the icon area) to its right.
        RECT bounds{};
        ListView_GetItemRect(hwnd_, row, &bounds, LVIR_BOUNDS);
        r.left = bounds.left;
    }
    return r;
}

void CCoolListCtrl::MeasureColumns(int row) {
    spans_.assign(static_cast<size_t>(std::max(columnCount, 0)), ColumnSpan{});
    for (int i = 0; i < columnCount; ++i) {
        ColumnSpan& span = spans_[static_cast<size_t>(i)];
        span.width = ColumnWidth(i);
        // A column without width keeps an empty span; code that reads spans tests `width` before
        // using the edges.
        if (span.width <= 0) continue;
        const RECT cell = CellRect(row, i, false), label = CellRect(row, i, true);
        span.left = cell.left;
        span.right = cell.right;
        span.labelLeft = label.left;
        span.labelRight = label.right;
    }
}

// Joins the measured left and right edges with the given row's top and bottom. MeasureColumns must
// have run for the current columnCount.
RECT CCoolListCtrl::SpanRect(int column, const RECT& rowBounds, bool label) const {
    const ColumnSpan& span = spans_[static_cast<size_t>(column)];
    return label ? RECT{span.labelLeft, rowBounds.top, span.labelRight, rowBounds.bottom}
                 : RECT{span.left, rowBounds.top, span.right, rowBounds.bottom};
}

// Continues the visible heat columns below the last row to the bottom of the list. The lines run
// the full height, but each row drawn later covers its own part of them. An empty list gets
// nothing, as there is no last row to start from.
void CCoolListCtrl::PrePaint(HDC dc) {
    if (!columns) return;
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const int count = ItemCount();
    if (count == 0) return;
    RECT last{};
    ListView_GetItemRect(hwnd_, count - 1, &last, LVIR_BOUNDS);
    fw::UniquePen pen(::CreatePen(PS_SOLID, 1, veyra::kHeatGridLine));
    fw::SelectGuard selectPen(dc, pen.get());
    for (int i = 0; i < columnCount; ++i) {
        const veyra::ColumnSetting& c = columns[i];
        if (c.hidden || !c.heatMap || spans_[static_cast<size_t>(i)].width <= 0) continue;
        const RECT cell = SpanRect(i, last, false);
        if (last.bottom < client.bottom) Fill(dc, RECT{cell.left, last.bottom, cell.right, client.bottom}, veyra::kHeatNone);
        // Neighbouring heat columns share a line: a cell from 100 to 180 has lines at 99 and 179,
        // and the next one, starting at 180, puts its left line at 179 too.
        for (int x : {cell.left - 1, cell.right - 1}) {
            ::MoveToEx(dc, x, client.top, nullptr);
            ::LineTo(dc, x, client.bottom);
        }
    }
}

void CCoolListCtrl::DrawGlyph(HDC dc, const RECT& square, bool opened) {
    // The theme's glyph at its own size, in the middle of the row's square.
    if (veyra::DrawPartCentred(treeTheme_, dc, veyra::kPartTreeGlyph,
                               opened ? veyra::kGlyphOpened : veyra::kGlyphClosed, square))
        return;
    // No theme (no styles, or one the system cannot open): a small chevron of
    // our own, so the expandable rows never lose their mark.
    const int cx = (square.left + square.right) / 2, cy = (square.top + square.bottom) / 2;
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    // With a centre of 10, 10 at 96 dpi, the opened mark runs through 6, 8 then 10, 12 then 14, 8
    // and points down. The closed one swaps the two lengths and points right.
    const int a = px(4), b = px(2);
    POINT points[3];
    if (opened) {
        points[0] = {cx - a, cy - b};
        points[1] = {cx, cy + b};
        points[2] = {cx + a, cy - b};
    } else {
        points[0] = {cx - b, cy - a};
        points[1] = {cx + b, cy};
        points[2] = {cx - b, cy + a};
    }
    fw::UniquePen pen(::CreatePen(PS_SOLID, 1, theApp().grayTextColor));
    fw::SelectGuard select(dc, pen.get());
    ::Polyline(dc, points, 3);
}

// Paints a row in layers, each over the last: background, heat, group band, highlight, glyph and
// icon, texts, separator. Changing the order would hide a layer, as heat fills are opaque. rowKind
// steers it: -1 is a heading, 0 a closed and 1 an expanded row, 3 a child.
void CCoolListCtrl::DrawRow(HDC dc, int row, bool selected) {
    CVeyraApp& app = theApp();
    const ProcessRow* data = Row(row);
    if (!data || !columns) return;
    RECT bounds{};
    ListView_GetItemRect(hwnd_, row, &bounds, LVIR_BOUNDS);
    Fill(dc, bounds, app.windowColor);
    // Outside a paint that measured them (a WM_DRAWITEM of its own), once for this row.
    if (!spansForPaint_ || static_cast<int>(spans_.size()) != columnCount) MeasureColumns(row);

    // 2. Heat cells and the drawn width.
    int drawnWidth = 0;
    for (int i = 0; i < columnCount; ++i) {
        const int width = spans_[static_cast<size_t>(i)].width;
        // Columns out of view count too, so the band and the separators reach the end of the last
        // column rather than stop at the visible ones.
        drawnWidth += width;
        const veyra::ColumnSetting& c = columns[i];
        if (!c.heatMap || width <= 0 || !c.inView) continue;
        RECT cell = SpanRect(i, bounds, false);
        // Leaves the last pixel in the window colour as a gap between neighbouring heat cells.
        cell.right -= 1;
        COLORREF color = veyra::kHeatHeaderRow;
        if (data->HasItem()) color = data->heat[i] > 0 ? veyra::HeatColor(data->heat[i]) : veyra::kHeatNone;
        Fill(dc, cell, color);
    }

    // GDI+ only for the rows that need it: most rows are plain.
    std::optional<Gdiplus::Graphics> graphics;
    const auto gdiplus = [&]() -> Gdiplus::Graphics& {
        if (!graphics) graphics.emplace(dc);
        return *graphics;
    };
    // 3. A faint band over an expanded group.
    if (data->rowKind == 1 || data->rowKind == 3) {
        Gdiplus::SolidBrush band{Gdiplus::Color(kExpandedBand)};
        gdiplus().FillRectangle(&band, static_cast<int>(bounds.left), static_cast<int>(bounds.top), drawnWidth,
                        static_cast<int>(bounds.bottom - bounds.top));
    }

    // 4-6. Selection and hot tracking.
    RECT highlight = bounds;
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    // Starts a child's highlight to the right of the parent's glyph area, so the indent stays
    // clear.
    if (data->rowKind == 3) highlight.left += px(kChildIndent);
    // One state part per row: hot over selected is the hot-selected part.
    const veyra::ItemState state =
        data->HasItem() ? veyra::ItemThemeState(selected, row == hotRow, ::GetFocus() == hwnd_)
                        : veyra::ItemState::kNone;
    // Without a theme part drawn, a selected row still gets a translucent fill and a frame; a row
    // that is merely hot gets no mark then.
    if (!veyra::DrawItemState(treeTheme_, dc, veyra::kPartTreeItem, state, highlight) && selected &&
        data->HasItem()) {
        Gdiplus::SolidBrush fill{Gdiplus::Color(kSelectionFill)};
        gdiplus().FillRectangle(&fill, static_cast<int>(highlight.left), static_cast<int>(highlight.top),
                        static_cast<int>(highlight.right - highlight.left),
                        static_cast<int>(highlight.bottom - highlight.top));
        fw::UniqueBrush frame(::CreateSolidBrush(kSelectionFrame));
        ::FrameRect(dc, &highlight, frame.get());
    }

    // 7. Glyph and icon.
    const RECT nameLabel = SpanRect(0, bounds, true);
    if (columns[0].inView && data->HasItem()) {
        const RECT square{bounds.left, bounds.top, bounds.left + (bounds.bottom - bounds.top), bounds.bottom};
        if (data->rowKind == 0 || data->rowKind == 1) DrawGlyph(dc, square, data->rowKind == 1);
        // A child's icon is set in twice as far: 20 pixels from the label instead of 10 at 96 dpi.
        const int x = nameLabel.left + px(kIconOffset) + (data->rowKind == 3 ? px(kIconOffset) : 0);
        // Centred on the icon's own size: the shell's small icons follow the
        // system's density (24 pixels at 150 %).
        HIMAGELIST drawn = data->rowIcon >= 0 ? imageList : app.fallbackIconList.get();
        const int iconSize = drawn ? fw::ImageListIconHeight(drawn) : px(kIconSize);
        // A 16 pixel icon in a row of 24 starts 4 below its top. An icon taller than the row
        // starts at the top instead of reaching into the row above.
        const int y = bounds.top + std::max(0, static_cast<int>(bounds.bottom - bounds.top - iconSize) / 2);
        if (data->rowIcon >= 0 && imageList && imageList == app.systemImageList)
            app.systemIcons.Draw(imageList, data->rowIcon, dc, x, y);
        else if (data->rowIcon >= 0 && imageList)
            ::ImageList_Draw(imageList, data->rowIcon, dc, x, y, ILD_TRANSPARENT);
        else if (data->rowIcon < 0 && app.fallbackIconList)
            ::ImageList_Draw(app.fallbackIconList.get(), 0, dc, x, y, ILD_TRANSPARENT);
    }

    // 8. Texts.
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, app.windowTextColor);
    const bool headerRow = data->rowKind == -1;
    for (int i = 0; i < columnCount; ++i) {
        const veyra::ColumnSetting& c = columns[i];
        if (spans_[static_cast<size_t>(i)].width <= 0 || !c.inView) continue;
        if (data->rowKind == 3 && !c.showInChildRows) continue;
        RECT text = SpanRect(i, bounds, true);
        text.left = data->rowKind == 3 ? text.left + px(kChildTextLeft) : text.left + px(kTextInset);
        text.right -= px(kTextInset);
        if (i == 0) text.left += px(kNameTextShift);
        const UINT align = c.alignment == 2 ? DT_RIGHT : (c.alignment == 1 ? DT_CENTER : DT_LEFT);
        const std::wstring s = ItemText(row, i);
        if (headerRow) {
            text.left -= px(kHeaderTextPullLeft);
            fw::SelectGuard font(dc, app.uiFont.get());
            ::SetTextColor(dc, app.groupHeaderTextColor);
            ::DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text,
                        align | DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
            ::SetTextColor(dc, RGB(0, 0, 0));
            // A heading has one text, so the loop ends after the first column in view and the
            // other cells stay blank.
            break;
        }
        // Cells hold data (names, paths, command lines, window titles): an "&" in
        // them is a character, not the mark of a keyboard prefix.
        ::DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text,
                    align | DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }

    // 9. Separators that open and close an expanded group.
    bool separator = data->rowKind == 1;
    // An expanded row has a line on its top edge; this finds the row that closes the group. With a
    // parent at 5, children at 6 and 7 and a closed row at 8, lines go above 5 and 8. The test for
    // row > 0 keeps the look upwards inside the list.
    if (!separator && row > 0 && (data->rowKind == 0 || data->rowKind == 2 || data->rowKind == -1)) {
        const ProcessRow* above = Row(row - 1);
        separator = above && above->rowKind == 3;
    }
    if (separator) {
        Gdiplus::SolidBrush line{Gdiplus::Color(kSeparator)};
        gdiplus().FillRectangle(&line, static_cast<int>(bounds.left), static_cast<int>(bounds.top), drawnWidth, 1);
    }
}
