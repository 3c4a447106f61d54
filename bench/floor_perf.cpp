// The floor for the Performance tab's sampling: a window that on every tick
// makes the system calls one sample needs and nothing else - performance
// information, the two memory-list counters, each disk's counters, the
// interface table, the per-processor times and the processor clock - and
// draws nothing.
//   floor_perf.exe <disks> <period ms>
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>
#include <winioctl.h>
#include <pdh.h>
#include <powrprof.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

// Set from the command line in wWinMain before the first Sample; at 0 the disk loop makes no
// calls.
int g_disks = 0;
// Sizes both per-processor buffers in Sample, so it must be set before the first call and stay at
// least 1.
int g_processors = 1;

// Opens, reads and closes a PDH query in one go, so nothing is kept between ticks and each tick
// pays the full cost. Any failing step gives 0, which the caller cannot tell from a real zero.
double QueryCounterOnce(const wchar_t* path) {
    PDH_HQUERY query = nullptr;
    if (PdhOpenQueryW(nullptr, 0, &query) != ERROR_SUCCESS) return 0;
    double value = 0;
    PDH_HCOUNTER counter = nullptr;
    // The English variant takes the path as written here, whatever the display language of
    // Windows.
    if (PdhAddEnglishCounterW(query, path, 0, &counter) == ERROR_SUCCESS) {
        PDH_FMT_COUNTERVALUE v{};
        if (PdhCollectQueryData(query) == ERROR_SUCCESS &&
            PdhGetFormattedCounterValue(counter, PDH_FMT_DOUBLE, nullptr, &v) == ERROR_SUCCESS)
            value = v.doubleValue;
        PdhRemoveCounter(counter);
    }
    PdhCloseQuery(query);
    return value;
}

// One tick's worth of calls. The results are dropped, since only the cost of asking matters.
void Sample() {
    using NtQuerySystemInformationFn = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    // Looked up once, on the first call; later ticks reuse the pointer, and a null one just skips
    // the query.
    static const auto query = reinterpret_cast<NtQuerySystemInformationFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    PERFORMANCE_INFORMATION info{};
    info.cb = sizeof info;
    GetPerformanceInfo(&info, sizeof info);
    QueryCounterOnce(L"\\Memory\\Modified Page List Bytes");
    for (int d = 0; d < g_disks; ++d) {
        wchar_t path[64];
        std::swprintf(path, 64, L"\\\\.\\PhysicalDrive%d", d);
        // Access 0 is enough for the counters request and needs no read right to the raw disk. A
        // drive number that does not open is skipped and the loop goes on.
        HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        DISK_PERFORMANCE perf{};
        DWORD bytes = 0;
        DeviceIoControl(h, IOCTL_DISK_PERFORMANCE, nullptr, 0, &perf, sizeof perf, &bytes, nullptr);
        CloseHandle(h);
    }
    MIB_IF_TABLE2* table = nullptr;
    // The system allocates the table on every call, so it must be freed here or each tick would
    // leak one.
    if (GetIfTable2(&table) == NO_ERROR && table) FreeMibTable(table);
    // 48 bytes for each processor: 8 processors give a buffer of 384 bytes, and 192 for the
    // 24-byte power entries below.
    std::vector<unsigned char> times(static_cast<size_t>(g_processors) * 48);
    if (query) query(8, times.data(), static_cast<ULONG>(times.size()), nullptr);
    std::vector<unsigned char> power(static_cast<size_t>(g_processors) * 24);
    CallNtPowerInformation(ProcessorInformation, nullptr, 0, power.data(), static_cast<ULONG>(power.size()));
    GetPerformanceInfo(&info, sizeof info);  // the statistics box's figures
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_TIMER:
            Sample();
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
    g_disks = argc > 1 ? _wtoi(argv[1]) : 0;
    const UINT period = argc > 2 ? static_cast<UINT>(_wtoi(argv[2])) : 500;
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    g_processors = si.dwNumberOfProcessors > 0 ? static_cast<int>(si.dwNumberOfProcessors) : 1;
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"VeyraFloorPerf";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                nullptr, nullptr, instance, nullptr);
    // Runs before the timer starts, so one-time work such as the ntdll lookup stays out of the
    // timed ticks.
    Sample();
    SetTimer(hwnd, 1, period, nullptr);
    MSG msg;
    // WM_TIMER is delivered here, so Sample runs on this thread; ticks that fall due during a slow
    // one merge instead of queueing up.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
