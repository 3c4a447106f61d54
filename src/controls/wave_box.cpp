/*
 * Keeps two sample histories per cell and paints them through a memory picture. SetLayout
 * allocates the histories; while historyA is null, Push does nothing and Draw puts out the plain
 * background. WM_PAINT and WM_PRINTCLIENT both end in Draw, which lays down background, grid,
 * curves and frames in that order before copying the picture out. The grid phase is carried from
 * one Draw to the next, so repainting has an effect beyond the pixels.
 */
#include "controls/wave_box.h"

#include "app/veyra_app.h"
#include "framework/dpi.h"
#include "framework/handles.h"

#include <cstring>

bool CWaveBox::Create(HWND parent) {
    HWND h = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xFFFF)), ::GetModuleHandleW(nullptr),
                               nullptr);
    return h && Attach(h);
}

void CWaveBox::SetLayout(int rowCount, int columnCount) {
    // Counts below 1 become 1, which keeps the divisions by rows and columns in Draw valid.
    rows = rowCount < 1 ? 1 : rowCount;
    columns = columnCount < 1 ? 1 : columnCount;
    // Widened before multiplying so the product is not formed in int; 2 rows of 3 columns with 61
    // samples need 366 floats.
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(columns) * kSamples;
    storageA_.assign(n, 0.0f);
    storageB_.assign(n, 0.0f);
    // assign may move the storage, so the pointers are taken again afterwards; pointers a caller
    // kept from an earlier layout are no longer valid.
    historyA = storageA_.data();
    historyB = storageB_.data();
}

void CWaveBox::SetColors(const veyra::GraphColors& c) {
    backgroundColor = c.background;
    borderColor = c.border;
    lineAColor = c.lineA;
    fillAColor = c.fillA;
    lineBColor = c.lineB;
    fillBColor = c.fillB;
    // The blend is stored, so a later change of backgroundColor alone leaves the grid mixed with
    // the old background.
    gridColor = veyra::BlendGridColor(c.background, c.grid, c.gridAlpha);
}

void CWaveBox::Push(int cell, float a, float b) {
    if (!historyA || cell < 0 || cell >= CellCount()) return;
    float* sa = CellA(cell);
    float* sb = CellB(cell);
    // Source and destination overlap, which memmove allows and memcpy does not. Slot 0 is
    // overwritten and the last slot is freed for the new sample.
    std::memmove(sa, sa + 1, (kSamples - 1) * sizeof(float));
    std::memmove(sb, sb + 1, (kSamples - 1) * sizeof(float));
    sa[kSamples - 1] = a;
    sb[kSamples - 1] = b;
}

bool CWaveBox::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            return fw::Handled(result);
        case WM_ERASEBKGND:
            result = 1;  // every pixel is painted from the memory picture
            return true;
        case WM_PRINTCLIENT: {
            RECT r;
            ::GetClientRect(hwnd_, &r);
            // The caller supplies the device context in wParam, so no BeginPaint is involved.
            Draw(reinterpret_cast<HDC>(wp), r.right, r.bottom);
            return fw::Handled(result);
        }
        case WM_SIZE:
            result = Default(msg, wp, lp);
            // The old phase was worked out for the former cell width, so the grid starts again.
            gridPhase = 0;
            return true;
        default:
            return false;
    }
}

void CWaveBox::OnPaint() {
    fw::PaintDc paint(hwnd_);
    RECT r;
    ::GetClientRect(hwnd_, &r);
    // The picture is made whole in memory, so it goes on screen in one copy.
    Draw(paint.get(), r.right, r.bottom);
}

