/*
 * Pins the figures and texts shown for processes: processor usage, times, sizes, counts, names,
 * counter paths and the order of columns when sorted. Most tests walk a table of inputs and
 * expected results and share nothing but constants and helpers. EnglishGrouping and Ordinal take
 * the place of the locale's grouping and the system's text comparison, which the tested functions
 * receive as callables, so results do not depend on the machine's language. Where it matters what
 * such a callable is handed, a spy records its arguments.
 */
#include "procinfo/process_format.h"

#include "app/settings_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

namespace veyra {
namespace {

constexpr int64_t kSecond = 10'000'000;  // 100-ns units

TEST(CpuUsage, FromTwoReadings) {
    struct Case {
        const char* what;
        uint32_t pid;
        // A reading is the wall clock time, then kernel time, then user time, all in 100-ns units.
        CpuReading previous, current;
        int cpus;
        double machine;
        double unclamped, clamped;
    };
    const int64_t t0 = 133'000'000'000'000'000;
    // Usage is the growth of kernel plus user time, divided by elapsed time and by the number of
    // processors: a quarter second of each over one second on two processors is 0.5 / 1 / 2, or 25
    // percent. Process 0 ignores its readings and gets 100 minus the machine's figure, so a
    // machine at 130 gives -30 unclamped and 0 clamped.
    const Case cases[] = {
        {"half a core of two over one second",
         1000,
         {t0, 0, 0},
         {t0 + kSecond, kSecond / 4, kSecond / 4},
         2,
         0,
         25,
         25},
        {"kernel and user add up",
         1000,
         {t0, 100, 200},
         {t0 + kSecond, 100 + kSecond / 10, 200 + kSecond / 10},
         1,
         0,
         20,
         20},
        {"idle process follows the machine", 0, {}, {}, 4, 30, 70, 70},
        {"idle process on a machine reported above 100", 0, {}, {}, 4, 130, -30, 0},
        {"pseudo process 1", 1, {t0, 0, 0}, {t0 + kSecond, kSecond, kSecond}, 1, 50, 0, 0},
        {"pseudo process 3", 3, {t0, 0, 0}, {t0 + kSecond, kSecond, kSecond}, 1, 50, 0, 0},
        {"process 4 is measured", 4, {t0, 0, 0}, {t0 + kSecond, kSecond, 0}, 1, 50, 100, 100},
        {"more time than wall clock is kept unclamped",
         1000,
         {t0, 0, 0},
         {t0 + kSecond, 3 * kSecond, 0},
         1,
         0,
         300,
         100},
        {"no elapsed time", 1000, {t0, 0, 0}, {t0, kSecond, kSecond}, 1, 0, 0, 0},
        {"first sample: previous readings all 0",
         1000,
         {0, 0, 0},
         {t0, kSecond, kSecond},
         2,
         0,
         2.0 * kSecond / double(t0) / 2 * 100,
         2.0 * kSecond / double(t0) / 2 * 100},
        {"cpu count 0 counts as one",
         1000,
         {t0, 0, 0},
         {t0 + kSecond, kSecond / 2, 0},
         0,
         0,
         50,
         50},
    };
    for (const Case& c : cases) {
        CpuUsage u = ComputeCpuUsage(c.pid, c.previous, c.current, c.cpus, c.machine);
        // The tolerance has to stay this small: the first-sample case expects about 7.5e-9
        // percent, two seconds of work spread over the whole clock value, and a wider one could
        // not tell that from 0.
        EXPECT_NEAR(u.unclamped, c.unclamped, 1e-9) << c.what;
        EXPECT_NEAR(u.clamped, c.clamped, 1e-9) << c.what;
    }
}

TEST(CpuUsage, AFailedReadAfterARealOneShowsNoUsage) {
    // A failed read counts as time 0 after a real reading. Taken as an
    // unsigned difference it would wrap to almost 2^64 and show a process
    // using the whole machine; it must show none, and never a negative usage.
    const int64_t t0 = 133'000'000'000'000'000;
    CpuUsage u = ComputeCpuUsage(1000, {t0, 5 * kSecond, 5 * kSecond}, {t0 + kSecond, 0, 0}, 2, 0);
    EXPECT_EQ(u.unclamped, 0);
    EXPECT_EQ(u.clamped, 0);
    // Only the part that went backwards is dropped.
    u = ComputeCpuUsage(1000, {t0, 5 * kSecond, 5 * kSecond}, {t0 + kSecond, 0, 6 * kSecond}, 2, 0);
    // Kernel time fell from 5 s to 0 and counts as nothing, while user time grew by 1 s: one
    // second of work over one second on two processors is 50.
    EXPECT_DOUBLE_EQ(u.unclamped, 50);
}

TEST(CpuUsage, ClampHandlesEveryDouble) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN is neither below 0 nor above 100, so two plain range comparisons would let it through;
    // it has to come out as 0.
    const std::pair<double, double> cases[] = {
        {-0.1, 0}, {0, 0}, {42.5, 42.5}, {100, 100}, {100.01, 100}, {nan, 0}, {inf, 100}, {-inf, 0},
    };
    for (auto [in, out] : cases) EXPECT_EQ(ClampPercent(in), out) << in;
}

TEST(ProcessTexts, CpuPercent) {
    // At least two digits, rounded to the nearest whole number: 5.4 gives 05 and 9.6 gives 10.
    const std::pair<double, const wchar_t*> cases[] = {
        {0, L"00"}, {5, L"05"}, {5.4, L"05"}, {9.6, L"10"}, {42, L"42"}, {100, L"100"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(CpuPercentText(in), out) << in;
}

TEST(ProcessTexts, CpuTime) {
    // Inputs are 100-ns units, so 3725.25e7 is 3725.25 s, or 1 h 2 min 5.250 s. Hours are not
    // padded and do not wrap at 24, and a negative time shows as zero.
    const std::pair<double, const wchar_t*> cases[] = {
        {0, L"0:00:00.000"},
        {59.9996e7, L"0:00:59.000"},  // the fraction rounds, the seconds do not carry
        {3725.25e7, L"1:02:05.250"},
        {3725.123e7, L"1:02:05.123"},
        {60e7, L"0:01:00.000"},
        {3599.5e7, L"0:59:59.500"},
        {3600e7, L"1:00:00.000"},
        {(100 * 3600 + 61) * 1e7, L"100:01:01.000"},
        {0.0004e7, L"0:00:00.000"},
        {-5e7, L"0:00:00.000"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(CpuTimeText(in), out) << in;
}

// Groups like an English locale and, like the system call, appends two
// decimals that the Windows side strips; here the grouping is handed the plain
// text only, so the fake returns the finished digits.
std::wstring EnglishGrouping(const std::wstring& plain) {
    std::wstring out;
    int n = 0;
    for (auto it = plain.rbegin(); it != plain.rend(); ++it, ++n) {
        // Walks from the last digit and puts a comma before every further group of three; the test
        // on n keeps one from landing after the last digit. For 1234 it places 4, 3 and 2, then a
        // comma, then 1.
        if (n && n % 3 == 0) out.insert(out.begin(), L',');
        out.insert(out.begin(), *it);
    }
    return out;
}

TEST(ProcessTexts, NumberFormatGroupingFromTheLocalesGrouping) {
    // In the locale's text a closing ";0" means the last group repeats, while in the resulting
    // number a closing 0 means it does not. So "3;0" becomes 3 and a bare "3" becomes 30; "3;2;0"
    // becomes 32, which groups as 12,34,56,789. Each group must be a single digit between
    // semicolons, and text that breaks the form yields no value.
    const std::pair<const wchar_t*, std::optional<uint32_t>> cases[] = {
        {L"3;0", 3u},     {L"3", 30u},      {L"3;2;0", 32u}, {L"3;2", 320u}, {L"0;0", 0u},
        {L"0", 0u},       {L"4;0", 4u},     {L"", std::nullopt}, {L"3;", std::nullopt},
        {L";3", std::nullopt}, {L"3,0", std::nullopt}, {L"33;0", std::nullopt}, {L"a", std::nullopt},
        {L"1;1;1;1;1;1;1;1;1", std::nullopt},
    };
    for (const auto& [text, grouping] : cases)
        EXPECT_EQ(NumberFormatGrouping(text), grouping) << std::string(text, text + std::wcslen(text));
}

TEST(ProcessTexts, GroupedNumbers) {
    std::vector<std::wstring> seen;
    NumberGrouping spy = [&](const std::wstring& plain) {
        seen.push_back(plain);
        return EnglishGrouping(plain);
    };
    // 0.4 and 0 both show as "0" but by different ways: 0.4 is positive and still goes through the
    // grouping.
    const std::pair<double, const wchar_t*> cases[] = {
        {0, L"0"},   {-1234, L"-1234"},  {999, L"999"}, {1234, L"1,234"}, {12345678, L"12,345,678"},
        {0.4, L"0"}, {1234.6, L"1,235"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(GroupedNumberText(in, spy), out) << in;
    // Values of 0 or less never reach the grouping; positive ones arrive as "%.0f".
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"999", L"1234", L"12345678", L"0", L"1235"}));
}

TEST(ProcessTexts, GroupingFailureKeepsPlainText) {
    // An empty result is how a grouping reports failure, and the digits must then be shown
    // ungrouped rather than lost.
    NumberGrouping failing = [](const std::wstring&) { return std::wstring(); };
    EXPECT_EQ(GroupedNumberText(123456, failing), L"123456");
    EXPECT_EQ(GroupedNumberText(123456, nullptr), L"123456");
}

TEST(ProcessTexts, Kilobytes) {
    NumberGrouping group = EnglishGrouping;
    struct Case {
        double bytes;
        const wchar_t* withUnit;
        const wchar_t* number;
    };
    // The largest input is not exact as a double: it becomes 2^64, and divided by 1024 that is
    // 2^54, the number expected here.
    const Case cases[] = {
        {0, L"0 KB", L"0"},
        {1024, L"1 KB", L"1"},
        {1536, L"2 KB", L"2"},  // rounds half to even in printf: 1.5 -> 2
        {12'345 * 1024.0, L"12,345 KB", L"12,345"},
        {18446744073709551615.0, L"18,014,398,509,481,984 KB", L"18,014,398,509,481,984"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KilobytesText(c.bytes, group), c.withUnit) << c.bytes;
        EXPECT_EQ(KilobytesNumberText(c.bytes, group), c.number) << c.bytes;
    }
}

TEST(ProcessTexts, Deltas) {
    struct Case {
        double oldValue, newValue;
        const wchar_t* workingSet;
        const wchar_t* pageFaults;
    };
    // No change gives an empty text, not a zero. A change too small to fill a kilobyte still
    // shows, as "0 KB": 1000 to 1001 is 1/1024 KB. Both functions get the same pairs, but only the
    // working set is divided by 1024.
    const Case cases[] = {
        {4096, 4096, L"", L""},
        {4096, 8192, L"4 KB", L"4096"},
        {8192, 4096, L"-4 KB", L"-4096"},
        {0, 1024.0 * 1024 * 1024 * 5, L"5242880 KB", L"5368709120"},  // never grouped
        {1000, 1001, L"0 KB", L"1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WorkingSetDeltaText(c.oldValue, c.newValue), c.workingSet) << c.oldValue;
        EXPECT_EQ(PageFaultDeltaText(c.oldValue, c.newValue), c.pageFaults) << c.oldValue;
    }
}

TEST(ProcessTexts, IoCountsInFull) {
    // The second value is 2^32 + 5 and would read 5 if cut to 32 bits; the last is the largest
    // 64-bit number, which a double could not hold exactly.
    const std::pair<uint64_t, const wchar_t*> cases[] = {
        {0, L"0"},
        {4294967296ull + 5, L"4294967301"},
        {18446744073709551615ull, L"18446744073709551615"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(IoCountText(in), out) << in;
}

TEST(ProcessTexts, PriorityClassNames) {
    // The whole value must match. 0x8080 holds the bits of both High and Above Normal, and testing
    // single bits would give it one of those names.
    const std::pair<uint32_t, const wchar_t*> cases[] = {
        {256, L"Realtime"},
        {128, L"High"},
        {0x8000, L"Above Normal"},
        {32, L"Normal"},
        {0x4000, L"Below Normal"},
        {64, L"Low"},
        {0, L"N/A"},
        {0x8080, L"N/A"},
        {1, L"N/A"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(PriorityClassName(in), out) << in;
}

TEST(ProcessTexts, FileNameOfPath) {
    // Only the backslash separates: a path written with forward slashes alone comes back whole,
    // and one that ends in a backslash has an empty name.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\Windows\\System32\\svchost.exe", L"svchost.exe"},
        {L"svchost.exe", L"svchost.exe"},
        {L"C:\\Program Files\\", L""},
        {L"\\", L""},
        {L"", L""},
        {L"Z:\\tmp\\测试\\程序.exe", L"程序.exe"},
        {L"C:/mixed/slash\\a.exe", L"a.exe"},
        {L"C:/only/forward.exe", L"C:/only/forward.exe"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(FileNameOfPath(in), out);
}

TEST(CounterNames, InstanceNames) {
    struct Case {
        const wchar_t* name;
        int32_t index;
        uint32_t pid;
        const wchar_t* instance;
    };
    // A final .exe goes first, in any letter case, and then "#" and the index follow unless the
    // index is 0: svchost.exe with index 12 is svchost#12. The system's own entries are
    // exceptions: process 0 is called Idle, and System stays bare even with index 3.
    const Case cases[] = {
        {L"svchost.exe", 0, 100, L"svchost"},
        {L"svchost.exe", 1, 104, L"svchost#1"},
        {L"svchost.exe", 12, 108, L"svchost#12"},
        {L"NOTEPAD.EXE", 0, 100, L"NOTEPAD"},
        {L"Setup.Exe", 2, 100, L"Setup#2"},
        {L"archive.exe.bak", 0, 100, L"archive.exe.bak"},  // only a final .exe goes
        {L"tool.com", 0, 100, L"tool.com"},
        {L".exe", 0, 100, L""},
        {L"exe", 0, 100, L"exe"},
        {L"System Idle Process", 0, 0, L"Idle"},
        {L"System", 0, 4, L"System"},
        {L"System", 3, 4, L"System"},
        {L"程序.exe", 1, 100, L"程序#1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CounterInstanceName(c.name, c.index, c.pid), c.instance) << c.name;
}

TEST(CounterNames, Paths) {
    // The instance name goes between the parentheses as it is, with its "#1", so that several
    // processes of one name stay apart.
    EXPECT_EQ(PrivateWorkingSetCounterPath(L"svchost#1"),
              L"\\Process(svchost#1)\\Working Set - Private");
    EXPECT_EQ(WorkingSetCounterPath(L"Idle"), L"\\Process(Idle)\\Working Set");
}

// Compares by character code, where a space comes before every digit; the padded columns rely on
// that to put shorter numbers first.
int Ordinal(const std::wstring& a, const std::wstring& b) {
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

TEST(DetailSort, ColumnKinds) {
    // The two properties are independent: columns 3 and 17 compare as text yet take part in the
    // periodic sort, while 2, 5 and 30 are skipped though they compare as padded numbers.
    const std::vector<int> textColumns = {0, 1, 3, 4, 17, 28, 29, 31, 32};
    const std::vector<int> skipped = {0, 1, 2, 4, 5, 28, 29, 30, 31, 32};
    // Going through every column also catches one that wrongly has a property, not just one that
    // lacks it.
    for (int column = 0; column < kDetailColumnCount; ++column) {
        const bool isText =
            std::find(textColumns.begin(), textColumns.end(), column) != textColumns.end();
        const bool isSkipped = std::find(skipped.begin(), skipped.end(), column) != skipped.end();
        EXPECT_EQ(ComparesAsText(column), isText) << column;
        EXPECT_EQ(SkipsPeriodicSort(column), isSkipped) << column;
    }
}

TEST(DetailSort, PaddedText) {
    // Spaces are added on the left up to 16 characters; longer text is neither padded nor cut.
    EXPECT_EQ(PaddedSortText(L"8"), std::wstring(15, L' ') + L"8");
    EXPECT_EQ(PaddedSortText(L""), std::wstring(16, L' '));
    EXPECT_EQ(PaddedSortText(L"1234567890123456"), L"1234567890123456");
    EXPECT_EQ(PaddedSortText(L"12345678901234567"), L"12345678901234567");
}

TEST(DetailSort, NumbersOrderByMagnitudeInPaddedColumns) {
    struct Case {
        int column;
        const wchar_t* a;
        const wchar_t* b;
        int ascending;  // sign of the ascending result
    };
    // Padding makes text order follow magnitude. In column 2 "8" gets 15 spaces and "12" gets 14,
    // so they first differ where one has a space and the other a 1, and 8 comes first. Column 0 is
    // not padded, and there "12" precedes "8". Column 17 orders by the words, so High precedes
    // Normal because H precedes N, not by priority.
    const Case cases[] = {
        {2, L"8", L"12", -1},    // PID: 8 before 12
        {0, L"8", L"12", 1},     // Name: plain text order
        {6, L"05", L"100", -1},  // CPU
        {8, L"9,999 KB", L"10,000 KB", -1},
        {10, L"", L"4 KB", -1},  // an empty delta sorts first
        {25, L"4294967301", L"999", 1},
        {7, L"0:00:59.000", L"1:02:05.250", -1},
        {17, L"High", L"Normal", -1},
        {2, L"12", L"12", 0},
        // longer than 16: compared as they stand
        {25, L"12345678901234567", L"99999999999999999", -1},
    };
    for (const Case& c : cases) {
        // Only the sign of a comparison is promised, so its size is dropped before comparing.
        auto sign = [](int v) { return (v > 0) - (v < 0); };
        EXPECT_EQ(sign(CompareColumnTexts(c.column, c.a, c.b, true, Ordinal)), c.ascending)
            << c.column << " " << c.ascending;
        // Descending order must be the exact mirror of ascending, with equal texts still giving 0.
        EXPECT_EQ(sign(CompareColumnTexts(c.column, c.a, c.b, false, Ordinal)), -c.ascending)
            << c.column;
    }
}

TEST(DetailSort, PassesSystemComparisonThePaddedTexts) {
    std::vector<std::pair<std::wstring, std::wstring>> seen;
    TextCompare spy = [&](const std::wstring& a, const std::wstring& b) {
        seen.emplace_back(a, b);
        return 0;
    };
    // Column 2 must arrive padded to 16 characters, column 29 untouched with its inner space.
    CompareColumnTexts(2, L"8", L"12", true, spy);
    CompareColumnTexts(29, L"a b", L"c", true, spy);
    // Stops the test here if a call is missing, since the lines below index into the list.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, std::wstring(15, L' ') + L"8");
    EXPECT_EQ(seen[0].second, std::wstring(14, L' ') + L"12");
    EXPECT_EQ(seen[1].first, L"a b");
    EXPECT_EQ(seen[1].second, L"c");
}

// A 64-bit process has DEP whatever the policy query says (it fails there);
// a 32-bit one reads the flags bit by bit: the second bit is about thunk
// emulation, not about DEP itself.
TEST(DepColumn, FromBitnessAndPolicyFlags) {
    struct Case {
        const char* what;
        ProcessBits bits;
        std::optional<uint32_t> flags;
        const wchar_t* text;
    };
    // For a process not known to be 64-bit only the lowest flag bit decides: 3 has it and reads
    // Enabled, 2 does not and reads Disabled. A failed query there counts as Disabled.
    const Case cases[] = {
        {"64-bit, query failed", ProcessBits::k64, std::nullopt, L"Enabled"},
        {"64-bit, flags 0 from a system that answers anyway", ProcessBits::k64, 0u, L"Enabled"},
        {"32-bit, enabled", ProcessBits::k32, 1u, L"Enabled"},
        {"32-bit, enabled and thunk emulation off", ProcessBits::k32, 3u, L"Enabled"},
        {"32-bit, thunk bit alone", ProcessBits::k32, 2u, L"Disabled"},
        {"32-bit, off", ProcessBits::k32, 0u, L"Disabled"},
        {"32-bit, query failed", ProcessBits::k32, std::nullopt, L"Disabled"},
        {"unknown bitness (no handle)", ProcessBits::kUnknown, std::nullopt, L"Disabled"},
        {"unknown bitness, enabled flags", ProcessBits::kUnknown, 3u, L"Enabled"},
    };
    for (const Case& c : cases) EXPECT_EQ(DepPolicyText(c.bits, c.flags), c.text) << c.what;
}

// The Disk figure counts bytes: a process that writes 4 MB in a thousand
// small writes moved 4 MB, not a thousand bytes.
TEST(ProcessIo, DiskIsBytesReadPlusBytesWritten) {
    struct Case {
        const char* what;
        IoTransferBytes io;
        uint64_t disk, all;
    };
    // The three counts are read, written and other: 1000, 2000 and 500 give 3000 for the disk and
    // 3500 for everything. The last case goes past 32 bits, so a sum kept in a narrower type would
    // fail.
    const Case cases[] = {
        {"writes only", {0, 4u << 20, 0}, 4u << 20, 4u << 20},
        {"reads only", {3u << 20, 0, 0}, 3u << 20, 3u << 20},
        {"reads, writes and other", {1000, 2000, 500}, 3000, 3500},
        {"above 4 GiB", {5ull << 30, 1ull << 30, 7}, 6ull << 30, (6ull << 30) + 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DiskBytes(c.io), c.disk) << c.what;
        EXPECT_EQ(AllTransferBytes(c.io), c.all) << c.what;
    }
}

}  // namespace
}  // namespace veyra
