/*
 * Exercises the logic behind a list of users, their sessions and their processes, without creating
 * a window: which sessions are listed, what a session change writes, how rows sort and how figures
 * become text. Sorting rests on one comparator that groups rows by user, puts the session row
 * first and only then compares texts. Because figures are compared as padded text, their format
 * matters to the order as well as to the display. The disk rate is returned as a number beside its
 * text, since the network estimate takes a disk rate as input.
 */
#include "views/users/users_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace veyra {
namespace {

TEST(UserSessions, OnlyActiveAndDisconnectedSessionsBesideSessionZeroAreListed) {
    EXPECT_TRUE(IsListedSession(1, kWtsActive));
    EXPECT_TRUE(IsListedSession(2, kWtsDisconnected));
    EXPECT_FALSE(IsListedSession(0, kWtsActive));
    EXPECT_FALSE(IsListedSession(0, kWtsDisconnected));
    // The gaps in this list, 0 and 4, are the values Windows gives WTSActive and WTSDisconnected.
    for (int state : {1, 2, 3, 5, 6, 7, 8, 9}) EXPECT_FALSE(IsListedSession(1, state)) << state;
    EXPECT_EQ(SessionStateText(kWtsActive), L"Active");
    EXPECT_EQ(SessionStateText(kWtsDisconnected), L"Disconnected");
    EXPECT_EQ(SessionStateText(1), L"");
}

TEST(UserSessions, ChangeCodesWriteTheirStateText) {
    // nullopt differs from an empty text: such a code supplies no state text at all, so there is
    // nothing to write.
    const std::vector<std::pair<int, std::optional<std::wstring>>> cases = {
        {1, std::nullopt},           {2, L"Disconnected"}, {3, L"Active"},
        {4, L"Disconnected"},        {5, std::nullopt},    {6, std::nullopt},
        {7, L"Locked"},              {8, L"Active"},       {9, std::nullopt},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(SessionChangeStateText(code), text) << code;
}

TEST(UserSort, NumbersAreRightAlignedToSixteenCharacters) {
    // "12.5 MB" has 7 characters, so 9 spaces fill it to 16. With equal widths, units and decimals
    // the digits line up, and comparing character by character orders figures by value.
    EXPECT_EQ(RightAligned16(L"12.5 MB"), std::wstring(9, L' ') + L"12.5 MB");
    EXPECT_EQ(RightAligned16(L""), std::wstring(16, L' '));
    // Padding only adds. A text longer than 16 characters comes back uncut and no longer lines up
    // with the others.
    EXPECT_EQ(RightAligned16(std::wstring(20, L'x')), std::wstring(20, L'x'));
    for (int column : {0, 2, 3, 4}) EXPECT_TRUE(UserColumnComparesPlainText(column)) << column;
    for (int column : {1, 5, 6, 7, 8}) EXPECT_FALSE(UserColumnComparesPlainText(column)) << column;
}

// Compares code units, so the expected orders don't depend on the locale; the sign of the result
// is what counts.
int Ordinal(const std::wstring& a, const std::wstring& b) { return a.compare(b); }

// A small list: two users, each with a session row and processes; the second
// user's session is expanded and listed first, as a log-on would put it.
std::vector<UserSortRow> Rows() {
    return {
        {L"zoe", kUserRowExpanded, L"Active"},
        {L"zoe", kUserRowProcess, L"9.0 MB"},
        {L"zoe", kUserRowProcess, L"120.0 MB"},
        {L"adam", kUserRowExpanded, L"Disconnected"},
        {L"adam", kUserRowProcess, L"30.5 MB"},
        {L"adam", kUserRowProcess, L"4.0 MB"},
    };
}

// Takes the rows by value, so sorting leaves the caller's list alone. The sort needs a consistent
// "less than" from the comparator, and rows that compare equal keep their input order.
std::vector<std::wstring> Order(std::vector<UserSortRow> rows, int column, bool ascending) {
    std::stable_sort(rows.begin(), rows.end(), [&](const UserSortRow& a, const UserSortRow& b) {
        return CompareUserRows(a, b, column, ascending, Ordinal) < 0;
    });
    std::vector<std::wstring> order;
    for (const UserSortRow& r : rows) order.push_back(r.userName + L"/" + r.text);
    return order;
}

TEST(UserSort, SessionRowLeadsItsGroupAndGroupsFollowTheDirection) {
    // In adam's group "4.0 MB" gets 10 leading spaces and "30.5 MB" gets 9, so the tenth character
    // is a space against '3' and 4.0 comes first. Unpadded, '3' before '4' would reverse them.
    EXPECT_EQ(Order(Rows(), kUserColMemory, true),
              (std::vector<std::wstring>{L"adam/Disconnected", L"adam/4.0 MB", L"adam/30.5 MB",
                                         L"zoe/Active", L"zoe/9.0 MB", L"zoe/120.0 MB"}));
    // Descending turns groups and figures round, but not the session rows.
    EXPECT_EQ(Order(Rows(), kUserColMemory, false),
              (std::vector<std::wstring>{L"zoe/Active", L"zoe/120.0 MB", L"zoe/9.0 MB",
                                         L"adam/Disconnected", L"adam/30.5 MB", L"adam/4.0 MB"}));
}

TEST(UserSort, KindDecidesOnlyWithinOneUser) {
    const UserSortRow session{L"bob", kUserRowCollapsed, L"zzz"};
    const UserSortRow expanded{L"bob", kUserRowExpanded, L"aaa"};
    const UserSortRow process{L"bob", kUserRowProcess, L"aaa"};
    const UserSortRow otherProcess{L"amy", kUserRowProcess, L"zzz"};
    // The signs must be the same in both directions, so the direction may not be applied to the
    // kind. The kind also goes before the text: the collapsed row "zzz" precedes the expanded row
    // "aaa".
    for (bool ascending : {true, false}) {
        EXPECT_LT(CompareUserRows(session, process, kUserColName, ascending, Ordinal), 0);
        EXPECT_GT(CompareUserRows(process, session, kUserColName, ascending, Ordinal), 0);
        EXPECT_LT(CompareUserRows(session, expanded, kUserColName, ascending, Ordinal), 0);
        EXPECT_EQ(CompareUserRows(process, process, kUserColCpu, ascending, Ordinal), 0);
    }
    // Across users the user name decides, whatever the kinds.
    EXPECT_GT(CompareUserRows(session, otherProcess, kUserColName, true, Ordinal), 0);
    EXPECT_LT(CompareUserRows(session, otherProcess, kUserColName, false, Ordinal), 0);
}

TEST(UserSort, NameColumnComparesTextsAsTheyAre) {
    // Plain comparison: "10" before "9"; right-aligned it would be the other way.
    const UserSortRow a{L"u", kUserRowProcess, L"10"};
    const UserSortRow b{L"u", kUserRowProcess, L"9"};
    EXPECT_LT(CompareUserRows(a, b, kUserColName, true, Ordinal), 0);
    // Padded, the texts begin with 14 and 15 spaces. At the fifteenth character '1' meets a space
    // and is greater, so 10 follows 9.
    EXPECT_GT(CompareUserRows(a, b, kUserColCpu, true, Ordinal), 0);
}

TEST(UserSort, ProcessRowsTakeTheSessionTextOfColumnsOneToFour) {
    std::vector<UserSortRow> rows = {
        {L"u", kUserRowProcess, L"orphan"},  // no session row above: unchanged
        {L"u", kUserRowExpanded, L"2"},
        {L"u", kUserRowProcess, L""},
        {L"v", kUserRowCollapsed, L"5"},
        {L"v", kUserRowExpanded, L"7"},
        {L"v", kUserRowProcess, L"x"},
    };
    // The copy is changed in place, so the original rows stay fresh for the columns tested below.
    std::vector<UserSortRow> copy = rows;
    CopySessionTextsToProcessRows(kUserColId, copy);
    EXPECT_EQ(copy[0].text, L"orphan");
    EXPECT_EQ(copy[2].text, L"2");
    // Two session rows stand above this one, "5" and "7"; the nearer one supplies the text.
    EXPECT_EQ(copy[5].text, L"7");
    for (int column : {kUserColName, kUserColCpu, kUserColNetwork}) {
        std::vector<UserSortRow> same = rows;
        CopySessionTextsToProcessRows(column, same);
        EXPECT_EQ(same[2].text, L"") << column;
        EXPECT_EQ(same[5].text, L"x") << column;
    }
}

TEST(UserCells, ProcessNameIsTheDescriptionUnlessItIsBlank) {
    const struct {
        const wchar_t* description;
        const wchar_t* image;
        const wchar_t* expected;
    } cases[] = {
        {L"Veyra test helper", L"vhelper.exe", L"Veyra test helper"},
        {L" padded ", L"x.exe", L" padded "},
        {L"", L"notepad.exe", L"notepad"},
        {L"   ", L"notepad.exe", L"notepad"},
        {L"", L"ab", L""},
    };
    // A description of spaces only counts as blank, but one with letters keeps its padding. "ab",
    // too short to hold an extension such as ".exe", gives an empty text and not itself.
    for (const auto& c : cases) EXPECT_EQ(UserProcessDisplayName(c.description, c.image), c.expected) << c.image;
}

TEST(UserCells, CpuAndMemoryTexts) {
    EXPECT_EQ(UserCpuText(0), L"0.00%");
    EXPECT_EQ(UserCpuText(12.345), L"12.35%");
    EXPECT_EQ(UserCpuText(130.0), L"130.00%");  // not clamped
    EXPECT_EQ(UserMemoryText(0), L"0.0 MB");
    EXPECT_EQ(UserMemoryText(1536.0 * 1024), L"1.5 MB");
    // 10 GB is still written in MB, 10 * 1024 = 10240. A change of unit would break the order of
    // texts compared after padding.
    EXPECT_EQ(UserMemoryText(10.0 * 1024 * 1024 * 1024), L"10240.0 MB");
}

TEST(UserCells, DiskRateBelowOneHundredthShowsZeroButStillCountsForTheNetwork) {
    const struct {
        uint64_t bytes, baseline;
        double interval;
        const wchar_t* text;
        double perSecond;
    } cases[] = {
        {3 * 1048576ull, 1048576ull, 2.0, L"1.00 MB/s", 1048576.0},
        {5000, 0, 1.0, L"0.00 MB/s", 5000.0},         // 0.0048 MB/s
        {10486, 0, 1.0, L"0.01 MB/s", 10486.0},       // just above 0.01
        {1048576ull * 8, 0, 4.0, L"2.00 MB/s", 2097152.0},
        {100, 100, 1.0, L"0.00 MB/s", 0.0},
    };
    for (const auto& c : cases) {
        // The rate is (bytes - baseline) / interval: (3145728 - 1048576) / 2 = 1048576 bytes per
        // second, shown as 1.00 MB/s. The number keeps what the text loses, as with 5000 bytes per
        // second shown as 0.00.
        const UserDiskSample s = UserDisk(c.bytes, c.baseline, c.interval);
        EXPECT_EQ(s.text, c.text) << c.bytes;
        EXPECT_DOUBLE_EQ(s.bytesPerSecond, c.perSecond) << c.bytes;
    }
}

// The estimate is (transfer rate - disk rate) * 0.9 / 1024. The disk goes off before the tenth:
// (20480 - 10240) * 0.9 / 1024 = 9.00, while taking the tenth first would give 8.00.
TEST(UserCells, NetworkEstimateLeavesOutTheDiskAndATenth) {
    // 20480 bytes in 1 s, none of it disk: 0.9 * 20 KB.
    EXPECT_EQ(UserNetworkText(20480, 0, 1.0, 0), L"18.00 KB/s");
    // Half of it explained by the disk.
    EXPECT_EQ(UserNetworkText(20480, 0, 1.0, 10240), L"9.00 KB/s");
    // More disk than transfer: negative, shown as none.
    EXPECT_EQ(UserNetworkText(1000, 0, 1.0, 5000), L"0.00 KB/s");
    EXPECT_EQ(UserNetworkText(0, 0, 1.0, 0), L"0.00 KB/s");
    // Spread over a four-second tick.
    EXPECT_EQ(UserNetworkText(40960, 0, 4.0, 0), L"9.00 KB/s");
}

TEST(UserCells, HeaderTotalsTruncateCpuAndMemoryRoundTheRestAndFitFourCharacters) {
    const struct {
        int column;
        double percent;
        const wchar_t* text;
    } cases[] = {
        {kUserColCpu, 12.9, L"12%"},      {kUserColMemory, 99.99, L"99%"},  {kUserColDisk, 12.6, L"13%"},
        {kUserColNetwork, 0.4, L"0%"},    {kUserColCpu, 100.0, L"100%"},    {kUserColDisk, 1234.0, L"1234"},
        {kUserColMemory, 100.0, L"100%"},
    };
    // "100%" just fills the four characters; 1234 percent needs five, so the percent sign is what
    // gets cut. Rounding differs by column: 12.9 for the CPU gives 12, 12.6 for the disk gives 13.
    for (const auto& c : cases) EXPECT_EQ(UserHeaderTotalText(c.column, c.percent), c.text) << c.column << " " << c.percent;
}

}  // namespace
}  // namespace veyra
