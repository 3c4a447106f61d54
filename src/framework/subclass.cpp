/*
 * Routes messages to bound objects for two kinds of windows: existing ones whose procedure is
 * swapped for SubclassProc, and ones of a class registered with WindowProc. Both procedures find
 * the object through Window::FromHandle, offer it the message through Dispatch, and hand what it
 * leaves to the former procedure or to DefWindowProcW. The former procedures live in a table of
 * their own, apart from the binding, so an entry can outlast its object. On WM_NCDESTROY both
 * unbind first and call OnFinalDestroy last, because the object may delete itself there.
 */
#include "framework/subclass.h"

#include "framework/app.h"

#include <mutex>
#include <unordered_map>

namespace fw {
namespace {

// The procedure each taken-over window had before, by window. It stays until
// the window is destroyed: a procedure put in after ours keeps calling ours,
// which must still pass the messages on once its object has let go.
std::mutex g_previousLock;
// Built on first use. Callers hold g_previousLock for as long as they touch the map.
std::unordered_map<HWND, WNDPROC>& Previous() {
    static std::unordered_map<HWND, WNDPROC> previous;
    return previous;
}

// The lock is released on return, so the procedure found is called without it. That matters: the
// call can bring nested messages that look here again, and a std::mutex cannot be locked twice by
// one thread.
WNDPROC PreviousOf(HWND hwnd) {
    std::lock_guard lock(g_previousLock);
    auto found = Previous().find(hwnd);
    return found == Previous().end() ? nullptr : found->second;
}

}  // namespace

SubclassedWindow::~SubclassedWindow() { Detach(); }

bool SubclassedWindow::Attach(HWND hwnd) {
    if (!hwnd || Window::FromHandle(hwnd)) return false;
    if (!::IsWindow(hwnd) || ::GetWindowThreadProcessId(hwnd, nullptr) != ::GetCurrentThreadId()) return false;
    const auto ours = reinterpret_cast<LONG_PTR>(&SubclassProc);
    // Recording the current procedure in this case would make SubclassProc its own predecessor,
    // and passing a message on would recurse without end.
    if (::GetWindowLongPtrW(hwnd, GWLP_WNDPROC) == ours) {
        // Taken over before and let go: our procedure still passes messages on.
        Bind(hwnd);
        return true;
    }
    {
        std::lock_guard lock(g_previousLock);
        // Recorded, and the object bound, before the swap, so the first message to reach
        // SubclassProc finds both.
        Previous()[hwnd] = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    }
    Bind(hwnd);
    if (!::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, ours)) {
        Unbind();
        std::lock_guard lock(g_previousLock);
        Previous().erase(hwnd);
        return false;
    }
    return true;
}

void SubclassedWindow::Detach() {
    // After WM_NCDESTROY the object is unbound and hwnd_ is null, so the destructor's call ends
    // here.
    if (!hwnd_) return;
    // Our procedure is put back only when it is still the window's own; with
    // another one on top it stays, passing every message on.
    if (::GetWindowLongPtrW(hwnd_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&SubclassProc)) {
        if (WNDPROC previous = PreviousOf(hwnd_)) {
            ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            std::lock_guard lock(g_previousLock);
            Previous().erase(hwnd_);
        }
    }
    Unbind();
}

// Lets a handler run the control's own processing at a point it chooses. Such a handler should
// then return true, or SubclassProc passes the same message on a second time.
LRESULT SubclassedWindow::Default(UINT msg, WPARAM wp, LPARAM lp) {
    WNDPROC previous = PreviousOf(hwnd_);
    return previous ? ::CallWindowProcW(previous, hwnd_, msg, wp, lp) : ::DefWindowProcW(hwnd_, msg, wp, lp);
}

LRESULT CALLBACK SubclassedWindow::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Read before Dispatch, because a handler may call Detach, which can erase the entry while
    // pass() still needs it. The lambda uses locals alone, so it also works when the handler has
    // deleted the object.
    WNDPROC previous = PreviousOf(hwnd);
    const auto pass = [&] {
        return previous ? ::CallWindowProcW(previous, hwnd, msg, wp, lp) : ::DefWindowProcW(hwnd, msg, wp, lp);
    };
    // Only windows this program took over come here.
    auto* self = static_cast<SubclassedWindow*>(Window::FromHandle(hwnd));
    // The window's last message skips Dispatch, so OnMessage does not see it. The entry is erased
    // because Windows may give the same handle value to a later window.
    if (msg == WM_NCDESTROY) {
        const LRESULT r = pass();
        {
            std::lock_guard lock(g_previousLock);
            Previous().erase(hwnd);
        }
        if (self) {
            self->Unbind();
            self->OnFinalDestroy();
        }
        return r;
    }
    if (!self) return pass();
    LRESULT result = 0;
    if (self->Dispatch(msg, wp, lp, result)) return result;
    return pass();
}

bool CustomWindow::Register(const wchar_t* className, UINT classStyle, HBRUSH background) {
    WNDCLASSEXW wc{sizeof wc};
    HINSTANCE inst = Application::ResourceInstance();
    // A class already registered counts as success; the style and background passed this time are
    // then ignored.
    if (::GetClassInfoExW(inst, className, &wc)) return true;
    wc = WNDCLASSEXW{sizeof wc};
    wc.style = classStyle;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = inst;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    return ::RegisterClassExW(&wc) != 0;
}

// The object travels as the creation parameter, and WindowProc binds it on WM_NCCREATE, so
// WM_CREATE already reaches its OnMessage.
HWND CustomWindow::Create(const wchar_t* className, const wchar_t* text, DWORD style,
                          DWORD exStyle, int x, int y, int w, int h, HWND parent, HMENU idOrMenu) {
    return ::CreateWindowExW(exStyle, className, text, style, x, y, w, h, parent, idOrMenu,
                             Application::ResourceInstance(), this);
}

LRESULT CALLBACK CustomWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<CustomWindow*>(Window::FromHandle(hwnd));
    if (!self) {
        // Some messages, such as WM_GETMINMAXINFO, can arrive before WM_NCCREATE, when no object
        // is known yet.
        if (msg != WM_NCCREATE) return ::DefWindowProcW(hwnd, msg, wp, lp);
        self = static_cast<CustomWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
        self->Bind(hwnd);
    }
    if (msg == WM_NCDESTROY) {
        LRESULT r = ::DefWindowProcW(hwnd, msg, wp, lp);
        self->Unbind();
        self->OnFinalDestroy();
        return r;
    }
    LRESULT result = 0;
    if (self->Dispatch(msg, wp, lp, result)) return result;
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace fw
