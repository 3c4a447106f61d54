/*
 * Draws the rows of the list and manages the records behind them. A row keeps a raw PerfItem
 * pointer as its item data, put there by InsertRow and freed on the row's deletion notice or, for
 * rows still present, when the list window is destroyed. Painting arrives as the reflected
 * WM_DRAWITEM or through RedrawRowNow; both end in DrawRow, which builds the row off screen and
 * copies it over.
 */
#include "views/performance/pitem_list.h"

#include "app/messages.h"
#include "app/veyra_app.h"
#include "controls/theme_rects.h"
#include "controls/wave_box.h"
#include "framework/dpi.h"
#include "framework/handles.h"
#include "views/performance/info_box.h"

#include <algorithm>
#include <optional>

PerfItem::PerfItem() = default;

// The body runs before the members are destroyed, so the graph and info box objects still exist
// while their windows receive their last messages. A missing object gives a null handle, which is
// skipped.
PerfItem::~PerfItem() {
    // The row's own windows go with it.
    for (HWND w : {ownGraph ? ownGraph->hwnd() : nullptr, ownTransferGraph ? ownTransferGraph->hwnd() : nullptr,
                   ownInfoBox ? ownInfoBox->hwnd() : nullptr})
        if (w) ::DestroyWindow(w);
}

int CPItemList::InsertRow(int row, const std::wstring& title, std::unique_ptr<PerfItem> item) {
    const int at = InsertItem(row, title, -1, reinterpret_cast<LPARAM>(item.get()));
    // The row holds the pointer from here on. After a failed insertion the unique_ptr still owns
    // the record and frees it on return.
    if (at >= 0) item.release();
    return at;
}

void CPItemList::SetRowHeight(int height) {
    // Stored first, because the messages below lead back to MeasureItem, which reads it. An
    // owner-drawn list measures its rows on a window position change, so one is sent by hand with
    // the size unchanged.
    rowHeight = height;
    RECT r;
    ::GetWindowRect(hwnd_, &r);
    const UINT flags = SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE;
    WINDOWPOS pos{hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, flags};
    ::SendMessageW(hwnd_, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    ::SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, flags);
}

int CPItemList::ModeRowHeight() { return theApp().settings.showItemGraphs ? kGraphRowHeight : kTextRowHeight; }

RECT CPItemList::RowStrip(int top, int bottom) const {
    RECT client;
    ::GetClientRect(hwnd_, &client);
    return {client.left, top, client.right, bottom};
}

void CPItemList::MeasureItem(MEASUREITEMSTRUCT& mis) const {
    mis.itemHeight = static_cast<UINT>(fw::DpiScaleOf(hwnd_)(rowHeight));
}

bool CPItemList::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    CVeyraApp& app = theApp();
    switch (msg) {
        case WM_SIZE: {
            result = Default(msg, wp, lp);
            // The list hit-tests a click against its columns: column 0 spans the client width so
            // that a click anywhere on a row (its graph, its text, the space right of it) selects
            // the row. Exactly the client width, so no horizontal scroll bar comes of it.
            RECT client;
            ::GetClientRect(hwnd_, &client);
            // A client width of 0 still gives the column one pixel. Everything is repainted
            // because rows are drawn as wide as the client area.
            SetColumnWidth(0, std::max<int>(client.right, 1));
            ::InvalidateRect(hwnd_, nullptr, TRUE);
            return true;
        }
        case WM_LBUTTONDOWN:
            // In the summary view a press on the list also counts as a press on the main window's
            // title bar, so the window can be dragged by it. The list still gets the click, as
            // this case returns false.
            if (app.summaryView && app.mainWindow)
                ::PostMessageW(app.mainWindow, WM_NCLBUTTONDOWN, HTCAPTION, lp);
            return false;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The selected row changes between the focused and not-focused states.
            ::InvalidateRect(hwnd_, nullptr, FALSE);
            return false;
        case WM_LBUTTONDBLCLK:
            if (app.mainWindow)
                ::PostMessageW(app.mainWindow, veyra::kMsgToggleSummaryView, reinterpret_cast<WPARAM>(hwnd_), 0);
            return false;
        case WM_DESTROY:
            // Rows own their records. Whoever would be told of the deletions
            // may be gone already while the windows come down, so the records
            // are freed here and the rows keep no pointer to them.
            for (int i = ItemCount() - 1; i >= 0; --i) {
                PerfItem* item = Item(i);
                LVITEMW clear{};
                clear.mask = LVIF_PARAM;
                clear.iItem = i;
                // The row loses its pointer before the record is freed. A deletion notice that
                // still arrives then carries null, and deleting null does nothing.
                ListView_SetItem(hwnd_, &clear);
                delete item;
            }
            return false;
        default:
            return false;
    }
}

