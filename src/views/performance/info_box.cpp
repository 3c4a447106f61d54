#include "views/performance/info_box.h"

#include "app/veyra_app.h"
#include "framework/handles.h"
#include "resource.h"

#include <cstdio>

bool CInfoBox::Create(HWND parent, DWORD style) {
    HWND h = ::CreateWindowExW(0, L"STATIC", L"", style, 0, 0, 1, 1, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xFFFF)), ::GetModuleHandleW(nullptr),
                               nullptr);
    return h && Attach(h);
}

void CInfoBox::SetValue(int place, const std::wstring& value) {
    if (place < 0 || place >= static_cast<int>(items.size()) || items[place].value == value) return;
    items[place].value = value;
    if (::IsWindowVisible(hwnd_)) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

bool CInfoBox::OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            result = 0;
            return true;
        case WM_ERASEBKGND:
            result = 1;
            return true;
        default:
            return false;
    }
}

void CInfoBox::OnPaint() {
    CVeyraApp& app = theApp();
    fw::PaintDc paint(hwnd_);
    RECT r;
    ::GetClientRect(hwnd_, &r);
    fw::BufferedDc buffer(paint.get(), r.right, r.bottom);
    HDC dc = buffer.get();
    fw::UniqueBrush background(::CreateSolidBrush(app.windowColor));
    ::FillRect(dc, &r, background.get());
    fw::SelectGuard font(dc, app.uiFont.get());
    ::SetBkMode(dc, TRANSPARENT);
    // Two items a line, name above value.
    for (int i = 0; i < 6; ++i) {
        if (items[i].name.empty()) continue;
        RECT cell{(i % 2) * 130, (i / 2) * 48, (i % 2) * 130 + 126, (i / 2) * 48 + 18};
        ::SetTextColor(dc, app.grayTextColor);
        ::DrawTextW(dc, items[i].name.c_str(), -1, &cell, DT_SINGLELINE | DT_END_ELLIPSIS);
        ::OffsetRect(&cell, 0, 18);
        ::SetTextColor(dc, app.windowTextColor);
        ::DrawTextW(dc, items[i].value.c_str(), -1, &cell, DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    RECT details{270, 0, r.right, r.bottom};
    ::SetTextColor(dc, app.grayTextColor);
    ::DrawTextW(dc, items[6].name.c_str(), -1, &details, DT_END_ELLIPSIS);
    details.left += 110;
    ::SetTextColor(dc, app.windowTextColor);
    ::DrawTextW(dc, items[6].value.c_str(), -1, &details, DT_END_ELLIPSIS);
    buffer.Blit();
}

bool CMemCompBox::Create(HWND parent) {
    HWND h = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_NOTIFY, 0, 0, 1, 1, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xFFFF)), ::GetModuleHandleW(nullptr),
                               nullptr);
    return h && Attach(h);
}

bool CMemCompBox::OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    if (msg != WM_PAINT) return false;
    fw::PaintDc paint(hwnd_);
    RECT r;
    ::GetClientRect(hwnd_, &r);
    const veyra::GraphColors& c = theApp().settings.graphColors[veyra::kGraphMemory];
    fw::UniqueBrush background(::CreateSolidBrush(c.background));
    fw::UniqueBrush frame(::CreateSolidBrush(c.border));
    ::FillRect(paint.get(), &r, background.get());
    ::FrameRect(paint.get(), &r, frame.get());
    result = 0;
    return true;
}

CHotboxView::CHotboxView() : fw::FormView(IDD_HEAT_GRID) {}

bool CHotboxView::OnMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_PAINT:
            OnPaint();
            result = 0;
            return true;
        case WM_ERASEBKGND:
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
    const int cw = client.right / (columns > 0 ? columns : 1);
    const int ch = client.bottom / (rows > 0 ? rows : 1);
    fw::SelectGuard font(dc, reinterpret_cast<HFONT>(::SendMessageW(::GetParent(hwnd_), WM_GETFONT, 0, 0)));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const float v = values ? values[r * columns + c] : 0.0f;
            auto mix = [v](uint32_t fill, uint32_t back) {
                return static_cast<BYTE>(static_cast<float>(fill) * v + static_cast<float>(back) * (1.0f - v));
            };
            // fillA is ARGB, background 0x00BBGGRR; the fill's alpha is ignored.
            const COLORREF cellColor =
                RGB(mix((colors.fillA >> 16) & 0xFF, GetRValue(colors.background)),
                    mix((colors.fillA >> 8) & 0xFF, GetGValue(colors.background)),
                    mix(colors.fillA & 0xFF, GetBValue(colors.background)));
            RECT cell{c * cw, r * ch, c == columns - 1 ? client.right : c * cw + cw, r * ch + ch};
            fw::UniqueBrush brush(::CreateSolidBrush(cellColor));
            ::FillRect(dc, &cell, brush.get());
            wchar_t text[32];
            std::swprintf(text, 32, L"%.0f %%", static_cast<double>(v) * 100.0);
            ::DrawTextW(dc, text, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
    }
    {
        fw::UniquePen pen(::CreatePen(PS_SOLID, 1, separatorColor));
        fw::SelectGuard select(dc, pen.get());
        for (int r = 1; r < rows; ++r) {
            ::MoveToEx(dc, 0, r * ch, nullptr);
            ::LineTo(dc, client.right, r * ch);
        }
        for (int c = 1; c < columns; ++c) {
            ::MoveToEx(dc, c * cw, 0, nullptr);
            ::LineTo(dc, c * cw, client.bottom);
        }
    }
    fw::UniqueBrush frame(::CreateSolidBrush(colors.border));
    ::FrameRect(dc, &client, frame.get());
    buffer.Blit();
}