void CWaveBox::Draw(HDC dc, int width, int height) {
    if (width <= 0 || height <= 0) return;
    surface_.Resize(width, height);
    veyra::PixelCanvas& canvas = surface_.Canvas();
    canvas.Fill({0, 0, width, height}, backgroundColor);
    if (!historyA) {
        surface_.Put(dc, 0, 0);
        return;
    }
    // The division drops the remainder: a width of 100 with 3 columns gives cells of 33 and leaves
    // 1 pixel at the right outside the cells.
    const int cw = width / columns;
    const int ch = height / rows;

    // The grid: crisp one-pixel lines.
    for (int r = 0; r < rows; ++r)
        for (int y : veyra::HorizontalGridLines(r, ch)) canvas.HorizontalLine(3, cw * columns, y, gridColor);
    const int dpi = fw::WindowDpi(hwnd_);
    // Advanced once per picture, before the column loop, so all cells share the same phase.
    gridPhase = veyra::AdvanceGridPhase(gridPhase, cw, dpi);
    for (int j = 0; j < columns; ++j)
        for (int x : veyra::VerticalGridLines(j, cw, gridPhase, dpi))
            canvas.VerticalLine(x, 3, ch * rows, gridColor);

    if (Gdiplus::Bitmap* bitmap = surface_.Bitmap()) {
        Gdiplus::Graphics g(bitmap);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
        g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        for (int r = 0, cell = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c, ++cell) {
                const RECT inner{c * cw + 2, r * ch + 2, c * cw + cw - 2, r * ch + ch - 2};
                DrawSeries(g, CellA(cell), inner, fillAColor, lineAColor, false);
                if (showSeriesB) DrawSeries(g, CellB(cell), inner, fillBColor, lineBColor, true);
            }
        }
        // GDI+ may still hold drawing back; it must be finished before the canvas writes the
        // frames into the same picture.
        g.Flush(Gdiplus::FlushIntentionSync);
    }

    // The frames go over the curves.
    const COLORREF windowColor = theApp().windowColor;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const veyra::Rect32 cellRect{c * cw, r * ch, c * cw + cw, r * ch + ch};
            // For a cell from 0 to 100 the border spans 2 to 98, with window-coloured frames at 1
            // to 99 and 0 to 100 around it.
            const veyra::Rect32 inner{cellRect.left + 2, cellRect.top + 2, cellRect.right - 2, cellRect.bottom - 2};
            canvas.Frame(inner, borderColor);
            canvas.Frame({inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1}, windowColor);
            canvas.Frame(cellRect, windowColor);
        }
    }
    canvas.Frame({0, 0, width, height}, windowColor);
    surface_.Put(dc, 0, 0);
}

void CWaveBox::DrawSeries(Gdiplus::Graphics& g, const float* samples, const RECT& inner, uint32_t fill,
                          uint32_t line, bool dashed) const {
    const float l = static_cast<float>(inner.left), t = static_cast<float>(inner.top);
    const float r = static_cast<float>(inner.right), b = static_cast<float>(inner.bottom);
    // The two extra points are the bottom corners, which close the curve into an area that can be
    // filled.
    Gdiplus::PointF points[kSamples + 2];
    for (int i = 0; i < kSamples; ++i) {
        // The samples span 60 steps: from 2 to 98 each step is 1.6, so sample 1 sits at 3.6. The
        // last takes the right edge itself, free of rounding.
        const float x = i == kSamples - 1 ? r : l + (r - l) / 60.0f * static_cast<float>(i);
        points[i] = Gdiplus::PointF(x, veyra::SampleY(t, b, samples[i]));
    }
    points[kSamples] = Gdiplus::PointF(r, b);
    points[kSamples + 1] = Gdiplus::PointF(l, b);
    Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
    path.AddLines(points, kSamples + 2);
    Gdiplus::SolidBrush brush{Gdiplus::Color(fill)};
    g.FillPath(&brush, &path);
    Gdiplus::Pen pen(Gdiplus::Color(line), 1.0f);
    if (dashed) pen.SetDashStyle(Gdiplus::DashStyleDash);
    // Stops before the corner points, so the sides and the base of the filled area get no line.
    g.DrawLines(&pen, points, kSamples);
}