bool CPItemList::OnReflected(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_DRAWITEM:
            DrawRow(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
            result = TRUE;
            return true;
        case WM_MEASUREITEM:
            MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
            result = TRUE;
            return true;
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
            if (nm->hdr.code != LVN_DELETEITEM) return false;
            LVITEMW item{};
            item.mask = LVIF_PARAM;
            item.iItem = nm->iItem;
            item.lParam = 0;
            // This frees the record of a row deleted while the list lives on. The row's pointer is
            // then cleared so that nothing reaches the freed record through it.
            delete reinterpret_cast<PerfItem*>(nm->lParam);
            ListView_SetItem(hwnd_, &item);
            return fw::Handled(result);
        }
        default:
            return false;
    }
}

void CPItemList::DrawMiniGraph(Gdiplus::Graphics& g, const float* samples, const RECT& box, uint32_t fill,
                               uint32_t line) const {
    const float l = static_cast<float>(box.left), t = static_cast<float>(box.top);
    const float r = static_cast<float>(box.right), b = static_cast<float>(box.bottom);
    // Samples lie a sixtieth of the box apart: 1 pixel in a box 60 wide, 1.5 in one 90 wide at 144
    // DPI.
    const float step = (r - l) / 60.0f;
    Gdiplus::PointF points[veyra::kGraphSamples + 2];
    for (int i = 0; i < veyra::kGraphSamples; ++i)
        points[i] = Gdiplus::PointF(l + static_cast<float>(i) * step, veyra::MiniSampleY(t, b, samples[i]));
    // The two extra points close the area along the bottom edge for the fill. The outline leaves
    // them out, so no line runs down the sides or along the bottom.
    points[veyra::kGraphSamples] = Gdiplus::PointF(r, b);
    points[veyra::kGraphSamples + 1] = Gdiplus::PointF(l, b);
    g.SetClip(Gdiplus::RectF(l, t, r - l, b - t));
    Gdiplus::SolidBrush brush{Gdiplus::Color(fill)};
    g.FillPolygon(&brush, points, veyra::kGraphSamples + 2);
    Gdiplus::Pen pen(Gdiplus::Color(line), 1.0f);
    g.DrawLines(&pen, points, veyra::kGraphSamples);
    g.ResetClip();
}

std::wstring CPItemList::RowTitle(int row, const PerfItem* item) const {
    std::wstring title = ItemText(row, 0);
    // A disk titled "Disk 0" with volumes "C: D:" reads "Disk 0 (C: D:)". A string of one
    // character, or one with a space in second place, adds nothing.
    if (item && item->kind == kItemDisk && item->volumes.size() > 1 && item->volumes[1] != L' ')
        title += L" (" + item->volumes + L")";
    return title;
}

// The 20-pixel rows of the hide-graphs command have no room for two lines
// 10 pixels in: title and value share one line, centred.
void CPItemList::DrawShortRowText(HDC dc, int row, const PerfItem* item, int left, int width, int height) const {
    CVeyraApp& app = theApp();
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, app.windowTextColor);
    RECT text{left, 0, width, height};
    const std::wstring title = RowTitle(row, item);
    {
        fw::SelectGuard ui(dc, app.uiFont.get());
        // The title is measured on a copy to find where the value starts: at 96 DPI, a title 100
        // wide from 40 ends at 140, and the value begins at 148. A title that fills the row leaves
        // no room, and the value is skipped.
        RECT measure = text;
        ::DrawTextW(dc, title.c_str(), -1, &measure, DT_SINGLELINE | DT_CALCRECT);
        ::DrawTextW(dc, title.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS);
        text.left = measure.right + fw::DpiScaleOf(hwnd_)(8);
    }
    const std::wstring value = ItemText(row, 1);
    if (text.left < text.right)
        ::DrawTextW(dc, value.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS);
}

