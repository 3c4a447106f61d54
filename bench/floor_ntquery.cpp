// The least any task manager must ask the system for: a window whose timer
// makes one SystemProcessInformation call per tick and nothing else. Its
// buffer is kept between ticks, as a careful sampler keeps its own.
//   floor_ntquery.exe [period ms]
#include <windows.h>

#include <cwchar>
#include <vector>

#include "bench_common.h"

namespace {

std::vector<unsigned long long> g_buffer;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_TIMER:
            bench::QuerySystemProcesses(g_buffer);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const UINT period = argv && argc > 1 ? static_cast<UINT>(std::wcstoul(argv[1], nullptr, 10)) : 500;
    if (argv) LocalFree(argv);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"VeyraFloorNtQuery";
    if (!RegisterClassW(&wc)) return 1;
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"floor_ntquery", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                                320, 200, nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 1;
    bench::QuerySystemProcesses(g_buffer);
    SetTimer(hwnd, 1, period, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
