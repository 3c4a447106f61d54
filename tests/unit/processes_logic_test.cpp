/*
 * Checks the rules behind the process list: cell texts and heat, window bookkeeping, group counts
 * and row order. The cell, window and group tests build plain values in memory, call a function
 * and compare the result, mostly from tables whose first field is printed on failure. The sort
 * tests share a fixture of shuffled rows; `SortRows` orders them with the real
 * `CompareProcessRows`, and the `Expect...` helpers then check the layout rather than an exact
 * list. Group headers in that fixture carry their group's category in `pid`, which the header
 * check relies on.
 */
#include "views/processes/processes_logic.h"

#include "procinfo/process_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <vector>

namespace veyra {
namespace {

constexpr uint64_t kGiB = 1ull << 30;
// A double, unlike `kGiB`, so expected rates and shares are worked out in floating point.
constexpr double kMiB = 1024.0 * 1024.0;

// ---- memory cell -----------------------------------------------------------------

struct MemoryCase {
    // Printed with each failed check, as the table rows have no other label.
    const char* what;
    double privateBytes;
    // Used when `privateBytes` is 0: with 0 and 40 MiB the cell reads 40.0 MB, but with 10 MiB and
    // 40 MiB it reads 10.0 MB.
    double fallback;
    // An upper bound only. A process figure above it (20 GiB on a 16 GiB machine) is rejected,
    // while the share itself is taken of `inUse`.
    uint64_t total;
    // The divisor of the share: 2 GiB of 4 GiB in use is 50.0%, whatever the total. Zero means
    // unknown, and then the heat is 0 though the megabytes still show.
    uint64_t inUse;
    bool asPercent;
    // Expected `cell.store`. It is false in three cases: nothing read, memory in use unknown, or a
    // figure larger than the machine's memory.
    bool store;
    const wchar_t* text;
    // The share as a fraction, except that shares strictly between 1 % and 10 % are lifted to 0.2.
    // So 150 MiB of 4 GiB, about 3.7 %, gives 0.2, while exactly 0.01 and 0.10 stay as they are. A
    // tiny share is raised to 0.001, matching its 0.1% text.
    double heat;
};

TEST(MemoryCell, TextAndHeat) {
    const MemoryCase cases[] = {
        {"5 % of the memory in use colours like 20 %", 0.05 * 4 * kGiB, 0, 16 * kGiB, 4 * kGiB, true,
         true, L"5.0%", 0.2},
        {"just above 1 %", 0.011 * 4 * kGiB, 0, 16 * kGiB, 4 * kGiB, true, true, L"1.1%", 0.2},
        {"exactly 1 % keeps its own heat", 0.01 * 4 * kGiB, 0, 16 * kGiB, 4 * kGiB, true, true, L"1.0%",
         0.01},
        {"exactly 10 % keeps its own heat", 0.10 * 4 * kGiB, 0, 16 * kGiB, 4 * kGiB, true, true, L"10.0%",
         0.10},
        {"half", 2.0 * kGiB, 0, 16 * kGiB, 4 * kGiB, true, true, L"50.0%", 0.5},
        {"a tiny share shows as 0.1 %", 4096, 0, 16 * kGiB, 4 * kGiB, true, true, L"0.1%", 0.001},
        {"megabytes; 3.7 % colours like 20 %", 150 * kMiB, 0, 16 * kGiB, 4 * kGiB, false, true, L"150.0 MB", 0.2},
        {"unknown memory in use: no share", 150 * kMiB, 0, 16 * kGiB, 0, false, false, L"150.0 MB", 0},
        {"more than the machine has", 20.0 * kGiB, 0, 16 * kGiB, 4 * kGiB, true, false, L"0.0%", 0},
        {"nothing read", 0, 0, 16 * kGiB, 4 * kGiB, false, false, L"0.0 MB", 0},
        {"working set stands in for an unreadable private set", 0, 40 * kMiB, 16 * kGiB, 4 * kGiB, false,
         true, L"40.0 MB", 40 * kMiB / (4.0 * kGiB)},
        {"a readable private set wins over the working set", 10 * kMiB, 40 * kMiB, 16 * kGiB, 4 * kGiB, false,
         true, L"10.0 MB", 10 * kMiB / (4.0 * kGiB)},
    };
    for (const MemoryCase& c : cases) {
        const MemoryCell cell = ComputeMemoryCell(c.privateBytes, c.fallback, c.total, c.inUse, c.asPercent);
        EXPECT_EQ(cell.store, c.store) << c.what;
        EXPECT_EQ(cell.text, c.text) << c.what;
        // The tolerance absorbs rounding in products such as 0.05 * 4 * kGiB, yet is far too small
        // to confuse 0.01 with the lifted 0.2.
        EXPECT_NEAR(cell.heat, c.heat, 1e-9) << c.what;
    }
}

// The percent form has no decimal here, unlike the "0.0%" that `ComputeMemoryCell` gives for a
// rejected figure.
TEST(MemoryCell, ZeroTexts) {
    EXPECT_EQ(MemoryZeroText(true), L"0%");
    EXPECT_EQ(MemoryZeroText(false), L"0.0 MB");
}

// ---- disk and network ------------------------------------------------------------

TEST(DiskSample, RateAndNegativeDelta) {
    // Arguments are the counter now, the counter before, the seconds between and whether the
    // column is shown. The extra 100 on both sides must cancel: 3 MiB in 1 s.
    DiskSample s = ComputeDisk(3 * 1048576ull + 100, 100, 1.0, true);
    EXPECT_TRUE(s.advance);
    EXPECT_EQ(s.text, L"3.00 MB/s");
    EXPECT_DOUBLE_EQ(s.rate, 3 * kMiB);

    // Half a second for 1 MiB doubles the rate, so the text is per second and not per sample.
    s = ComputeDisk(1048576, 0, 0.5, true);
    EXPECT_EQ(s.text, L"2.00 MB/s");

    // A counter that went backwards (a reused pid): cell and baseline stay.
    s = ComputeDisk(100, 5000, 1.0, true);
    EXPECT_FALSE(s.advance);
    EXPECT_TRUE(s.text.empty());
    // Only the sign is checked: a negative rate tells a bad sample from an idle process, whose
    // rate is 0. Plain unsigned subtraction of 5000 from 100 would wrap to a huge value instead.
    EXPECT_LT(s.rate, 0);
}

TEST(DiskSample, HiddenColumnKeepsTheBaseline) {
    // The rate still feeds the network estimate, but neither cell nor baseline moves.
    const DiskSample s = ComputeDisk(5 * 1048576ull, 1048576, 1.0, false);
    EXPECT_FALSE(s.advance);
    EXPECT_TRUE(s.text.empty());
    // (5 MiB - 1 MiB) / 1 s: the rate is computed in full even though the text is empty.
    EXPECT_DOUBLE_EQ(s.rate, 4 * kMiB);
}

// One second of a process that read 1 MiB, wrote 2 MiB in many small writes
// and sent 512 KiB through a socket: the Disk cell shows the 3 MiB read and
// written, and the network estimate is what the disk figure leaves over.
TEST(DiskSample, OneSecondOfReadsWritesAndSocketTraffic) {
    const IoTransferBytes before{10u << 20, 20u << 20, 1u << 20};
    // Built from `before`, so the differences are exactly 1 MiB read, 2 MiB written and 512 KiB
    // other.
    const IoTransferBytes after{before.read + (1u << 20), before.written + (2u << 20),
                                before.other + (512u << 10)};
    // `DiskBytes` has to leave `other` out; counting it would give 3.50 MB/s.
    const DiskSample disk = ComputeDisk(DiskBytes(after), DiskBytes(before), 1.0, true);
    EXPECT_EQ(disk.text, L"3.00 MB/s");
    const NetworkSample net =
        ComputeNetwork(AllTransferBytes(after), AllTransferBytes(before), 1.0, disk.rate);
    // All transfer is 3.5 MiB/s; less 3 MiB/s of disk leaves 512 KiB/s, and 0.9 of that is 460.80
    // KB/s.
    EXPECT_EQ(net.text, L"460.80 KB/s");
}

TEST(NetworkSample, TransferLessDiskLessOverhead) {
    // 20 KiB/s of transfer, 10 KiB/s of it disk: 0.9 x 10 KiB/s remains.
    NetworkSample s = ComputeNetwork(20480 + 7, 7, 1.0, 10240);
    EXPECT_DOUBLE_EQ(s.rate, 9216);
    EXPECT_EQ(s.text, L"9.00 KB/s");

    s = ComputeNetwork(100, 100, 1.0, 5000);  // disk explains more than everything
    // 0 - 5000 would be negative, so the estimate stops at 0. Unlike a backwards disk counter,
    // this still produces a text.
    EXPECT_EQ(s.rate, 0);
    EXPECT_EQ(s.text, L"0.00 KB/s");

    s = ComputeNetwork(0, 0, 1.0, 0);
    EXPECT_EQ(s.text, L"0.00 KB/s");
}

TEST(CellTexts, CpuAndHeaderTotals) {
    EXPECT_EQ(CpuCellText(0), L"0.00%");
    EXPECT_EQ(CpuCellText(12.345), L"12.35%");
    EXPECT_EQ(HeaderTotalText(kProcColCpu, 12.4), L"12%");
    // Three digits and the sign make four characters, and all of them show.
    EXPECT_EQ(HeaderTotalText(kProcColCpu, 100), L"100%");
    EXPECT_EQ(HeaderTotalText(kProcColMemory, 57.9), L"57%");  // the whole part, not rounded
    EXPECT_EQ(HeaderTotalText(kProcColDisk, 1234.0), L"1234");  // cut to four characters
}

TEST(StaticColumns, OnlyTextsThatNeverChange) {
    // Uses raw column numbers, so renumbering the columns means updating this list as well. Column
    // 0 is not static.
    for (int c = 0; c <= kProcColNetwork; ++c)
        EXPECT_EQ(IsStaticProcessColumn(c), c == 1 || c == 3 || c == 4 || c == 5 || c == 6) << c;
}

// ---- names -----------------------------------------------------------------------

TEST(Names, DisplayNameCountAndHeaders) {
    // Blanks are trimmed at both ends, and the file name plays no part while any text remains. A
    // name of blanks only counts as missing, and the file name without ".exe" takes its place.
    EXPECT_EQ(DisplayNameOf(L"  Notepad  ", L"notepad.exe"), L"Notepad");
    EXPECT_EQ(DisplayNameOf(L"   ", L"notepad.exe"), L"notepad");
    EXPECT_EQ(DisplayNameOf(L"", L"abc"), L"");
    // A count is added from two upwards; 0 and 1 leave the bare name.
    EXPECT_EQ(NameWithCount(L"vhelper", 0), L"vhelper");
    EXPECT_EQ(NameWithCount(L"vhelper", 1), L"vhelper");
    EXPECT_EQ(NameWithCount(L"vhelper", 3), L"vhelper (3)");
    EXPECT_EQ(GroupHeaderText(kCatAppsHeader, L"应用", 5), L"应用 (5)");
    // The background header has no space before the bracket, while the other two do. The texts are
    // compared exactly, so the difference must be kept.
    EXPECT_EQ(GroupHeaderText(kCatBackgroundHeader, L"后台进程", 12), L"后台进程(12)");
    EXPECT_EQ(GroupHeaderText(kCatWindowsHeader, L"Windows进程", 3), L"Windows进程 (3)");
}

// ---- windows ---------------------------------------------------------------------

TopWindow Win(uint64_t handle, uint32_t pid, const wchar_t* title, bool visible) {
    // Tool window, owner and parent flags keep their `TopWindow` defaults; tests that need one set
    // it afterwards.
    TopWindow w;
    w.handle = handle;
    w.pid = pid;
    w.title = title;
    w.visible = visible;
    return w;
}

TEST(WindowFingerprint, ChangesWithVisibilityAndTitleButNotToolWindows) {
    std::vector<TopWindow> windows{Win(0x1a, 8, L"one", true), Win(0x2b, 8, L"two", false)};
    // Each window adds its handle in lowercase hex, its title and a tag for shown or hidden, in
    // list order: 0x1a, "one", visible gives "1aone{APP}". The pid is not part of it.
    const std::wstring print = WindowFingerprint(windows);
    EXPECT_EQ(print, L"1aone{APP}2btwo{BKG}");

    windows[1].visible = true;
    EXPECT_NE(WindowFingerprint(windows), print);
    windows[1].visible = false;
    windows[0].title = L"uno";
    EXPECT_NE(WindowFingerprint(windows), print);

    // Puts the list back to its first state, so that the later checks can compare with `print`
    // again.
    windows[0].title = L"one";
    TopWindow tool = Win(0x3c, 8, L"tip", true);
    tool.toolWindow = true;
    windows.push_back(tool);
    // The tool window is visible and titled, yet adds nothing, so its coming and going does not
    // look like a change.
    EXPECT_EQ(WindowFingerprint(windows), print);

    TopWindow owned = Win(0x4d, 8, L"dlg", true);
    owned.hasOwner = true;
    windows.push_back(owned);
    // An owned window adds its handle and title but no tag, visible or not being left out of the
    // text here. The tool window before it is still in the list and still silent.
    EXPECT_EQ(WindowFingerprint(windows), print + L"4ddlg");
}

TEST(CountWindows, VisibleAndTitledOfOneProcess) {
    // For pid 8, windows 1 and 5 are visible, 3 is hidden with a title and 2 is hidden without
    // one. Window 4 belongs to another process.
    std::vector<TopWindow> windows{Win(1, 8, L"a", true), Win(2, 8, L"", false), Win(3, 8, L"c", false),
                                   Win(4, 9, L"other", true), Win(5, 8, L"d", true)};
    TopWindow child = Win(6, 8, L"child", true);
    // A window with a parent is not counted, though it is visible, titled and of the right
    // process.
    child.hasParent = true;
    windows.push_back(child);
    const WindowCounts counts = CountWindows(windows, 8);
    EXPECT_EQ(counts.visible, 2);
    // Counts hidden windows with a title, so just window 3; the visible windows 1 and 5 have
    // titles too but are not counted twice.
    EXPECT_EQ(counts.titled, 1);

    EXPECT_EQ(ExpandableWindows(windows, 8, false).size(), 2u);
    EXPECT_EQ(ExpandableWindows(windows, 8, true).size(), 3u);  // the hidden titled one too
}

struct ReclassCase {
    const char* what;
    // The braces in the table give category, row kind and child count, in that order.
    RowClass current;
    WindowCounts counts;
    RowClass next;
    // `collapse` is expected when an expanded app loses its last visible window, `reexpand` when
    // it stays an app but its child count changes, and `typeChanged` when the category changes.
    bool collapse, reexpand, typeChanged;
};

// Any visible window makes an app whose child count is the visible count. With none, the row is
// background and its child count is the hidden titled windows: {0, 2} gives a collapsed row with 2
// children, {0, 0} a plain one. Turning from plain to collapsed within background is not a type
// change.
TEST(Reclassify, FollowsTheWindows) {
    const ReclassCase cases[] = {
        {"background shows a window", {kCatBackground, kRowPlain, 0}, {1, 0}, {kCatApp, kRowCollapsed, 1},
         false, false, true},
        {"app hides its window", {kCatApp, kRowCollapsed, 1}, {0, 0}, {kCatBackground, kRowPlain, 0},
         false, false, true},
        {"expanded app goes background", {kCatApp, kRowExpanded, 2}, {0, 1},
         {kCatBackground, kRowCollapsed, 1}, true, false, true},
        {"expanded app gains a window", {kCatApp, kRowExpanded, 2}, {3, 0}, {kCatApp, kRowExpanded, 3},
         false, true, false},
        {"expanded app unchanged", {kCatApp, kRowExpanded, 2}, {2, 0}, {kCatApp, kRowExpanded, 2}, false,
         false, false},
        {"background with titled hidden windows stays expandable", {kCatBackground, kRowPlain, 0}, {0, 2},
         {kCatBackground, kRowCollapsed, 2}, false, false, false},
    };
    for (const ReclassCase& c : cases) {
        const Reclassification r = Reclassify(c.current, c.counts);
        EXPECT_EQ(r.next.category, c.next.category) << c.what;
        EXPECT_EQ(r.next.rowKind, c.next.rowKind) << c.what;
        EXPECT_EQ(r.next.childCount, c.next.childCount) << c.what;
        EXPECT_EQ(r.collapse, c.collapse) << c.what;
        EXPECT_EQ(r.reexpand, c.reexpand) << c.what;
        EXPECT_EQ(r.typeChanged, c.typeChanged) << c.what;
    }
}

// ---- group headers -----------------------------------------------------------------

// A header counts the rows listed under it now: rows that moved count in their new group,
// window rows of an expanded app and the headers count for none.
TEST(GroupCounts, AreTheRowsListedInEachGroup) {
    struct Case {
        const char* what;
        std::vector<RowClass> rows;
        GroupCounts expected;
    };
    // Headers have categories of their own, distinct from those of the rows below them.
    const RowClass appsHeader{kCatAppsHeader, kRowHeader, 0}, backgroundHeader{kCatBackgroundHeader, kRowHeader, 0},
        windowsHeader{kCatWindowsHeader, kRowHeader, 0};
    const Case cases[] = {
        {"empty list", {}, {0, 0, 0}},
        {"headers alone", {appsHeader, backgroundHeader, windowsHeader}, {0, 0, 0}},
        {"one of each",
         {appsHeader, {kCatApp, kRowCollapsed, 1}, backgroundHeader, {kCatBackground, kRowPlain, 0}, windowsHeader,
          {kCatWindows, kRowPlain, 0}},
         {1, 1, 1}},
        {"an expanded app with its two window rows is one app",
         {appsHeader, {kCatApp, kRowExpanded, 2}, {kCatApp, kRowWindow, 0}, {kCatApp, kRowWindow, 0}},
         {1, 0, 0}},
        {"a background process that showed a window counts as an app",
         {appsHeader, {kCatApp, kRowCollapsed, 1}, {kCatApp, kRowCollapsed, 1}, backgroundHeader,
          {kCatBackground, kRowPlain, 0}},
         {2, 1, 0}},
        {"ungrouped: no headers, the rows still count", {{kCatBackground, kRowPlain, 0}, {kCatApp, kRowCollapsed, 1}},
         {1, 1, 0}},
    };
    for (const Case& c : cases) {
        // Rows count by their own category, not by the header above them; the ungrouped case has
        // no header at all and still gives {1, 1, 0}.
        const GroupCounts counts = CountGroupRows(c.rows);
        EXPECT_EQ(counts.apps, c.expected.apps) << c.what;
        EXPECT_EQ(counts.background, c.expected.background) << c.what;
        EXPECT_EQ(counts.windows, c.expected.windows) << c.what;
    }
    // Three different numbers, so a header wired to the wrong group cannot pass by chance.
    const GroupCounts counts{3, 5, 7};
    EXPECT_EQ(HeaderCount(counts, kCatAppsHeader), 3);
    EXPECT_EQ(HeaderCount(counts, kCatBackgroundHeader), 5);
    EXPECT_EQ(HeaderCount(counts, kCatWindowsHeader), 7);
}

// ---- sorting ---------------------------------------------------------------------

int Ordinal(const std::wstring& a, const std::wstring& b) { return std::wcscmp(a.c_str(), b.c_str()); }

RowSortKey Header(uint8_t category) {
    RowSortKey k;
    k.category = category;
    k.rowKind = kRowHeader;
    return k;
}

RowSortKey Proc(uint8_t category, uint32_t pid, const wchar_t* name, const wchar_t* cpu,
                int32_t kind = kRowPlain) {
    RowSortKey k;
    k.category = category;
    k.rowKind = kind;
    k.pid = pid;
    k.name = name;
    // The tests put the CPU text here whichever column they sort by.
    k.text = cpu;
    return k;
}

RowSortKey WindowOf(const RowSortKey& parent, const wchar_t* title) {
    // Copying the parent keeps its pid, category and name, which is what ties the window row to
    // it.
    RowSortKey k = parent;
    k.rowKind = kRowWindow;
    k.windowTitle = title;
    k.text.clear();  // filled from the parent before a sort by another column
    return k;
}

// Sorts like the list does (any consistent order) with the real comparison.
void SortRows(std::vector<RowSortKey>& rows, int column, bool ascending, bool grouped) {
    // Has to run before the sort: `WindowOf` cleared the texts, and a window row must compare with
    // other processes by its parent's value.
    if (column != kProcColName) ShareParentTexts(rows);
    std::stable_sort(rows.begin(), rows.end(), [&](const RowSortKey& a, const RowSortKey& b) {
        // The direction goes into the comparison rather than reversing the sorted list, since a
        // reversal would put window rows above their parent.
        return CompareProcessRows(a, b, column, ascending, grouped, Ordinal) < 0;
    });
}

// Every row's group header is the nearest header above it.
void ExpectHeadersAboveTheirGroups(const std::vector<RowSortKey>& rows) {
    // Matches no category, so a row listed before the first header fails.
    int headerOf = -1;
    for (const RowSortKey& r : rows) {
        if (r.rowKind == kRowHeader) {
            headerOf = r.pid;  // tests store the group's member category in pid
            continue;
        }
        EXPECT_EQ(headerOf, r.category) << "row " << r.pid;
    }
}

void ExpectWindowsUnderParents(const std::vector<RowSortKey>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].rowKind != kRowWindow) continue;
        // Steps up over sibling window rows to the nearest row of another kind, which must be the
        // parent.
        size_t p = i;
        while (p > 0 && rows[p - 1].rowKind == kRowWindow) --p;
        // Guards the `p - 1` below. ASSERT leaves only this helper, so the calling test goes on.
        ASSERT_GT(p, 0u) << "window row first";
        EXPECT_EQ(rows[p - 1].rowKind, kRowExpanded);
        EXPECT_EQ(rows[p - 1].pid, rows[i].pid) << "window row of " << rows[i].pid << " under " << rows[p - 1].pid;
    }
}

