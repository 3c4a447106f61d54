#include "framework/window.h"

#include "framework/slow_log.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace fw {
namespace {

void (*g_fatal)() = nullptr;

// Which object stands behind each bound window. Every message, every
// reflected notification and every step of the pre-translate chain asks this,
// so it is a lookup in the process rather than a window property: under Wine
// reading a property is a round trip to the server. Bound windows leave the
// table on WM_NCDESTROY or when their object goes, whichever comes first.
// Windows belong to the window thread, but the lock keeps a lookup from any
// other thread safe.
std::mutex g_boundLock;
std::unordered_map<HWND, Window*>& Bound() {
    static std::unordered_map<HWND, Window*> bound;
    return bound;
}

}  // namespace

void SetFatalHandler(void (*handler)()) {
    g_fatal = handler;
}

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

Window::~Window() {
    Unbind();
}

Window* Window::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    std::lock_guard hold(g_boundLock);
    const auto found = Bound().find(hwnd);
    return found == Bound().end() ? nullptr : found->second;
}

void Window::Bind(HWND hwnd) {
    hwnd_ = hwnd;
    std::lock_guard hold(g_boundLock);
    Bound()[hwnd] = this;
}

void Window::Unbind() {
    if (hwnd_) {
        std::lock_guard hold(g_boundLock);
        const auto found = Bound().find(hwnd_);
        if (found != Bound().end() && found->second == this) Bound().erase(found);
    }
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

bool Window::OnMessage(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}
bool Window::OnReflected(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}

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

void PlaceControl(HWND control, int x, int y, int width, int height) {
    if (!control) return;
    ::SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> windows;
    ::EnumWindows(
        [](HWND w, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

}  // namespace fw
