/*
 * Pins down the byte layout of the saved settings and the rules for reading them back. The layout
 * tests serialize a default record and read values at fixed file offsets, so a moved or resized
 * field shows up even when saving and loading still agree with each other. The load tests start
 * from one customised file, damage or extend it, and check what ends up in a live record. Loading
 * replaces an unusable file with defaults, while reloading colours leaves the live record alone
 * when the file is unusable.
 */
#include "app/settings_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <cstring>
#include <limits>

namespace veyra {
namespace {

// Reads a little-endian value at a file offset, independently of the struct.
template <typename T>
T At(const std::vector<uint8_t>& file, size_t offset) {
    // Copying the bytes avoids a misaligned read: the record starts at byte 34, so its four-byte
    // fields do not fall on multiples of four in the file. There is no bounds check, so the caller
    // must keep offset plus sizeof(T) within the file.
    T v;
    std::memcpy(&v, file.data() + offset, sizeof v);
    return v;
}

constexpr size_t kRec = kSignatureBytes;  // record offsets start after the signature

TEST(SettingsFile, DefaultFileHasTheDocumentedBytes) {
    const std::vector<uint8_t> f = SerializeSettings(MakeDefaultSettings());
    // 34 signature bytes, then a record whose last table starts at 1364 and holds 4 entries of 32
    // bytes: 34 + 1364 + 128 = 1526. It is an ASSERT because the reads below would run past a
    // shorter file.
    ASSERT_EQ(f.size(), 1526u);
    const char* sig = "QUELTVEYRAPREFS1";
    // Each character takes two bytes, low byte first, so 16 characters fill bytes 0 to 31 and the
    // terminator checked below sits at 32.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(f[2 * i], sig[i]) << i;
        EXPECT_EQ(f[2 * i + 1], 0) << i;
    }
    EXPECT_EQ(At<uint16_t>(f, 32), 0);
    EXPECT_EQ(At<int32_t>(f, kRec + 0), 140731);

    // Offsets count from the start of the record, not of the file. Size is 1 or 4 and selects how
    // many bytes are read.
    struct Field {
        size_t offset;
        int64_t value;
        int size;
    };
    const Field fields[] = {
        {4, 0, 4},    {8, 0, 4},     {12, 690, 4},  {16, 590, 4},  // details rect
        {20, 0, 4},   {24, 0, 4},    {28, 490, 4},  {32, 515, 4},  // compact rect
        {36, 0, 1},                                                 // selectedTab
        {1316, 0, 1},                                               // cpuGraphMode
        {1320, 0, 4}, {1324, 0, 4},  {1328, 0, 4},  {1332, 0, 4},  // options
        {1336, 0, 1},                                               // moreDetails
        {1340, 1, 4},                                               // groupByType
        {1348, 1, 1},                                               // showItemGraphs
        {1352, 1, 4},                                               // singleInstance
        {1356, 0, 1},                                               // memoryAsPercent
    };
    for (const Field& fd : fields) {
        // One-byte fields are read as one byte, so the bytes between them and the next field do
        // not affect the result.
        int64_t v = fd.size == 1 ? At<uint8_t>(f, kRec + fd.offset) : At<int32_t>(f, kRec + fd.offset);
        EXPECT_EQ(v, fd.value) << "record offset " << fd.offset;
    }
    // Checked apart from the table because that compares integers, and the bits of 1.0f read as an
    // integer are not 1.
    EXPECT_EQ(At<float>(f, kRec + 1344), 1.0f);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f[kRec + 1357 + i], 0);
}

