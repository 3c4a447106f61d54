/*
 * Paints a grid of coloured cells, each with a text made from its value. The page sets rows,
 * columns, values and the separator colour. Each paint reads them afresh and draws into an
 * off-screen buffer, which is copied to the window once at the end. Background, cells, separators
 * and border go down in that order, each over the last.
 */
#include "views/performance/hotbox_view.h"

#include "app/veyra_app.h"
#include "framework/handles.h"
#include "resource.h"
#include "views/performance/info_box_logic.h"

#include <vector>

CHotboxView::CHotboxView() : fw::FormView(IDD_HEAT_GRID) {}

bool CHotboxView::OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            return fw::Handled(result);
        case WM_ERASEBKGND:
            // Reports the background as erased, because OnPaint covers the whole client area; a
            // separate erase would flicker.
            result = 1;
            return true;
        default:
            return false;
    }
}

void CHotboxView::OnPaint() {
    const veyra::GraphColors& colors = theApp().settings.graphColors[veyra::kGraphCpu];
    fw::PaintDc paint(hwnd_);
    RECT client;
    ::GetClientRect(hwnd_, &client);
    fw::BufferedDc buffer(paint.get(), client.right, client.bottom);
    HDC dc = buffer.get();
    // The font belongs to the parent and is not deleted here; a null answer means the parent uses
    // the system font.
    HFONT parentFont = reinterpret_cast<HFONT>(::SendMessageW(::GetParent(hwnd_), WM_GETFONT, 0, 0));
    fw::SelectGuard font(dc, parentFont ? parentFont : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));

    // The DC's own brush and pen take each colour: nothing is made per cell and paint.
    HBRUSH dcBrush = static_cast<HBRUSH>(::GetStockObject(DC_BRUSH));
    // Whatever the cells leave uncovered shows the background, not an old picture.
    ::SetDCBrushColor(dc, colors.background);
    ::FillRect(dc, &client, dcBrush);
    const std::vector<veyra::BoxRect> cells = veyra::HeatCells(client.right, client.bottom, rows, columns);
    for (size_t i = 0; i < cells.size(); ++i) {
        // The array must hold at least as many floats as there are cells; with no array the cells
        // show zero.
        const float v = values ? values[i] : 0.0f;
        RECT cell{cells[i].left, cells[i].top, cells[i].right, cells[i].bottom};
        ::SetDCBrushColor(dc, veyra::HeatCellColor(colors.background, colors.fillA, v));
        ::FillRect(dc, &cell, dcBrush);
        const std::wstring text = veyra::HeatCellText(v);
        ::DrawTextW(dc, text.c_str(), -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }

    // A count of zero would divide by zero, hence the 1. A width of 100 with 3 columns gives 33,
    // so the lines stand at 33 and 66.
    const int cw = client.right / (columns > 0 ? columns : 1);
    const int ch = client.bottom / (rows > 0 ? rows : 1);
    {
        fw::SelectGuard select(dc, static_cast<HPEN>(::GetStockObject(DC_PEN)));
        ::SetDCPenColor(dc, separatorColor);
        for (int r = 1; r < rows; ++r) {
            ::MoveToEx(dc, 0, r * ch, nullptr);
            ::LineTo(dc, client.right, r * ch);
        }
        for (int c = 1; c < columns; ++c) {
            ::MoveToEx(dc, c * cw, 0, nullptr);
            ::LineTo(dc, c * cw, client.bottom);
        }
    }
    ::SetDCBrushColor(dc, colors.border);
    ::FrameRect(dc, &client, dcBrush);
    buffer.Blit();
}
