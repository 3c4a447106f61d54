#include "procinfo/command_line_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veyra {
namespace {

// Another process's memory: a few regions at chosen addresses. A read must lie
// wholly inside one region; reads can be made to fail by number.
class FakeRemoteMemory {
public:
    void Map(uint64_t address, std::vector<uint8_t> bytes) { regions_[address] = std::move(bytes); }

    void Put64(uint64_t address, uint64_t value) {
        for (int i = 0; i < 8; ++i) Byte(address + i) = static_cast<uint8_t>(value >> (8 * i));
    }
    void Put16(uint64_t address, uint16_t value) {
        Byte(address) = static_cast<uint8_t>(value);
        Byte(address + 1) = static_cast<uint8_t>(value >> 8);
    }
    void FailRead(int n) { failRead_ = n; }

    RemoteRead Reader() {
        return [this](uint64_t address, std::span<uint8_t> out) {
            const int n = ++reads_;
            requests_.emplace_back(address, out.size());
            if (failRead_ && n == *failRead_) return false;
            for (auto& [start, bytes] : regions_) {
                if (address >= start && address - start <= bytes.size() &&
                    out.size() <= bytes.size() - (address - start)) {
                    if (!out.empty())
                        std::memcpy(out.data(), bytes.data() + (address - start), out.size());
                    return true;
                }
            }
            return false;
        };
    }
    const std::vector<std::pair<uint64_t, size_t>>& requests() const { return requests_; }

private:
    uint8_t& Byte(uint64_t address) {
        for (auto& [start, bytes] : regions_) {
            if (address >= start && address - start < bytes.size()) return bytes[address - start];
        }
        ADD_FAILURE() << "write outside the fake memory at " << address;
        static uint8_t dummy;
        return dummy;
    }

