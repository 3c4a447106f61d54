#include "procinfo/counter_match.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace veyra {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;

struct Instance {
    std::wstring name;
    uint32_t pid;
    double privateMiB;
    double workingSetMiB;
};

// The three arrays one collection gives for these instances, in this order.
ProcessCounterArrays Collection(const std::vector<Instance>& instances) {
    ProcessCounterArrays a;
    for (const Instance& i : instances) {
        a.ids.push_back({i.name, static_cast<double>(i.pid)});
        a.privateWs.push_back({i.name, i.privateMiB * kMiB});
        a.workingSet.push_back({i.name, i.workingSetMiB * kMiB});
    }
    return a;
}

double PrivateMiB(const ProcessCounterMap& m, uint32_t pid) {
    const auto it = m.find(pid);
    return it == m.end() ? -1 : it->second.privateWorkingSet / kMiB;
}

// Three browser processes; the middle one ends and the system renumbers the
// instances, then a new one starts and takes the freed last number. An
// instance name kept since a process started ("chrome#2" for pid 1400) would
// now read the newcomer's figure; the ids of the same collection do not.
TEST(CounterMatch, SameNamedProcessEndingInBetweenKeepsEachFigureWithItsProcess) {
    const ProcessCounterMap before = MatchProcessCounters(Collection({
        {L"Idle", 0, 0, 0},
        {L"chrome", 1200, 100, 150},
        {L"chrome", 1300, 200, 250},
        {L"chrome", 1400, 300, 350},
        {L"_Total", 0, 600, 750},
    }));
    EXPECT_EQ(PrivateMiB(before, 1200), 100);
    EXPECT_EQ(PrivateMiB(before, 1300), 200);
    EXPECT_EQ(PrivateMiB(before, 1400), 300);
    EXPECT_EQ(PrivateMiB(before, 0), 0) << "the idle process, not the total";

    struct Form {
        const char* what;
        std::vector<std::wstring> names;  // of the three browser instances after the changes
    };
    const Form forms[] = {
        {"arrays repeat the bare name", {L"chrome", L"chrome", L"chrome"}},
        {"arrays number the instances", {L"chrome", L"chrome#1", L"chrome#2"}},
    };
    for (const Form& f : forms) {
        // 1300 has ended; 1500 started and is listed last.
        const ProcessCounterMap after = MatchProcessCounters(Collection({
            {L"Idle", 0, 0, 0},
            {f.names[0], 1200, 101, 150},
            {f.names[1], 1400, 301, 350},
            {f.names[2], 1500, 55, 60},
            {L"_Total", 0, 457, 560},
        }));
        EXPECT_EQ(PrivateMiB(after, 1200), 101) << f.what;
        EXPECT_EQ(PrivateMiB(after, 1400), 301) << f.what;
        EXPECT_EQ(PrivateMiB(after, 1500), 55) << f.what;
        EXPECT_EQ(after.count(1300), 0u) << f.what;
        EXPECT_EQ(after.at(1400).workingSet, 350 * kMiB) << f.what;
    }
}

// The value arrays need not list the instances in the order of the id array:
// the k-th "svchost" of one belongs with the k-th "svchost" of the other.
TEST(CounterMatch, PairsByNameAndOccurrenceNotByPosition) {
    ProcessCounterArrays a;
    a.ids = {{L"svchost", 800}, {L"explorer", 900}, {L"svchost", 1000}};
    a.privateWs = {{L"explorer", 9 * kMiB}, {L"svchost", 8 * kMiB}, {L"svchost", 10 * kMiB}};
    a.workingSet = {{L"svchost", 18 * kMiB}, {L"svchost", 20 * kMiB}, {L"explorer", 19 * kMiB}};
    const ProcessCounterMap m = MatchProcessCounters(a);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m.at(800).privateWorkingSet, 8 * kMiB);
    EXPECT_EQ(m.at(1000).privateWorkingSet, 10 * kMiB);
    EXPECT_EQ(m.at(900).privateWorkingSet, 9 * kMiB);
    EXPECT_EQ(m.at(800).workingSet, 18 * kMiB);
    EXPECT_EQ(m.at(1000).workingSet, 20 * kMiB);
    EXPECT_EQ(m.at(900).workingSet, 19 * kMiB);
}