void CPItemList::RedrawRowNow(int row) {
    RECT item{}, client{};
    if (!ListView_GetItemRect(hwnd_, row, &item, LVIR_BOUNDS)) return;
    ::GetClientRect(hwnd_, &client);
    const RECT strip = RowStrip(item.top, item.bottom);
    RECT shown;
    if (!::IntersectRect(&shown, &strip, &client)) return;
    // With the window hidden, or without a DC, the strip is only invalidated, which leaves the
    // drawing to the list's own paint.
    if (!::IsWindowVisible(hwnd_)) {
        ::InvalidateRect(hwnd_, &strip, FALSE);
        return;
    }
    fw::WindowDc dc(hwnd_);
    if (!dc.get()) {
        ::InvalidateRect(hwnd_, &strip, FALSE);
        return;
    }
    // What the list itself would hand over for this row.
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTVIEW;
    dis.CtlID = static_cast<UINT>(::GetDlgCtrlID(hwnd_));
    dis.itemID = static_cast<UINT>(row);
    dis.itemAction = ODA_DRAWENTIRE;
    if (ListView_GetItemState(hwnd_, row, LVIS_SELECTED) & LVIS_SELECTED) dis.itemState |= ODS_SELECTED;
    if (::GetFocus() == hwnd_ && (ListView_GetItemState(hwnd_, row, LVIS_FOCUSED) & LVIS_FOCUSED))
        dis.itemState |= ODS_FOCUS;
    dis.hwndItem = hwnd_;
    dis.hDC = dc.get();
    dis.rcItem = strip;
    dis.itemData = static_cast<ULONG_PTR>(ItemData(row));
    DrawRow(dis);
    // Drawn whole: a paint already due leaves this strip alone.
    ::ValidateRect(hwnd_, &strip);
}