class ProcessSort : public ::testing::Test {
protected:
    void SetUp() override {
        RowSortKey h0 = Header(kCatAppsHeader), h2 = Header(kCatBackgroundHeader), h4 = Header(kCatWindowsHeader);
        // `category` places a header in the sort and gets renumbered when the direction flips;
        // `pid` keeps saying which group it stands for.
        h0.pid = kCatApp;
        h2.pid = kCatBackground;
        h4.pid = kCatWindows;
        const RowSortKey editor = Proc(kCatApp, 40, L"editor", L"3.00%", kRowExpanded);
        // Deliberately out of order: groups mixed, "b.txt" before "a.txt", and the headers last
        // and reversed, so the expected layout can only come from sorting.
        rows = {Proc(kCatBackground, 12, L"agent", L"0.50%"),
                Proc(kCatWindows, 8, L"services", L"12.00%"),
                editor,
                WindowOf(editor, L"b.txt"),
                WindowOf(editor, L"a.txt"),
                Proc(kCatApp, 44, L"browser", L"25.00%"),
                Proc(kCatBackground, 16, L"zeta", L"7.00%"),
                Proc(kCatWindows, 4, L"kernel", L"0.00%"),
                h4, h2, h0};
    }
    std::vector<RowSortKey> rows;
};

