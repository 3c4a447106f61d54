// The arithmetic and texts of the Processes tab that need no window: the
// memory cell and its heat, the disk and network estimates, the header
// totals, names, the top-level window fingerprint, reclassification of a row
// from its windows, and the row comparison with grouping. Pure C++.
//
// Strings are UTF-16 code units in std::wstring; comparisons of texts go
// through a callback so the Windows side can use the system's collation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace veyra {

// ---- columns -----------------------------------------------------------------

enum ProcessColumn : int {
    kProcColName = 0, kProcColType = 1, kProcColStatus = 2, kProcColPublisher = 3, kProcColPid = 4,
    kProcColProcessName = 5, kProcColCommandLine = 6, kProcColCpu = 7, kProcColMemory = 8,
    kProcColDisk = 9, kProcColNetwork = 10,
};

// Columns whose texts never change while a process runs: sorting by them once
// is enough.
bool IsStaticProcessColumn(int column);

// ---- row categories and kinds --------------------------------------------------

// Sort groups: a header sorts just before its members.
enum RowCategory : uint8_t {
    kCatAppsHeader = 0, kCatApp = 1, kCatBackgroundHeader = 2, kCatBackground = 3,
    kCatWindowsHeader = 4, kCatWindows = 5,
};

enum RowKind : int32_t {
    kRowHeader = -1, kRowCollapsed = 0, kRowExpanded = 1, kRowPlain = 2, kRowWindow = 3,
};

// ---- cells -------------------------------------------------------------------

struct MemoryCell {
    bool store = false;    // the figure is plausible: keep it in the record
    double bytes = 0;      // the figure shown (private working set, or the fallback)
    double percent = 0;    // share of the memory in use
    double heat = 0;       // 0..1
    std::wstring text;
};

// The memory cell of a process from its private working set `privateBytes`.
// Only a figure above 0 and not above the physical memory, with the memory in
// use known, gives a share: never below 0.1 % then. Shares between 1 % and
// 10 % colour like 20 %, so small but real users stand out from the idle.
// `workingSetFallback` above 0 stands in for a private working set of 0 (the
// caller passes it only where the private figure cannot be read at all).
MemoryCell ComputeMemoryCell(double privateBytes, double workingSetFallback, uint64_t totalPhysicalBytes,
                             uint64_t memoryInUseBytes, bool asPercent);

// The texts of a new row before anything is measured.
inline constexpr wchar_t kCpuZeroText[] = L"0.00%";
inline constexpr wchar_t kDiskZeroText[] = L"0.00 MB/s";
inline constexpr wchar_t kNetworkZeroText[] = L"0.00 KB/s";
std::wstring MemoryZeroText(bool asPercent);  // "0%" or "0.0 MB"

std::wstring CpuCellText(double percent);  // "%0.2f%%"

// Disk use between two samples. `diskBytes` is the bytes read plus the bytes
// written (DiskBytes), as the process table keeps its baseline. The
// cell and the baseline move only while the Disk column is in view (a hidden
// column keeps the baseline where it was) and never backwards.
struct DiskSample {
    double rate = 0;       // bytes per second, also when negative; the network estimate needs it
    double megabytes = 0;  // MB per second
    bool advance = false;  // write the cell and take diskBytes as the new baseline
    std::wstring text;     // "%.2f MB/s" when advancing
};
DiskSample ComputeDisk(uint64_t diskBytes, uint64_t baseline, double intervalSeconds, bool diskInView);

// The network estimate: all transfer (AllTransferBytes) minus what the disk
// explains, less a tenth for protocol overhead; anything below 0.001 bytes per second is none.
struct NetworkSample {
    double rate = 0;  // bytes per second
    std::wstring text;  // "%0.2f KB/s"
};
NetworkSample ComputeNetwork(uint64_t transferBytes, uint64_t baseline, double intervalSeconds,
                             double diskRate);

// The total above a load column, cut to four characters.
std::wstring HeaderTotalText(int column, double percent);

