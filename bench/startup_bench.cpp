// Start-up time of Veyra against a minimal window program: from process
// creation to its main window being visible, over several alternating runs,
// reported as a ratio measured in one run.
//
//   startup_bench.exe <Veyra.exe> <minimal_window.exe> [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Found {
    DWORD pid;
    HWND hwnd;
};

BOOL CALLBACK FindVisible(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == f->pid && IsWindowVisible(hwnd) && GetPropW(hwnd, L"QUELT_VEYRA_001")) {
        f->hwnd = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Milliseconds from CreateProcess to a visible marked window; -1 on failure.
double TimeOneStart(const std::wstring& exe, const std::wstring& dir) {
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi))
        return -1;
    Found f{pi.dwProcessId, nullptr};
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (!f.hwnd && GetTickCount64() < deadline) {
        EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&f));
        if (!f.hwnd) Sleep(1);
    }
    QueryPerformanceCounter(&t1);
    double ms = f.hwnd ? (t1.QuadPart - t0.QuadPart) * 1000.0 / freq.QuadPart : -1;
    if (f.hwnd) PostMessageW(f.hwnd, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A private copy in a temporary folder, so each run writes its own settings.
std::wstring CopyToTemp(const std::wstring& exe, const wchar_t* name, std::wstring& dir) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    dir = std::wstring(temp) + L"veyra_bench_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
    CreateDirectoryW(dir.c_str(), nullptr);
    std::wstring target = dir + L"\\" + name + L".exe";
    CopyFileW(exe.c_str(), target.c_str(), FALSE);
    return target;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: startup_bench <Veyra.exe> <minimal_window.exe> [runs]\n");
        return 2;
    }
    const int runs = argc > 3 ? _wtoi(argv[3]) : 10;
    std::wstring veyraDir, floorDir;
    const std::wstring veyra = CopyToTemp(argv[1], L"Veyra", veyraDir);
    const std::wstring floor = CopyToTemp(argv[2], L"minimal", floorDir);
    // One start each to warm the file cache and the wineserver.
    TimeOneStart(veyra, veyraDir);
    TimeOneStart(floor, floorDir);
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        // The settings file of the previous run is removed so every run is a first start.
        DeleteFileW((veyraDir + L"\\Veyra.CFG").c_str());
        double va = TimeOneStart(veyra, veyraDir), vb = TimeOneStart(floor, floorDir);
        if (va < 0 || vb < 0) {
            std::fwprintf(stderr, L"run %d: a window did not appear\n", i);
            return 1;
        }
        a.push_back(va);
        b.push_back(vb);
    }
    const double ma = Median(a), mb = Median(b);
    std::wprintf(L"start-up to visible window, median of %d runs:\n", runs);
    std::wprintf(L"  Veyra           %8.1f ms\n  minimal window  %8.1f ms\n", ma, mb);
    std::wprintf(L"  ratio Veyra / minimal window: %.2f\n", mb > 0 ? ma / mb : 0.0);
    return 0;
}
