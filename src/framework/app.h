// The process-wide application object: start-up and exit hooks and the one
// message loop of the window thread.
#pragma once

#include "framework/win.h"

#include <functional>

namespace fw {

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // InitInstance; when it returns false, ExitInstance still runs.
    int Run(HINSTANCE instance);

    static Application* Current() { return current_; }
    static HINSTANCE ResourceInstance();

    // Runs the window thread's loop until `done` answers true or WM_QUIT
    // arrives (which is posted again for the outer loop).
    static void RunLoop(const std::function<bool()>& done);
    // The order every queued message goes through before dispatch: the
    // pre-translate walk from its window up the parent chain, the
    // accelerators, then the dialog keyboard handling of its top-level dialog.
    static bool PreTranslate(MSG& msg);

    void SetAccelerators(HACCEL accel, HWND target) {
        accel_ = accel;
        accelTarget_ = target;
    }

protected:
    virtual bool InitInstance() = 0;
    virtual int ExitInstance() { return exitCode_; }
    int exitCode_ = 0;

private:
    static Application* current_;
    HINSTANCE instance_ = nullptr;
    HACCEL accel_ = nullptr;
    HWND accelTarget_ = nullptr;
};

}  // namespace fw
