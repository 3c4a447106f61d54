#include "framework/app.h"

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

bool Application::PreTranslate(MSG& msg) {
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
