#include "controls/wave_box.h"

#include "app/veyra_app.h"
#include "framework/handles.h"

#include <cstring>

bool CWaveBox::Create(HWND parent) {
    HWND h = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xFFFF)), ::GetModuleHandleW(nullptr),
                               nullptr);
    return h && Attach(h);
}

void CWaveBox::SetLayout(int rowCount, int columnCount) {
    rows = rowCount < 1 ? 1 : rowCount;
    columns = columnCount < 1 ? 1 : columnCount;
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(columns) * kSamples;
    storageA_.assign(n, 0.0f);
    storageB_.assign(n, 0.0f);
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
    gridColor = veyra::BlendGridColor(c.background, c.grid, c.gridAlpha);
}

void CWaveBox::Push(int cell, float a, float b) {
    if (!historyA || cell < 0 || cell >= CellCount()) return;
    float* sa = CellA(cell);
    float* sb = CellB(cell);
    std::memmove(sa, sa + 1, (kSamples - 1) * sizeof(float));
    std::memmove(sb, sb + 1, (kSamples - 1) * sizeof(float));
    sa[kSamples - 1] = a;
    sb[kSamples - 1] = b;
}

bool CWaveBox::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            result = 0;
            return true;
        case WM_ERASEBKGND:
            result = 1;  // everything is painted from the memory bitmap
            return true;
        case WM_PRINTCLIENT: {
            RECT r;
            ::GetClientRect(hwnd_, &r);
            Draw(reinterpret_cast<HDC>(wp), r.right, r.bottom);
            result = 0;
            return true;
        }
        case WM_SIZE:
            result = Default(msg, wp, lp);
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
    fw::BufferedDc buffer(paint.get(), r.right, r.bottom);
    Draw(buffer.get(), r.right, r.bottom);
    buffer.Blit();
}

namespace {

void Frame(HDC dc, RECT r, COLORREF color) {
    fw::UniqueBrush brush(::CreateSolidBrush(color));
    ::FrameRect(dc, &r, brush.get());
}

}  // namespace

void CWaveBox::Draw(HDC dc, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const RECT client{0, 0, width, height};
    ::SetDCBrushColor(dc, backgroundColor);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
    if (!historyA) return;
    const int cw = width / columns;
    const int ch = height / rows;
    Gdiplus::Graphics g(dc);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);

    // The grid, in plain GDI: crisp one-pixel lines.
    {
        fw::UniquePen pen(::CreatePen(PS_SOLID, 1, gridColor));
        fw::SelectGuard select(dc, pen.get());
        for (int r = 0; r < rows; ++r)
            for (int y : veyra::HorizontalGridLines(r, ch)) {
                ::MoveToEx(dc, 3, y, nullptr);
                ::LineTo(dc, cw * columns, y);
            }
        gridPhase = veyra::AdvanceGridPhase(gridPhase, cw);
        for (int j = 0; j < columns; ++j)
            for (int x : veyra::VerticalGridLines(j, cw, gridPhase)) {
                ::MoveToEx(dc, x, 3, nullptr);
                ::LineTo(dc, x, ch * rows);
            }
    }

    const COLORREF windowColor = theApp().windowColor;
    for (int r = 0, cell = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c, ++cell) {
            const RECT cellRect{c * cw, r * ch, c * cw + cw, r * ch + ch};
            const RECT inner{cellRect.left + 2, cellRect.top + 2, cellRect.right - 2, cellRect.bottom - 2};
            g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
            DrawSeries(g, CellA(cell), inner, fillAColor, lineAColor, false);
            if (showSeriesB) DrawSeries(g, CellB(cell), inner, fillBColor, lineBColor, true);
            g.Flush();
            Frame(dc, inner, borderColor);
            Frame(dc, {inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1}, windowColor);
            Frame(dc, cellRect, windowColor);
        }
    }
    Frame(dc, client, windowColor);
}

void CWaveBox::DrawSeries(Gdiplus::Graphics& g, const float* samples, const RECT& inner, uint32_t fill,
                          uint32_t line, bool dashed) const {
    const float l = static_cast<float>(inner.left), t = static_cast<float>(inner.top);
    const float r = static_cast<float>(inner.right), b = static_cast<float>(inner.bottom);
    Gdiplus::PointF points[kSamples + 2];
    for (int i = 0; i < kSamples; ++i) {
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
    g.DrawLines(&pen, points, kSamples);
}
