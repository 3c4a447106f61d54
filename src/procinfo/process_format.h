// The arithmetic and texts of the per-process figures: CPU usage from two time
// readings, the Details columns' texts, counter instance names and the row
// comparison used for sorting. Pure C++: no Windows headers, so the Windows
// side passes the few locale-dependent steps in as callbacks.
//
// Strings are UTF-16 code units held in std::wstring; nothing here depends on
// the size of wchar_t.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veyra {

// ---- processor usage ---------------------------------------------------------

// One reading of a process's processor times, all in 100-ns units: the system
// time (FILETIME) when it was taken and the kernel and user time used so far.
struct CpuReading {
    int64_t time = 0;
    int64_t kernel = 0;
    int64_t user = 0;
};

struct CpuUsage {
    double unclamped = 0;  // kept in the record, may lie outside 0..100
    double clamped = 0;    // shown
};

// The usage of `pid` between two readings, in percent of the whole machine.
// Process 0 stands for the idle time: 100 minus the machine's usage. Pids 1 to
// 3 are pseudo processes with no time of their own. Every difference is taken
// as an unsigned 64-bit value, so times that went backwards give a huge value
// that the clamped result caps at 100. No elapsed time gives 0.
CpuUsage ComputeCpuUsage(uint32_t pid, const CpuReading& previous, const CpuReading& current,
                         int cpuCount, double machineCpuPercent);

// 0..100; anything that is not a number counts as 0.
double ClampPercent(double value);

// The CPU column: "%02.0f", so 5 shows as 05 and 100 as 100.
std::wstring CpuPercentText(double percent);

// The CPU time column from kernel + user time in 100-ns units, e.g. 1:02:05.250.
std::wstring CpuTimeText(double hundredNanoseconds);

// ---- numbers -----------------------------------------------------------------

// Turns a plain integer text ("12345") into the locale's grouped form
// ("12,345"); an empty result means the grouping failed.
using NumberGrouping = std::function<std::wstring(const std::wstring& plain)>;

// The digit grouping of a number format (NUMBERFMT's Grouping) from a
// locale's grouping text: "3;0" groups every three digits (3), "3;2;0" three
// then every two (32), "3" only the first three (30), "0;0" none (0). Nothing
// for a text that is not digits separated by semicolons.
std::optional<uint32_t> NumberFormatGrouping(std::wstring_view localeGrouping);

// "%.0f" of the value, grouped when it is above 0 (values of 0 or below, and
// texts the grouping could not handle, stay as "%.0f" gave them).
std::wstring GroupedNumberText(double value, const NumberGrouping& group);

// Bytes as grouped kilobytes with the unit: "12,345 KB".
std::wstring KilobytesText(double bytes, const NumberGrouping& group);
// Bytes as grouped kilobytes without a unit (the commit size column).
std::wstring KilobytesNumberText(double bytes, const NumberGrouping& group);

// "%.0f KB" of the change in kilobytes (not grouped, may be negative), or ""
// when the working set did not change.
std::wstring WorkingSetDeltaText(double oldBytes, double newBytes);
// "%.0f" of the change, or "" when the count did not change.
std::wstring PageFaultDeltaText(double oldCount, double newCount);

// The I/O columns: the full unsigned value, not grouped.
std::wstring IoCountText(uint64_t value);

// ---- disk and network of one process -------------------------------------------

// The byte counts of a process's I/O counters (GetProcessIoCounters' transfer
// counts). They count every read and write, files, devices and sockets alike.
struct IoTransferBytes {
    uint64_t read = 0;
    uint64_t written = 0;
    uint64_t other = 0;  // neither read nor write: control requests, socket sends and receives
};

// The bytes behind the Disk figure: read plus written.
uint64_t DiskBytes(const IoTransferBytes& io);
// Every byte moved; the network estimate is what of it the disk figure does
// not account for.
uint64_t AllTransferBytes(const IoTransferBytes& io);

// ---- data execution prevention -------------------------------------------------

enum class ProcessBits { kUnknown, k32, k64 };

// The DEP column. A 64-bit process always runs with DEP (the policy query is
// for 32-bit processes and fails on the others); a 32-bit one has it when the
// "enabled" bit of its policy flags is set, whatever the other bits (thunk
// emulation) say. `flags` is empty when the policy could not be read, which
// counts as disabled.
std::wstring DepPolicyText(ProcessBits bits, std::optional<uint32_t> flags);

// ---- names -------------------------------------------------------------------

// "Realtime", "High", "Above Normal", "Normal", "Below Normal", "Low", or "N/A"
// for any other value (0 when the class could not be read).
std::wstring PriorityClassName(uint32_t priorityClass);

// The part of a path after its last backslash, or the whole text when it has
// none ("" for a path ending in a backslash).
std::wstring FileNameOfPath(std::wstring_view path);

// The instance a performance counter knows the process by: the image name
// without a final ".exe" (any case), with "#index" for the second and later
// process of the same name; "Idle" for process 0 and "System" for process 4.
std::wstring CounterInstanceName(std::wstring_view name, int32_t instanceIndex, uint32_t pid);
std::wstring PrivateWorkingSetCounterPath(std::wstring_view instance);
std::wstring WorkingSetCounterPath(std::wstring_view instance);

// ---- sorting the Details table -------------------------------------------------

// Columns whose texts are compared as they stand; all others are compared
// right-aligned so that numbers order by magnitude.
bool ComparesAsText(int column);
// Columns whose order is left alone by the periodic re-sort: their values do
// not change while the process runs.
bool SkipsPeriodicSort(int column);

// The text right-aligned in 16 characters ("%16s"); longer texts unchanged.
std::wstring PaddedSortText(std::wstring_view text);

// The system's string comparison (negative, 0 or positive).
using TextCompare = std::function<int(const std::wstring& a, const std::wstring& b)>;

// Compares two cells of `column` the way the table sorts them; the result is
// negated for a descending sort.
int CompareColumnTexts(int column, const std::wstring& a, const std::wstring& b, bool ascending,
                       const TextCompare& compare);

}  // namespace veyra
