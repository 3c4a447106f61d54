// Where the framework opens a window or a message box over another one.

#include "framework/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct OwnerCase {
    const char* name;
    int x, y, width, height;  // the owner's frame; may reach past the screen's edge
};

void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxPlace : public ::testing::TestWithParam<OwnerCase> {};

// The visible message box of this process other than `except`, or nullptr.
HWND ShownBox(HWND except) {
    struct Search {
        HWND except;
        HWND found = nullptr;
    } search{except};
    ::EnumWindows(
        [](HWND w, LPARAM lp) {
            auto& s = *reinterpret_cast<Search*>(lp);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(w, &pid);
            wchar_t cls[16] = {};
            ::GetClassNameW(w, cls, 16);
            if (w != s.except && pid == ::GetCurrentProcessId() && ::IsWindowVisible(w) &&
                ::lstrcmpW(cls, L"#32770") == 0)
                s.found = w;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_P(MessageBoxPlace, OpensCentredOverItsOwnerAndOnTheScreen) {
    const OwnerCase& c = GetParam();
    HWND owner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, c.x, c.y, c.width,
                                   c.height, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    HWND child = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, owner, nullptr,
                                   nullptr, nullptr);
    ASSERT_TRUE(child);
    RECT box{};
    std::atomic<bool> seen{false};
    // The box is modal: another thread looks at it and closes it.
    std::thread watcher([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (HWND b = ShownBox(owner)) {
                ::GetWindowRect(b, &box);
                seen = true;
                ::PostMessageW(b, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // A view inside the window asks, as the program's views do.
    fw::MessageBoxOver(child, L"Unable to do it.", L"Test", MB_OKCANCEL | MB_ICONERROR);
    watcher.join();
    ASSERT_TRUE(seen) << "no box appeared";
    RECT frame{};
    ::GetWindowRect(owner, &frame);
    MONITORINFO monitor{sizeof monitor};
    ::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    EXPECT_GE(box.left, work.left);
    EXPECT_GE(box.top, work.top);
    EXPECT_LE(box.right, work.right);
    EXPECT_LE(box.bottom, work.bottom);
    const RECT inside{work.left + (box.right - box.left) / 2, work.top + (box.bottom - box.top) / 2,
                      work.right - (box.right - box.left) / 2, work.bottom - (box.bottom - box.top) / 2};
    // Centred over the owner, as far as the work area lets it be.
    const int wantX = std::clamp<int>((frame.left + frame.right) / 2, inside.left, inside.right);
    const int wantY = std::clamp<int>((frame.top + frame.bottom) / 2, inside.top, inside.bottom);
    EXPECT_NEAR((box.left + box.right) / 2, wantX, 2);
    EXPECT_NEAR((box.top + box.bottom) / 2, wantY, 2);
    ::DestroyWindow(owner);
}

INSTANTIATE_TEST_SUITE_P(Owners, MessageBoxPlace,
                         ::testing::Values(OwnerCase{"Middle", 300, 200, 600, 450},
                                           OwnerCase{"PastTheBottomRight", 900, 800, 600, 450},
                                           OwnerCase{"SmallerThanTheBox", 40, 40, 120, 90}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
