#include "framework/dialog.h"

#include "framework/app.h"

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
            result = 0;
            return true;
        }
        if (LOWORD(wp) == IDCANCEL) {
            OnCancel();
            result = 0;
            return true;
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

}  // namespace fw
