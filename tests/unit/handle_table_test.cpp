/*
 * Checks two parsers of handle tables, one for a layout with 64-bit fields and one with 16-bit
 * process ids and handles. A test lists its entries as plain structs, a builder writes them into a
 * byte vector at fixed offsets, and the parser gets that buffer together with an owner id. What
 * comes back is compared by handle value, which shows which entries passed the owner filter and
 * the access-mask filter. The builders accept a count that differs from the entries written, so
 * the refusal tests can make a buffer announce more than it holds.
 */
#include "properties/handle_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace veyra {
namespace {

// Builders of the two table layouts, field by field, so each case shows the
// entries it holds.
struct Entry64 {
    // The tests fill these structs by position, so the member order is part of every entry list:
    // moving a member would silently shift values into other fields.
    uint64_t object = 0;
    uint64_t pid = 0;
    uint64_t handle = 0;
    uint32_t access = 0;
    uint16_t backTrace = 0;
    uint16_t typeIndex = 0;
    uint32_t attributes = 0;
};

// The order differs from the 64-bit struct: the ids and the handle come first and the object after
// them, matching the offsets 0, 2, 4, 5, 6, 8 and 16 used by the builder.
struct Entry16 {
    uint16_t pid = 0;
    uint16_t backTrace = 0;
    uint8_t typeIndex = 0;
    uint8_t attributes = 0;
    uint16_t handle = 0;
    uint64_t object = 0;
    uint32_t access = 0;
};

// The type of the value decides how many bytes are written, so callers pass a field of the exact
// width or name T. memcpy keeps writes at unaligned offsets well defined, and a write past the end
// grows the vector first.
template <typename T>
void Put(std::vector<uint8_t>& b, size_t at, T v) {
    if (b.size() < at + sizeof v) b.resize(at + sizeof v);
    std::memcpy(b.data() + at, &v, sizeof v);
}

std::vector<uint8_t> Table64(const std::vector<Entry64>& entries, uint64_t count) {
    // The 0xCC fill makes a byte that no later write covers stand out as non-zero.
    std::vector<uint8_t> b(kHandleTable64Header + entries.size() * kHandleTable64Entry, 0xCC);
    Put(b, 0, count);
    // The explicit type matters: a plain 0 is an int and would clear only four of these eight
    // bytes.
    Put<uint64_t>(b, 8, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t at = kHandleTable64Header + i * kHandleTable64Entry;
        const Entry64& e = entries[i];
        Put(b, at, e.object);
        Put(b, at + 8, e.pid);
        Put(b, at + 16, e.handle);
        Put(b, at + 24, e.access);
        Put(b, at + 28, e.backTrace);
        Put(b, at + 30, e.typeIndex);
        Put(b, at + 32, e.attributes);
        Put<uint32_t>(b, at + 36, 0);
    }
    return b;
}
std::vector<uint8_t> Table64(const std::vector<Entry64>& entries) {
    return Table64(entries, entries.size());
}

// The count is four bytes wide here, and the handle and process id two bytes each, so a larger
// value cannot be expressed in an entry.
std::vector<uint8_t> Table16(const std::vector<Entry16>& entries, uint32_t count) {
    std::vector<uint8_t> b(kHandleTable16Header + entries.size() * kHandleTable16Entry, 0xCC);
    Put(b, 0, count);
    Put<uint32_t>(b, 4, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t at = kHandleTable16Header + i * kHandleTable16Entry;
        const Entry16& e = entries[i];
        Put(b, at, e.pid);
        Put(b, at + 2, e.backTrace);
        Put(b, at + 4, e.typeIndex);
        Put(b, at + 5, e.attributes);
        Put(b, at + 6, e.handle);
        Put(b, at + 8, e.object);
        Put(b, at + 16, e.access);
        Put<uint32_t>(b, at + 20, 0);
    }
    return b;
}
std::vector<uint8_t> Table16(const std::vector<Entry16>& entries) {
    return Table16(entries, static_cast<uint32_t>(entries.size()));
}

// Table order is kept, so a comparison with an expected list checks the sequence as well as the
// selection.
std::vector<uint64_t> Handles(const std::vector<HandleTableEntry>& entries) {
    std::vector<uint64_t> out;
    for (const auto& e : entries) out.push_back(e.handleValue);
    return out;
}

TEST(HandleTable64, ReadsEveryFieldOfTheOwnersEntries) {
    const auto b = Table64({
        {0xFFFF800012345678, 1234, 0x4, 0x1F0003, 7, 16, 2},
        {0, 999, 0x8, 0x1F0003, 0, 16, 0},
        {0, 1234, 0x1'0000'0040, 0x20019, 0, 44, 0},
    });
    // Process 999 owns the middle entry, so two of three remain. The last handle, 0x1'0000'0040,
    // would read as 0x40 if it were cut to 32 bits.
    const auto parsed = ParseExtendedHandleTable(b.data(), b.size(), 1234);
    ASSERT_TRUE(parsed);
    // This has to be a fatal check, because the lines below index both elements.
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[0].ownerPid, 1234u);
    EXPECT_EQ((*parsed)[0].handleValue, 0x4u);
    EXPECT_EQ((*parsed)[0].grantedAccess, 0x1F0003u);
    EXPECT_EQ((*parsed)[0].objectTypeIndex, 16);
    // Handle values are full width too.
    EXPECT_EQ((*parsed)[1].handleValue, 0x1'0000'0040u);
    EXPECT_EQ((*parsed)[1].objectTypeIndex, 44);
}

