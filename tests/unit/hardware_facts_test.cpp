/*
 * Tests the functions that turn raw hardware data into the texts of a performance view: processor
 * records, registry strings, firmware memory tables, disk sizes and volumes, and network adapters.
 * Inputs are built by hand, so no case depends on the machine it runs on. The firmware tests chain
 * structures into a byte table, store it in a fixed buffer and walk that buffer for memory
 * devices, while damaged tables go to the walker directly in exact-size copies. Many tests are
 * tables of input and expected text, where the rows next to a threshold carry the rule.
 */
#include "views/performance/hardware_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veyra {
namespace {

// ---- processor -----------------------------------------------------------------------

ProcessorRecord Core(uint64_t mask) {
    // The mask has one bit for each logical processor of the core; the cache level and size stay
    // zero.
    return {ProcessorRecord::kCore, mask, 0, 0};
}
ProcessorRecord Cache(uint8_t level, uint32_t bytes) {
    return {ProcessorRecord::kCache, 0, level, bytes};
}

TEST(ProcessorTopology, FourCoresWithSplitLevelOneCaches) {
    std::vector<ProcessorRecord> records;
    records.push_back({ProcessorRecord::kPackage, 0xFF, 0, 0});
    records.push_back({ProcessorRecord::kNumaNode, 0xFF, 0, 0});
    for (int core = 0; core < 4; ++core) {
        // The masks are 0x03, 0x0C, 0x30 and 0xC0, two bits each without overlap, which gives the
        // eight logical processors expected below.
        records.push_back(Core(3ull << (2 * core)));  // two threads a core
        records.push_back(Cache(1, 32 * 1024));       // data
        records.push_back(Cache(1, 32 * 1024));       // instruction
        records.push_back(Cache(2, 256 * 1024));
    }
    records.push_back(Cache(3, 8 * 1024 * 1024));
    const ProcessorTopology t = SummariseProcessorRecords(records);
    EXPECT_EQ(t.socketCount, 1);
    EXPECT_EQ(t.numaNodeCount, 1);
    EXPECT_EQ(t.coreCount, 4);
    EXPECT_EQ(t.logicalProcessorCount, 8);
    EXPECT_EQ(t.l1CacheText, L"256KB");   // eight level-1 records of 32 KB
    EXPECT_EQ(t.l2CacheText, L"1024KB");  // exactly 1024 stays in KB
    EXPECT_EQ(t.l3CacheText, L"8MB");
}

TEST(ProcessorTopology, CacheTexts) {
    struct Case {
        std::vector<ProcessorRecord> records;
        const wchar_t *l1, *l2, *l3;
    };
    // The two level-3 records of 4 MB and 2 MB give 2 * 2 MB = 4 MB, not their sum of 6 MB, so the
    // order of records matters when sizes differ. 1025 KB shifted right by ten bits is 1, hence
    // 1MB.
    const Case cases[] = {
        {{}, L"0KB", L"0KB", L"0KB"},
        {{Cache(2, 256 * 1024), Cache(2, 256 * 1024)}, L"0KB", L"512KB", L"0KB"},
        {{Cache(2, 1025 * 1024)}, L"0KB", L"1MB", L"0KB"},  // above 1024 KB: shifted to whole MB
        {{Cache(3, 8 * 1024 * 1024)}, L"0KB", L"0KB", L"8MB"},
        // Level 1 never switches to MB.
        {{Cache(1, 1024 * 1024), Cache(1, 1024 * 1024)}, L"2048KB", L"0KB", L"0KB"},
        // The last record of a level gives the size, all records the count.
        {{Cache(3, 4 * 1024 * 1024), Cache(3, 2 * 1024 * 1024)}, L"0KB", L"0KB", L"4MB"},
        // Levels beyond 3 are not counted.
        {{Cache(4, 64 * 1024 * 1024), Cache(0, 1024)}, L"0KB", L"0KB", L"0KB"},
    };
    for (const Case& c : cases) {
        const ProcessorTopology t = SummariseProcessorRecords(c.records);
        EXPECT_EQ(t.l1CacheText, c.l1);
        EXPECT_EQ(t.l2CacheText, c.l2);
        EXPECT_EQ(t.l3CacheText, c.l3);
    }
}

TEST(ProcessorTopology, CountsAreReplacedNotAddedOnASecondRead) {
    const std::vector<ProcessorRecord> records = {
        Core(1), Core(2), {ProcessorRecord::kPackage, 3, 0, 0}};
    // The package mask 3 covers the same two processors as the cores; adding it too would give 4.
    EXPECT_EQ(SummariseProcessorRecords(records).logicalProcessorCount, 2);
    EXPECT_EQ(SummariseProcessorRecords(records).logicalProcessorCount, 2);
    EXPECT_EQ(SummariseProcessorRecords({Core(~0ull)}).logicalProcessorCount, 64);
}

TEST(ProcessorFacts, RatedClockTexts) {
    // The unit changes above 1000, not at it, and the divisor is 1000: 3400 gives 3.40, where 1024
    // would give 3.32.
    const std::pair<uint32_t, const wchar_t*> cases[] = {
        {3400, L"3.40 GHz"}, {800, L"800.00 MHz"}, {1000, L"1000.00 MHz"},
        {1001, L"1.00 GHz"}, {0, L"0.00 MHz"},
    };
    for (const auto& [mhz, text] : cases) EXPECT_EQ(RatedClockText(mhz), text) << mhz;
}

// Writes each unit low byte first and adds no terminator; a caller that wants a NUL puts it into
// the text.
std::vector<uint8_t> Utf16(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

TEST(ProcessorFacts, RegistryStringRules) {
    // The NUL is appended by hand because a string built from a literal leaves the literal's own
    // terminator out.
    const std::vector<uint8_t> name = Utf16(std::u16string(u"Test CPU @ 3.40GHz") + u'\0');
    EXPECT_EQ(RegistryStringValue(kRegistryString, name.data(), name.size(), 100),
              L"Test CPU @ 3.40GHz");
    EXPECT_EQ(RegistryStringValue(kRegistryExpandString, name.data(), name.size(), 100),
              L"Test CPU @ 3.40GHz");

    // A NUL in the middle ends the text.
    const std::vector<uint8_t> early = Utf16(std::u16string(u"AB\0CD\0", 6));
    // The six units are given with an explicit length, since construction from the bare literal
    // would stop at the first NUL and lose CD.
    EXPECT_EQ(RegistryStringValue(kRegistryString, early.data(), early.size(), 100), L"AB");

    const std::vector<uint8_t> unterminated = Utf16(u"Test CPU");
    std::vector<uint8_t> odd = name;
    odd.push_back(0);
    // The limit of 100 counts bytes: 61 units take 122 bytes and are refused, although 61
    // characters would be under 100. The valid name takes 19 units, or 38 bytes.
    const std::vector<uint8_t> tooLong = Utf16(std::u16string(60, u'x') + u'\0');
    struct Refused {
        const char* why;
        uint32_t type;
        const std::vector<uint8_t>* data;
    };
    // The last two rows reuse the valid bytes, so only the type can make them fail.
    const Refused refused[] = {
        {"no NUL inside the stored bytes", kRegistryString, &unterminated},
        {"odd size", kRegistryString, &odd},
        {"longer than allowed", kRegistryString, &tooLong},
        {"binary type", 3, &name},
        {"multi-string type", 7, &name},
    };
    for (const Refused& r : refused)
        EXPECT_FALSE(RegistryStringValue(r.type, r.data->data(), r.data->size(), 100)) << r.why;
    EXPECT_FALSE(RegistryStringValue(kRegistryString, nullptr, 0, 100));
    // A valid pointer with size zero is refused as well, so an empty value does not turn into an
    // empty text.
    EXPECT_FALSE(RegistryStringValue(kRegistryString, name.data(), 0, 100));
}

TEST(ProcessorFacts, DescriptionValue) {
    ProcessorTopology t;
    t.socketCount = 1;
    t.coreCount = 4;
    t.logicalProcessorCount = 8;
    t.l1CacheText = L"256KB";
    t.l2CacheText = L"1MB";
    t.l3CacheText = L"8MB";
    // The line between the counts and the caches holds a single space and is not empty.
    EXPECT_EQ(ProcessorDescriptionValue(3400, t), L"3.40 GHz\n1\n4\n8\n \n256KB\n1MB\n8MB");
}

// ---- firmware memory devices ----------------------------------------------------------------

// A crafted table: structures are appended with their strings.
class SmbiosTable {
public:
    // A memory device of the current layout (0x22 bytes formatted).
    // `sizeMb` 0 is an empty slot, as the firmware reports one.
    SmbiosTable& Device(uint8_t memoryType, uint8_t formFactor, uint16_t speed,
                        uint8_t length = 0x22, uint16_t sizeMb = 8192) {
        // The length decides which fields exist: each write below is guarded so that a short
        // device simply lacks the later ones. At least two bytes are needed for the type and the
        // length itself.
        std::vector<uint8_t> s(length, 0);
        s[0] = 17;
        s[1] = length;
        if (length > 13) {
            // Low byte first: the default 8192 is 0x2000, stored as 0x00 and 0x20.
            s[12] = static_cast<uint8_t>(sizeMb & 0xFF);
            s[13] = static_cast<uint8_t>(sizeMb >> 8);
        }
        if (length > 14) s[14] = formFactor;
        if (length > 18) s[18] = memoryType;
        // The speed takes bytes 21 and 22, so the length must cover both before either is written.
        if (length > 22) {
            s[21] = static_cast<uint8_t>(speed & 0xFF);
            s[22] = static_cast<uint8_t>(speed >> 8);
        }
        // The two strings with their zeros take 7 + 5 + 1 = 13 bytes, so a device of default
        // length occupies 34 + 13 = 47 bytes.
        return Structure(s, {"DIMM 0", "Bank"});
    }
    SmbiosTable& Structure(std::vector<uint8_t> formatted,
                           const std::vector<std::string>& strings) {
        bytes.insert(bytes.end(), formatted.begin(), formatted.end());
        for (const std::string& s : strings) {
            bytes.insert(bytes.end(), s.begin(), s.end());
            bytes.push_back(0);
        }
        // A structure without strings still ends in two zero bytes: this one and the one that
        // follows for every structure.
        if (strings.empty()) bytes.push_back(0);
        bytes.push_back(0);
        return *this;
    }
    // The four formatted bytes are type, length and a two-byte handle, the smallest complete
    // structure.
    SmbiosTable& Other(uint8_t type) { return Structure({type, 4, 0, 0}, {"vendor"}); }
    // Type 127 is the end-of-table structure of SMBIOS. Tables built without it rely on the walk
    // stopping by itself.
    SmbiosTable& End() { return Structure({127, 4, 0xFF, 0xFF}, {}); }

    std::vector<uint8_t> bytes;
};

MemoryModules WalkInBuffer(const std::vector<uint8_t>& table) {
    // The walk gets the whole buffer, not just the stored length, so it also has to stop in the
    // zeros behind the table. The store is checked with EXPECT because a fatal ASSERT cannot be
    // used in a function that returns a value.
    SmbiosBuffer buffer;
    EXPECT_TRUE(StoreSmbiosTable(2, 8, table.data(), table.size(), buffer));
    return WalkMemoryDevices(buffer.data.data(), buffer.data.size());
}

TEST(SmbiosWalk, MemoryTypeAndFormFactorNames) {
    const std::pair<uint8_t, const wchar_t*> types[] = {
        {1, L"Other"},     {3, L"DRAM"},    {4, L"EDRAM"},         {5, L"VRAM"},
        {6, L"SRAM"},      {7, L"RAM"},     {8, L"ROM"},           {9, L"FLASH"},
        {10, L"EEPROM"},   {11, L"FEPROM"}, {12, L"EPROM"},        {13, L"CDRAM"},
        {14, L"3DRAM"},    {15, L"SDRAM"},  {16, L"SGRAM"},        {17, L"RDRAM"},
        {18, L"DDR"},      {19, L"DDR2"},   {20, L"DDR2 FB-DIMM"}, {24, L"DDR3"},
        {25, L"FBD2"},     {26, L"DDR4"},   {27, L"LPDDR"},        {28, L"LPDDR2"},
        {29, L"LPDDR3"},   {30, L"LPDDR4"}, {31, L"Logical non-volatile device"},
        {32, L"HBM"},      {33, L"HBM2"},   {34, L"DDR5"},         {35, L"LPDDR5"},
        {36, L"HBM3"},
        {0, L"Unknown"},   {2, L"Unknown"}, {21, L"Unknown"},      {22, L"Unknown"},
        {23, L"Unknown"},  {37, L"Unknown"}, {255, L"Unknown"},
    };
    // The cast to int makes a failure print the number; a uint8_t would be streamed as a
    // character.
    for (const auto& [value, name] : types) EXPECT_STREQ(MemoryTypeName(value), name) << int(value);
    const std::pair<uint8_t, const wchar_t*> forms[] = {
        {1, L"Other"},
        {3, L"SIMM"},
        {4, L"SIP"},
        {5, L"CHIP"},
        {6, L"DIP"},
        {7, L"ZIP"},
        {8, L"Proprietary Card"},
        {9, L"DIMM"},
        {10, L"TSOP"},
        {11, L"ROW OF CHIPS"},
        {12, L"RIMM"},
        {13, L"SODIMM"},
        {14, L"SRIMM"},
        {15, L"FB-DIMM"},
        {0, L"Unknown"},
        {2, L"Unknown"},
        {16, L"Unknown"},
        {255, L"Unknown"},
    };
    for (const auto& [value, name] : forms) EXPECT_STREQ(FormFactorName(value), name) << int(value);
}

TEST(SmbiosWalk, DevicesAmongOtherStructures) {
    SmbiosTable t;
    // Types 0, 1 and 16 must be stepped over by length and strings without being counted. The
    // second device has size 0, which makes it an empty slot.
    t.Other(0).Other(1).Device(24, 13, 1600).Other(16).Device(2, 9, 0, 0x22, 0).End();
    const MemoryModules m = WalkInBuffer(t.bytes);
    EXPECT_EQ(m.memoryTypeText, L"DDR3");  // the empty slot's unknown type does not replace it
    EXPECT_EQ(m.slotsTotal, 2);            // but it counts as a slot
    EXPECT_EQ(m.slotsUsed, 1);
    EXPECT_EQ(m.speedMhz, 1600);           // a zero speed keeps the last non-zero one
    EXPECT_EQ(m.formFactorText, L"DIMM");  // the last device's form factor wins
}

// Three rules for a later device are told apart here: its form factor replaces the earlier one
// even when unknown, its memory type only when it has a name, and its speed only when it is not
// zero.
TEST(SmbiosWalk, LastDeviceWins) {
    struct Case {
        const char* what;
        SmbiosTable table;
        std::wstring type;
        int used, total, speed;
        std::wstring form;
    };
    std::vector<Case> cases;
    cases.push_back({"two known types: the later one",
                     SmbiosTable().Device(19, 9, 800).Device(24, 13, 1333), L"DDR3", 2, 2, 1333,
                     L"SODIMM"});
    cases.push_back({"an unknown form factor last",
                     SmbiosTable().Device(24, 13, 1333).Device(24, 0, 1600), L"DDR3", 2, 2, 1600,
                     L"Unknown"});
    // Without a device the form factor stays empty, whereas an unknown one would read "Unknown".
    cases.push_back({"no devices", SmbiosTable().Other(4).End(), L"", 0, 0, 0, L""});
    // The slot adds to the total and still supplies its form factor, while its unnamed type leaves
    // the text empty.
    cases.push_back({"an empty slot", SmbiosTable().Device(2, 9, 0, 0x22, 0), L"", 0, 1, 0, L"DIMM"});
    // Today's machines: the types after DDR3 are named, and a slot is in use
    // by the module's size whatever its type says.
    cases.push_back({"two DDR4 modules, one slot empty",
                     SmbiosTable().Device(0x1A, 9, 3200).Device(2, 9, 0, 0x22, 0).Device(0x1A, 9, 3200),
                     L"DDR4", 2, 3, 3200, L"DIMM"});
    cases.push_back({"DDR5 notebook", SmbiosTable().Device(0x22, 13, 5600).Device(0x22, 13, 5600),
                     L"DDR5", 2, 2, 5600, L"SODIMM"});
    cases.push_back({"soldered LPDDR5", SmbiosTable().Device(0x23, 11, 6400), L"LPDDR5", 1, 1, 6400,
                     L"ROW OF CHIPS"});
    cases.push_back({"a module of a type not named yet",
                     SmbiosTable().Device(0x40, 9, 4800), L"", 1, 1, 4800, L"DIMM"});
    // The size is only tested against zero for use, so the all-ones value counts as a module.
    cases.push_back({"a module of unknown size (0xFFFF)",
                     SmbiosTable().Device(0x1A, 9, 2666, 0x22, 0xFFFF), L"DDR4", 1, 1, 2666, L"DIMM"});
    // A device of an old table ends before the memory type and speed: only the
    // form factor is read, the strings behind it are not taken for fields.
    cases.push_back(
        {"short device", SmbiosTable().Device(24, 13, 1333, 0x11), L"", 1, 1, 0, L"SODIMM"});
    cases.push_back({"device without speed field", SmbiosTable().Device(24, 9, 1333, 0x15), L"DDR3",
                     1, 1, 0, L"DIMM"});
    for (Case& c : cases) {
        const MemoryModules m = WalkInBuffer(c.table.bytes);
        EXPECT_EQ(m.memoryTypeText, c.type) << c.what;
        EXPECT_EQ(m.slotsUsed, c.used) << c.what;
        EXPECT_EQ(m.slotsTotal, c.total) << c.what;
        EXPECT_EQ(m.speedMhz, c.speed) << c.what;
        EXPECT_EQ(m.formFactorText, c.form) << c.what;
    }
}

// Tables that lie: each must end the walk without a read outside the bytes
// given (the sanitiser of this build reports any) and without looping.
TEST(SmbiosWalk, DamagedTablesEndInsideTheBuffer) {
    std::vector<std::vector<uint8_t>> tables;
    // Two devices of 47 bytes each, 94 bytes in all; the loop below cuts this table at every
    // length from 0 to 94.
    const std::vector<uint8_t> good = SmbiosTable().Device(24, 13, 1600).Device(24, 13, 1600).bytes;
    for (size_t cut = 0; cut <= good.size(); ++cut)
        tables.emplace_back(good.begin(), good.begin() + cut);
    tables.push_back({17, 0xFF, 0, 0, 0});              // formatted area runs past the end
    tables.push_back({17, 0x22, 1, 2, 3, 4, 5, 6});     // the same, shorter than its header says
    // 0x11 is 17, so these bytes look like a memory device with a length of 17 whose strings never
    // end.
    tables.push_back(std::vector<uint8_t>(300, 0x11));  // no double zero anywhere
    // Advancing by a length of zero would never move on, so the walk needs its own stop for it.
    tables.push_back(std::vector<uint8_t>(301, 0));     // zero-length structures only, odd size
    tables.push_back({0, 0});                           // one zero-length structure
    tables.push_back({17});                             // a lone type byte
    {
        std::vector<uint8_t> t = good;
        t.resize(t.size() - 1);  // the double zero of the last device is cut in half
        tables.push_back(t);
    }
    for (const std::vector<uint8_t>& table : tables) {
        // An exact-size heap copy, so a read one past the end is caught.
        auto copy = std::make_unique<uint8_t[]>(table.size());
        std::copy(table.begin(), table.end(), copy.get());
        // The table cut to nothing is passed as a null pointer with size zero, so that pair must
        // be accepted too.
        const MemoryModules m =
            WalkMemoryDevices(table.empty() ? nullptr : copy.get(), table.size());
        // No table here holds more than two whole devices, so a higher count would mean that
        // damaged bytes were taken for one.
        EXPECT_LE(m.slotsTotal, 2) << table.size();
    }

    // Complete devices before the damage still count; the cut one does not.
    std::vector<uint8_t> cutInLast = good;
    // Of the 94 bytes 91 remain: the second device keeps its whole formatted area but loses the
    // end of its last string and the closing zeros, and for that it is not counted.
    cutInLast.resize(good.size() - 3);
    auto copy = std::make_unique<uint8_t[]>(cutInLast.size());
    std::copy(cutInLast.begin(), cutInLast.end(), copy.get());
    const MemoryModules m = WalkMemoryDevices(copy.get(), cutInLast.size());
    EXPECT_EQ(m.slotsTotal, 1);
    EXPECT_EQ(m.memoryTypeText, L"DDR3");
    // The size claims 100 bytes, so the pointer itself has to be checked before the first read.
    EXPECT_EQ(WalkMemoryDevices(nullptr, 100).slotsTotal, 0);
}

TEST(SmbiosWalk, DeviceWithoutStringsAndZeroInLastFormattedByte) {
    // The string set starts after the formatted area, so a zero in its last
    // byte is not half of the terminating pair.
    std::vector<uint8_t> device(0x22, 0);
    // Byte 33, the last formatted one, stays zero and is followed by two closing zeros at 34 and
    // 35. A search starting at 33 would end one byte early and read the next structure from 35
    // instead of 36.
    device[0] = 17;
    device[1] = 0x22;
    device[14] = 9;
    device[18] = 24;
    device[21] = 0x40;
    device[22] = 0x06;  // 1600
    SmbiosTable t;
    t.Structure(device, {}).Device(18, 13, 400);
    const MemoryModules m = WalkInBuffer(t.bytes);
    // The later type and speed can only appear if the second device was found at its exact start.
    EXPECT_EQ(m.slotsTotal, 2);
    EXPECT_EQ(m.memoryTypeText, L"DDR");
    EXPECT_EQ(m.speedMhz, 400);
}

TEST(SmbiosBuffer, StoresTablesThatFit) {
    SmbiosBuffer buffer;
    // 63999 bytes is the longest table accepted; one zero byte remains behind it at index 63999.
    std::vector<uint8_t> table(63999, 0x11);
    EXPECT_TRUE(StoreSmbiosTable(3, 4, table.data(), table.size(), buffer));
    EXPECT_EQ(buffer.dataLength, 63999u);
    EXPECT_EQ(buffer.majorVersion, 3);
    EXPECT_EQ(buffer.minorVersion, 4);
    EXPECT_EQ(buffer.data[63998], 0x11);
    EXPECT_EQ(buffer.data[63999], 0);

    table.push_back(0x22);  // 64000 bytes: too long, nothing copied
    EXPECT_FALSE(StoreSmbiosTable(3, 4, table.data(), table.size(), buffer));
    // The length reports the size asked for even though nothing was stored, so the return value,
    // not the length, tells whether there is data.
    EXPECT_EQ(buffer.dataLength, 64000u);
    // This byte was 0x11 after the first store, so a refused table also clears what was there
    // before.
    EXPECT_EQ(buffer.data[0], 0);
}

std::vector<uint8_t> RawTable(uint32_t statedLength, const std::vector<uint8_t>& structures) {
    // The header is eight bytes: the versions are at 1 and 2, and the length of the structures is
    // at 4 to 7, low byte first. The length is a parameter of its own so that it can disagree with
    // the bytes appended.
    std::vector<uint8_t> raw = {0,
                                2,
                                7,
                                0,
                                static_cast<uint8_t>(statedLength),
                                static_cast<uint8_t>(statedLength >> 8),
                                static_cast<uint8_t>(statedLength >> 16),
                                static_cast<uint8_t>(statedLength >> 24)};
    raw.insert(raw.end(), structures.begin(), structures.end());
    return raw;
}

TEST(SmbiosBuffer, FirmwareTableCallResult) {
    const std::vector<uint8_t> table = SmbiosTable().Device(24, 13, 1600).End().bytes;
    SmbiosBuffer buffer;
    std::vector<uint8_t> raw = RawTable(static_cast<uint32_t>(table.size()), table);
    ASSERT_TRUE(StoreRawFirmwareTable(raw.data(), raw.size(), buffer));
    EXPECT_EQ(buffer.majorVersion, 2);
    EXPECT_EQ(buffer.minorVersion, 7);
    EXPECT_EQ(buffer.dataLength, table.size());
    EXPECT_EQ(WalkMemoryDevices(buffer.data.data(), buffer.data.size()).memoryTypeText, L"DDR3");

    // A stated length beyond what the call returned is cut to the bytes present.
    raw = RawTable(60000, table);
    // The stored length is what remains after the eight header bytes, not the 60000 stated.
    ASSERT_TRUE(StoreRawFirmwareTable(raw.data(), raw.size(), buffer));
    EXPECT_EQ(buffer.dataLength, table.size());

    // A stated length shorter than the bytes keeps only the stated part.
    raw = RawTable(4, table);
    ASSERT_TRUE(StoreRawFirmwareTable(raw.data(), raw.size(), buffer));
    EXPECT_EQ(buffer.dataLength, 4u);
    EXPECT_EQ(buffer.data[4], 0);

    raw.resize(7);  // not even a header
    EXPECT_FALSE(StoreRawFirmwareTable(raw.data(), raw.size(), buffer));
    // The length falls back to zero from the 4 of the previous store, unlike the refusal of an
    // oversized table, which reports the size.
    EXPECT_EQ(buffer.dataLength, 0u);
    EXPECT_FALSE(StoreRawFirmwareTable(nullptr, 100, buffer));
}

TEST(MemoryFacts, DescriptionValue) {
    MemoryModules m;
    m.speedMhz = 1600;
    m.slotsUsed = 2;
    m.slotsTotal = 4;
    m.formFactorText = L"SODIMM";
    // The reserved size is shown without decimals, 130.4 as 130, and each line except the last
    // ends in a space before the break.
    EXPECT_EQ(MemoryDescriptionValue(m, 130.4), L"1600 MHz \n2 of 4 \nSODIMM \n130 MB");
    // Without firmware data.
    EXPECT_EQ(MemoryDescriptionValue(MemoryModules{}, 0), L"0 MHz \n0 of 0 \n \n0 MB");
}

TEST(MemoryFacts, HardwareReserved) {
    // Installed memory is given in kilobytes and visible memory in bytes: 8 << 20 KB is 8 GB,
    // which leaves 200 MB.
    EXPECT_DOUBLE_EQ(HardwareReservedMegabytes(8ull << 20, (8ull << 30) - (200ull << 20)), 200.0);
    // Installed memory that is only the visible memory rounded down is never
    // shown as "-0 MB".
    const uint64_t total = (4ull << 30) - 123;
    // The shift drops the part below a kilobyte, so the installed size is 901 bytes smaller than
    // the visible one. The negative difference must come out as zero.
    EXPECT_DOUBLE_EQ(HardwareReservedMegabytes(total >> 10, total), 0.0);
    EXPECT_DOUBLE_EQ(HardwareReservedMegabytes(0, total), 0.0);
}

// ---- disks -------------------------------------------------------------------------------

TEST(DiskFacts, CapacityTexts) {
    // The bytes are cut to whole megabytes before the unit is chosen, so 1024 MB plus 1048575
    // bytes is still 1024. The 500 GB disk is 476940 MB, divided by 1024 gives 465.8.
    const std::pair<uint64_t, const wchar_t*> cases[] = {
        {1024ull << 20, L"1024.0 MB"},
        {(1024ull << 20) + 1048575, L"1024.0 MB"},  // whole megabytes
        {1025ull << 20, L"1.0 GB"},
        {500107862016ull, L"465.8 GB"},
        {0, L"0.0 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(DiskCapacityText(bytes), text) << bytes;
}

TEST(DiskFacts, FormattedTexts) {
    // The whole part decides the unit, so 1024.9 stays in MB. Below one megabyte a dash is shown,
    // where the disk capacity text gives 0.0 MB.
    const std::pair<double, const wchar_t*> cases[] = {
        {1024, L"1024.0 MB"},    {1024.9, L"1024.9 MB"}, {1025, L"1.0 GB"},
        {1, L"1.0 MB"},          {0.99, L"-"},           {0, L"-"},
        {476837.2, L"465.7 GB"},
    };
    for (const auto& [mb, text] : cases) EXPECT_EQ(FormattedSizeText(mb), text) << mb;
    // 512-byte sectors, 8 sectors a cluster: 4 KB clusters.
    EXPECT_DOUBLE_EQ(VolumeMegabytes(512, 8, 262400), 1025.0);
    EXPECT_DOUBLE_EQ(VolumeMegabytes(512, 1, 1),
                     512.0 / 1048576.0);  // not truncated to whole megabytes
}

TEST(DiskFacts, VolumeTexts) {
    VolumeSlots slots;
    EXPECT_TRUE(slots.Empty());
    EXPECT_EQ(slots.Text(), L" ");
    // The drives are added out of order on purpose: the text follows the partition number, not the
    // order of the calls. Numbers 1 to 25 are kept and others are ignored.
    slots.Add(2, L'D');
    slots.Add(1, L'C');
    slots.Add(0, L'X');   // no partition 0
    slots.Add(26, L'Y');  // beyond the slots
    slots.Add(25, L'Z');
    EXPECT_FALSE(slots.Empty());
    EXPECT_EQ(slots.Text(), L" C: D: Z:");
    // The text form can be turned back into letters by taking the character before each colon.
    EXPECT_EQ(VolumeLetters(L" C: D: Z:"), (std::vector<wchar_t>{L'C', L'D', L'Z'}));
    EXPECT_EQ(VolumeLetters(L" "), std::vector<wchar_t>{});
    EXPECT_EQ(VolumeLetters(L":C:"),
              std::vector<wchar_t>{L'C'});  // a colon first has no letter before it
}

TEST(DiskFacts, PageFileLetter) {
    struct Case {
        const char* what;
        std::u16string block;
        wchar_t letter;
    };
    // The letter is the one before the first colon of the first entry, in upper case. Explicit
    // lengths keep the embedded NULs; the last two rows have none, so there only the byte count
    // can end the search.
    const Case cases[] = {
        {"usual entry", std::u16string(u"\\??\\C:\\pagefile.sys\0\0", 21), L'C'},
        {"first of two entries",
         std::u16string(u"\\??\\D:\\pagefile.sys\0\\??\\E:\\pagefile.sys\0\0", 41), L'D'},
        {"lower case", std::u16string(u"d:\\pagefile.sys 0 0\0\0", 21), L'D'},
        {"no colon in the first entry", std::u16string(u"pagefile\0C:\\x\0\0", 15), 0},
        {"colon first", std::u16string(u":\\x\0\0", 5), 0},
        {"empty list", std::u16string(u"\0\0", 2), 0},
        {"unterminated", u"\\??\\F:", L'F'},
        {"unterminated without colon", u"\\??\\F", 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = Utf16(c.block);
        auto copy = std::make_unique<uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), copy.get());
        EXPECT_EQ(PageFileLetter(copy.get(), bytes.size()), c.letter) << c.what;
    }
    // An odd byte count leaves the last half unit unread.
    const std::vector<uint8_t> odd = {'C', 0, ':'};
    // Three bytes make one whole unit, the C. The colon is only half a unit, so no letter is
    // found.
    EXPECT_EQ(PageFileLetter(odd.data(), odd.size()), 0);
    EXPECT_EQ(PageFileLetter(nullptr, 10), 0);
}

TEST(DiskFacts, SystemAndPageFileWords) {
    // The first word tells whether the disk holds the system drive, the second whether it holds
    // the page file.
    EXPECT_EQ(DiskFlagWords(L" C: D:", L'C', L'D'), L"\nYes\nYes");
    EXPECT_EQ(DiskFlagWords(L" D:", L'C', L'D'), L"\nNo\nYes");
    EXPECT_EQ(DiskFlagWords(L" ", L'C', L'C'), L"\nNo\nNo");
    EXPECT_EQ(DiskFlagWords(L" C:", L'c', 0), L"\nYes\nNo");    // no page-file letter known
    // Both characters do occur in the text, so a plain search without a check for letters would
    // answer Yes twice.
    EXPECT_EQ(DiskFlagWords(L" C:", L':', L' '), L"\nNo\nNo");  // only letters count
}

TEST(DiskFacts, WmiAssociationParsing) {
    const std::wstring antecedent =
        L"\\\\HOST\\root\\cimv2:Win32_DiskPartition.DeviceID=\"Disk #0, Partition #0\"";
    const std::wstring dependent = L"\\\\HOST\\root\\cimv2:Win32_LogicalDisk.DeviceID=\"C:\"";
    EXPECT_EQ(ParseDiskPartitionLink(dependent, antecedent), (DriveOnDisk{L"C:", 0}));
    // The number is taken from between the hash and the comma after Disk, so this gives 12 and not
    // the partition's 3.
    EXPECT_EQ(ParseDiskPartitionLink(L"Win32_LogicalDisk.DeviceID=\"E:\"",
                                     L"DeviceID=\"Disk #12, Partition #3\""),
              (DriveOnDisk{L"E:", 12}));

    struct Bad {
        const char* what;
        std::wstring dependent, antecedent;
    };
    // Past the first row, each row pairs one damaged string with a good one, so only the named
    // fault can cause the refusal. The long run of nines does not fit a signed 64-bit integer.
    const Bad bad[] = {
        {"empty", L"", L""},
        {"short dependent", L"C:\"", antecedent},
        {"dependent not a drive", L"DeviceID=\"C::\"", antecedent},
        {"dependent quote only", L"\"\"\"\"", antecedent},
        {"no hash", dependent, L"Disk 0, Partition 0"},
        {"no comma", dependent, L"Disk #0"},
        {"no digits", dependent, L"Disk #, Partition #0"},
        {"not a number", dependent, L"Disk #x1, Partition #0"},
        {"negative", dependent, L"Disk #-1, Partition #0"},
        {"too many digits", dependent, L"Disk #99999999999999999999, Partition #0"},
    };
    for (const Bad& b : bad)
        EXPECT_FALSE(ParseDiskPartitionLink(b.dependent, b.antecedent)) << b.what;
}

TEST(DiskFacts, AddVolumeFromAssociation) {
    // The starting text is the single space that stands for no volumes. It serves as the separator
    // of the first drive, so the result has one leading space, not two.
    std::wstring volumes = L" ";
    EXPECT_TRUE(AddVolume(volumes, L"C:"));
    EXPECT_EQ(volumes, L" C:");
    // The return value tells whether the text changed; a drive already listed is not added twice.
    EXPECT_FALSE(AddVolume(volumes, L"C:"));
    EXPECT_TRUE(AddVolume(volumes, L"D:"));
    EXPECT_EQ(volumes, L" C: D:");
    EXPECT_FALSE(AddVolume(volumes, L""));
}

TEST(AdapterFacts, DescriptionValue) {
    // Each address is followed by two spaces, including the last of its line. An empty list keeps
    // its line break, so the IPv6 addresses stay on the fourth line.
    EXPECT_EQ(
        AdapterDescriptionValue(L"eth0", L"以太网", {L"10.0.2.15", L"192.168.1.2"}, {L"fe80::1"}),
        L"eth0\n以太网\n10.0.2.15  192.168.1.2  \nfe80::1  ");
    // Without an IPv4 address the IPv4 line is empty (the box skips it).
    EXPECT_EQ(AdapterDescriptionValue(L"wlan0", L"无线网络", {}, {L"fe80::2"}),
              L"wlan0\n无线网络\n\nfe80::2  ");
}

}  // namespace
}  // namespace veyra