TEST(SettingsFile, DefaultColumns) {
    const std::vector<uint8_t> f = SerializeSettings(MakeDefaultSettings());
    struct Col {
        // Start of the table within the record. The tables follow each other without a gap: 40 +
        // 11 * 44 = 524 for the Details columns, 524 + 33 * 12 = 920 for Users, and 920 + 9 * 44 =
        // 1316 for cpuGraphMode.
        size_t base;
        int index;
        int32_t width, heatMap, hidden;
        uint8_t inView, alignment;
    };
    const Col cols[] = {
        // Processes: name, type, status, pid, cpu, network
        {40, 0, 200, 0, 0, 1, 0},  {40, 1, 0, 0, 1, 0, 0},   {40, 2, 80, 0, 0, 1, 0},
        {40, 4, 0, 0, 1, 0, 2},    {40, 7, 80, 1, 0, 1, 2},  {40, 10, 80, 1, 0, 1, 2},
        // Users: user, id, client name, status, cpu, network
        {920, 0, 200, 0, 0, 1, 0}, {920, 1, 0, 0, 1, 0, 0},  {920, 3, 0, 0, 1, 0, 0},
        {920, 4, 80, 0, 0, 1, 0},  {920, 5, 80, 1, 0, 1, 2}, {920, 8, 80, 1, 0, 1, 2},
    };
    for (const Col& c : cols) {
        // For example, Users column 5 starts at record offset 920 + 44 * 5 = 1140, which is file
        // offset 1174.
        const size_t o = kRec + c.base + 44 * c.index;
        SCOPED_TRACE(testing::Message() << "table " << c.base << " column " << c.index);
        EXPECT_EQ(At<int32_t>(f, o + 0), c.width);
        EXPECT_EQ(f[o + 4], c.inView);
        EXPECT_EQ(At<int32_t>(f, o + 8), c.heatMap);
        EXPECT_EQ(At<int32_t>(f, o + 12), c.hidden);
        EXPECT_EQ(f[o + 28], c.alignment);
    }
    for (int i = 0; i < 33; ++i) {
        // Details columns use a smaller entry of 12 bytes: the width in the first four, then
        // single bytes at 4 and 5.
        const size_t o = kRec + 524 + 12 * i;
        const bool shown = i == 0 || i == 1 || i == 2 || i == 3 || i == 4 || i == 6 || i == 11 || i == 31;
        EXPECT_EQ(At<int32_t>(f, o), shown ? 123 : 0) << i;
        EXPECT_EQ(f[o + 4], shown ? 1 : 0) << i;
        EXPECT_EQ(f[o + 5], (i >= 6 && i <= 27) ? 2 : 0) << i;
    }
}

TEST(SettingsFile, DefaultGraphColors) {
    const std::vector<uint8_t> f = SerializeSettings(MakeDefaultSettings());
    // The second and third values hold the same colour as the later ones with red and blue swapped
    // and no alpha: 0xBB7D11 against 0xFF117DBB. Changing a graph's colour means changing both
    // forms.
    const uint32_t expected[4][7] = {
        {0xFFFFFF, 0xBB7D11, 0xBB7D11, 0xFF117DBB, 0x14117DBB, 0xFF117DBB, 0x10117DBB},
        {0xFFFFFF, 0xAE128B, 0xAE128B, 0xFF8B12AE, 0x148B12AE, 0xFF8B12AE, 0x108B12AE},
        {0xFFFFFF, 0x0CA64D, 0x0CA64D, 0xFF4DA60C, 0x144DA60C, 0xFF4DA60C, 0x104DA60C},
        {0xFFFFFF, 0x014FA7, 0x014FA7, 0xFFA74F01, 0x14A74F01, 0xFFA74F01, 0x10A74F01},
    };
    for (int g = 0; g < 4; ++g) {
        const size_t o = kRec + 1364 + 32 * g;
        EXPECT_EQ(At<uint32_t>(f, o + 0), expected[g][0]) << g;
        EXPECT_EQ(At<uint32_t>(f, o + 4), expected[g][1]) << g;
        EXPECT_EQ(At<uint32_t>(f, o + 8), expected[g][2]) << g;
        EXPECT_EQ(f[o + 12], 0x30) << g;  // the whole table is hexadecimal, 48 in decimal
        for (int k = 0; k < 4; ++k) EXPECT_EQ(At<uint32_t>(f, o + 16 + 4 * k), expected[g][3 + k]) << g;
    }
}

// Builds a valid file whose values differ from the defaults, so a test can tell loaded values from
// default ones. When out is given it receives the record as it was before serializing, without
// anything loading would change.
std::vector<uint8_t> CustomFile(SettingsRecord* out = nullptr) {
    SettingsRecord r = MakeDefaultSettings();
    r.detailsWindowRect = {10, 20, 810, 720};
    r.compactWindowRect = {30, 40, 530, 600};
    r.selectedTab = 3;
    r.moreDetails = 1;
    r.updateInterval = 0.5f;
    r.singleInstance = 0;
    r.alwaysOnTop = 1;
    // The name columns are hidden here on purpose, so that the load test can see them forced back
    // on.
    r.processColumns[0].inView = 0;
    r.detailColumns[0].shown = 0;
    r.detailColumns[5].width = 77;
    r.graphColors[kGraphCpu].border = 0x123456;
    if (out) *out = r;
    return SerializeSettings(r);
}