TEST_F(ProcessSort, HeadersStayAboveTheirGroupsInBothDirections) {
    SortRows(rows, kProcColName, true, true);
    ASSERT_EQ(rows.front().rowKind, kRowHeader);
    ExpectHeadersAboveTheirGroups(rows);
    ExpectWindowsUnderParents(rows);

    // A second click on Name: the headers are renumbered for the flip.
    const std::vector<uint8_t> renumber = HeaderCategoriesBeforeFlip(true);
    // Numbers are handed out to headers from top to bottom, so this must run on the rows as last
    // sorted, before the next sort moves them.
    size_t h = 0;
    for (RowSortKey& r : rows)
        if (r.rowKind == kRowHeader) r.category = renumber[h++];
    SortRows(rows, kProcColName, false, true);
    EXPECT_EQ(rows.front().rowKind, kRowHeader);
    // Descending order brings the Windows group to the top, with its header still above it.
    EXPECT_EQ(rows.front().pid, kCatWindows);
    ExpectHeadersAboveTheirGroups(rows);
    ExpectWindowsUnderParents(rows);

    // And back again.
    const std::vector<uint8_t> back = HeaderCategoriesBeforeFlip(false);
    // The argument is the direction being left: false here, as the list is now descending.
    h = 0;
    for (RowSortKey& r : rows)
        if (r.rowKind == kRowHeader) r.category = back[h++];
    SortRows(rows, kProcColName, true, true);
    EXPECT_EQ(rows.front().pid, kCatApp);
    ExpectHeadersAboveTheirGroups(rows);
    ExpectWindowsUnderParents(rows);
}

