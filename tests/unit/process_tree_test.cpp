#include "views/details/process_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <optional>

namespace veyra {
namespace {

// A system as the tree walk sees it: the table's records and the live parent
// of every process that can still be opened. Pids missing from `live` have
// ended (or cannot be opened).
struct TreeCase {
    const char* name;
    std::vector<ProcessLink> records;  // ascending pid order, as the table walks
    std::map<uint32_t, uint32_t> live;
    uint32_t root;
    std::vector<uint32_t> expected;

    friend void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }
};

class ProcessTreeCases : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ProcessTreeCases, EndsTheRightProcessesInOrder) {
    const TreeCase& c = GetParam();
    std::map<uint32_t, int> asked;
    const ParentQuery parentOf = [&](uint32_t pid) -> std::optional<uint32_t> {
        ++asked[pid];
        auto it = c.live.find(pid);
        if (it == c.live.end()) return std::nullopt;
        return it->second;
    };
    EXPECT_EQ(ProcessTreeToEnd(c.records, c.root, parentOf), c.expected);
    // Every live question costs an open and a query: none is asked twice, and
    // the root's own parent is never needed.
    for (const auto& [pid, count] : asked) EXPECT_EQ(count, 1) << "pid " << pid;
    EXPECT_EQ(asked.count(c.root), 0u);
}

// parent 100 -> child 200 -> grandchild 300, a second child 150, and an
// unrelated process 50 under 4.
const std::vector<ProcessLink> kFamily = {{4, 0},     {50, 4},    {100, 4},
                                          {150, 100}, {200, 100}, {300, 200}};
const std::map<uint32_t, uint32_t> kFamilyLive = {{4, 0},     {50, 4},    {100, 4},
                                                  {150, 100}, {200, 100}, {300, 200}};

INSTANTIATE_TEST_SUITE_P(
    , ProcessTreeCases,
    ::testing::Values(
        TreeCase{"DescendantsAscendingThenRoot", kFamily, kFamilyLive, 100, {150, 200, 300, 100}},
        TreeCase{"SubtreeOfAChild", kFamily, kFamilyLive, 200, {300, 200}},
        TreeCase{"LeafIsAloneInItsTree", kFamily, kFamilyLive, 300, {300}},
        // A grandchild found before its parent in pid order still goes in pid
        // order: the list is the table's order, not the tree's.
        TreeCase{"LowGrandchildPidComesFirst",
                 {{8, 120}, {100, 4}, {120, 100}},
                 {{8, 120}, {100, 4}, {120, 100}},
                 100,
                 {8, 120, 100}},
        // The record says 300's parent is 200, which has ended: the chain breaks
        // there, so 300 survives though its grandparent is the root.
        TreeCase{"GrandchildOfAnEndedChildSurvives",
                 {{100, 4}, {150, 100}, {300, 200}},
                 {{100, 4}, {150, 100}, {300, 200}},
                 100,
                 {150, 100}},
        // The first link comes from the record, the rest are asked live.
        TreeCase{"FirstLinkFromTheRecordTheRestLive",
                 {{100, 4}, {200, 100}, {300, 250}},
                 {{100, 4}, {200, 100}, {250, 200}, {300, 999}},
                 100,
                 {200, 300, 100}},
        TreeCase{"RootMissingFromTheTableStillEndsLast",
                 {{150, 100}, {200, 7}},
                 {{150, 100}, {7, 3}, {3, 0}},
                 100,
                 {150, 100}},
        TreeCase{"EmptyTable", {}, {}, 100, {100}},
        // Ids get reused: the chains below never reach the root, and must end.
        TreeCase{"ProcessThatIsItsOwnParent",
                 {{100, 4}, {200, 200}},
                 {{100, 4}, {200, 200}},
                 100,
                 {100}},
        TreeCase{"CycleThroughReusedIds",
                 {{100, 4}, {200, 300}, {300, 400}, {400, 300}},
                 {{100, 4}, {200, 300}, {300, 400}, {400, 300}},
                 100,
                 {100}},
        TreeCase{"LiveChainComesBackToTheRecord",
                 {{100, 4}, {200, 300}},
                 {{100, 4}, {200, 300}, {300, 200}},
                 100,
                 {100}},
        // A cycle that passes through the root reaches it first: those are
        // descendants by every link the system shows.
        TreeCase{"CycleThroughTheRoot",
                 {{100, 200}, {200, 100}},
                 {{100, 200}, {200, 100}},
                 100,
                 {200, 100}},
        // The root's own chain is never walked, also when it loops back.
        TreeCase{"RootIsItsOwnParent",
                 {{100, 100}, {200, 100}},
                 {{100, 100}, {200, 100}},
                 100,
                 {200, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessTree, VeryLongChainEnds) {
    // Every pid has a new parent above it, forever: the walk gives up.
    int asked = 0;
    const ParentQuery endless = [&](uint32_t pid) -> std::optional<uint32_t> {
        ++asked;
        return pid + 4;
    };
    EXPECT_EQ(ProcessTreeToEnd({{8, 12}}, 4, endless), (std::vector<uint32_t>{4}));
    EXPECT_GT(asked, 100);
    EXPECT_LT(asked, 100000);
}

TEST(ProcessTree, DeepButFiniteChainIsFollowed) {
    // 1000 generations under the root: the last one still belongs to it.
    std::vector<ProcessLink> records = {{4, 0}};
    std::map<uint32_t, uint32_t> live = {{4, 0}};
    for (uint32_t g = 1; g <= 1000; ++g) {
        live[4 + 4 * g] = 4 * g;
    }
    records.push_back({4 + 4 * 1000, 4 * 1000});
    const ParentQuery parentOf = [&](uint32_t pid) -> std::optional<uint32_t> {
        auto it = live.find(pid);
        if (it == live.end()) return std::nullopt;
        return it->second;
    };
    EXPECT_EQ(ProcessTreeToEnd(records, 4, parentOf), (std::vector<uint32_t>{4004, 4}));
}

}  // namespace
}  // namespace veyra
