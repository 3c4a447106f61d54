// The queries every process view makes about one process: owner, image path,
// command line, version strings, processor and memory use, priority. Nothing
// here raises or reports an error: what cannot be read comes back as "", 0 or
// a fixed text. Safe to use from several threads at once; a record is sampled
// by one thread at a time.
#pragma once

#include "framework/win.h"
#include "procinfo/process_format.h"
#include "procinfo/process_record.h"
#include "procinfo/process_table.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace veyra {

// The two machine-wide figures the queries need from the load summary.
struct SystemLoadFigures {
    double cpuLoadPercent = 0;
    uint64_t totalPhysicalBytes = 0;
};
using SystemLoadSource = SystemLoadFigures (*)();

// Reads the running program's load summary; all 0 when there is no
// application object (tests, tools).
SystemLoadFigures ReadAppSystemLoad();

// Entry points of ntdll, looked up by name, shared program-wide; null when the
// system lacks them.
using NtQueryInformationProcessFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
using NtQueryVirtualMemoryFn = LONG(NTAPI*)(HANDLE, PVOID, ULONG, PVOID, SIZE_T, PSIZE_T);
NtQueryInformationProcessFn NtQueryInformationProcessEntry();
NtQueryVirtualMemoryFn NtQueryVirtualMemoryEntry();

// ProcessBasicInformation in its 64-bit layout.
struct ProcessBasicInfo {
    LONG exitStatus;
    PVOID pebBaseAddress;
    ULONG_PTR affinityMask;
    LONG basePriority;
    ULONG_PTR uniqueProcessId;
    ULONG_PTR inheritedFromUniqueProcessId;
};
static_assert(sizeof(ProcessBasicInfo) == 48);

// The creating process's id, or 0 when the handle cannot be queried.
uint32_t QueryParentProcessId(HANDLE process);

// Kernel and user time of a process, 100-ns units; from a system snapshot
// also its number of threads (0 from a handle).
struct ProcessTimes {
    uint64_t kernel = 0;
    uint64_t user = 0;
    uint32_t threads = 0;
};
using ProcessTimesMap = std::unordered_map<uint32_t, ProcessTimes>;

// GetProcessTimes on the handle; zeros when it fails or the handle is null.
ProcessTimes ReadProcessTimes(HANDLE process);

// The times of every process from one system snapshot; empty on failure.
ProcessTimesMap ReadProcessTimesSnapshot();

// True where GetProcessTimes on another process cannot be trusted (Wine
// answers with the caller's own times). The process table then reads one
// snapshot per refresh and hands it to UpdateCpuUsage.
bool ProcessTimesNeedSnapshot();

// Whether a tick reads the system's process list for the processor times:
// where the handles cannot be trusted, or where some process could not be
// opened at all (another user's, without administrator rights).
bool ProcessTimesFromList(const ProcessTable& table);
// The byte counts of GetProcessIoCounters.
inline IoTransferBytes TransferBytesOf(const IO_COUNTERS& io) {
    return {io.ReadTransferCount, io.WriteTransferCount, io.OtherTransferCount};
}

// Locale grouping of a plain integer text ("12345" -> "12,345"), "" on failure.
std::wstring GroupDigits(const std::wstring& plain);
// The grouped number, kilobyte and kilobyte-with-unit texts of the Details
// columns in the user's locale.
std::wstring GroupedNumber(double value);
std::wstring KilobytesGrouped(double bytes);        // "12,345 KB"
std::wstring KilobytesGroupedNumber(double bytes);  // "12,345"

}  // namespace veyra

class CProcessInfo {
public:
    explicit CProcessInfo(veyra::SystemLoadSource load = veyra::ReadAppSystemLoad);

    // Logical processors, read once.
    int32_t cpuCount = 1;

    // The account owning the process ("SYSTEM" for pids 0 and 4). With
    // `domainOut`, the account's domain is stored there on success only.
    std::wstring GetOwnerName(HANDLE handle, uint32_t pid, std::wstring* domainOut = nullptr) const;
    std::wstring GetImagePath(HANDLE handle) const;
    static std::wstring GetFileName(const std::wstring& path);
    // Working set, peak, pools, page faults and commit from the handle, or the
    // working set alone from the process's counter when there is no handle.
    void UpdateMemoryCounters(CProcessRecord& record) const;
    std::wstring ReadCommandLine(uint32_t pid) const;
    // A version resource string (e.g. "FileDescription"); the values of all
    // translations of the file are joined.
    std::wstring GetFileVersionString(const std::wstring& path, const std::wstring& key) const;

    // Processor usage since the previous call for the record, 0..100; the
    // unclamped value goes to record.cpuPercent. `cpuTimeOut` receives the
    // process's kernel + user time (100-ns units). The first form reads the
    // times from the record's handle, the second from a snapshot (a pid
    // missing from it counts as no time).
    double UpdateCpuUsage(CProcessRecord& record, double* cpuTimeOut = nullptr) const;
    double UpdateCpuUsage(CProcessRecord& record, const veyra::ProcessTimesMap& snapshot,
                          double* cpuTimeOut = nullptr) const;
    // Same, with the times read by the caller.
    double UpdateCpuUsage(CProcessRecord& record, const veyra::ProcessTimes& times,
                          double* cpuTimeOut = nullptr) const;

    // The working-set list (a count followed by one entry per resident page);
    // the NTSTATUS of the query, negative on failure with `listOut` empty.
    static LONG QueryWorkingSetList(HANDLE handle, std::vector<ULONG_PTR>& listOut);
    // Private working set in bytes by counting unshared resident pages; 0 when
    // the list cannot be read.
    double GetPrivateWorkingSetFromPages(uint32_t pid) const;
    // The priority class (0 when unreadable) and its name ("N/A" then).
    DWORD GetPriorityClassName(HANDLE handle, std::wstring& nameOut) const;
    std::wstring GetPriorityClassName(HANDLE handle) const;
    // Private working set from the process's counter (the program's shared
    // collection, tied to the pid), or from the pages when the counter reads
    // nothing.
    double GetPrivateWorkingSet(const CProcessRecord& record) const;

private:
    veyra::SystemLoadSource load_;
};