    std::map<uint64_t, std::vector<uint8_t>> regions_;
    std::optional<int> failRead_;
    int reads_ = 0;
    std::vector<std::pair<uint64_t, size_t>> requests_;
};

constexpr uint64_t kPeb = 0x7ff6'0000'1000;
constexpr uint64_t kParameters = 0x0000'01a0'0000;
constexpr uint64_t kText = 0x0000'01a0'2000;

std::vector<uint8_t> Utf16Bytes(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

std::wstring Wide(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

// A process whose parameters block holds `text`, stored with `length` bytes
// (the text's own size unless given).
struct Process {
    FakeRemoteMemory memory;
    explicit Process(const std::u16string& text, std::optional<uint16_t> length = {}) {
        memory.Map(kPeb, std::vector<uint8_t>(kPebReadSize, 0xCC));
        memory.Map(kParameters, std::vector<uint8_t>(kParametersReadSize, 0xCC));
        std::vector<uint8_t> bytes = Utf16Bytes(text);
        bytes.resize(bytes.size() + 2, 0);  // the terminator the system stores
        memory.Map(kText, bytes);
        memory.Put64(kPeb + kPebParametersOffset, kParameters);
        memory.Put16(kParameters + kCommandLineLengthOffset,
                     length ? *length : static_cast<uint16_t>(text.size() * 2));
        memory.Put64(kParameters + kCommandLineBufferOffset, kText);
    }
    std::wstring Read() { return ReadCommandLineFromPeb(kPeb, memory.Reader()); }
};

TEST(CommandLineReader, ReadsTheCountedText) {
    const std::u16string cases[] = {
        u"\"C:\\Program Files\\app.exe\" --flag", u"Z:\\tmp\\程序.exe \"带 空格\" \U0001F600", u"x",
        u"a" + std::u16string(1023, u'b'),  // 1024 characters: all of them
    };
    for (const auto& text : cases) {
        Process p(text);
        EXPECT_EQ(p.Read(), Wide(text)) << text.size();
    }
}

TEST(CommandLineReader, ReadsExactlyTheFixedSizes) {
    Process p(u"prog.exe");
    p.Read();
    const std::vector<std::pair<uint64_t, size_t>> expected = {
        {kPeb, 712}, {kParameters, 240}, {kText, 16}};
    EXPECT_EQ(p.memory.requests(), expected);
}

TEST(CommandLineReader, LengthBounds) {
    struct Case {
        const char* what;
        size_t chars;     // characters actually stored
        uint16_t length;  // byte length claimed
        size_t expectedChars;
    };
    const Case cases[] = {
        {"empty", 10, 0, 0},
        {"one character", 10, 2, 1},
        {"claims fewer than stored", 10, 8, 4},
        {"2048 bytes", 1024, 2048, 1024},
        {"odd length", 10, 7, 0},
        {"odd length at the limit", 1024, 2047, 0},
    };
    for (const Case& c : cases) {
        std::u16string text(c.chars, u'q');
        Process p(text, c.length);
        EXPECT_EQ(p.Read(), std::wstring(c.expectedChars, L'q')) << c.what;
    }
}

// Browsers and Electron programs routinely pass more than 1024 characters:
// the first 1024 are kept and an ellipsis tells that more followed, and no
// read goes past those 2048 bytes.
TEST(CommandLineReader, LongerTextKeepsItsFirst1024CharactersWithAnEllipsis) {
    struct Case {
        const char* what;
        size_t chars;
        uint16_t length;
    };
    const Case cases[] = {
        {"2050 bytes", 1025, 2050},
        {"maximum even 16-bit length", 1025, 0xFFFE},
    };
    for (const Case& c : cases) {
        std::u16string text(1024, u'q');
        text.append(c.chars - 1024, u'r');
        Process p(text, c.length);
        EXPECT_EQ(p.Read(), std::wstring(1024, L'q') + L"\u2026") << c.what;
        ASSERT_EQ(p.memory.requests().size(), 3u) << c.what;
        EXPECT_EQ(p.memory.requests()[2].second, 2048u) << c.what;
    }
    // A terminator within the first 1024 characters ends the text there.
    std::u16string ended = u"abc";
    ended.push_back(u'\0');
    ended.append(2000, u'x');
    Process p(ended);
    EXPECT_EQ(p.Read(), L"abc");
}

TEST(CommandLineReader, LengthLongerThanTheTextStopsAtTheTerminator) {
    // The stored length counts past a null character: the text ends there.
    std::u16string text = u"abc";
    text.push_back(u'\0');
    text += u"def";
    Process p(text);
    EXPECT_EQ(p.Read(), L"abc");
}

TEST(CommandLineReader, FailingReadAtEachStep) {
    for (int step = 1; step <= 3; ++step) {
        Process p(u"prog.exe --x");
        p.memory.FailRead(step);
        EXPECT_EQ(p.Read(), L"") << "read " << step;
    }
}

TEST(CommandLineReader, NullAddresses) {
    {
        Process p(u"prog.exe");
        EXPECT_EQ(ReadCommandLineFromPeb(0, p.memory.Reader()), L"");
        EXPECT_TRUE(p.memory.requests().empty());
    }
    {
        Process p(u"prog.exe");
        p.memory.Put64(kPeb + kPebParametersOffset, 0);
        EXPECT_EQ(p.Read(), L"");
        EXPECT_EQ(p.memory.requests().size(), 1u);
    }
    {
        Process p(u"prog.exe");
        p.memory.Put64(kParameters + kCommandLineBufferOffset, 0);
        EXPECT_EQ(p.Read(), L"");
        EXPECT_EQ(p.memory.requests().size(), 2u);
    }
    EXPECT_EQ(ReadCommandLineFromPeb(kPeb, nullptr), L"");
}

TEST(CommandLineReader, GarbagePointers) {
    // The environment block points at unmapped memory, at the end of a region
    // (where only part of the 240 bytes exist), and the text buffer points
    // past its region: each read fails and the result is empty.
    {
        Process p(u"prog.exe");
        p.memory.Put64(kPeb + kPebParametersOffset, 0xDEAD'BEEF'0000);
        EXPECT_EQ(p.Read(), L"");
    }
    {
        Process p(u"prog.exe");
        p.memory.Put64(kPeb + kPebParametersOffset, kPeb + kPebReadSize - 100);
        EXPECT_EQ(p.Read(), L"");
    }
    {
        Process p(u"prog.exe", 200);  // claims more than the 18 bytes stored
        EXPECT_EQ(p.Read(), L"");
    }
    {
        // The environment block points back at itself: its own bytes are read
        // as a parameters block, and the 0xCC filler gives a length and buffer
        // far out of bounds.
        Process p(u"prog.exe");
        p.memory.Put64(kPeb + kPebParametersOffset, kPeb);
        EXPECT_EQ(p.Read(), L"");
    }
}

TEST(CommandLineReader, HighAddressesDoNotWrap) {
    // Addresses near the top of the 64-bit range must be passed on unchanged.
    Process p(u"prog.exe");
    p.memory.Put64(kPeb + kPebParametersOffset, ~uint64_t{0} - 10);
    EXPECT_EQ(p.Read(), L"");
    ASSERT_EQ(p.memory.requests().size(), 2u);
    EXPECT_EQ(p.memory.requests()[1].first, ~uint64_t{0} - 10);
}

}  // namespace
}  // namespace veyra
