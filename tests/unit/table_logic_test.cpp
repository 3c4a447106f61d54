/*
 * Checks the logic that keeps a process table in step with the system: numbering processes that
 * share a name, working out what changed between a table and a new snapshot, and decoding the
 * system's process list from raw bytes. All input is made up in memory. In the fixture tests Build
 * writes the buffer first, and List and Base then hand it to ParseProcessList together with the
 * address it is said to have had.
 */
#include "procinfo/table_logic.h"

#include <gtest/gtest.h>

#include <cstring>

namespace veyra {
namespace {

TEST(InstanceCounter, SameNamesGetSuccessiveNumbers) {
    InstanceCounter c;
    EXPECT_EQ(c.Assign(L"svchost.exe"), 0);
    EXPECT_EQ(c.Assign(L"svchost.exe"), 1);
    // Each name has its own numbering: other.exe starts at 0 and leaves the svchost.exe sequence
    // alone, which goes on with 2.
    EXPECT_EQ(c.Assign(L"other.exe"), 0);
    EXPECT_EQ(c.Assign(L"svchost.exe"), 2);
    // Names compare exactly, case included.
    EXPECT_EQ(c.Assign(L"SVCHOST.EXE"), 0);
}

TEST(InstanceCounter, NumbersOfEndedProcessesAreReusedNeverShared) {
    InstanceCounter c;
    // Declarators in one declaration are evaluated from left to right, so a, b and d take their
    // numbers in that order.
    const int32_t a = c.Assign(L"x"), b = c.Assign(L"x"), d = c.Assign(L"x");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The releases below rely on these numbers, hence ASSERT.
    ASSERT_EQ((std::vector<int32_t>{a, b, d}), (std::vector<int32_t>{0, 1, 2}));
    c.Release(L"x", 0);
    // The first process ended: a newcomer takes 0, not 3 and not a live one.
    EXPECT_EQ(c.Assign(L"x"), 0);
    c.Release(L"x", 1);
    EXPECT_EQ(c.Assign(L"x"), 1);
    // 0, 1 and 2 are all held again, so the next number is a new one.
    EXPECT_EQ(c.Assign(L"x"), 3);
    // Count gives the numbers still held: three assigned, two released, three assigned again.
    EXPECT_EQ(c.Count(L"x"), 4u);
}

TEST(InstanceCounter, LastProcessOfANameLeavesNothingBehind) {
    InstanceCounter c;
    c.Assign(L"x");
    c.Release(L"x", 0);
    EXPECT_EQ(c.Count(L"x"), 0u);
    c.Release(L"x", 0);  // a second release of the same number is harmless
    // Releasing a name that was never assigned must be tolerated too, and x still starts again at
    // 0.
    c.Release(L"never", 3);
    EXPECT_EQ(c.Assign(L"x"), 0);
}

TEST(CompareSnapshot, FindsNewAndVanishedProcesses) {
    struct Case {
        const char* name;
        std::set<uint32_t> known;
        std::vector<uint32_t> snapshot;
        // Known ids whose old process has ended, even if the snapshot shows the id again.
        std::set<uint32_t> exited;
        // A reused id is reported in both reused and added but not in removed: with 8 exited and
        // still listed, the result is {8}, {8}, {}.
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
        // The ids alone cannot show that one now belongs to another process, so CompareSnapshot
        // asks this callback.
        const auto exited = [&](uint32_t pid) { return c.exited.count(pid) > 0; };
        const SnapshotChanges got = CompareSnapshot(c.known, c.snapshot, exited);
        EXPECT_EQ(got.reused, c.reused);
        EXPECT_EQ(got.added, c.added);
        EXPECT_EQ(got.removed, c.removed);
    }
}

// A process list as the system writes it: entries chained by their offsets,
// each image name stored after its entry and pointed to by address.
class ProcessListFixture : public ::testing::Test {
protected:
    struct Entry {
        uint64_t pid;
        int64_t created;
        std::u16string name;
        // Kernel time comes before user time here, while Build writes user at 40 and kernel at 48.
        // Keep the order in mind when filling an entry by position.
        uint64_t kernel = 0, user = 0;
        uint32_t threads = 0;
        uint32_t handles = 0;
        uint32_t session = 0;
    };
    // Fixed distance between entries. The name starts at 128, so it may take at most 128 bytes, or
    // 64 UTF-16 units, before it meets the next entry.
    static constexpr size_t kEntryBytes = 256;

    void Build(const std::vector<Entry>& entries) {
        bytes.assign(entries.size() * kEntryBytes, 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            uint8_t* e = bytes.data() + i * kEntryBytes;
            // The offset counts from the entry's own start, and 0 marks the last one.
            const uint32_t next = i + 1 < entries.size() ? kEntryBytes : 0;
            std::memcpy(e, &next, sizeof next);
            std::memcpy(e + 4, &entries[i].threads, 4);
            std::memcpy(e + 96, &entries[i].handles, 4);
            std::memcpy(e + 100, &entries[i].session, 4);
            std::memcpy(e + 32, &entries[i].created, 8);
            std::memcpy(e + 40, &entries[i].user, 8);
            std::memcpy(e + 48, &entries[i].kernel, 8);
            std::memcpy(e + 80, &entries[i].pid, 8);
            // The stored length is in bytes, two for each UTF-16 unit.
            const auto length = static_cast<uint16_t>(entries[i].name.size() * 2);
            std::memcpy(e + 56, &length, 2);
            std::memcpy(e + 128, entries[i].name.data(), length);
            // The address is built on Base, not on the real buffer: the second entry's name is at
            // 0x10000 + 256 + 128 = 0x10180. An empty name gets address 0.
            const uint64_t at = length ? Base() + i * kEntryBytes + 128 : 0;
            std::memcpy(e + 64, &at, 8);
        }
    }
    // A made-up address for the first byte of the list. The parser must turn name addresses into
    // offsets from it rather than follow them.
    uintptr_t Base() const { return 0x10000; }
    std::span<const uint8_t> List() const { return {bytes.data(), bytes.size()}; }

