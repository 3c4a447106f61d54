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
    for (int state : {1, 2, 3, 5, 6, 7, 8, 9}) EXPECT_FALSE(IsListedSession(1, state)) << state;
    EXPECT_EQ(SessionStateText(kWtsActive), L"Active");
    EXPECT_EQ(SessionStateText(kWtsDisconnected), L"Disconnected");
    EXPECT_EQ(SessionStateText(1), L"");
}

TEST(UserSessions, ChangeCodesWriteTheirStateText) {
    const std::vector<std::pair<int, std::optional<std::wstring>>> cases = {
        {1, std::nullopt},           {2, L"Disconnected"}, {3, L"Active"},
        {4, L"Disconnected"},        {5, std::nullopt},    {6, std::nullopt},
        {7, L"Locked"},              {8, L"Active"},       {9, std::nullopt},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(SessionChangeStateText(code), text) << code;
}

TEST(UserSort, NumbersAreRightAlignedToSixteenCharacters) {
    EXPECT_EQ(RightAligned16(L"12.5 MB"), std::wstring(9, L' ') + L"12.5 MB");
    EXPECT_EQ(RightAligned16(L""), std::wstring(16, L' '));
    EXPECT_EQ(RightAligned16(std::wstring(20, L'x')), std::wstring(20, L'x'));
    for (int column : {0, 2, 3, 4}) EXPECT_TRUE(UserColumnComparesPlainText(column)) << column;
    for (int column : {1, 5, 6, 7, 8}) EXPECT_FALSE(UserColumnComparesPlainText(column)) << column;
}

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

std::vector<std::wstring> Order(std::vector<UserSortRow> rows, int column, bool ascending) {
    std::stable_sort(rows.begin(), rows.end(), [&](const UserSortRow& a, const UserSortRow& b) {
        return CompareUserRows(a, b, column, ascending, Ordinal) < 0;
    });
    std::vector<std::wstring> order;
    for (const UserSortRow& r : rows) order.push_back(r.userName + L"/" + r.text);
    return order;
}

TEST(UserSort, SessionRowLeadsItsGroupAndGroupsFollowTheDirection) {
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
    std::vector<UserSortRow> copy = rows;
    CopySessionTextsToProcessRows(kUserColId, copy);
    EXPECT_EQ(copy[0].text, L"orphan");
    EXPECT_EQ(copy[2].text, L"2");
    EXPECT_EQ(copy[5].text, L"7");
    for (int column : {kUserColName, kUserColCpu, kUserColNetwork}) {
        std::vector<UserSortRow> same = rows;
        CopySessionTextsToProcessRows(column, same);
        EXPECT_EQ(same[2].text, L"") << column;
        EXPECT_EQ(same[5].text, L"x") << column;
    }
}

}  // namespace
}  // namespace veyra