void CPItemList::DrawRow(const DRAWITEMSTRUCT& dis) {
    CVeyraApp& app = theApp();
    const int row = static_cast<int>(dis.itemID);
    PerfItem* item = Item(row);
    const RECT strip = RowStrip(dis.rcItem.top, dis.rcItem.bottom);
    const int width = strip.right - strip.left;
    const int height = strip.bottom - strip.top;
    if (width <= 0 || height <= 0) return;
    // The row is composed with its top left corner at 0,0; its place in the list matters only to
    // Blit. Both ways out below must therefore blit, or the finished row never reaches the screen.
    fw::BufferedDc buffer(dis.hDC, width, height);
    HDC dc = buffer.get();
    const RECT rowRect{0, 0, width, height};
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);

    HFONT listFont = reinterpret_cast<HFONT>(::SendMessageW(hwnd_, WM_GETFONT, 0, 0));
    fw::SelectGuard font(dc, listFont);
    // The DC's own brush takes each colour: no brush is made per row and paint.
    HBRUSH dcBrush = static_cast<HBRUSH>(::GetStockObject(DC_BRUSH));
    ::SetDCBrushColor(dc, app.windowColor);
    ::FillRect(dc, &rowRect, dcBrush);
    // GDI+ on the row's DC only for the figures that need it: under Wine
    // each use costs temporary device contexts.
    std::optional<Gdiplus::Graphics> graphics;
    auto gdiplus = [&]() -> Gdiplus::Graphics& {
        if (!graphics) {
            graphics.emplace(dc);
            graphics->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        }
        return *graphics;
    };

    if (dis.itemState & ODS_SELECTED) {
        RECT sel = rowRect;
        // In the list-only summary view the list can reach to kSummaryListRight, so a highlight as
        // wide as the row would lose its right edge outside the window. The main window's width
        // bounds it instead: 300 pixels at 96 DPI end it at 294.
        if (app.summaryView && app.mainWindow) {
            RECT main;
            ::GetClientRect(app.mainWindow, &main);
            sel.right = sel.left + main.right - px(6);
        }
        // A list without the keyboard focus shows its selection in the paler not-focused state.
        const veyra::ItemState state = veyra::ItemThemeState(true, false, ::GetFocus() == hwnd_);
        if (!(app.themeActive &&
              veyra::DrawItemState(app.listViewTheme, dc, veyra::kPartListItem, state, sel))) {
            // Used without a theme or when the theme's drawing fails. The fill's alpha of 0x3C is
            // 60 of 255, so the background shows through; the frame is the same colour, opaque.
            Gdiplus::SolidBrush fill{Gdiplus::Color(0x3C70C0E7)};
            gdiplus().FillRectangle(&fill, static_cast<INT>(sel.left), static_cast<INT>(sel.top),
                                    static_cast<INT>(sel.right - sel.left), static_cast<INT>(sel.bottom - sel.top));
            ::SetDCBrushColor(dc, RGB(0x70, 0xC0, 0xE7));
            ::FrameRect(dc, &sel, dcBrush);
        }
    }

    int textLeft = px(40);
    CWaveBox* graph = item ? item->graph : nullptr;
    if (graph && app.settings.showItemGraphs) {
        // The small graph is made in memory and put into the row in one copy.
        const RECT box{0, 0, px(60), height - px(20)};
        miniGraph_.Resize(box.right, box.bottom);
        veyra::PixelCanvas& canvas = miniGraph_.Canvas();
        canvas.Fill({box.left, box.top, box.right, box.bottom}, graph->backgroundColor);
        if (Gdiplus::Bitmap* bitmap = miniGraph_.Bitmap()) {
            Gdiplus::Graphics mini(bitmap);
            mini.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
            // Row 0 is taken to be the processor row. Without an overall history it falls back to
            // its graph's own, and a null history leaves the background bare.
            const float* a = row == 0 && overallCpuHistory ? overallCpuHistory : graph->historyA;
            if (a) DrawMiniGraph(mini, a, box, graph->fillAColor, graph->lineAColor);
            if (item->kind == kItemAdapter && graph->historyB)
                DrawMiniGraph(mini, graph->historyB, box, graph->fillBColor, graph->lineBColor);
            // GDI+ must be done with the bitmap before the border is written over the graph's
            // edges and the surface is copied to the row.
            mini.Flush(Gdiplus::FlushIntentionSync);
        }
        canvas.Frame({box.left, box.top, box.right, box.bottom}, graph->borderColor);
        miniGraph_.Put(dc, px(10), px(10));
        textLeft = px(80);
    } else if (graph) {
        // The stored border colour is 0x00BBGGRR; GDI+ wants 0xFFRRGGBB.
        const COLORREF c = graph->borderColor;
        // A stored 0x00C07030 has red 0x30, green 0x70 and blue 0xC0, giving 0xFF3070C0.
        const Gdiplus::Color opaque(255, GetRValue(c), GetGValue(c), GetBValue(c));
        // A row too low for the disc at its place keeps it centred.
        const int side = px(14);
        // In a 20-pixel row at 96 DPI the 14-pixel disc starts at (20 - 14) / 2 = 3 instead of 11.
        const float discTop = height < px(kShortRow) ? static_cast<float>((height - side) / 2) : px(11.0f);
        const Gdiplus::RectF disc(px(13.0f), discTop, static_cast<float>(side), static_cast<float>(side));
        Gdiplus::LinearGradientBrush gradient(disc, opaque, Gdiplus::Color(0x32FFFFFF),
                                              Gdiplus::LinearGradientModeVertical);
        gradient.SetWrapMode(Gdiplus::WrapModeTile);
        Gdiplus::Pen outline(opaque, 1.0f);
        Gdiplus::Graphics& g = gdiplus();
        g.DrawEllipse(&outline, disc);
        g.FillEllipse(&gradient, disc);
        // Plain GDI text follows on the same DC, so pending GDI+ figures are written out first.
        g.Flush();
    }

    if (height < px(kShortRow)) {
        DrawShortRowText(dc, row, item, textLeft, width, height);
        buffer.Blit(strip.left, strip.top);
        return;
    }
    RECT text{textLeft, px(10), width, height / 2};
    const std::wstring title = RowTitle(row, item);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, app.windowTextColor);
    {
        fw::SelectGuard ui(dc, app.uiFont.get());
        ::DrawTextW(dc, title.c_str(), -1, &text, DT_SINGLELINE | DT_WORD_ELLIPSIS);
    }
    const int boxHeight = text.bottom - text.top;
    ::OffsetRect(&text, 0, boxHeight + px(2));
    const std::wstring value = ItemText(row, 1);
    ::DrawTextW(dc, value.c_str(), -1, &text, DT_SINGLELINE | DT_WORD_ELLIPSIS);
    buffer.Blit(strip.left, strip.top);
}