TEST(HandleTable64, OwnerIdsAbove65535AreComparedInFull) {
    // 70000 and 4464 share their low 16 bits (70000 = 0x11170, 4464 = 0x1170).
    const auto b = Table64({
        {0, 70000, 0x10, 0x1F0003, 0, 16, 0},
        {0, 4464, 0x20, 0x1F0003, 0, 16, 0},
        {0, 70000 + (uint64_t{1} << 32), 0x30, 0x1F0003, 0, 16, 0},
    });
    // The third entry's id is 70000 plus 2^32, equal to 70000 in its low 32 bits, so a 32-bit
    // comparison would wrongly add handle 0x30.
    const auto high = ParseExtendedHandleTable(b.data(), b.size(), 70000);
    ASSERT_TRUE(high);
    EXPECT_EQ(Handles(*high), (std::vector<uint64_t>{0x10}));
    const auto low = ParseExtendedHandleTable(b.data(), b.size(), 4464);
    ASSERT_TRUE(low);
    EXPECT_EQ(Handles(*low), (std::vector<uint64_t>{0x20}));
}

TEST(HandleTable64, BlockingAccessMasksAreSkipped) {
    const auto b = Table64({
        {0, 8, 0x4, 0x12019F, 0, 37, 0},
        {0, 8, 0x8, 0x1A019F, 0, 37, 0},
        {0, 8, 0xC, 0x120189, 0, 37, 0},
        {0, 8, 0x10, 0x100000, 0, 37, 0},
        {0, 8, 0x14, 0x100001, 0, 37, 0},
        {0, 8, 0x18, 0x12019E, 0, 37, 0},
    });
    const auto parsed = ParseExtendedHandleTable(b.data(), b.size(), 8);
    ASSERT_TRUE(parsed);
    // 0x100001 and 0x12019E each differ in one bit from a skipped mask, which shows that the match
    // is on the whole value.
    EXPECT_EQ(Handles(*parsed), (std::vector<uint64_t>{0x14, 0x18}));
}

TEST(HandleTable64, RefusesBuffersThatDoNotHoldWhatTheyAnnounce) {
    const auto two = Table64({{0, 8, 0x4, 1, 0, 1, 0}, {0, 8, 0x8, 1, 0, 1, 0}});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // Zero stands for the full length of the byte vector; another value cuts the view short
        // without changing the bytes.
        size_t size;
    };
    // For the wrapping row, 2^62 times an entry size divisible by four is 0 modulo 2^64, so a
    // check that multiplied first would think no entry bytes were needed.
    const Case cases[] = {
        {"empty", {}, 0},
        {"shorter than the header", two, kHandleTable64Header - 1},
        {"one byte short of the last entry", two, two.size() - 1},
        {"count larger than the buffer", Table64({{0, 8, 0x4, 1, 0, 1, 0}}, 2), 0},
        {"count that wraps a size multiplication", Table64({}, uint64_t{1} << 62), 0},
        {"count of all ones", Table64({}, ~uint64_t{0}), 0},
    };
    for (const Case& c : cases) {
        const size_t size = c.size ? c.size : c.bytes.size();
        EXPECT_FALSE(ParseExtendedHandleTable(c.bytes.data(), size, 8)) << c.name;
    }
    // The stated size is large enough for a header, so only the null pointer can cause the
    // refusal.
    EXPECT_FALSE(ParseExtendedHandleTable(nullptr, 64, 8));
}

