#include "framework/window.h"

#include "framework/slow_log.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <utility>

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

bool Window::RunCommand(WPARAM wp, LPARAM lp) {
    // A menu or an accelerator (no control), or a click of a button; a
    // control's other notifications are no commands.
    if (lp != 0 && HIWORD(wp) != BN_CLICKED) return false;
    const auto it = commandHandlers_.find(LOWORD(wp));
    if (it == commandHandlers_.end()) return false;
    // A copy: the handler may register commands again, or end the window.
    const CommandHandler handler = it->second;
    handler();
    return true;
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
        if (msg == WM_COMMAND && RunCommand(wp, lp)) return Handled(result);
        return OnMessage(msg, wp, lp, result);
    } catch (...) {
        Fatal();
    }
}

void PlaceControl(HWND control, int x, int y, int width, int height) {
    if (!control) return;
    ::SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

void CentreOver(HWND window, HWND over) {
    if (!window || !over) return;
    over = ::GetAncestor(over, GA_ROOT);
    RECT self{}, target{};
    if (!::GetWindowRect(window, &self) || !::GetWindowRect(over, &target)) return;
    const int w = self.right - self.left, h = self.bottom - self.top;
    int x = target.left + (target.right - target.left - w) / 2;
    int y = target.top + (target.bottom - target.top - h) / 2;
    MONITORINFO monitor{sizeof monitor};
    if (::GetMonitorInfoW(::MonitorFromWindow(over, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        x = std::max<int>(work.left, std::min<int>(x, work.right - w));
        y = std::max<int>(work.top, std::min<int>(y, work.bottom - h));
    }
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// The owner of the message box now opening on this thread, for its hook.
thread_local HWND t_boxOwner = nullptr;

LRESULT CALLBACK CentreBoxHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_ACTIVATE && t_boxOwner) {
        HWND box = reinterpret_cast<HWND>(wp);
        wchar_t cls[16] = {};
        ::GetClassNameW(box, cls, 16);
        if (::lstrcmpW(cls, L"#32770") == 0) {
            CentreOver(box, t_boxOwner);
            t_boxOwner = nullptr;  // once: the box is activated again when the user comes back
        }
    }
    return ::CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

int MessageBoxOver(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
    HWND outer = std::exchange(t_boxOwner, owner);
    HHOOK hook = owner ? ::SetWindowsHookExW(WH_CBT, CentreBoxHook, nullptr, ::GetCurrentThreadId()) : nullptr;
    const int result = ::MessageBoxW(owner, text, caption, style);
    if (hook) ::UnhookWindowsHookEx(hook);
    t_boxOwner = outer;
    return result;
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
