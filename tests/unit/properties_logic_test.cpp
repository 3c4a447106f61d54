#include "properties/head_sort_rule.h"
#include "properties/process_perf_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace veyra {
namespace {

TEST(HeadSortState, SameHeadingTogglesOtherHeadingStartsAscending) {
    struct Step {
        int click;
        int column;
        bool ascending;
    };
    const std::vector<Step> steps = {
        {2, 2, true},   // first click: ascending
        {2, 2, false},  // same heading: descending
        {2, 2, true},   // and back
        {2, 2, false},  // and again
        {0, 0, true},   // another heading, even while descending: ascending
        {2, 2, true},   // back to the earlier one: ascending again, not its old direction
        {0, 0, true},   // another heading
        {0, 0, false},  // the same once more
    };
    HeadSortState s;
    EXPECT_EQ(s.column(), HeadSortState::kNoColumn);
    EXPECT_TRUE(s.ascending);
    for (size_t i = 0; i < steps.size(); ++i) {
        s.Click(steps[i].click);
        EXPECT_EQ(s.column(), steps[i].column) << "step " << i;
        EXPECT_EQ(s.ascending, steps[i].ascending) << "step " << i;
    }
}

TEST(HeadSortState, AClickOnColumn0BeforeAnySortIsAscending) {
    // The initial fill sorts by column 0 through the click rule.
    HeadSortState s;
    s.Click(0);
    EXPECT_EQ(s.column(), 0);
    EXPECT_TRUE(s.ascending);
}

TEST(CompareHeadSortTexts, DescendingNegatesEvenTheExtremes) {
    const auto answer = [](int value) {
        return [value](const std::wstring&, const std::wstring&) { return value; };
    };
    struct Case {
        int system;
        int ascending;
        int descending;
    };
    const Case cases[] = {{-5, -1, 1}, {0, 0, 0}, {7, 1, -1}, {INT_MIN, -1, 1}, {INT_MAX, 1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(CompareHeadSortTexts(L"a", L"b", true, answer(c.system)), c.ascending)
            << c.system;
        EXPECT_EQ(CompareHeadSortTexts(L"a", L"b", false, answer(c.system)), c.descending)
            << c.system;
    }
}

TEST(CompareHeadSortTexts, PassesTheTextsInOrder) {
    const auto compare = [](const std::wstring& a, const std::wstring& b) { return a.compare(b); };
    EXPECT_LT(CompareHeadSortTexts(L"kernel32.dll", L"ntdll.dll", true, compare), 0);
    EXPECT_GT(CompareHeadSortTexts(L"kernel32.dll", L"ntdll.dll", false, compare), 0);
}

TEST(ProcessPerfFormat, KilobytesAreARightShiftBy10) {
    struct Case {
        uint64_t bytes;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, L"0 K"},
        {1023, L"0 K"},
        {1024, L"1 K"},
        {2047, L"1 K"},
        {123456789, L"120563 K"},
        // 4 TiB and more: wider than 32 bits even after the shift.
        {uint64_t{1} << 52, L"4398046511104 K"},
        {~uint64_t{0}, L"18014398509481983 K"},
    };
    for (const Case& c : cases) EXPECT_EQ(KilobytesShiftText(c.bytes), c.text) << c.bytes;
}

TEST(ProcessPerfFormat, CountsShowInFull) {
    struct Case {
        uint64_t value;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, L"0"},
        {4294967295u, L"4294967295"},
        {4294967296u, L"4294967296"},
        {~uint64_t{0}, L"18446744073709551615"},
    };
    for (const Case& c : cases) EXPECT_EQ(CountText(c.value), c.text) << c.value;
}

TEST(ProcessPerfFormat, PrivateAndShareableWorkingSet) {
    EXPECT_EQ(KilobytesRoundedText(0), L"0 K");
    EXPECT_EQ(KilobytesRoundedText(1536), L"2 K");  // rounded, unlike the shifted counters
    EXPECT_EQ(KilobytesRoundedText(1535), L"1 K");
    EXPECT_EQ(KilobytesRoundedText(-4096), L"0 K");
    EXPECT_EQ(ShareableKilobytesText(8192 * 1024, 2048 * 1024.0), L"6144 K");
    // A working set that is all private shares nothing.
    EXPECT_EQ(ShareableKilobytesText(8192 * 1024, 8192 * 1024.0), L"0 K");
    // No private figure (it could not be read): all of it counts as shareable.
    EXPECT_EQ(ShareableKilobytesText(8192 * 1024, 0), L"8192 K");
    // The private part read a moment later than a smaller working set.
    EXPECT_EQ(ShareableKilobytesText(4096, 8192), L"0 K");
}

}  // namespace
}  // namespace veyra
