/*
 * Checks the conversion between a processor affinity mask and a list of check states, and the way
 * one click changes that list. Index 0 of the list is the item for all processors and index n + 1
 * stands for CPU n, so four processors need five entries. The mask tests run in both directions.
 * The click tests pass the list through ApplyAffinityCheckChange first and then ask
 * AffinityCanApply about the result.
 */
#include "views/details/affinity_logic.h"

#include <gtest/gtest.h>

namespace veyra {
namespace {

// Bits beyond the processor count are dropped before the all item is decided, so 0x1F on four
// processors still counts as all. With a count of 0 the list keeps its all item, and 0xF leaves it
// checked.
TEST(AffinityChecks, FromMask) {
    struct Case {
        const char* name;
        uint64_t mask;
        int cpus;
        AffinityChecks expected;
    };
    const Case cases[] = {
        {"all of four", 0xF, 4, {true, true, true, true, true}},
        {"CPU 0 and 2 of four", 0x5, 4, {false, true, false, true, false}},
        {"bits above the processors are ignored", 0x1F, 4, {true, true, true, true, true}},
        {"failed read is nothing checked", 0, 2, {false, false, false}},
        {"one processor", 1, 1, {true, true}},
        {"no processor known", 0xF, 0, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChecksFromAffinityMask(c.mask, c.cpus), c.expected);
    }
}

TEST(AffinityChecks, HighestBitsOfAWideMachine) {
    const uint64_t mask = (uint64_t{1} << 63) | 1;
    AffinityChecks checks = ChecksFromAffinityMask(mask, 66);
    // 66 processors plus the all item. The assertion ends the test on a wrong size, because the
    // indexed reads below need the full length.
    ASSERT_EQ(checks.size(), 67u);
    EXPECT_TRUE(checks[1]);
    EXPECT_TRUE(checks[64]);
    EXPECT_FALSE(checks[65]);  // processor 64 cannot be named in a mask
    EXPECT_EQ(AffinityMaskFromChecks(checks), mask);
    // Index 66 is processor 65, which has no bit in a 64-bit mask. It has to be skipped, since
    // shifting by 65 would be undefined.
    checks[66] = true;
    EXPECT_EQ(AffinityMaskFromChecks(checks), mask);
}

// Index n + 1 sets bit n: indexes 1 and 3 give 0x1 | 0x4 = 0x5.
TEST(AffinityChecks, MaskFromChecks) {
    struct Case {
        const char* name;
        AffinityChecks checks;
        uint64_t expected;
    };
    const Case cases[] = {
        {"CPU 0 and CPU 2", {false, true, false, true, false}, 0x5},
        {"all four", {true, true, true, true, true}, 0xF},
        {"the all item alone sets no bit", {true, false, false}, 0},
        {"none", {false, false, false, false, false}, 0},
        {"CPU 1 of two", {false, false, true}, 0x2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AffinityMaskFromChecks(c.checks), c.expected);
    }
}

TEST(AffinityChecks, UserChanges) {
    struct Case {
        const char* name;
        AffinityChecks after;  // states right after the user's click
        // The index of the clicked item is needed besides the states: {false, true, true, true,
        // true} becomes all checked after a click on item 4, but all unchecked after a click on
        // item 0.
        int changed;
        AffinityChecks expected;
        bool canApply;
    };
    const Case cases[] = {
        {"checking the last processor checks all",
         {false, true, true, true, true},
         4,
         {true, true, true, true, true},
         true},
        {"unchecking one processor unchecks all",
         {true, true, false, true, true},
         2,
         {false, true, false, true, true},
         true},
        {"checking all checks every processor",
         {true, false, true, false, false},
         0,
         {true, true, true, true, true},
         true},
        {"unchecking all unchecks every processor",
         {false, true, true, true, true},
         0,
         {false, false, false, false, false},
         false},
        {"unchecking the last checked processor",
         {false, false, false, false, false},
         3,
         {false, false, false, false, false},
         false},
        {"a processor checked among others",
         {false, true, false, true, false},
         3,
         {false, true, false, true, false},
         true},
        {"an index outside the list changes nothing",
         {false, true, false},
         7,
         {false, true, false},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AffinityChecks result = ApplyAffinityCheckChange(c.after, c.changed);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(AffinityCanApply(result), c.canApply);
    }
}

TEST(AffinityChecks, OnlyProcessorsEnableOk) {
    // The all item checked by itself is not a processor (a moment before the
    // change is applied).
    EXPECT_FALSE(AffinityCanApply({true, false, false}));
    EXPECT_TRUE(AffinityCanApply({false, false, true}));
    // An empty list holds no checked processor, so the answer is false.
    EXPECT_FALSE(AffinityCanApply({}));
}

}  // namespace
}  // namespace veyra