TEST_F(ProcessSort, NamesInsideAGroupAndWindowTitlesUnderTheParent) {
    SortRows(rows, kProcColName, true, true);
    std::vector<std::wstring> apps;
    // Picks up the app's window rows as well, since they copy the parent's category; the header
    // has a different one and is skipped.
    for (const RowSortKey& r : rows)
        if (r.category == kCatApp) apps.push_back(r.rowKind == kRowWindow ? r.windowTitle : r.name);
    // "a.txt" would come first if titles competed with process names; they are compared only under
    // "editor".
    EXPECT_EQ(apps, (std::vector<std::wstring>{L"browser", L"editor", L"a.txt", L"b.txt"}));
}

TEST_F(ProcessSort, WindowRowsFollowTheirParentInEverySort) {
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const RowSortKey& r) { return r.rowKind == kRowHeader; }),
               rows.end());
    // Each pass starts from the order the last one left, so the rule has to hold from several
    // starting orders.
    for (int column : {kProcColCpu, kProcColType, kProcColPid, kProcColName}) {
        for (bool ascending : {true, false}) {
            SortRows(rows, column, ascending, false);
            ExpectWindowsUnderParents(rows);
        }
    }
}

TEST_F(ProcessSort, NumbersCompareBySizeRightAligned) {
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const RowSortKey& r) { return r.rowKind == kRowHeader; }),
               rows.end());
    // Read as plain text from the left, "7.00%" would beat "25.00%". Aligned on the right, it
    // falls below "12.00%".
    SortRows(rows, kProcColCpu, false, false);
    EXPECT_EQ(rows.front().name, L"browser");  // 25.00% above 7.00% and 12.00%
    EXPECT_EQ(rows[1].name, L"services");
    EXPECT_EQ(rows[2].name, L"zeta");
}

