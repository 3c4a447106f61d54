// Timing of message handling on the window thread, for finding what holds it.
// Off unless the environment variable VEYRA_SLOW_MS names a threshold in
// milliseconds; then every handling that takes longer is written, with its
// message, window class and nesting depth, to the file VEYRA_SLOW_LOG (or the
// debugger output when that is not set). Costs one comparison when off.
#pragma once

#include "framework/win.h"

namespace fw {

class SlowMessageTimer {
public:
    SlowMessageTimer(const char* where, HWND hwnd, UINT msg, WPARAM wp);
    ~SlowMessageTimer();
    SlowMessageTimer(const SlowMessageTimer&) = delete;
    SlowMessageTimer& operator=(const SlowMessageTimer&) = delete;

private:
    const char* where_;
    HWND hwnd_;
    UINT msg_;
    WPARAM wp_;
    LONGLONG start_ = 0;  // 0: not timing
};

// The same for one named piece of a handler, to tell which part is slow.
class SlowScope {
public:
    explicit SlowScope(const char* what);
    ~SlowScope();
    SlowScope(const SlowScope&) = delete;
    SlowScope& operator=(const SlowScope&) = delete;

private:
    const char* what_;
    LONGLONG start_ = 0;
};

// A point of the start-up, written with the milliseconds since the process was
// created and the calling thread to the file VEYRA_START_TRACE names; nothing
// when that is not set. For finding what the first picture waits on.
void StartMark(const char* what);

}  // namespace fw
