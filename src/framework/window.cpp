#include "framework/window.h"

#include "framework/slow_log.h"

#include <cstdlib>

namespace fw {
namespace {

const wchar_t kObjectProp[] = L"Veyra.WindowObject";
void (*g_fatal)() = nullptr;

}  // namespace

void SetFatalHandler(void (*handler)()) { g_fatal = handler; }

void Fatal() {
    if (g_fatal) g_fatal();
    std::abort();
}

void CmdUi::Enable(bool on) {
    ::EnableMenuItem(menu_, id_, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void CmdUi::SetCheck(bool on) {
    ::CheckMenuItem(menu_, id_, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void CmdUi::SetRadio(UINT first, UINT last) {
    ::CheckMenuRadioItem(menu_, first, last, id_, MF_BYCOMMAND);
}

Window::~Window() { Unbind(); }

Window* Window::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    return static_cast<Window*>(::GetPropW(hwnd, kObjectProp));
}

void Window::Bind(HWND hwnd) {
    hwnd_ = hwnd;
    ::SetPropW(hwnd, kObjectProp, this);
}

void Window::Unbind() {
    if (hwnd_ && ::IsWindow(hwnd_) && FromHandle(hwnd_) == this) ::RemovePropW(hwnd_, kObjectProp);
    hwnd_ = nullptr;
}

void Window::UpdateMenu(HMENU popup) const {
    const int count = ::GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{sizeof info};
        info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
        if (!::GetMenuItemInfoW(popup, i, TRUE, &info)) continue;
        if (info.hSubMenu || (info.fType & MFT_SEPARATOR)) continue;
        auto it = updateHandlers_.find(info.wID);
        if (it == updateHandlers_.end()) {
            ::EnableMenuItem(popup, static_cast<UINT>(i), MF_BYPOSITION | MF_ENABLED);
            continue;
        }
        CmdUi ui(popup, info.wID);
        it->second(ui);
    }
}

bool Window::OnMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
bool Window::OnReflected(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

Window* ReflectionTarget(HWND parent, UINT msg, WPARAM wp, LPARAM lp) {
    HWND child = nullptr;
    switch (msg) {
        case WM_NOTIFY:
            child = reinterpret_cast<NMHDR*>(lp)->hwndFrom;
            break;
        case WM_COMMAND:
            child = reinterpret_cast<HWND>(lp);
            break;
        case WM_DRAWITEM: {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            if (dis->CtlType != ODT_MENU) child = dis->hwndItem;
            break;
        }
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (mis->CtlType != ODT_MENU) child = ::GetDlgItem(parent, static_cast<int>(wp));
            break;
        }
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            child = reinterpret_cast<HWND>(lp);
            break;
        default:
            return nullptr;
    }
    if (!child || child == parent) return nullptr;
    return Window::FromHandle(child);
}

bool Window::Dispatch(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    SlowMessageTimer timer("window", hwnd_, msg, wp);
    try {
        if (Window* child = ReflectionTarget(hwnd_, msg, wp, lp))
            if (child->OnReflected(msg, wp, lp, result)) return true;
        return OnMessage(msg, wp, lp, result);
    } catch (...) {
        Fatal();
    }
}

}  // namespace fw
