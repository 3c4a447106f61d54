#include "procinfo/table_logic.h"

#include <gtest/gtest.h>

namespace veyra {
namespace {

TEST(InstanceCounter, SameNamesGetSuccessiveNumbers) {
    InstanceCounter c;
    EXPECT_EQ(c.Assign(L"svchost.exe"), 0);
    EXPECT_EQ(c.Assign(L"svchost.exe"), 1);
    EXPECT_EQ(c.Assign(L"other.exe"), 0);
    EXPECT_EQ(c.Assign(L"svchost.exe"), 2);
    // Names compare exactly, case included.
    EXPECT_EQ(c.Assign(L"SVCHOST.EXE"), 0);
}

TEST(InstanceCounter, NumbersOfEndedProcessesAreReusedNeverShared) {
    InstanceCounter c;
    const int32_t a = c.Assign(L"x"), b = c.Assign(L"x"), d = c.Assign(L"x");
    ASSERT_EQ((std::vector<int32_t>{a, b, d}), (std::vector<int32_t>{0, 1, 2}));
    c.Release(L"x", 0);
    // The first process ended: a newcomer takes 0, not 3 and not a live one.
    EXPECT_EQ(c.Assign(L"x"), 0);
    c.Release(L"x", 1);
    EXPECT_EQ(c.Assign(L"x"), 1);
    EXPECT_EQ(c.Assign(L"x"), 3);
    EXPECT_EQ(c.Count(L"x"), 4u);
}

TEST(InstanceCounter, LastProcessOfANameLeavesNothingBehind) {
    InstanceCounter c;
    c.Assign(L"x");
    c.Release(L"x", 0);
    EXPECT_EQ(c.Count(L"x"), 0u);
    c.Release(L"x", 0);  // a second release of the same number is harmless
    c.Release(L"never", 3);
    EXPECT_EQ(c.Assign(L"x"), 0);
}

TEST(CompareSnapshot, FindsNewAndVanishedProcesses) {
    struct Case {
        const char* name;
        std::set<uint32_t> known;
        std::vector<uint32_t> snapshot;
        std::set<uint32_t> exited;
        std::vector<uint32_t> reused, added, removed;
    };
    const Case cases[] = {
        {"nothing changed", {4, 8, 12}, {12, 4, 8}, {}, {}, {}, {}},
        {"new ones in snapshot order", {4}, {4, 40, 16, 28}, {}, {}, {40, 16, 28}, {}},
        {"vanished ones ascending", {4, 100, 8, 52}, {4}, {}, {}, {}, {8, 52, 100}},
        {"both", {4, 8}, {12, 4}, {}, {}, {12}, {8}},
        {"empty table", {}, {4, 8}, {}, {}, {4, 8}, {}},
        {"empty snapshot", {4, 8}, {}, {}, {}, {}, {4, 8}},
        {"reused id", {4, 8, 12}, {4, 8, 12}, {8}, {8}, {8}, {}},
        {"exited id not in snapshot is just gone", {4, 8}, {4}, {8}, {}, {}, {8}},
        {"duplicate entries count once", {4}, {4, 16, 16}, {}, {}, {16}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto exited = [&](uint32_t pid) { return c.exited.count(pid) > 0; };
        const SnapshotChanges got = CompareSnapshot(c.known, c.snapshot, exited);
        EXPECT_EQ(got.reused, c.reused);
        EXPECT_EQ(got.added, c.added);
        EXPECT_EQ(got.removed, c.removed);
    }
}

}  // namespace
}  // namespace veyra