TEST(HandleTable64, AnEmptyTableAndASurplusTailAreFine) {
    const auto empty = Table64({});
    // A table without entries gives a present but empty list, which callers can tell apart from a
    // refused buffer.
    const auto parsed = ParseExtendedHandleTable(empty.data(), empty.size(), 8);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->empty());
    // The system may answer with more room than the entries take.
    auto padded = Table64({{0, 8, 0x4, 1, 0, 1, 0}});
    padded.resize(padded.size() + 100, 0xEE);
    const auto more = ParseExtendedHandleTable(padded.data(), padded.size(), 8);
    ASSERT_TRUE(more);
    EXPECT_EQ(Handles(*more), (std::vector<uint64_t>{0x4}));
}

TEST(HandleTable16, ReadsTheOwnersEntries) {
    const auto b = Table16({
        {1234, 0, 16, 2, 0x4, 0xFFFF800000001000, 0x1F0003},
        {999, 0, 16, 0, 0x8, 0, 0x1F0003},
        {1234, 5, 44, 0, 0xFFFC, 0, 0x20019},
    });
    // Read as one 32-bit number, process 1234 with back-trace index 5 would be 5 * 65536 + 1234 =
    // 328914 and match nobody.
    const auto parsed = ParseHandleTable16(b.data(), b.size(), 1234);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[0].handleValue, 0x4u);
    EXPECT_EQ((*parsed)[0].grantedAccess, 0x1F0003u);
    EXPECT_EQ((*parsed)[0].objectTypeIndex, 16);
    // A creator back-trace index beside the owner does not hide the entry.
    EXPECT_EQ((*parsed)[1].handleValue, 0xFFFCu);
    EXPECT_EQ((*parsed)[1].grantedAccess, 0x20019u);
}

TEST(HandleTable16, AnOwnerIdAbove65535GetsNoStrangersHandles) {
    // The table holds 4464's handles; 70000 truncated to 16 bits is 4464.
    const auto b = Table16({{4464, 0, 16, 0, 0x10, 0, 0x1F0003}});
    // An id too large for the field is no error: the result is present and empty.
    const auto high = ParseHandleTable16(b.data(), b.size(), 70000);
    ASSERT_TRUE(high);
    EXPECT_TRUE(high->empty());
    const auto low = ParseHandleTable16(b.data(), b.size(), 4464);
    ASSERT_TRUE(low);
    EXPECT_EQ(Handles(*low), (std::vector<uint64_t>{0x10}));
}

TEST(HandleTable16, BlockingAccessMasksAreSkipped) {
    const auto b = Table16({
        {8, 0, 37, 0, 0x4, 0, 0x12019F},
        {8, 0, 37, 0, 0x8, 0, 0x1A019F},
        {8, 0, 37, 0, 0xC, 0, 0x120189},
        {8, 0, 37, 0, 0x10, 0, 0x100000},
        {8, 0, 37, 0, 0x14, 0, 0x120116},
    });
    const auto parsed = ParseHandleTable16(b.data(), b.size(), 8);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(Handles(*parsed), (std::vector<uint64_t>{0x14}));
}

TEST(HandleTable16, RefusesBuffersThatDoNotHoldWhatTheyAnnounce) {
    const auto two = Table16({{8, 0, 1, 0, 4, 0, 1}, {8, 0, 1, 0, 8, 0, 1}});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t size;
    };
    // An all-ones count at the builder's 24 bytes an entry asks for about 103 GB, far beyond the
    // few bytes supplied.
    const Case cases[] = {
        {"empty", {}, 0},
        {"shorter than the header", two, kHandleTable16Header - 1},
        {"one byte short of the last entry", two, two.size() - 1},
        {"count larger than the buffer", Table16({{8, 0, 1, 0, 4, 0, 1}}, 2), 0},
        {"count of all ones", Table16({}, 0xFFFFFFFFu), 0},
    };
    for (const Case& c : cases) {
        const size_t size = c.size ? c.size : c.bytes.size();
        EXPECT_FALSE(ParseHandleTable16(c.bytes.data(), size, 8)) << c.name;
    }
}

TEST(HandleTable, BlockingMasksAreExactlyTheFour) {
    for (uint32_t mask : {0x12019Fu, 0x1A019Fu, 0x120189u, 0x100000u})
        EXPECT_TRUE(NameQueryMayBlock(mask)) << std::hex << mask;
    // 0x1F0003 contains the bit 0x100000 and still does not block, so testing for bits instead of
    // equality would fail here. The last value is a blocking mask with one extra high bit.
    for (uint32_t mask : {0u, 0x1F0003u, 0x12019Eu, 0x120089u, 0x100001u, 0x0012019Fu | 0x1000000u})
        EXPECT_FALSE(NameQueryMayBlock(mask)) << std::hex << mask;
}

}  // namespace
}  // namespace veyra
