/*
 * Converts UTF-16 text to GB18030 bytes and back: ASCII stays one byte, four-byte codes are
 * computed from a linear number, and two-byte codes come from a small table or the caller's
 * callback. Encoder and decoder share both tables, so a change to an entry affects both
 * directions. They treat bad input differently: the encoder writes a question mark and goes on,
 * while the decoder returns nothing at the first sequence it cannot map.
 */
#include "views/details/gb18030.h"

#include <algorithm>
#include <iterator>

namespace veyra {

namespace {

// Runs of characters of the Basic Multilingual Plane that GB18030 writes in
// four bytes, with the linear number of the four-byte code of the first one;
// the numbers go up by one with the characters within a run.
struct FourByteRun {
    // Both ends belong to the run, so it holds last - first + 1 characters.
    uint16_t first;
    uint16_t last;
    // The first run covers 36 characters from number 0, so the second starts at 36.
    uint32_t index;
};
// Must stay sorted by character and by index at once, without overlaps, because RunOfCharacter and
// RunOfIndex both search it by halving. A character in a gap, such as 0x00A4 between the first two
// runs, is left to the two-byte lookup. The surrogates, 0xD800 to 0xDFFF, lie in a gap too.
constexpr FourByteRun kFourByteRuns[] = {
    {0x0080, 0x00A3, 0},     {0x00A5, 0x00A6, 36},    {0x00A9, 0x00AF, 38},
    {0x00B2, 0x00B6, 45},    {0x00B8, 0x00D6, 50},    {0x00D8, 0x00DF, 81},
    {0x00E2, 0x00E7, 89},    {0x00EB, 0x00EB, 95},    {0x00EE, 0x00F1, 96},
    {0x00F4, 0x00F6, 100},   {0x00F8, 0x00F8, 103},   {0x00FB, 0x00FB, 104},
    {0x00FD, 0x0100, 105},   {0x0102, 0x0112, 109},   {0x0114, 0x011A, 126},
    {0x011C, 0x012A, 133},   {0x012C, 0x0143, 148},   {0x0145, 0x0147, 172},
    {0x0149, 0x014C, 175},   {0x014E, 0x016A, 179},   {0x016C, 0x01CD, 208},
    {0x01CF, 0x01CF, 306},   {0x01D1, 0x01D1, 307},   {0x01D3, 0x01D3, 308},
    {0x01D5, 0x01D5, 309},   {0x01D7, 0x01D7, 310},   {0x01D9, 0x01D9, 311},
    {0x01DB, 0x01DB, 312},   {0x01DD, 0x01F8, 313},   {0x01FA, 0x0250, 341},
    {0x0252, 0x0260, 428},   {0x0262, 0x02C6, 443},   {0x02C8, 0x02C8, 544},
    {0x02CC, 0x02D8, 545},   {0x02DA, 0x0390, 558},   {0x03A2, 0x03A2, 741},
    {0x03AA, 0x03B0, 742},   {0x03C2, 0x03C2, 749},   {0x03CA, 0x0400, 750},
    {0x0402, 0x040F, 805},   {0x0450, 0x0450, 819},   {0x0452, 0x200F, 820},
    {0x2011, 0x2012, 7922},  {0x2017, 0x2017, 7924},  {0x201A, 0x201B, 7925},
    {0x201E, 0x2024, 7927},  {0x2027, 0x202F, 7934},  {0x2031, 0x2031, 7943},
    {0x2034, 0x2034, 7944},  {0x2036, 0x203A, 7945},  {0x203C, 0x20AB, 7950},
    {0x20AD, 0x2102, 8062},  {0x2104, 0x2104, 8148},  {0x2106, 0x2108, 8149},
    {0x210A, 0x2115, 8152},  {0x2117, 0x2120, 8164},  {0x2122, 0x215F, 8174},
    {0x216C, 0x216F, 8236},  {0x217A, 0x218F, 8240},  {0x2194, 0x2195, 8262},
    {0x219A, 0x2207, 8264},  {0x2209, 0x220E, 8374},  {0x2210, 0x2210, 8380},
    {0x2212, 0x2214, 8381},  {0x2216, 0x2219, 8384},  {0x221B, 0x221C, 8388},
    {0x2221, 0x2222, 8390},  {0x2224, 0x2224, 8392},  {0x2226, 0x2226, 8393},
    {0x222C, 0x222D, 8394},  {0x222F, 0x2233, 8396},  {0x2238, 0x223C, 8401},
    {0x223E, 0x2247, 8406},  {0x2249, 0x224B, 8416},  {0x224D, 0x2251, 8419},
    {0x2253, 0x225F, 8424},  {0x2262, 0x2263, 8437},  {0x2268, 0x226D, 8439},
    {0x2270, 0x2294, 8445},  {0x2296, 0x2298, 8482},  {0x229A, 0x22A4, 8485},
    {0x22A6, 0x22BE, 8496},  {0x22C0, 0x2311, 8521},  {0x2313, 0x245F, 8603},
    {0x246A, 0x2473, 8936},  {0x249C, 0x24FF, 8946},  {0x254C, 0x254F, 9046},
    {0x2574, 0x2580, 9050},  {0x2590, 0x2592, 9063},  {0x2596, 0x259F, 9066},
    {0x25A2, 0x25B1, 9076},  {0x25B4, 0x25BB, 9092},  {0x25BE, 0x25C5, 9100},
    {0x25C8, 0x25CA, 9108},  {0x25CC, 0x25CD, 9111},  {0x25D0, 0x25E1, 9113},
    {0x25E6, 0x2604, 9131},  {0x2607, 0x2608, 9162},  {0x260A, 0x263F, 9164},
    {0x2641, 0x2641, 9218},  {0x2643, 0x2E80, 9219},  {0x2E82, 0x2E83, 11329},
    {0x2E85, 0x2E87, 11331}, {0x2E89, 0x2E8A, 11334}, {0x2E8D, 0x2E96, 11336},
    {0x2E98, 0x2EA6, 11346}, {0x2EA8, 0x2EA9, 11361}, {0x2EAB, 0x2EAD, 11363},
    {0x2EAF, 0x2EB2, 11366}, {0x2EB4, 0x2EB5, 11370}, {0x2EB8, 0x2EBA, 11372},
    {0x2EBC, 0x2EC9, 11375}, {0x2ECB, 0x2FEF, 11389}, {0x2FFC, 0x2FFF, 11682},
    {0x3004, 0x3004, 11686}, {0x3018, 0x301C, 11687}, {0x301F, 0x3020, 11692},
    {0x302A, 0x303D, 11694}, {0x303F, 0x3040, 11714}, {0x3094, 0x309A, 11716},
    {0x309F, 0x30A0, 11723}, {0x30F7, 0x30FB, 11725}, {0x30FF, 0x3104, 11730},
    {0x312A, 0x321F, 11736}, {0x322A, 0x3230, 11982}, {0x3232, 0x32A2, 11989},
    {0x32A4, 0x338D, 12102}, {0x3390, 0x339B, 12336}, {0x339F, 0x33A0, 12348},
    {0x33A2, 0x33C3, 12350}, {0x33C5, 0x33CD, 12384}, {0x33CF, 0x33D0, 12393},
    {0x33D3, 0x33D4, 12395}, {0x33D6, 0x3446, 12397}, {0x3448, 0x3472, 12510},
    {0x3474, 0x359D, 12553}, {0x359F, 0x360D, 12851}, {0x360F, 0x3619, 12962},
    {0x361B, 0x3917, 12973}, {0x3919, 0x396D, 13738}, {0x396F, 0x39CE, 13823},
    {0x39D1, 0x39DE, 13919}, {0x39E0, 0x3A72, 13933}, {0x3A74, 0x3B4D, 14080},
    {0x3B4F, 0x3C6D, 14298}, {0x3C6F, 0x3CDF, 14585}, {0x3CE1, 0x4055, 14698},
    {0x4057, 0x415E, 15583}, {0x4160, 0x4336, 15847}, {0x4338, 0x43AB, 16318},
    {0x43AD, 0x43B0, 16434}, {0x43B2, 0x43DC, 16438}, {0x43DE, 0x44D5, 16481},
    {0x44D7, 0x464B, 16729}, {0x464D, 0x4660, 17102}, {0x4662, 0x4722, 17122},
    {0x4724, 0x4728, 17315}, {0x472A, 0x477B, 17320}, {0x477D, 0x478C, 17402},
    {0x478E, 0x4946, 17418}, {0x4948, 0x4979, 17859}, {0x497B, 0x497C, 17909},
    {0x497E, 0x4981, 17911}, {0x4984, 0x4984, 17915}, {0x4987, 0x499A, 17916},
    {0x499C, 0x499E, 17936}, {0x49A0, 0x49B5, 17939}, {0x49B8, 0x4C76, 17961},
    {0x4C78, 0x4C9E, 18664}, {0x4CA4, 0x4D12, 18703}, {0x4D1A, 0x4DAD, 18814},
    {0x4DAF, 0x4DFF, 18962}, {0x9FA6, 0xD7FF, 19043}, {0xE76C, 0xE76C, 33469},
    {0xE7C8, 0xE7C8, 33470}, {0xE7E7, 0xE7F3, 33471}, {0xE815, 0xE815, 33484},
    {0xE819, 0xE81D, 33485}, {0xE81F, 0xE825, 33490}, {0xE827, 0xE82A, 33497},
    {0xE82D, 0xE830, 33501}, {0xE833, 0xE83A, 33505}, {0xE83C, 0xE842, 33513},
    {0xE844, 0xE853, 33520}, {0xE856, 0xE863, 33536}, {0xE865, 0xF92B, 33550},
    {0xF92D, 0xF978, 37845}, {0xF97A, 0xF994, 37921}, {0xF996, 0xF9E6, 37948},
    {0xF9E8, 0xF9F0, 38029}, {0xF9F2, 0xFA0B, 38038}, {0xFA10, 0xFA10, 38064},
    {0xFA12, 0xFA12, 38065}, {0xFA15, 0xFA17, 38066}, {0xFA19, 0xFA1E, 38069},
    {0xFA22, 0xFA22, 38075}, {0xFA25, 0xFA26, 38076}, {0xFA2A, 0xFE2F, 38078},
    {0xFE32, 0xFE32, 39108}, {0xFE45, 0xFE48, 39109}, {0xFE53, 0xFE53, 39113},
    {0xFE58, 0xFE58, 39114}, {0xFE67, 0xFE67, 39115}, {0xFE6C, 0xFF00, 39116},
    {0xFF5F, 0xFFDF, 39265}, {0xFFE6, 0xFFFF, 39394},
};

// Characters that GB18030 writes in two bytes where the Chinese code page
// has none (the euro sign among them, which the code page writes as 0x80).
struct TwoByteExtra {
    uint16_t character;
    // The lead byte is in the high half: 0xA2E3 is written as A2, then E3.
    uint16_t code;
};
// Searched from the front, by character when encoding and by code when decoding. The order is
// therefore free, but a repeated character or code would hide the later entry.
constexpr TwoByteExtra kTwoByteExtras[] = {
    {0x01F9, 0xA8BF}, {0x20AC, 0xA2E3}, {0x2E81, 0xFE50}, {0x2E84, 0xFE54}, {0x2E88, 0xFE57},
    {0x2E8B, 0xFE58}, {0x2E8C, 0xFE5D}, {0x2E97, 0xFE5E}, {0x2EA7, 0xFE6B}, {0x2EAA, 0xFE6E},
    {0x2EAE, 0xFE71}, {0x2EB3, 0xFE73}, {0x2EB6, 0xFE74}, {0x2EB7, 0xFE75}, {0x2EBB, 0xFE79},
    {0x2ECA, 0xFE84}, {0x2FF0, 0xA98A}, {0x2FF1, 0xA98B}, {0x2FF2, 0xA98C}, {0x2FF3, 0xA98D},
    {0x2FF4, 0xA98E}, {0x2FF5, 0xA98F}, {0x2FF6, 0xA990}, {0x2FF7, 0xA991}, {0x2FF8, 0xA992},
    {0x2FF9, 0xA993}, {0x2FFA, 0xA994}, {0x2FFB, 0xA995}, {0x303E, 0xA989}, {0x3447, 0xFE56},
    {0x3473, 0xFE55}, {0x359E, 0xFE5A}, {0x360E, 0xFE5C}, {0x361A, 0xFE5B}, {0x3918, 0xFE60},
    {0x396E, 0xFE5F}, {0x39CF, 0xFE62}, {0x39D0, 0xFE65}, {0x39DF, 0xFE63}, {0x3A73, 0xFE64},
    {0x3B4E, 0xFE68}, {0x3C6E, 0xFE69}, {0x3CE0, 0xFE6A}, {0x4056, 0xFE6F}, {0x415F, 0xFE70},
    {0x4337, 0xFE72}, {0x43AC, 0xFE78}, {0x43B1, 0xFE77}, {0x43DD, 0xFE7A}, {0x44D6, 0xFE7B},
    {0x464C, 0xFE7D}, {0x4661, 0xFE7C}, {0x4723, 0xFE80}, {0x4729, 0xFE81}, {0x477C, 0xFE82},
    {0x478D, 0xFE83}, {0x4947, 0xFE85}, {0x497A, 0xFE86}, {0x497D, 0xFE87}, {0x4982, 0xFE88},
    {0x4983, 0xFE89}, {0x4985, 0xFE8A}, {0x4986, 0xFE8B}, {0x499B, 0xFE8D}, {0x499F, 0xFE8C},
    {0x49B6, 0xFE8F}, {0x49B7, 0xFE8E}, {0x4C77, 0xFE96}, {0x4C9F, 0xFE93}, {0x4CA0, 0xFE94},
    {0x4CA1, 0xFE95}, {0x4CA2, 0xFE97}, {0x4CA3, 0xFE92}, {0x4D13, 0xFE98}, {0x4D14, 0xFE99},
    {0x4D15, 0xFE9A}, {0x4D16, 0xFE9B}, {0x4D17, 0xFE9C}, {0x4D18, 0xFE9D}, {0x4D19, 0xFE9E},
    {0x4DAE, 0xFE9F},
};

// The four-byte codes of the planes above the first start at this linear
// number (0x90 0x30 0x81 0x30).
constexpr uint32_t kSupplementaryBase = 189000;
// Four-byte codes can number up to 1587599, while this code point has the number 1237575, so the
// decoder has to test for the excess.
constexpr uint32_t kLastCodePoint = 0x10FFFF;

// upper_bound finds the first run that starts after c, so only the run before it can hold c. For
// 0x00A4 that is the run ending at 0x00A3, and the result is null.
const FourByteRun* RunOfCharacter(uint16_t c) {
    const auto it = std::upper_bound(std::begin(kFourByteRuns), std::end(kFourByteRuns), c,
                                     [](uint16_t v, const FourByteRun& r) { return v < r.first; });
    // A character below 0x0080 has no run before it to step back to.
    if (it == std::begin(kFourByteRuns)) return nullptr;
    const FourByteRun* run = std::prev(it);
    return c <= run->last ? run : nullptr;
}

// The same search by linear number, for decoding.
const FourByteRun* RunOfIndex(uint32_t index) {
    const auto it = std::upper_bound(std::begin(kFourByteRuns), std::end(kFourByteRuns), index,
                                     [](uint32_t v, const FourByteRun& r) { return v < r.index; });
    if (it == std::begin(kFourByteRuns)) return nullptr;
    const FourByteRun* run = std::prev(it);
    // The run found starts at or below the number, so the unsigned subtraction cannot wrap. Number
    // 39420 is 26 past the start of the last run, whose greatest offset is 25, and gives null.
    return index - run->index <= static_cast<uint32_t>(run->last - run->first) ? run : nullptr;
}

// Splits the number into digits from the last byte to the first, with bases 10, 126 and 10 and the
// remainder in the lead byte. Digits of base 10 start at 0x30, the others at 0x81. Number 36 gives
// 6, 3, 0 and 0, so the bytes are 81 30 84 36. The number must stay below 1587600, or the lead
// byte would pass 0xFE.
void PutFourBytes(std::string& out, uint32_t index) {
    char b[4];
    b[3] = static_cast<char>(0x30 + index % 10);
    index /= 10;
    b[2] = static_cast<char>(0x81 + index % 126);
    index /= 126;
    b[1] = static_cast<char>(0x30 + index % 10);
    index /= 10;
    b[0] = static_cast<char>(0x81 + index);
    out.append(b, 4);
}

// Shifting puts the lead byte first whatever the byte order of the machine.
void PutTwoBytes(std::string& out, uint16_t code) {
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

// Expects a code point of at most 0x10FFFF, which the decoder checks beforehand. Above 0xFFFF it
// writes a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D and
// whose lower ten bits 0x200 give 0xDE00.
void PutCodePoint(std::wstring& out, uint32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<wchar_t>(cp);
        return;
    }
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
}

bool IsHighSurrogate(uint32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

// The order of the tests matters: surrogates are settled first, then both tables, and the callback
// is asked only about what remains.
std::string EncodeGb18030(std::wstring_view text, const GbkEncode& twoByte) {
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        // wchar_t may be wider than 16 bits or signed, so only the low 16 bits are taken as the
        // code unit.
        const uint32_t c = static_cast<uint32_t>(text[i]) & 0xFFFF;
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // The length test comes first, so a high surrogate at the end of the text does not read
        // past it.
        if (IsHighSurrogate(c) && i + 1 < text.size() &&
            IsLowSurrogate(static_cast<uint32_t>(text[i + 1]) & 0xFFFF)) {
            // The increment consumes the low half, so the loop does not meet it again as a lone
            // surrogate.
            const uint32_t low = static_cast<uint32_t>(text[++i]) & 0xFFFF;
            // D83D DE00 gives 0x1F600, number 189000 + 62976 = 251976, written as 94 39 FC 36.
            const uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            PutFourBytes(out, kSupplementaryBase + (cp - 0x10000));
            continue;
        }
        // Half a pair has no code of its own. Only this unit is replaced; the next one is examined
        // afresh.
        if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            out += '?';
            continue;
        }
        // Asked before the callback, so these characters get the same code whatever the callback
        // returns for them.
        const auto extra = std::find_if(std::begin(kTwoByteExtras), std::end(kTwoByteExtras),
                                        [c](const TwoByteExtra& e) { return e.character == c; });
        if (extra != std::end(kTwoByteExtras)) {
            PutTwoBytes(out, extra->code);
            continue;
        }
        // The runs are the standard's word: a character in one is never
        // written in two bytes, whatever the code page may offer for it.
        if (const FourByteRun* run = RunOfCharacter(static_cast<uint16_t>(c))) {
            // 0x00A6 is one past the start of its run, so its number is 36 + 1 = 37.
            PutFourBytes(out, run->index + (c - run->first));
            continue;
        }
        // An empty callback is allowed and counts as having no code.
        const uint16_t code = twoByte ? twoByte(static_cast<wchar_t>(c)) : 0;
        // The smallest two-byte code has lead byte 0x81 and second byte 0x40, so the 0 for "none"
        // ends up as a question mark.
        if (code >= 0x8140) {
            PutTwoBytes(out, code);
        } else {
            out += '?';
        }
    }
    return out;
}

// The callback receives the code with the lead byte in the high half and returns 0 when it has no
// character for it. Text decoded before a failure is dropped.
std::optional<std::wstring> DecodeGb18030(std::string_view bytes, const GbkDecode& twoByte) {
    std::wstring out;
    // No sequence yields more units than it has bytes (four bytes give at most two), so this room
    // is enough.
    out.reserve(bytes.size());
    // char may be signed, and the range tests below need values from 0 to 255. The index is not
    // checked here, so each caller tests the length first.
    const auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t b0 = at(i);
        if (b0 < 0x80) {
            out += static_cast<wchar_t>(b0);
            ++i;
            continue;
        }
        // Neither 0x80 nor 0xFF can lead a sequence, and a lead byte at the very end has lost its
        // second byte.
        if (b0 == 0x80 || b0 == 0xFF || i + 1 >= bytes.size()) return std::nullopt;
        const uint8_t b1 = at(i + 1);
        // The second byte tells the length: a digit means four bytes, since second bytes of
        // two-byte codes start at 0x40.
        if (b1 >= 0x30 && b1 <= 0x39) {
            if (i + 3 >= bytes.size()) return std::nullopt;
            const uint8_t b2 = at(i + 2), b3 = at(i + 3);
            if (b2 < 0x81 || b2 > 0xFE || b3 < 0x30 || b3 > 0x39) return std::nullopt;
            // Reverses PutFourBytes: 81 30 84 36 gives (0 * 126 + 3) * 10 + 6 = 36, which is the
            // character 0x00A5.
            const uint32_t index =
                ((static_cast<uint32_t>(b0 - 0x81) * 10 + (b1 - 0x30)) * 126 + (b2 - 0x81)) * 10 +
                (b3 - 0x30);
            if (index >= kSupplementaryBase) {
                const uint32_t cp = 0x10000 + (index - kSupplementaryBase);
                if (cp > kLastCodePoint) return std::nullopt;
                PutCodePoint(out, cp);
            } else if (const FourByteRun* run = RunOfIndex(index)) {
                out += static_cast<wchar_t>(run->first + (index - run->index));
            } else {
                // Numbers from 39420 to 188999 lie between the last run and the supplementary
                // planes and stand for no character.
                return std::nullopt;
            }
            i += 4;
            continue;
        }
        if (b1 < 0x40 || b1 == 0x7F || b1 == 0xFF) return std::nullopt;
        const uint16_t code = static_cast<uint16_t>((b0 << 8) | b1);
        // The table comes before the callback here as well, so 0xA2E3 returns to 0x20AC even with
        // an empty callback.
        const auto extra = std::find_if(std::begin(kTwoByteExtras), std::end(kTwoByteExtras),
                                        [code](const TwoByteExtra& e) { return e.code == code; });
        const wchar_t c = extra != std::end(kTwoByteExtras) ? static_cast<wchar_t>(extra->character)
                          : twoByte                         ? twoByte(code)
                                                            : 0;
        // Zero can only mean "none" here, because a real NUL character was already taken by the
        // one-byte branch.
        if (c == 0) return std::nullopt;
        out += c;
        i += 2;
    }
    return out;
}

}  // namespace veyra
