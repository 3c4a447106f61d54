#include "views/services/service_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace veyra {
namespace {

struct GroupCase {
    const wchar_t* path;
    const wchar_t* group;
};

class ServiceGroup : public ::testing::TestWithParam<GroupCase> {};

TEST_P(ServiceGroup, IsWhatFollowsTheFirstSwitchK) {
    EXPECT_EQ(ServiceGroupOfBinaryPath(GetParam().path), GetParam().group);
}

INSTANTIATE_TEST_SUITE_P(
    BinaryPaths, ServiceGroup,
    ::testing::Values(
        GroupCase{L"C:\\Windows\\system32\\svchost.exe -k netsvcs", L"netsvcs"},
        GroupCase{L"C:\\Windows\\system32\\svchost.exe -k LocalServiceNetworkRestricted -p",
                  L"LocalServiceNetworkRestricted -p"},
        // No switch, no group.
        GroupCase{L"C:\\Windows\\system32\\spoolsv.exe", L""},
        GroupCase{L"", L""},
        // Only the first "-k" counts; the character after it goes whatever it is.
        GroupCase{L"svchost.exe -k a -k b", L"a -k b"},
        GroupCase{L"svchost.exe -k\tgroup", L"group"},
        GroupCase{L"svchost.exe -kgroup", L"roup"},
        // A path ending in the switch, or in the switch and its separator.
        GroupCase{L"svchost.exe -k", L""},
        GroupCase{L"svchost.exe -k ", L""},
        // The switch is found anywhere, also inside a folder name.
        GroupCase{L"C:\\my-kit\\svc.exe", L"t\\svc.exe"}));

TEST(ServiceTexts, StatesOneToSevenHaveTheirOwnTextOthersTheUnknownOne) {
    const std::vector<std::pair<uint32_t, int>> cases = {
        {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6},
        {0, 7}, {8, 7}, {0xFFFFFFFFu, 7},
    };
    for (const auto& [state, index] : cases) EXPECT_EQ(ServiceStateTextIndex(state), index) << state;
}

TEST(ServiceTexts, StartTypesZeroToFourHaveTheirOwnTextOthersTheUnknownOne) {
    const std::vector<std::pair<uint32_t, int>> cases = {
        {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {0x80000000u, 5},
    };
    for (const auto& [type, index] : cases) EXPECT_EQ(StartTypeTextIndex(type), index) << type;
}

TEST(ServiceTexts, PidCellIsEmptyForZero) {
    EXPECT_EQ(ServicePidText(0), L"");
    EXPECT_EQ(ServicePidText(4), L"4");
    EXPECT_EQ(ServicePidText(123456), L"123456");
}

TEST(ServiceTexts, SearchTextJoinsNameAndDisplayNameWithOneSpace) {
    EXPECT_EQ(ServiceSearchText(L"Spooler", L"Print Spooler"), L"Spooler Print Spooler");
    EXPECT_EQ(ServiceSearchText(L"x", L""), L"x ");
}

int Ordinal(const std::wstring& a, const std::wstring& b) { return a.compare(b); }

// Sorts cells the way the list does and returns them in the new order.
std::vector<std::wstring> Sorted(std::vector<std::wstring> cells, int column, bool ascending) {
    std::stable_sort(cells.begin(), cells.end(), [&](const std::wstring& a, const std::wstring& b) {
        return CompareServiceCells(column, a, b, ascending, Ordinal) < 0;
    });
    return cells;
}

TEST(ServiceSort, PidsCompareAsNumbersWithEmptyAsZero) {
    const std::vector<std::wstring> cells = {L"1200", L"", L"88", L"4", L"", L"10000"};
    EXPECT_EQ(Sorted(cells, kServiceColPid, true),
              (std::vector<std::wstring>{L"", L"", L"4", L"88", L"1200", L"10000"}));
    EXPECT_EQ(Sorted(cells, kServiceColPid, false),
              (std::vector<std::wstring>{L"10000", L"1200", L"88", L"4", L"", L""}));
    // As texts the order would differ: the number column must not use them.
    EXPECT_GT(Ordinal(L"88", L"1200"), 0);
}

TEST(ServiceSort, PidValuesNeverOverflow) {
    EXPECT_EQ(ServicePidValue(L""), 0);
    EXPECT_EQ(ServicePidValue(L"abc"), 0);
    EXPECT_EQ(ServicePidValue(L"42abc"), 42);
    EXPECT_EQ(ServicePidValue(L"-5"), -5);
    EXPECT_EQ(ServicePidValue(L"4294967295"), 4294967295LL);
    EXPECT_LT(CompareServiceCells(kServiceColPid, L"-2147483648", L"2147483647", true, Ordinal), 0);
    // A run of digits far too long to be a pid still gives a number.
    EXPECT_GT(ServicePidValue(std::wstring(400, L'9')), 0);
}

TEST(ServiceSort, OtherColumnsUseTheTextComparisonBothWays) {
    for (int column : {kServiceColName, kServiceColDescription, kServiceColStatus,
                       kServiceColStartType, kServiceColGroup}) {
        int calls = 0;
        const TextComparison counting = [&](const std::wstring& a, const std::wstring& b) {
            ++calls;
            return Ordinal(a, b);
        };
        EXPECT_LT(CompareServiceCells(column, L"88", L"9", true, counting), 0) << column;
        EXPECT_GT(CompareServiceCells(column, L"88", L"9", false, counting), 0) << column;
        EXPECT_EQ(CompareServiceCells(column, L"x", L"x", false, counting), 0) << column;
        EXPECT_EQ(calls, 3) << column;
    }
}

}  // namespace
}  // namespace veyra
