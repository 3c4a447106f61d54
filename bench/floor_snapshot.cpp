// The least a Details table refresh can cost: a window whose 0.5 s timer takes
// one process snapshot and reads, for the first `rows` processes only (the rows
// a screen shows), the counters the table shows for them. Its handles stay open
// between ticks, as the table keeps one per process.
//
//   floor_snapshot.exe [rows] [period ms]
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cwchar>
#include <map>
#include <set>

namespace {

constexpr UINT_PTR kTimerTick = 1;
constexpr DWORD kAccess = PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE;

// At 0 or below no process is read, yet the snapshot is still taken and walked.
int g_rows = 20;
// Owns one handle per process ID. A null value records a failed open, so that ID is not tried
// again until it leaves the snapshot.
std::map<DWORD, HANDLE> g_handles;
// Keeps the compiler from dropping reads whose results nobody looks at.
volatile ULONGLONG g_sink = 0;

// Each read adds to g_sink only if it succeeds, so a process that has ended or refuses a query
// does no harm. The sum means nothing in itself, which is why the low halves of the times are
// enough.
void ReadRow(HANDLE h) {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(h, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
        g_sink = g_sink + memory.WorkingSetSize;
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(h, &created, &exited, &kernel, &user))
        g_sink = g_sink + kernel.dwLowDateTime + user.dwLowDateTime;
    IO_COUNTERS io{};
    if (GetProcessIoCounters(h, &io)) g_sink = g_sink + io.ReadOperationCount;
    DWORD handles = 0;
    if (GetProcessHandleCount(h, &handles)) g_sink = g_sink + handles;
    g_sink = g_sink + GetPriorityClass(h);
}

// Works in two passes: the walk over the snapshot reads the first rows and notes every ID, then
// the sweep closes the handles of processes that are gone.
void Tick() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // Returning here keeps the handles; going on with an empty `seen` would make the sweep close
    // them all.
    if (snap == INVALID_HANDLE_VALUE) return;
    // Sets dwSize, the first member, without which Process32FirstW fails.
    PROCESSENTRY32W entry{sizeof entry};
    std::set<DWORD> seen;
    int row = 0;
    for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry)) {
        seen.insert(entry.th32ProcessID);
        // Continues rather than breaks, because `seen` must hold every ID. With 20 rows and 100
        // processes, 20 are read and 80 only noted; a process that slips below the cut keeps its
        // handle.
        if (row++ >= g_rows) continue;
        auto it = g_handles.find(entry.th32ProcessID);
        if (it == g_handles.end())
            it = g_handles
                     .emplace(entry.th32ProcessID, OpenProcess(kAccess, FALSE, entry.th32ProcessID))
                     .first;
        if (it->second) ReadRow(it->second);
    }
    CloseHandle(snap);
    for (auto it = g_handles.begin(); it != g_handles.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        if (it->second) CloseHandle(it->second);
        // erase returns the next entry, so the loop advances here or by ++it above, never both.
        it = g_handles.erase(it);
    }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_TIMER:
            if (wp == kTimerTick) Tick();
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
    UINT periodMs = 500;
    if (argv && argc > 1) g_rows = static_cast<int>(std::wcstol(argv[1], nullptr, 10));
    if (argv && argc > 2) periodMs = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10));
    if (argv) LocalFree(argv);

    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"FloorSnapshotWindow";
    if (!RegisterClassExW(&wc)) return 1;
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"floor_snapshot", WS_OVERLAPPEDWINDOW, 40, 40,
                                320, 200, nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 1;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    // Opens the first rows' handles before the timer starts, so later ticks open only those of
    // processes new to the rows.
    Tick();
    SetTimer(hwnd, kTimerTick, periodMs, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The window and its timer are gone once the loop ends, so no Tick can use a handle closed
    // here.
    for (auto& [pid, h] : g_handles)
        if (h) CloseHandle(h);
    return 0;
}