// ---- names -------------------------------------------------------------------

std::wstring TrimSpaces(const std::wstring& s);
// The row's name: the description without surrounding spaces, or else the
// image name without its last four characters (".exe").
std::wstring DisplayNameOf(const std::wstring& description, const std::wstring& imageName);
// "name (3)" from two windows on; the name alone below.
std::wstring NameWithCount(const std::wstring& displayName, int childCount);
// "应用 (5)", "后台进程(12)" (no space, as it always read), "Windows进程 (3)".
std::wstring GroupHeaderText(RowCategory headerCategory, const std::wstring& groupName, int count);

// ---- windows -----------------------------------------------------------------

// What the fingerprint and reclassification need of one top-level window.
struct TopWindow {
    uint64_t handle = 0;
    uint32_t pid = 0;
    std::wstring title;
    bool visible = false;
    bool toolWindow = false;
    bool hasParent = false;  // a parent window
    bool hasOwner = false;   // an owner window
};

// One text describing every top-level window that is not a tool window; it
// changes whenever a window comes, goes, is retitled, shown or hidden.
std::wstring WindowFingerprint(const std::vector<TopWindow>& windows);

struct WindowCounts {
    int visible = 0;  // visible, not tool windows, no parent
    int titled = 0;   // the other windows without parent that have a title
};
WindowCounts CountWindows(const std::vector<TopWindow>& windows, uint32_t pid);

// The windows an expanded row lists: without parent, not tool windows, with
// a title, and visible unless the row is a background process.
std::vector<const TopWindow*> ExpandableWindows(const std::vector<TopWindow>& windows, uint32_t pid,
                                                bool background);

struct RowClass {
    uint8_t category = kCatBackground;
    int32_t rowKind = kRowPlain;
    int childCount = 0;
};

// The new class of an app or background row after its windows changed.
struct Reclassification {
    RowClass next;
    bool collapse = false;   // leave the expanded state (category changed)
    bool reexpand = false;   // still expanded, but the window count changed
    bool typeChanged = false;
};
Reclassification Reclassify(const RowClass& current, const WindowCounts& counts);

// ---- group headers -----------------------------------------------------------

// What a group header counts: the process rows listed in its group, by the group each row
// is in now (a row moves when its windows change). Window rows under an expanded app and the
// headers themselves count for none.
struct GroupCounts {
    int apps = 0;
    int background = 0;
    int windows = 0;
    friend bool operator==(const GroupCounts&, const GroupCounts&) = default;
};
GroupCounts CountGroupRows(const std::vector<RowClass>& rows);
// A header's count, for the header's category.
int HeaderCount(const GroupCounts& counts, RowCategory headerCategory);

// ---- sorting -----------------------------------------------------------------

// What the comparison needs of one row, read before the sort.
struct RowSortKey {
    uint8_t category = 0;
    int32_t rowKind = kRowPlain;
    uint32_t pid = 0;
    std::wstring name;         // column 0: description, or image name; empty for headers
    std::wstring text;         // the cell of the sort column
    std::wstring windowTitle;  // window rows
};

using TextCompare = std::function<int(const std::wstring&, const std::wstring&)>;

// < 0 when `a` sorts before `b`. Headers sort in front of their group while
// grouped; a window row always follows its parent whatever the direction,
// because both share the parent's texts and pid and only their kinds differ.
int CompareProcessRows(const RowSortKey& a, const RowSortKey& b, int column, bool ascending,
                       bool grouped, const TextCompare& compare);

// Gives every window row the sort-column text of the expanded row above it
// (rows in list order), so that it sorts with its parent.
void ShareParentTexts(std::vector<RowSortKey>& rows);

// The categories the three headers get, in list order, before the Name
// column flips direction: each header must stay in front of its group after
// the flip (2, 4, 6 going to descending; 4, 2, 0 going to ascending).
std::vector<uint8_t> HeaderCategoriesBeforeFlip(bool ascendingNow);

}  // namespace veyra
