/*
 * Turns raw process figures and window facts into what the Processes list shows and how it orders
 * its rows. Everything here is computed from the arguments and no state is kept between calls, so
 * the caller holds the baselines, the previous fingerprint and each row's class. On a tick a
 * changed fingerprint leads to window counts, a new row class and new header counts, while the
 * cell functions turn samples into text and heat. A sort compares prepared keys, whose shared
 * parent texts must be filled in first.
 */
#include "views/processes/processes_logic.h"

#include "views/cell_format.h"

#include <cmath>
#include <cwchar>

namespace veyra {

bool IsStaticProcessColumn(int column) {
    return column == kProcColType || column == kProcColPublisher || column == kProcColPid ||
           column == kProcColProcessName || column == kProcColCommandLine;
}

// ---- cells -------------------------------------------------------------------

MemoryCell ComputeMemoryCell(double privateBytes, double workingSetFallback, uint64_t totalPhysicalBytes,
                             uint64_t memoryInUseBytes, bool asPercent) {
    MemoryCell cell;
    double m = privateBytes;
    // Written as !(m > 0) so that a NaN takes the fallback too, as zero and negative figures do.
    if (!(m > 0) && workingSetFallback > 0) m = workingSetFallback;
    cell.bytes = m;
    double f = 0;
    // The test for memory in use also guards the division. When it fails the share stays 0, but
    // the MB text still shows m.
    if (m > 0 && m <= static_cast<double>(totalPhysicalBytes) && memoryInUseBytes != 0) {
        cell.store = true;
        f = m / static_cast<double>(memoryInUseBytes) * 100.0;
        // Without this floor a share such as 0.04 would print as "0.0%".
        if (f > 0 && f < 0.1) f = 0.1;
    }
    cell.percent = f;
    cell.text = asPercent ? FormatCell(L"%.1f%%", f) : FormatCell(L"%.1f", m / kBytesPerMegabyte) + L" MB";
    cell.heat = (f > 1 && f < 10) ? 0.2 : f / 100.0;
    return cell;
}

std::wstring MemoryZeroText(bool asPercent) { return asPercent ? L"0%" : L"0.0 MB"; }

std::wstring CpuCellText(double percent) { return FormatCell(L"%0.2f%%", percent); }

DiskSample ComputeDisk(uint64_t diskBytes, uint64_t baseline, double interval, bool diskInView) {
    DiskSample s;
    // Converted before subtracting: a counter below its baseline gives a negative delta, where
    // unsigned subtraction would wrap to a huge one.
    const double delta = static_cast<double>(diskBytes) - static_cast<double>(baseline);
    // With no usable interval the sample keeps advance false, so the caller leaves cell and
    // baseline alone.
    if (!(interval > 0)) return s;
    s.rate = delta / interval;
    s.megabytes = delta / kBytesPerMegabyte / interval;
    s.advance = diskInView && s.megabytes >= 0;
    if (s.advance) s.text = FormatCell(L"%.2f MB/s", s.megabytes);
    return s;
}

NetworkSample ComputeNetwork(uint64_t transferBytes, uint64_t baseline, double interval, double diskRate) {
    NetworkSample s;
    if (interval > 0) {
        const double delta = static_cast<double>(transferBytes) - static_cast<double>(baseline);
        // Example: 20480 bytes in 2 s is 10240 per second; less a disk rate of 2048 that leaves
        // 8192, and nine tenths of it is 7372.8, shown as "7.20 KB/s".
        s.rate = (delta / interval - diskRate) * 0.9;
    }
    // Also turns a negative estimate, where the disk rate exceeds the transfer, and a NaN into 0.
    if (!(s.rate >= 0.001)) s.rate = 0;
    s.text = FormatCell(L"%0.2f", s.rate / 1024.0) + L" KB/s";
    return s;
}

std::wstring HeaderTotalText(int column, double percent) {
    std::wstring text;
    // Memory drops the fraction and the other columns round: 57.9 reads "57%" for memory and "58%"
    // elsewhere. "100%" just fits the four characters.
    if (column == kProcColMemory)
        text = FormatCell(L"%d%%", static_cast<int>(percent));
    else
        text = FormatCell(L"%.0f%%", percent);
    if (text.size() > 4) text.resize(4);
    return text;
}

// ---- names -------------------------------------------------------------------

std::wstring TrimSpaces(const std::wstring& s) {
    const size_t first = s.find_first_not_of(L' ');
    // An empty or all-space string must leave here, since substr at npos throws.
    if (first == std::wstring::npos) return {};
    const size_t last = s.find_last_not_of(L' ');
    return s.substr(first, last - first + 1);
}

std::wstring DisplayNameOf(const std::wstring& description, const std::wstring& imageName) {
    std::wstring name = TrimSpaces(description);
    if (!name.empty()) return name;
    // An image name of four characters or fewer gives an empty result; AddRow then puts the full
    // image name in the cell.
    return imageName.size() > 4 ? imageName.substr(0, imageName.size() - 4) : std::wstring();
}

std::wstring NameWithCount(const std::wstring& displayName, int childCount) {
    if (childCount < 2) return displayName;
    return displayName + L" (" + std::to_wstring(childCount) + L")";
}

std::wstring GroupHeaderText(RowCategory headerCategory, const std::wstring& groupName, int count) {
    const wchar_t* space = headerCategory == kCatBackgroundHeader ? L"" : L" ";
    return groupName + space + L"(" + std::to_wstring(count) + L")";
}

// ---- windows -----------------------------------------------------------------

std::wstring WindowFingerprint(const std::vector<TopWindow>& windows) {
    std::wstring print;
    for (const TopWindow& w : windows) {
        if (w.toolWindow) continue;
        print += FormatCell(L"%llx", static_cast<unsigned long long>(w.handle));
        print += w.title;
        // A window with a parent or owner adds only handle and title. ReadFingerprintWindows does
        // not ask for its visibility, so no state mark may depend on it here.
        const bool alone = !w.hasParent && !w.hasOwner;
        if (alone && w.visible) print += L"{APP}";
        if (alone && !w.visible) print += L"{BKG}";
    }
    return print;
}

WindowCounts CountWindows(const std::vector<TopWindow>& windows, uint32_t pid) {
    WindowCounts counts;
    for (const TopWindow& w : windows) {
        if (w.pid != pid || w.hasParent) continue;
        // A visible window counts even without a title; hidden windows and tool windows need one
        // to count as titled.
        if (w.visible && !w.toolWindow)
            ++counts.visible;
        else if (!w.title.empty())
            ++counts.titled;
    }
    return counts;
}

std::vector<const TopWindow*> ExpandableWindows(const std::vector<TopWindow>& windows, uint32_t pid,
                                                bool background) {
    std::vector<const TopWindow*> found;
    for (const TopWindow& w : windows) {
        if (w.pid != pid || w.hasParent || w.toolWindow || w.title.empty()) continue;
        if (!background && !w.visible) continue;
        // The pointers refer into `windows`, which must outlive the result and not be modified
        // meanwhile.
        found.push_back(&w);
    }
    return found;
}

// One visible window makes the row an app, otherwise it is background. Rows of the Windows group
// must not be passed in, as they would lose their group; UpdateRow keeps them out.
Reclassification Reclassify(const RowClass& current, const WindowCounts& counts) {
    Reclassification r;
    r.next = current;
    const bool expanded = current.rowKind == kRowExpanded;
    const bool app = counts.visible > 0;
    const uint8_t category = app ? kCatApp : kCatBackground;
    const int count = app ? counts.visible : counts.titled;
    if (current.category != category) {
        // A category change wins over a changed count: the window rows carry a copy of the old
        // category, so they have to go.
        r.collapse = expanded;
        r.typeChanged = true;
        r.next.category = category;
    } else if (expanded && count != current.childCount) {
        r.reexpand = true;
    }
    r.next.childCount = count;
    // Reexpanding still counts as expanded, so next.rowKind is the state after the caller has
    // collapsed and expanded the row again.
    const bool stillExpanded = expanded && !r.collapse;
    if (!app && count == 0)
        r.next.rowKind = kRowPlain;
    else
        r.next.rowKind = stillExpanded ? kRowExpanded : kRowCollapsed;
    return r;
}

// ---- group headers -----------------------------------------------------------

GroupCounts CountGroupRows(const std::vector<RowClass>& rows) {
    GroupCounts counts;
    for (const RowClass& row : rows) {
        if (row.rowKind == kRowHeader || row.rowKind == kRowWindow) continue;
        switch (row.category) {
            case kCatApp: ++counts.apps; break;
            case kCatBackground: ++counts.background; break;
            case kCatWindows: ++counts.windows; break;
            default: break;
        }
    }
    return counts;
}

// Expects the fixed header categories 0, 2 and 4. A header row's own category is renumbered for
// descending order, which is why the view derives the group from the header's text.
int HeaderCount(const GroupCounts& counts, RowCategory headerCategory) {
    switch (headerCategory) {
        case kCatAppsHeader: return counts.apps;
        case kCatBackgroundHeader: return counts.background;
        case kCatWindowsHeader: return counts.windows;
        default: return 0;
    }
}

// ---- sorting -----------------------------------------------------------------

namespace {

bool RightAligned(int column) { return column == kProcColPid || column >= kProcColCpu; }

// Lines up the ends of numeric texts: "9.50%" gets 11 spaces and "10.00%" gets 10, so their digits
// meet place by place in the comparison.
std::wstring Pad16(const std::wstring& s) {
    return s.size() >= 16 ? s : std::wstring(16 - s.size(), L' ') + s;
}

// Compares instead of subtracting, because the difference of two unsigned pids can wrap.
int PidDifference(const RowSortKey& a, const RowSortKey& b) {
    return a.pid == b.pid ? 0 : (a.pid < b.pid ? -1 : 1);
}

}  // namespace

int CompareProcessRows(const RowSortKey& a, const RowSortKey& b, int column, bool ascending, bool grouped,
                       const TextCompare& compare) {
    int d = 0;
    if (column == kProcColName) {
        if (grouped && a.category != b.category) {
            d = static_cast<int>(a.category) - static_cast<int>(b.category);
        } else {
            d = compare(a.name, b.name);
            if (d == 0) d = PidDifference(a, b);
        }
    } else {
        d = RightAligned(column) ? compare(Pad16(a.text), Pad16(b.text)) : compare(a.text, b.text);
        if (d == 0) d = PidDifference(a, b);
    }
    if (d == 0) {
        // Returns before the direction is applied: an expanded parent (1) against its window row
        // (3) gives -2 both ways. Sibling windows go on to their titles, which do follow the
        // direction.
        if (a.rowKind != b.rowKind) return a.rowKind - b.rowKind;
        d = compare(a.windowTitle, b.windowTitle);
    }
    return ascending ? d : -d;
}

void ShareParentTexts(std::vector<RowSortKey>& rows) {
    const RowSortKey* parent = nullptr;
    for (RowSortKey& row : rows) {
        if (row.rowKind == kRowWindow) {
            if (parent) row.text = parent->text;
        } else {
            // Any row that is not expanded ends the sharing, so a window row without an expanded
            // row above keeps its own text.
            parent = row.rowKind == kRowExpanded ? &row : nullptr;
        }
    }
}

std::vector<uint8_t> HeaderCategoriesBeforeFlip(bool ascendingNow) {
    // Traced for descending: the Windows header gets 6 and precedes its rows at 5, Background 4
    // precedes 3, and Apps 2 precedes 1.
    if (ascendingNow) return {2, 4, 6};
    return {4, 2, 0};
}

}  // namespace veyra
