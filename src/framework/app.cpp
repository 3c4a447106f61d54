#include "framework/app.h"

#include "framework/dialog.h"
#include "framework/slow_log.h"
#include "framework/window.h"

namespace fw {

Application* Application::current_ = nullptr;

Application::Application() { current_ = this; }

Application::~Application() {
    if (current_ == this) current_ = nullptr;
}

HINSTANCE Application::ResourceInstance() {
    if (current_ && current_->instance_) return current_->instance_;
    return ::GetModuleHandleW(nullptr);
}

int Application::Run(HINSTANCE instance) {
    instance_ = instance;
    try {
        if (InitInstance()) RunLoop([] { return false; });
        return ExitInstance();
    } catch (...) {
        Fatal();
    }
}

namespace {

// The scrolling view under the pointer that a wheel turn should move. The
// system gives the turn to the window with the focus, which in a page of
// graphs and labels is rarely the page itself; users expect what is under
// the pointer to scroll. Only labels and views lie between the pointer and
// that view: a control of another kind takes the wheel for itself.
HWND WheelTarget(const MSG& msg) {
    const bool horizontal = msg.message == WM_MOUSEHWHEEL;
    const POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    for (HWND h = ::WindowFromPoint(at); h;) {
        if (auto* view = dynamic_cast<FormView*>(Window::FromHandle(h))) {
            if (view->CanScroll(horizontal) || (!horizontal && view->CanScroll(true))) return h;
        } else {
            wchar_t cls[16] = {};
            if (!::GetClassNameW(h, cls, 16) || lstrcmpiW(cls, L"Static") != 0) return nullptr;
        }
        if (!(::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) return nullptr;
        h = ::GetParent(h);
    }
    return nullptr;
}

}  // namespace

bool Application::PreTranslate(MSG& msg) {
    if (msg.message == WM_MOUSEWHEEL || msg.message == WM_MOUSEHWHEEL) {
        HWND target = WheelTarget(msg);
        if (target && target != msg.hwnd) {
            ::SendMessageW(target, msg.message, msg.wParam, msg.lParam);
            return true;
        }
    }
    for (HWND h = msg.hwnd; h;) {
        if (Window* w = Window::FromHandle(h))
            if (w->PreTranslateMessage(msg)) return true;
        if (!(::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;
        h = ::GetParent(h);
    }
    if (current_ && current_->accel_ && msg.hwnd) {
        HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
        if (root == current_->accelTarget_ &&
            ::TranslateAcceleratorW(current_->accelTarget_, current_->accel_, &msg))
            return true;
    }
    if (msg.hwnd) {
        HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
        wchar_t cls[16] = {};
        if (root && ::GetClassNameW(root, cls, 16) && lstrcmpW(cls, L"#32770") == 0 &&
            ::IsDialogMessageW(root, &msg))
            return true;
    }
    return false;
}

void Application::RunLoop(const std::function<bool()>& done) {
    MSG msg;
    while (!done()) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {
            // Leave the quit for the outer loop too.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        SlowMessageTimer timer("loop", msg.hwnd, msg.message, msg.wParam);
        try {
            if (PreTranslate(msg)) continue;
        } catch (...) {
            Fatal();
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

}  // namespace fw
