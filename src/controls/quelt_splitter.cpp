#include "controls/quelt_splitter.h"

#include "app/veyra_app.h"
#include "controls/splitter_math.h"
#include "framework/dpi.h"
#include "framework/handles.h"

namespace {

RECT RectIn(HWND parent, HWND wnd) {
    RECT r{};
    ::GetWindowRect(wnd, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

veyra::BoxRect Box(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT Rect(const veyra::BoxRect& b) { return {b.left, b.top, b.right, b.bottom}; }

}  // namespace

bool CQueltSplitterCtrl::Create(HWND parent, const RECT& rect) {
    // No class cursor: WM_SETCURSOR sets the sizing one.
    if (!Register(kClassName, 0, nullptr)) return false;
    return CustomWindow::Create(kClassName, L"pSplitter", WS_CHILD, 0, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, parent, nullptr) != nullptr;
}

void CQueltSplitterCtrl::MoveNeighbours(const RECT& splitter) {
    HWND parent = ::GetParent(hwnd_);
    if (!leftNeighbour || !rightNeighbour || !parent) return;
    veyra::BoxRect left = Box(RectIn(parent, leftNeighbour));
    veyra::BoxRect right = Box(RectIn(parent, rightNeighbour));
    veyra::FollowSplitter(Box(splitter), left, right);
    if (HDWP defer = ::BeginDeferWindowPos(2)) {
        // Both are drawn afresh where they now are: the page's captions, carried along as old
        // pixels, would show fragments of what the move left behind.
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS;
        defer = ::DeferWindowPos(defer, leftNeighbour, nullptr, left.left, left.top, left.right - left.left,
                                 left.bottom - left.top, flags);
        if (defer)
            defer = ::DeferWindowPos(defer, rightNeighbour, nullptr, right.left, right.top, right.right - right.left,
                                     right.bottom - right.top, flags);
        if (defer) ::EndDeferWindowPos(defer);
    }
}

// `proposed` is in the parent's client coordinates, as the system's move loop
// gives it for a child window; the list's height is taken in those too
// (pinning to the list's screen position would throw the bar off by the
// window's distance from the screen's top).
void CQueltSplitterCtrl::OnMoving(RECT& proposed) {
    HWND parent = ::GetParent(hwnd_);
    if (leftNeighbour && rightNeighbour && parent) {
        const RECT list = RectIn(parent, leftNeighbour);
        const RECT page = RectIn(parent, rightNeighbour);
        proposed = Rect(veyra::KeepSplitterInRange(Box(proposed), list.left, page.right));
        MoveNeighbours(proposed);
        proposed = Rect(veyra::PinSplitter(Box(proposed), list.top, list.bottom));
    }
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

namespace {

// The screen position of the mouse message being handled.
POINT MessagePoint() {
    const DWORD pos = ::GetMessagePos();
    return {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
}

}  // namespace

void CQueltSplitterCtrl::OnDrag() {
    const POINT pt = MessagePoint();
    RECT proposed = dragFrom_;
    ::OffsetRect(&proposed, pt.x - dragStart_.x, pt.y - dragStart_.y);
    OnMoving(proposed);
    fw::PlaceControl(hwnd_, proposed.left, proposed.top, proposed.right - proposed.left,
                     proposed.bottom - proposed.top);
}

void CQueltSplitterCtrl::OnPaint() {
    fw::PaintDc paint(hwnd_);
    RECT client;
    ::GetClientRect(hwnd_, &client);
    ::FillRect(paint.get(), &client, theApp().windowBrush);
    Gdiplus::Graphics g(paint.get());
    const float height = static_cast<float>(client.bottom > 0 ? client.bottom : 1);
    // Grey in the middle, fading out towards both ends.
    Gdiplus::LinearGradientBrush brush(Gdiplus::PointF(0, 0), Gdiplus::PointF(0, height),
                                       Gdiplus::Color(0x00BEBEBE), Gdiplus::Color(0x00BEBEBE));
    const Gdiplus::Color colors[4] = {Gdiplus::Color(0x00BEBEBE), Gdiplus::Color(0xFFBEBEBE),
                                      Gdiplus::Color(0xFFBEBEBE), Gdiplus::Color(0x00BEBEBE)};
    const Gdiplus::REAL positions[4] = {0.0f, 0.2f, 0.8f, 1.0f};
    brush.SetInterpolationColors(colors, positions, 4);
    g.FillRectangle(&brush, static_cast<float>(fw::DpiScaleOf(hwnd_)(3)), 0.0f, 1.0f, height);
}

bool CQueltSplitterCtrl::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_LBUTTONDOWN:
            // The bar follows the mouse itself rather than through the
            // system's move loop: under Wine that loop moves a child window
            // only when the button goes up and reports its proposals in
            // varying coordinates, so list and page fell out of step.
            // Where the press happened, not where the cursor is now: on a
            // busy machine it has moved on by the time the press is handled.
            dragStart_ = MessagePoint();
            dragFrom_ = RectIn(::GetParent(hwnd_), hwnd_);
            ::SetCapture(hwnd_);
            return fw::Handled(result);
        case WM_MOUSEMOVE:
            if (::GetCapture() == hwnd_) OnDrag();
            return false;
        case WM_LBUTTONUP:
            if (::GetCapture() == hwnd_) {
                OnDrag();
                ::ReleaseCapture();
            }
            return fw::Handled(result);
        case WM_MOVING:
            OnMoving(*reinterpret_cast<RECT*>(lp));
            result = TRUE;
            return true;
        case WM_SETCURSOR:
            ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
            result = TRUE;
            return true;
        case WM_SIZE:
            result = ::DefWindowProcW(hwnd_, msg, wp, lp);
            ::InvalidateRect(hwnd_, nullptr, TRUE);
            return true;
        case WM_PAINT:
            OnPaint();
            return fw::Handled(result);
        default:
            return false;
    }
}
