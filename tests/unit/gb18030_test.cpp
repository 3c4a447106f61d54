#include "views/details/gb18030.h"

#include <gtest/gtest.h>

#include <map>

namespace veyra {
namespace {

// A few characters of the Chinese code page, as the system would give them.
const std::map<wchar_t, uint16_t> kSomeGbk = {
    {L'\u540D', 0xC3FB},  // 名
    {L'\u79F0', 0xB3C6},  // 称
    {L'\u03A9', 0xA6B8},  // Ω
    {L'\u00E9', 0xA8A6},  // é
    {L'\u0416', 0xA7A8},  // Ж
    {L'\uE000', 0xAAA1},  // first user-defined character
};

uint16_t SomeGbk(wchar_t c) {
    auto it = kSomeGbk.find(c);
    return it == kSomeGbk.end() ? 0 : it->second;
}

wchar_t SomeGbkBack(uint16_t code) {
    for (const auto& [c, v] : kSomeGbk)
        if (v == code) return c;
    return 0;
}

// UTF-16 of a code point above the first plane.
std::wstring Pair(uint32_t cp) {
    cp -= 0x10000;
    return {static_cast<wchar_t>(0xD800 + (cp >> 10)), static_cast<wchar_t>(0xDC00 + (cp & 0x3FF))};
}

// Expected bytes are those of an independent GB18030 implementation.
TEST(Gb18030, FourByteCharactersOfTheFirstPlane) {
    const struct {
        uint32_t c;
        const char* bytes;
    } cases[] = {
        {0x0080, "\x81\x30\x81\x30"}, {0x00A0, "\x81\x30\x84\x32"}, {0x00DF, "\x81\x30\x89\x38"},
        {0x0AB7, "\x81\x31\xF8\x37"}, {0x0D0A, "\x81\x32\xB6\x32"}, {0x0D7A, "\x81\x32\xC1\x34"},
        {0x0DCF, "\x81\x32\xC9\x39"}, {0x0FF7, "\x81\x33\x83\x31"}, {0x103F, "\x81\x33\x8A\x33"},
        {0x10F4, "\x81\x33\x9C\x34"}, {0x1300, "\x81\x33\xD0\x38"}, {0x13A9, "\x81\x33\xE1\x37"},
        {0x171E, "\x81\x34\xBC\x32"}, {0x1856, "\x81\x34\xDB\x34"}, {0x1936, "\x81\x34\xF1\x38"},
        {0x1F45, "\x81\x36\x90\x39"}, {0x20E0, "\x81\x36\xB8\x33"}, {0x238F, "\x81\x36\xF5\x37"},
        {0x272D, "\x81\x37\xC0\x33"}, {0x28DE, "\x81\x37\xEB\x36"}, {0x2E80, "\x81\x38\xFD\x38"},
        {0x3400, "\x81\x39\xEE\x39"}, {0x3A69, "\x82\x31\x96\x30"}, {0x3C0D, "\x82\x31\xBF\x38"},
        {0x3C9C, "\x82\x31\xCE\x30"}, {0x4114, "\x82\x32\xC2\x32"}, {0x4DB5, "\x82\x35\x87\x38"},
        {0x4DC0, "\x82\x35\x88\x39"}, {0x9FA6, "\x82\x35\x8F\x33"}, {0xA829, "\x82\x36\xEB\x32"},
        {0xB2E0, "\x82\x39\x83\x35"}, {0xBA56, "\x83\x30\xC4\x35"}, {0xBACF, "\x83\x30\xD0\x36"},
        {0xC050, "\x83\x31\xDF\x35"}, {0xC08F, "\x83\x31\xE5\x38"}, {0xC1F0, "\x83\x32\x8B\x31"},
        {0xC446, "\x83\x32\xC6\x39"}, {0xD72A, "\x83\x36\xB2\x35"}, {0xE865, "\x83\x36\xD0\x30"},
        {0xEE86, "\x83\x37\xEE\x39"}, {0xEFC1, "\x83\x38\x90\x34"}, {0xF268, "\x83\x38\xD4\x33"},
        {0xF3D8, "\x83\x38\xF9\x31"}, {0xF618, "\x83\x39\xB4\x37"}, {0xF914, "\x84\x30\x83\x31"},
        {0xFA9D, "\x84\x30\xA8\x33"}, {0xFAAB, "\x84\x30\xA9\x37"}, {0xFB52, "\x84\x30\xBA\x34"},
        {0xFFE6, "\x84\x31\xA2\x34"}, {0xFFFF, "\x84\x31\xA4\x39"},
    };
    for (const auto& c : cases) {
        const std::wstring text(1, static_cast<wchar_t>(c.c));
        EXPECT_EQ(EncodeGb18030(text, SomeGbk), c.bytes) << std::hex << c.c;
        EXPECT_EQ(DecodeGb18030(c.bytes, SomeGbkBack), text) << std::hex << c.c;
    }
}

TEST(Gb18030, MixedText) {
    const struct {
        const char* name;
        std::wstring text;
        std::string bytes;
    } cases[] = {
        {"ASCII as it is", L"Veyra_(1) <td>\r\n", "Veyra_(1) <td>\r\n"},
        {"code page characters in two bytes", L"\u540D\u79F0 \u03A9", "\xC3\xFB\xB3\xC6 \xA6\xB8"},
        {"emoji above the first plane", L"vhelper_" + Pair(0x1F600) + L"\u03A9.exe",
         "vhelper_\x94\x39\xFC\x36\xA6\xB8.exe"},
        {"first and last code points above the first plane", Pair(0x10000) + Pair(0x10FFFF),
         "\x90\x30\x81\x30\xE3\x32\x9A\x35"},
        {"euro sign in two bytes", L"\u20AC", "\xA2\xE3"},
        {"radical that only GB18030 has in two bytes", L"\u2E81\u3447", "\xFE\x50\xFE\x56"},
        {"user-defined character from the code page", L"\uE000", "\xAA\xA1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeGb18030(c.text, SomeGbk), c.bytes);
        EXPECT_EQ(DecodeGb18030(c.bytes, SomeGbkBack), c.text);
    }
}

TEST(Gb18030, WhatCannotBeCarried) {
    // A lone surrogate, and a character the code page lookup does not know.
    EXPECT_EQ(EncodeGb18030(std::wstring(1, static_cast<wchar_t>(0xD800)) + L"a", SomeGbk), "?a");
    EXPECT_EQ(EncodeGb18030(std::wstring(1, static_cast<wchar_t>(0xDC00)), SomeGbk), "?");
    EXPECT_EQ(EncodeGb18030(L"\u4E2D", SomeGbk), "?");
    EXPECT_EQ(EncodeGb18030(L"\u4E2D", nullptr), "?");
}

TEST(Gb18030, TheCodePageNeverOverridesAFourByteCharacter) {
    // Even a lookup that claims a code for every character: those of the
    // four-byte runs keep their four bytes.
    const auto greedy = [](wchar_t) -> uint16_t { return 0xB0A1; };
    EXPECT_EQ(EncodeGb18030(L"\u00DF", greedy), "\x81\x30\x89\x38");
}

TEST(Gb18030, InvalidBytesAreRefused) {
    const char* cases[] = {
        "\x80",              // no single byte above ASCII
        "\xFF\x40",          // no lead byte 0xFF
        "\xC3",              // cut after the lead byte
        "\x81\x30\x81",      // cut four-byte code
        "\x81\x30\x20\x30",  // bad third byte
        "\xC3\x7F",          // bad trail byte
        "\xFE\x39\xFE\x39",  // beyond the last code point
        "\x84\x31\xA5\x30",  // between the first plane's end and the planes above
        "\xB0\xA1",          // a two-byte code the lookup does not know
    };
    for (const char* bytes : cases)
        EXPECT_FALSE(DecodeGb18030(bytes, SomeGbkBack).has_value()) << bytes;
}

TEST(Gb18030, EveryCharacterRoundTrips) {
    // A made-up two-byte table for the characters outside the four-byte runs,
    // so that every code point of Unicode passes through both directions.
    std::map<wchar_t, uint16_t> table;
    std::map<uint16_t, wchar_t> back;
    uint16_t next = 0x8140;
    std::wstring all;
    for (uint32_t c = 0x80; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        all += static_cast<wchar_t>(c);
        const std::string one = EncodeGb18030(std::wstring(1, static_cast<wchar_t>(c)), nullptr);
        if (one != "?") continue;
        // Skip the codes that are not two-byte codes, and those GB18030 gives
        // to characters the code page lacks.
        for (;;) {
            if ((next & 0xFF) == 0x7F) ++next;
            if ((next & 0xFF) == 0xFF) next = static_cast<uint16_t>(next + 0x41);
            const std::string code{static_cast<char>(next >> 8), static_cast<char>(next & 0xFF)};
            if (!DecodeGb18030(code, nullptr).has_value()) break;
            ++next;
        }
        ASSERT_LT(next, 0xFF00);
        table[static_cast<wchar_t>(c)] = next;
        back[next] = static_cast<wchar_t>(c);
        ++next;
    }
    for (uint32_t cp = 0x10000; cp <= 0x10FFFF; cp += 0x101) all += Pair(cp);
    const auto encode = [&](wchar_t c) -> uint16_t {
        auto it = table.find(c);
        return it == table.end() ? 0 : it->second;
    };
    const auto decode = [&](uint16_t code) -> wchar_t {
        auto it = back.find(code);
        return it == back.end() ? 0 : it->second;
    };
    const std::string bytes = EncodeGb18030(all, encode);
    EXPECT_EQ(bytes.find('?'), std::string::npos);
    EXPECT_EQ(DecodeGb18030(bytes, decode), all);
}

}  // namespace
}  // namespace veyra