    // Owns the memory that List points into, so a span taken before another Build must not be used
    // after it.
    std::vector<uint8_t> bytes;
};

TEST_F(ProcessListFixture, ReadsIdsTimesCountsAndNamesInListOrder) {
    // Ids 36 and 12 are out of numeric order, so a parser that sorted its result would fail.
    Build({{0, 0, u""},
           {36, 133000000000000000, u"services.exe"},
           {12, 133000000000000123, u"vhelper.exe", 5000, 7000, 3, 41, 2}});
    const std::vector<ListedProcess> got = ParseProcessList(List(), Base());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].pid, 0u);
    EXPECT_EQ(got[0].imageName, L"");
    EXPECT_EQ(got[1].pid, 36u);
    EXPECT_EQ(got[1].created, 133000000000000000);
    EXPECT_EQ(got[1].imageName, L"services.exe");
    EXPECT_EQ(got[2].pid, 12u);
    EXPECT_EQ(got[2].created, 133000000000000123);
    EXPECT_EQ(got[2].imageName, L"vhelper.exe");
    EXPECT_EQ(got[2].kernelTime, 5000u);
    EXPECT_EQ(got[2].userTime, 7000u);
    EXPECT_EQ(got[2].threads, 3u);
    EXPECT_EQ(got[2].handles, 41u);
    // The session comes from the list, for processes this program may not open.
    EXPECT_EQ(got[2].sessionId, 2u);
    EXPECT_EQ(got[1].sessionId, 0u);
    EXPECT_EQ(got[1].threads, 0u);
}

TEST_F(ProcessListFixture, NeverReadsOutsideTheList) {
    Build({{8, 1, u"a.exe"}, {16, 2, u"b.exe"}});
    struct Case {
        const char* name;
        size_t size;     // bytes handed to the parser
        uintptr_t base;  // where the parser is told the list was
        size_t entries;
        bool namesRead;
    };
    // With the base 4096 too high, the first name at 0x10080 lies before 0x11000; with it 4096 too
    // low, its offset is 4224 in a 512-byte list. Both lose the name but keep the entry. At 130
    // bytes only two of the name's ten bytes are left, so none of it is taken.
    const Case cases[] = {
        {"whole list", bytes.size(), Base(), 2, true},
        {"names pointing before the list", bytes.size(), Base() + 4096, 2, false},
        {"names pointing past the list", bytes.size(), Base() - 4096, 2, false},
        {"second entry cut short", kEntryBytes + 40, Base(), 1, true},
        {"first name cut off", 130, Base(), 1, false},
        {"too short for an entry", 60, Base(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = ParseProcessList({bytes.data(), c.size}, c.base);
        ASSERT_EQ(got.size(), c.entries);
        if (!got.empty()) {
            EXPECT_EQ(got[0].imageName, c.namesRead ? L"a.exe" : L"");
        }
    }
}

// A time of 0 means unknown. It proves nothing on either side, so the process counts as the same
// one.
TEST(CreatedSince, OnlyTwoKnownDifferentTimesMeanANewProcess) {
    EXPECT_FALSE(CreatedSince(5, 5));
    EXPECT_TRUE(CreatedSince(5, 6));
    EXPECT_FALSE(CreatedSince(0, 6));
    EXPECT_FALSE(CreatedSince(5, 0));
}


TEST(ProcessListFigures, WorkingSetAndTransfersOnlyFromAnEntryLongEnoughToHoldThem) {
    // The zeros make this a complete list of one entry: no next offset and no name. The fixture
    // cannot serve here, because its names start at 128 and run over the working set fields.
    std::vector<uint8_t> entry(256, 0);
    const auto put = [&](size_t at, uint64_t value) { std::memcpy(entry.data() + at, &value, 8); };
    put(80, 44);                   // pid
    put(136, 9 << 20);             // peak working set
    put(144, 5 << 20);             // working set
    put(232, 1000);                // read
    put(240, 200);                 // written
    put(248, 30);                  // other
    const auto whole = ParseProcessList({entry.data(), entry.size()}, 0);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].pid, 44u);
    EXPECT_EQ(whole[0].workingSet, uint64_t{5} << 20);
    EXPECT_EQ(whole[0].peakWorkingSet, uint64_t{9} << 20);
    EXPECT_TRUE(whole[0].hasTransfers);
    // Read, written and other are added up: 1000 + 200 + 30.
    EXPECT_EQ(whole[0].transferBytes, 1230u);
    // The working set at 144 still lies within these 200 bytes, yet it is expected as 0: an entry
    // that is too short gives none of these figures.
    const auto cut = ParseProcessList({entry.data(), 200}, 0);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_FALSE(cut[0].hasTransfers);
    EXPECT_EQ(cut[0].workingSet, 0u);
}

}  // namespace
}  // namespace veyra
