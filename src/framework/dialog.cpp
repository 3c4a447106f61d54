#include "framework/dialog.h"

#include "framework/app.h"
#include "framework/scroll_math.h"

namespace fw {
namespace {

// The object whose template is being created on this thread. Owner-drawn
// controls measure themselves while the template is created, before
// WM_INITDIALOG carries the object, so the first message binds it.
thread_local DialogBase* t_creating = nullptr;

// Messages whose dialog-procedure result is the answer itself rather than
// TRUE with DWLP_MSGRESULT.
bool ReturnsDirectly(UINT msg) {
    switch (msg) {
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
        case WM_INITDIALOG:
            return true;
        default:
            return false;
    }
}

}  // namespace

HWND DialogBase::CreateFromTemplate(HWND parent) {
    t_creating = this;
    HWND hwnd = ::CreateDialogParamW(Application::ResourceInstance(), MAKEINTRESOURCEW(templateId_),
                                     parent, DialogProc, reinterpret_cast<LPARAM>(this));
    t_creating = nullptr;
    return hwnd;
}

INT_PTR CALLBACK DialogBase::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<DialogBase*>(Window::FromHandle(hwnd));
    if (!self) {
        self = msg == WM_INITDIALOG ? reinterpret_cast<DialogBase*>(lp) : t_creating;
        if (!self) return FALSE;
        t_creating = nullptr;
        self->Bind(hwnd);
    }
    if (msg == WM_INITDIALOG) {
        bool focusDefault = true;
        try {
            focusDefault = self->OnInitDialog();
        } catch (...) {
            Fatal();
        }
        return focusDefault ? TRUE : FALSE;
    }
    LRESULT result = 0;
    const bool handled = self->Dispatch(msg, wp, lp, result);
    if (msg == WM_NCDESTROY) {
        self->Unbind();
        self->OnFinalDestroy();
        return FALSE;
    }
    if (!handled) return FALSE;
    if (ReturnsDirectly(msg)) return static_cast<INT_PTR>(result);
    ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR Dialog::DoModal(HWND owner) {
    modal_ = true;
    ended_ = false;
    if (!CreateFromTemplate(owner)) {
        modal_ = false;
        return -1;
    }
    const bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
    if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
    if (!ended_) ::ShowWindow(hwnd_, SW_SHOW);
    HWND self = hwnd_;
    // A dialog destroyed without EndDialog (its owner went away) ends the loop too.
    Application::RunLoop([this, self] { return ended_ || !::IsWindow(self); });
    if (ownerWasEnabled) {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
    if (::IsWindow(self)) ::DestroyWindow(self);
    modal_ = false;
    return result_;
}

bool Dialog::CreateModeless(HWND owner) { return CreateFromTemplate(owner) != nullptr; }

void Dialog::EndDialog(INT_PTR code) {
    result_ = code;
    if (modal_) {
        ended_ = true;
        ::ShowWindow(hwnd_, SW_HIDE);
        // Wakes the loop should this come from outside a dispatched message.
        ::PostMessageW(hwnd_, WM_NULL, 0, 0);
    } else {
        ::DestroyWindow(hwnd_);
    }
}

bool Dialog::OnMessage(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
        if (LOWORD(wp) == IDOK) {
            OnOK();
            return Handled(result);
        }
        if (LOWORD(wp) == IDCANCEL) {
            OnCancel();
            return Handled(result);
        }
    }
    return false;
}

bool FormView::Create(HWND parent, DWORD addStyle) {
    HWND hwnd = CreateFromTemplate(parent);
    if (!hwnd) return false;
    // A view holds controls: the erase of what a resize uncovers must not paint over the ones
    // already drawn, which nothing would repaint until the pointer passed over them.
    addStyle |= WS_CLIPCHILDREN;
    if (addStyle) {
        ::SetWindowLongPtrW(hwnd, GWL_STYLE, ::GetWindowLongPtrW(hwnd, GWL_STYLE) | addStyle);
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
    }
    return true;
}

void FormView::SetScrollSizes(int width, int height) {
    scrollSize_ = {std::max(width, 0), std::max(height, 0)};
    if (hwnd_) UpdateScrollBars();
}

namespace {

// The client area a window would have without its scroll bars.
SIZE OuterClientSize(HWND hwnd) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    SIZE outer{client.right, client.bottom};
    if (style & WS_VSCROLL) outer.cx += ::GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) outer.cy += ::GetSystemMetrics(SM_CYHSCROLL);
    return outer;
}

ScrollLayout LayoutOf(HWND hwnd, SIZE content, POINT position) {
    const SIZE outer = OuterClientSize(hwnd);
    return ScrollBarsFor(outer.cx, outer.cy, content.cx, content.cy, ::GetSystemMetrics(SM_CXVSCROLL),
                         ::GetSystemMetrics(SM_CYHSCROLL), position.x, position.y);
}

}  // namespace