TEST(SettingsLoad, ValidFileIsTakenWithNameColumnsForced) {
    SettingsRecord saved;
    const std::vector<uint8_t> f = CustomFile(&saved);
    // Zeroed rather than default, so the expected values cannot have been there before the load.
    SettingsRecord live{};
    ASSERT_TRUE(LoadSettings(live, std::span<const uint8_t>(f)));
    EXPECT_EQ(live.detailsWindowRect, saved.detailsWindowRect);
    EXPECT_EQ(live.compactWindowRect, saved.compactWindowRect);
    EXPECT_EQ(live.selectedTab, 3);
    EXPECT_EQ(live.moreDetails, 1);
    EXPECT_EQ(live.updateInterval, 0.5f);
    EXPECT_EQ(live.singleInstance, 0);
    EXPECT_EQ(live.detailColumns[5].width, 77);
    EXPECT_EQ(live.graphColors[0].border, 0x123456u);
    // The file says 0 here and for detailColumns[0], so these ones come from the load itself.
    EXPECT_EQ(live.processColumns[0].inView, 1);
    EXPECT_EQ(live.userColumns[0].inView, 1);
    EXPECT_EQ(live.detailColumns[0].shown, 1);
}

// The totals a column header showed when the last run ended are in the file;
// a new run has sampled nothing yet, so they start as in a new record.
TEST(SettingsLoad, HeaderTotalsStartAtZeroWhateverTheFileSays) {
    SettingsRecord r = MakeDefaultSettings();
    auto stale = [](ColumnSetting& c, const char16_t* text, float percent) {
        // Clears the whole array first, so no characters of an earlier, longer text remain behind
        // the new one.
        std::fill(std::begin(c.headerText), std::end(c.headerText), u'\0');
        std::copy_n(text, std::char_traits<char16_t>::length(text), c.headerText);
        c.headerPercent = percent;
    };
    for (ColumnSetting& c : r.processColumns) stale(c, u"7%", 95.0f);
    for (ColumnSetting& c : r.userColumns) stale(c, u"100%", 100.0f);
    const std::vector<uint8_t> file = SerializeSettings(r);

    // Runs once with the file and once with no file at all. The result of LoadSettings is not
    // checked because it differs: true for the first, false for the second.
    for (const auto& source : {std::optional<std::span<const uint8_t>>(file),
                               std::optional<std::span<const uint8_t>>()}) {
        SettingsRecord live{};
        LoadSettings(live, source);
        auto check = [](const ColumnSetting& c, int index) {
            // Reads up to the first null, or to the end of the array if there is none.
            const std::u16string text(c.headerText, std::find(std::begin(c.headerText), std::end(c.headerText), u'\0'));
            EXPECT_EQ(text, u"") << "column " << index;
            EXPECT_EQ(c.headerPercent, 0.0f) << "column " << index;
        };
        for (int i = 0; i < kProcessColumnCount; ++i) check(live.processColumns[i], i);
        for (int i = 0; i < kUserColumnCount; ++i) check(live.userColumns[i], i);
    }
    // The file itself keeps the bytes it was given.
    EXPECT_EQ(SerializeSettings(*ParseSettings(file)), file);
}