TEST(ProcessCompare, EqualTextsFallBackToPid) {
    const RowSortKey a = Proc(kCatApp, 8, L"same", L"1.00%");
    const RowSortKey b = Proc(kCatApp, 12, L"same", L"1.00%");
    EXPECT_LT(CompareProcessRows(a, b, kProcColCpu, true, false, Ordinal), 0);
    // The pid fallback follows the direction too, so equal texts swap places when the sort flips.
    EXPECT_GT(CompareProcessRows(a, b, kProcColCpu, false, false, Ordinal), 0);
    EXPECT_LT(CompareProcessRows(a, b, kProcColName, true, true, Ordinal), 0);
}

TEST(ProcessCompare, GroupingOffComparesNamesAcrossGroups) {
    const RowSortKey app = Proc(kCatApp, 8, L"zulu", L"");
    const RowSortKey bkg = Proc(kCatBackground, 12, L"alpha", L"");
    // With grouping on, the category decides before the name, so "zulu" the app precedes "alpha"
    // the background process. Without it only the names count.
    EXPECT_LT(CompareProcessRows(app, bkg, kProcColName, true, true, Ordinal), 0);
    EXPECT_GT(CompareProcessRows(app, bkg, kProcColName, true, false, Ordinal), 0);
}

}  // namespace
}  // namespace veyra