void FormView::UpdateScrollBars() {
    // Showing or hiding a bar resizes the client area, which comes back here.
    if (updatingBars_ || !hwnd_) return;
    updatingBars_ = true;
    const ScrollLayout l = LayoutOf(hwnd_, scrollSize_, scrollPosition_);
    // The content moves back when the view grew past what it scrolled.
    if (l.x.position != scrollPosition_.x || l.y.position != scrollPosition_.y) ScrollTo({l.x.position, l.y.position});
    auto set = [this](int bar, const ScrollAxis& axis, int content) {
        ::ShowScrollBar(hwnd_, bar, axis.bar);
        if (!axis.bar) return;
        SCROLLINFO info{sizeof info};
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = content - 1;
        info.nPage = static_cast<UINT>(axis.visible);
        info.nPos = axis.position;
        ::SetScrollInfo(hwnd_, bar, &info, TRUE);
    };
    set(SB_HORZ, l.x, scrollSize_.cx);
    set(SB_VERT, l.y, scrollSize_.cy);
    updatingBars_ = false;
}

void FormView::ScrollTo(POINT to) {
    if (!hwnd_) return;
    const ScrollLayout l = LayoutOf(hwnd_, scrollSize_, to);
    const POINT now{l.x.position, l.y.position};
    const int dx = scrollPosition_.x - now.x, dy = scrollPosition_.y - now.y;
    if (dx == 0 && dy == 0) return;
    scrollPosition_ = now;
    // Every child moves with the content, the hidden ones too.
    ::ScrollWindowEx(hwnd_, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    if (l.x.bar) ::SetScrollPos(hwnd_, SB_HORZ, now.x, TRUE);
    if (l.y.bar) ::SetScrollPos(hwnd_, SB_VERT, now.y, TRUE);
}

bool FormView::CanScroll(bool horizontal) const {
    if (!hwnd_) return false;
    const ScrollLayout l = LayoutOf(hwnd_, scrollSize_, scrollPosition_);
    return (horizontal ? l.x : l.y).maxPosition > 0;
}

void FormView::OnScrollBar(int bar, int code) {
    const ScrollLayout l = LayoutOf(hwnd_, scrollSize_, scrollPosition_);
    const ScrollAxis& axis = bar == SB_HORZ ? l.x : l.y;
    SCROLLINFO info{sizeof info};
    info.fMask = SIF_TRACKPOS;
    // The tracked position has all 32 bits; the message's own only 16.
    const int thumb = ::GetScrollInfo(hwnd_, bar, &info) ? info.nTrackPos : axis.position;
    const int to = ScrollTarget(axis, code, thumb, kScrollLine);
    ScrollTo(bar == SB_HORZ ? POINT{to, scrollPosition_.y} : POINT{scrollPosition_.x, to});
}

void FormView::OnWheel(int delta, bool horizontal) {
    UINT lines = 3;
    ::SystemParametersInfoW(horizontal ? SPI_GETWHEELSCROLLCHARS : SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // "One screen at a time" scrolls by the visible part.
    const ScrollLayout l = LayoutOf(hwnd_, scrollSize_, scrollPosition_);
    const ScrollAxis& axis = horizontal ? l.x : l.y;
    const bool screens = lines == WHEEL_PAGESCROLL;
    const int step = screens ? std::max(axis.visible, 1) : kScrollLine;
    int pixels = WheelScroll(delta, screens ? 1 : static_cast<int>(lines), step, wheelCarry_);
    // A horizontal wheel tilted right scrolls right, unlike a forward turn.
    if (horizontal) pixels = -pixels;
    ScrollTo(horizontal ? POINT{scrollPosition_.x + pixels, scrollPosition_.y}
                        : POINT{scrollPosition_.x, scrollPosition_.y + pixels});
}

bool FormView::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    const bool scrolls = scrollSize_.cx > 0 || scrollSize_.cy > 0;
    if (!scrolls) return DialogBase::OnMessage(msg, wp, lp, result);
    switch (msg) {
        case WM_SIZE:
            UpdateScrollBars();
            return false;  // the view still lays itself out
        case WM_HSCROLL:
        case WM_VSCROLL:
            // A scroll-bar control inside the view speaks for itself.
            if (lp != 0) return false;
            OnScrollBar(msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wp));
            return Handled(result);
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL: {
            // Without a vertical bar a plain wheel moves the content sideways.
            const bool horizontal = msg == WM_MOUSEHWHEEL || !CanScroll(false);
            if (!CanScroll(horizontal)) return false;
            int delta = GET_WHEEL_DELTA_WPARAM(wp);
            if (msg == WM_MOUSEWHEEL && horizontal) delta = -delta;
            OnWheel(delta, horizontal);
            return Handled(result);
        }
        default:
            return DialogBase::OnMessage(msg, wp, lp, result);
    }
}

}  // namespace fw