TEST(SettingsLoad, InvalidFilesGiveDefaults) {
    const std::vector<uint8_t> good = CustomFile();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // 1525 bytes: a record that is not complete is refused as a whole, not read in part.
    cases.push_back({"one byte short", {good.begin(), good.end() - 1}});
    cases.push_back({"signature only", {good.begin(), good.begin() + 34}});
    {
        auto b = good;
        int32_t bad = 140730;
        std::memcpy(b.data() + kRec, &bad, 4);
        cases.push_back({"wrong magic", b});
    }
    {
        auto b = good;
        b[0] = 'q';  // case-sensitive
        cases.push_back({"lower-case signature", b});
    }
    {
        auto b = good;
        b[32] = 'X';  // no terminator after the 16 characters
        cases.push_back({"unterminated signature", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecord live = MakeDefaultSettings();
        // Values that are not the defaults, so the comparison fails if a refused file leaves the
        // live record untouched.
        live.moreDetails = 1;
        live.updateInterval = 4.0f;
        EXPECT_FALSE(LoadSettings(live, std::span<const uint8_t>(c.bytes)));
        const auto expected = SerializeSettings(MakeDefaultSettings());
        EXPECT_EQ(SerializeSettings(live), expected);
    }
    SettingsRecord live{};
    EXPECT_FALSE(LoadSettings(live, std::nullopt));
    EXPECT_EQ(SerializeSettings(live), SerializeSettings(MakeDefaultSettings()));
}

TEST(SettingsLoad, LongerFileReadsTheFirstRecord) {
    std::vector<uint8_t> f = CustomFile();
    // Makes 1626 bytes. Extra bytes at the end do not invalidate a file, whereas a single missing
    // one does.
    f.resize(f.size() + 100, 0xEE);
    SettingsRecord live{};
    EXPECT_TRUE(LoadSettings(live, std::span<const uint8_t>(f)));
    EXPECT_EQ(live.selectedTab, 3);
}

// A bad value is replaced on its own and the load still succeeds. Among the intervals -1 is kept
// but -2 is not, so the sign alone does not decide.
TEST(SettingsLoad, DamagedValuesThatWouldMisbehaveAreReadAsDefaults) {
    struct Case {
        float interval;
        float expected;
    };
    const Case cases[] = {
        {0.5f, 0.5f}, {1.0f, 1.0f}, {4.0f, 4.0f}, {-1.0f, -1.0f}, {2.0f, 2.0f},
        {0.0f, 1.0f}, {-2.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f},
        {std::numeric_limits<float>::infinity(), 1.0f}, {1e9f, 1.0f},
    };
    for (const Case& c : cases) {
        SettingsRecord r = MakeDefaultSettings();
        r.updateInterval = c.interval;
        // Out of range in each case, so the tab must return to 0 whether or not the interval is
        // acceptable.
        r.selectedTab = 9;
        const auto f = SerializeSettings(r);
        SettingsRecord live{};
        ASSERT_TRUE(LoadSettings(live, std::span<const uint8_t>(f)));
        EXPECT_EQ(live.updateInterval, c.expected) << c.interval;
        EXPECT_EQ(live.selectedTab, 0);
    }
}

TEST(SettingsReload, OnlyColoursChange) {
    SettingsRecord live = MakeDefaultSettings();
    // These values differ from those in the custom file, such as 4.0 against 0.5 for the interval,
    // so copying more than the colours would be noticed.
    live.detailsWindowRect = {1, 2, 3, 4};
    live.updateInterval = 4.0f;
    live.singleInstance = 1;
    live.detailColumns[3].width = 55;
    SettingsRecord before = live;

    SettingsRecord other;
    const std::vector<uint8_t> f = CustomFile(&other);
    ASSERT_TRUE(ReloadGraphColors(live, f));
    EXPECT_EQ(live.graphColors[0], other.graphColors[0]);
    // Every byte but the colours is as it was.
    auto a = SerializeSettings(live), b = SerializeSettings(before);
    // The colours are the last 128 bytes, so comparing the first 34 + 1364 = 1398 covers the rest
    // of the file.
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + kRec + 1364, b.begin()));
}

TEST(SettingsReload, InvalidFileChangesNothing) {
    SettingsRecord live = MakeDefaultSettings();
    live.graphColors[2].lineA = 0xFF000001;
    const auto before = SerializeSettings(live);
    std::vector<uint8_t> f = CustomFile();
    // Flips the lowest bit of the magic, turning 140731 into 140730.
    f[kRec] ^= 1;  // magic
    EXPECT_FALSE(ReloadGraphColors(live, f));
    EXPECT_FALSE(ReloadGraphColors(live, {}));
    EXPECT_EQ(SerializeSettings(live), before);
}

TEST(SettingsFile, RoundTripKeepsEveryByte) {
    std::vector<uint8_t> f = CustomFile();
    // Uses ParseSettings because LoadSettings would show the hidden name columns again and so
    // change bytes.
    auto parsed = ParseSettings(f);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(SerializeSettings(*parsed), f);
}

}  // namespace
}  // namespace veyra
