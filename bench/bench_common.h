// What the benchmark programs share: starting and ending programs and idle
// helpers, finding a window, the system's process snapshot (per-process times;
// Wine answers GetProcessTimes on another process with the caller's own
// times), WM_NULL round trips, Veyra's settings file and a line of figures
// with its ratios.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/settings_record.h"

namespace bench {

constexpr double kTickSeconds = 0.5;  // the high refresh speed
constexpr DWORD kProbeMs = 50;        // one WM_NULL every 50 ms
constexpr DWORD kWindowTimeoutMs = 60000;
// Veyra marks its main window with this property; minimal_window does too.
constexpr wchar_t kVeyraMark[] = L"QUELT_VEYRA_001";

double NowMs();

// ---- the system's process snapshot ---------------------------------------------------

// One SystemProcessInformation call into `buffer`, grown as needed. False when
// the call fails.
bool QuerySystemProcesses(std::vector<unsigned long long>& buffer);
// Kernel + user time of a process in 100-ns units; -1 when it is not listed.
long long ProcessCpuTime(DWORD pid);
// Open handles of a process, counted in the system's handle table; -1 when the
// table cannot be read.
long long ProcessHandleTableCount(DWORD pid);

// ---- programs --------------------------------------------------------------------------

struct Started {
    HANDLE process = nullptr;
    DWORD pid = 0;
};

Started StartProgram(const std::wstring& exe, const std::wstring& args, const std::wstring& dir = {});
// Ends a program that is still running and closes its handle.
void EndProgram(Started& p);
// Starts `count` idle helpers (vhelper.exe), each waited for until it reported
// ready; they end by themselves after `lifetimeMs` should nobody end them.
bool StartHelpers(const std::wstring& helperExe, int count, std::vector<Started>& out,
                  DWORD lifetimeMs = 900000);
// The number of processes the system lists.
int SystemProcessCount();

// The first visible top-level window of `pid`; with `marked`, only Veyra's main
// window. Waits up to kWindowTimeoutMs; null when none came.
HWND WaitForWindow(DWORD pid, bool marked);
// The first top-level window, visible or not, that carries Veyra's mark.
HWND FindMarkedWindow();
// A child window with the control id `id`, searched through every level.
HWND FindChildById(HWND parent, int id);

// ---- one measurement -----------------------------------------------------------------------

struct Figures {
    double cpuMsPerTick = -1;
    double maxLatencyMs = 0;  // longest WM_NULL round trip
    double maxGapMs = 0;      // longest time between two answers
    int probes = 0;
    int unanswered = 0;
};

// Sends WM_NULL to `window` every kProbeMs for `seconds`, and takes the
// processor time of `pid` (when not 0) over the same time.
Figures Measure(DWORD pid, HWND window, double seconds);

// ---- Veyra --------------------------------------------------------------------------------

// A private copy of Veyra.exe in a temporary folder named after `tag`, so each
// run reads the settings written for it.
std::wstring PrepareVeyraFolder(const std::wstring& veyraExe, const wchar_t* tag);
void RemoveVeyraFolder(const std::wstring& dir);
// Default settings at the high speed with more details shown on `tab`.
veyra::SettingsRecord BenchSettings(int tab);
bool WriteSettings(const std::wstring& dir, const veyra::SettingsRecord& settings);

// ---- reporting ----------------------------------------------------------------------------

inline double Ratio(double a, double b) { return b > 0 ? a / b : 0; }
void PrintFiguresHeader(int nameWidth);
void PrintFigures(const wchar_t* name, int nameWidth, const Figures& f);

}  // namespace bench
