// Start-up time of Veyra against a minimal window program, over several
// alternating runs, reported as ratios measured in one run. Veyra is timed
// from process creation to the moment its first list shows rows on the
// screen: the compact list on a first start (no settings file), and the
// Processes tab with settings that select it. The minimal window is timed to
// its window being visible. The time to Veyra's visible window is printed too.
//
//   startup_bench.exe <Veyra.exe> <minimal_window.exe> [runs]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_common.h"

namespace {

constexpr int kCompactListId = 1028;
constexpr int kProcessesListId = 1000;
// A row of text in the list's font leaves at least this many ink pixels.
constexpr int kRowInk = 25;

struct Found {
    DWORD pid;
    HWND hwnd;
};

BOOL CALLBACK FindVisible(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == f->pid && IsWindowVisible(hwnd) && GetPropW(hwnd, bench::kVeyraMark)) {
        f->hwnd = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Pixels of the screen rectangle that stand out from its most common colour
// (the background): text and icons.
int InkPixels(const RECT& r) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return 0;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    int ink = 0;
    if (bitmap && memory) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY)) {
            GdiFlush();
            const auto* p = static_cast<const uint32_t*>(bits);
            const size_t n = static_cast<size_t>(width) * height;
            std::map<uint32_t, int> counts;
            for (size_t i = 0; i < n; ++i) ++counts[p[i] & 0xFFFFFF];
            const uint32_t bg = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                    return a.second < b.second;
                                })->first;
            for (size_t i = 0; i < n; ++i) {
                int diff = 0;
                for (int shift : {0, 8, 16})
                    diff = std::max(diff, std::abs(static_cast<int>((p[i] >> shift) & 0xFF) -
                                                   static_cast<int>((bg >> shift) & 0xFF)));
                if (diff >= 0x30) ++ink;
            }
        }
        SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ink;
}

// Whether the visible list `id` of Veyra's window has rows and their first
// one is drawn on the screen (below the list's heading, if it shows one).
bool ListShowsRows(HWND main, int id) {
    HWND list = bench::FindChildById(main, id);
    if (!list || !IsWindowVisible(list)) return false;
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 1000, &count) || count == 0) return false;
    RECT r;
    GetClientRect(list, &r);
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
    DWORD_PTR header = 0;
    SendMessageTimeoutW(list, LVM_GETHEADER, 0, 0, SMTO_NORMAL, 1000, &header);
    RECT h;
    if (header && IsWindowVisible(reinterpret_cast<HWND>(header)) && GetWindowRect(reinterpret_cast<HWND>(header), &h))
        r.top = std::max(r.top, h.bottom);
    // The first rows: two rows' height is enough to hold one row of text.
    r.bottom = std::min(r.bottom, r.top + 56);
    return InkPixels(r) >= kRowInk;
}

struct Timing {
    double visibleMs = -1;  // a visible marked window
    double rowsMs = -1;     // the list's rows on the screen (Veyra only)
};

// From CreateProcess to a visible marked window and, when `listId` is not 0,
// on to that list's rows on the screen.
Timing TimeOneStart(const std::wstring& exe, const std::wstring& dir, int listId) {
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    Timing t;
    const double t0 = bench::NowMs();
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi))
        return t;
    Found f{pi.dwProcessId, nullptr};
    const double deadline = t0 + 60000;
    while (!f.hwnd && bench::NowMs() < deadline) {
        EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&f));
        if (!f.hwnd) Sleep(1);
    }
    if (f.hwnd) t.visibleMs = bench::NowMs() - t0;
    if (f.hwnd && listId) {
        while (bench::NowMs() < deadline) {
            if (ListShowsRows(f.hwnd, listId)) {
                t.rowsMs = bench::NowMs() - t0;
                break;
            }
            Sleep(2);
        }
    }
    if (f.hwnd) PostMessageW(f.hwnd, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return t;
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
    std::wstring compactDir, processesDir, floorDir;
    const std::wstring compact = CopyToTemp(argv[1], L"Veyra", compactDir);
    const std::wstring processes = CopyToTemp(argv[1], L"VeyraTabs", processesDir);
    const std::wstring floor = CopyToTemp(argv[2], L"minimal", floorDir);
    // The Processes tab with more details, at the default refresh speed; a run
    // writes the settings back on exit, which keeps them.
    veyra::SettingsRecord tabs = bench::BenchSettings(0);
    tabs.moreDetails = 1;
    tabs.updateInterval = 1.0f;
    // One start each to warm the file cache and the wineserver.
    TimeOneStart(compact, compactDir, kCompactListId);
    TimeOneStart(floor, floorDir, 0);
    std::vector<double> compactRows, compactVisible, tabRows, floorVisible;
    for (int i = 0; i < runs; ++i) {
        // The settings file of the previous run is removed so every run is a first start.
        DeleteFileW((compactDir + L"\\Veyra.CFG").c_str());
        const Timing c = TimeOneStart(compact, compactDir, kCompactListId);
        const Timing m = TimeOneStart(floor, floorDir, 0);
        bench::WriteSettings(processesDir, tabs);
        const Timing p = TimeOneStart(processes, processesDir, kProcessesListId);
        if (c.rowsMs < 0 || m.visibleMs < 0 || p.rowsMs < 0) {
            std::fwprintf(stderr, L"run %d: a window or its rows did not appear (%.0f %.0f %.0f)\n", i, c.rowsMs,
                          m.visibleMs, p.rowsMs);
            return 1;
        }
        compactRows.push_back(c.rowsMs);
        compactVisible.push_back(c.visibleMs);
        tabRows.push_back(p.rowsMs);
        floorVisible.push_back(m.visibleMs);
    }
    const double mc = Median(compactRows), mp = Median(tabRows), mv = Median(compactVisible),
                 mb = Median(floorVisible);
    std::wprintf(L"start-up, median of %d runs:\n", runs);
    std::wprintf(L"  Veyra compact rows    %8.1f ms\n", mc);
    std::wprintf(L"  Veyra Processes rows  %8.1f ms\n", mp);
    std::wprintf(L"  Veyra window          %8.1f ms\n", mv);
    std::wprintf(L"  minimal window        %8.1f ms\n", mb);
    std::wprintf(L"  ratio compact rows / minimal window: %.2f\n", bench::Ratio(mc, mb));
    std::wprintf(L"  ratio Processes rows / minimal window: %.2f\n", bench::Ratio(mp, mb));
    std::wprintf(L"  ratio Veyra window / minimal window: %.2f\n", bench::Ratio(mv, mb));
    return 0;
}