TEST(CounterMatch, DoubtfulItemsGiveNothing) {
    struct Case {
        const char* what;
        ProcessCounterArrays arrays;
        uint32_t pid;
        bool found;
        double privateBytes;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"flagged id", {{{L"a", 100, false}}, {{L"a", 5}}, {{L"a", 6}}}, 100, false, 0},
        {"flagged value keeps the other",
         {{{L"a", 100}}, {{L"a", 5, false}}, {{L"a", 6}}},
         100,
         true,
         0},
        {"both values flagged",
         {{{L"a", 100}}, {{L"a", 5, false}}, {{L"a", 6, false}}},
         100,
         false,
         0},
        {"id claimed twice",
         {{{L"a", 100}, {L"b", 100}}, {{L"a", 5}, {L"b", 7}}, {{L"a", 6}, {L"b", 8}}},
         100,
         false,
         0},
        {"id claimed twice, once by an instance without values",
         {{{L"a", 100}, {L"b", 100}}, {{L"a", 5}}, {{L"a", 6}}},
         100,
         false,
         0},
        {"id claimed three times",
         {{{L"a", 100}, {L"b", 100}, {L"c", 100}}, {{L"a", 5}, {L"b", 7}, {L"c", 9}}, {}},
         100,
         false,
         0},
        {"fractional id", {{{L"a", 100.5}}, {{L"a", 5}}, {{L"a", 6}}}, 100, false, 0},
        {"negative id", {{{L"a", -4}}, {{L"a", 5}}, {{L"a", 6}}}, 0, false, 0},
        {"id beyond 32 bits", {{{L"a", 4294967296.0}}, {{L"a", 5}}, {{L"a", 6}}}, 0, false, 0},
        {"id not a number", {{{L"a", nan}}, {{L"a", 5}}, {{L"a", 6}}}, 0, false, 0},
        {"value not a number", {{{L"a", 100}}, {{L"a", nan}}, {{L"a", 6}}}, 100, true, 0},
        {"negative value counts as 0", {{{L"a", 100}}, {{L"a", -5}}, {{L"a", 6}}}, 100, true, 0},
        {"value without an id", {{}, {{L"a", 5}}, {{L"a", 6}}}, 100, false, 0},
        {"id without values", {{{L"a", 100}}, {}, {}}, 100, false, 0},
        {"more values than ids of that name",
         {{{L"a", 100}}, {{L"a", 5}, {L"a", 7}}, {{L"a", 6}, {L"a", 8}}},
         100,
         true,
         5},
        {"the total is no process",
         {{{L"_Total", 0}}, {{L"_Total", 5}}, {{L"_Total", 6}}},
         0,
         false,
         0},
    };
    for (const Case& c : cases) {
        const ProcessCounterMap m = MatchProcessCounters(c.arrays);
        const auto it = m.find(c.pid);
        EXPECT_EQ(it != m.end(), c.found) << c.what;
        if (c.found && it != m.end()) {
            EXPECT_EQ(it->second.privateWorkingSet, c.privateBytes) << c.what;
        }
    }
}

// ---- the shared collection ----------------------------------------------------

class FakeSource : public ProcessCounterSource {
public:
    bool available = true;
    int opens = 0, closes = 0, collections = 0;
    std::vector<Instance> instances;

    bool Open() override {
        ++opens;
        return available;
    }
    void Close() override { ++closes; }
    bool Collect(ProcessCounterArrays& out) override {
        ++collections;
        out = Collection(instances);
        return true;
    }
};

struct CacheFixture {
    FakeSource source;
    uint64_t now = 1'000'000;
    ProcessCounterCache cache{source, [this] { return now; }};

    double Private(uint32_t pid) {
        ProcessCounterFigures f;
        return cache.Read(pid, f) ? f.privateWorkingSet / kMiB : -1;
    }
};

TEST(ProcessCounterCache, RowsOfOneTickShareOneCollection) {
    CacheFixture fx;
    for (uint32_t pid = 8; pid < 8 + 4 * 300; pid += 4)
        fx.source.instances.push_back({L"svchost", pid, 1, 2});
    // A 1 s tick: every row on screen, and the facts worker after them.
    for (int tick = 0; tick < 3; ++tick) {
        for (uint32_t pid = 8; pid < 8 + 4 * 300; pid += 4) {
            EXPECT_EQ(fx.Private(pid), 1);
            fx.now += 1;  // the rows take a while
        }
        fx.now += 1000 - 300;
    }
    EXPECT_EQ(fx.source.collections, 3);
    EXPECT_EQ(fx.source.opens, 1);

    // The fastest tick still gets a collection of its own.
    fx.now += ProcessCounterCache::kFreshMs - 1;
    fx.Private(8);
    EXPECT_EQ(fx.source.collections, 4);
    fx.now += 500;
    fx.Private(8);
    EXPECT_EQ(fx.source.collections, 5);
}

TEST(ProcessCounterCache, FiguresFollowTheProcessesFromCollectionToCollection) {
    CacheFixture fx;
    fx.source.instances = {
        {L"chrome", 1200, 100, 0}, {L"chrome", 1300, 200, 0}, {L"chrome", 1400, 300, 0}};
    EXPECT_EQ(fx.Private(1400), 300);
    fx.source.instances = {
        {L"chrome", 1200, 100, 0}, {L"chrome#1", 1400, 301, 0}, {L"chrome#2", 1500, 55, 0}};
    fx.now += 1000;
    EXPECT_EQ(fx.Private(1400), 301);
    EXPECT_EQ(fx.Private(1300), -1) << "an ended process has no figure";
    EXPECT_EQ(fx.Private(1500), 55);
}

TEST(ProcessCounterCache, SystemWithoutCountersIsAskedOnce) {
    CacheFixture fx;
    fx.source.available = false;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(fx.Private(8), -1);
        fx.now += 1000;
    }
    EXPECT_EQ(fx.source.opens, 1);
    EXPECT_EQ(fx.source.collections, 0);
    EXPECT_TRUE(fx.cache.Unavailable());
}

// A process the query did not list (it may not see processes started after
// it was opened) gets the query opened again, but not on every tick.
TEST(ProcessCounterCache, MissingProcessReopensTheQueryNowAndThen) {
    CacheFixture fx;
    fx.source.instances = {{L"a", 100, 1, 1}};
    EXPECT_EQ(fx.Private(100), 1);
    EXPECT_EQ(fx.Private(200), -1);
    for (uint64_t t = 0; t < ProcessCounterCache::kReopenMs; t += 1000) {
        fx.now += 1000;
        fx.Private(200);
    }
    EXPECT_EQ(fx.source.opens, 2) << "reopened once within the interval";
    EXPECT_EQ(fx.source.closes, 1);
    fx.source.instances.push_back({L"b", 200, 7, 7});
    fx.now += 1000;
    EXPECT_EQ(fx.Private(200), 7);
    // Nothing missing any more: no further reopening.
    for (int i = 0; i < 20; ++i) {
        fx.now += 1000;
        fx.Private(200);
    }
    EXPECT_EQ(fx.source.opens, 2);
}

}  // namespace
}  // namespace veyra
