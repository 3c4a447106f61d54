/*
 * Checks percent-encoding of UTF-16 text as UTF-8, the search address built from an engine base
 * and a query, and the choice between a configured engine base and a fallback. The encoder is
 * tested on exact outputs and then on the set of characters it may emit. The address tests build
 * on that: the query must appear in encoded form after "/search?q=", so that it cannot open a
 * second parameter or a fragment.
 */
#include "app/url_encode.h"

#include <gtest/gtest.h>

#include <string>

namespace veyra {
namespace {

// Builds a string of UTF-16 code units whatever the size of wchar_t.
std::wstring Units(std::initializer_list<char16_t> units) {
    // The range constructor takes its length from the list, so Units({0x0000}) holds one NUL; a
    // string built from a plain literal pointer would stop there and be empty.
    return std::wstring(units.begin(), units.end());
}

TEST(UrlEncode, PercentEncodesUtf8) {
    struct Case {
        std::wstring text;
        const wchar_t* encoded;
    };
    // 0x7F/0x80 and 0x7FF/0x800 lie on both sides of the points where UTF-8 grows by a byte. For
    // the pair D83D DE00, 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which takes the four bytes F0
    // 9F 98 80.
    const Case cases[] = {
        {L"", L""},
        {L"AZaz09-._~", L"AZaz09-._~"},
        {L"svchost exe", L"svchost%20exe"},
        {L"a&b=c", L"a%26b%3Dc"},
        {L"\"quoted\"", L"%22quoted%22"},
        {L"#frag", L"%23frag"},
        {L"1+1", L"1%2B1"},
        {L"100%", L"100%25"},
        {L"a/b?c", L"a%2Fb%3Fc"},
        {L"x\ny\tz", L"x%0Ay%09z"},
        {L"\u00e9", L"%C3%A9"},
        {L"任务管理器", L"%E4%BB%BB%E5%8A%A1%E7%AE%A1%E7%90%86%E5%99%A8"},
        {Units({0x007F}), L"%7F"},
        {Units({0x0080}), L"%C2%80"},
        {Units({0x07FF}), L"%DF%BF"},
        {Units({0x0800}), L"%E0%A0%80"},
        {Units({0xFFFF}), L"%EF%BF%BF"},
        // surrogate pairs: U+1F600 and U+10FFFF
        {Units({0xD83D, 0xDE00}), L"%F0%9F%98%80"},
        {Units({0xDBFF, 0xDFFF}), L"%F4%8F%BF%BF"},
        {Units({u'a', 0xD83D, 0xDE00, u'b'}), L"a%F0%9F%98%80b"},
        // unpaired surrogates become U+FFFD
        {Units({0xD83D}), L"%EF%BF%BD"},
        {Units({0xD83D, u'x'}), L"%EF%BF%BDx"},
        {Units({0xDE00}), L"%EF%BF%BD"},
        {Units({0xDE00, 0xD83D}), L"%EF%BF%BD%EF%BF%BD"},
        {Units({0xD83D, 0xD83D, 0xDE00}), L"%EF%BF%BD%F0%9F%98%80"},
        {Units({0x0000}), L"%00"},
    };
    for (const Case& c : cases) EXPECT_EQ(PercentEncodeUtf8(c.text), c.encoded);
}

TEST(UrlEncode, NothingButUnreservedAndEscapesLeavesTheEncoder) {
    // Whatever the text, the value cannot contain a character that ends the
    // query value or the address.
    std::wstring all;
    // Covers ASCII without NUL and two-byte characters up to 0x2FF. Of the surrogates added next,
    // D800 DC00 form a pair and DFFF stays alone.
    for (char16_t c = 1; c < 0x300; ++c) all.push_back(static_cast<wchar_t>(c));
    all += Units({0xD800, 0xDC00, 0xDFFF});
    const std::wstring encoded = PercentEncodeUtf8(all);
    for (wchar_t c : encoded) {
        // '%' has to be allowed because it opens an escape, so this check cannot notice a raw one;
        // the "100%" row of the table above does.
        const bool ok = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
                        (c >= L'0' && c <= L'9') || c == L'-' || c == L'.' || c == L'_' ||
                        c == L'~' || c == L'%';
        EXPECT_TRUE(ok) << static_cast<int>(c);
    }
}

TEST(UrlEncode, SearchAddress) {
    EXPECT_EQ(SearchAddress(kDefaultSearchEngine1, L"Veyra test helper"),
              L"https://www.bing.com/search?q=Veyra%20test%20helper");
    // The base ends in a slash, yet the address has only one before "search".
    EXPECT_EQ(SearchAddress(L"https://www.google.com/", L"a&q=b#c"),
              L"https://www.google.com/search?q=a%26q%3Db%23c");
    EXPECT_EQ(SearchAddress(kDefaultSearchEngine2, L""), L"https://www.google.com/search?q=");
}

TEST(UrlEncode, SearchEngineSettings) {
    const wchar_t* fallback = L"https://fallback.example";
    struct Case {
        const wchar_t* configured;
        bool accepted;
    };
    const Case cases[] = {
        {L"https://www.bing.com", true},
        {L"http://search.example.org", true},
        {L"HTTPS://Search.Example.ORG", true},
        {L"https://localhost:8080", true},
        {L"https://search.example/", true},
        {L"", false},
        {L"https://", false},
        {L"www.bing.com", false},
        {L"ftp://search.example", false},
        {L"javascript:alert(1)", false},
        {L"file:///C:/Windows/System32/calc.exe", false},
        {L"C:\\Windows\\notepad.exe", false},
        {L"https://search.example/path", false},
        {L"https://search.example?x=1", false},
        {L"https://search.example#x", false},
        {L"https://user@search.example", false},
        {L"https://search.example:", false},
        {L"https://search.example:80x", false},
        {L"https://search.example:1234567", false},
        {L"https://search example", false},
        {L" https://search.example", false},
        {L"https://search.example\"", false},
        {L"https://search.example//", false},
    };
    for (const Case& c : cases) {
        // An accepted base comes back exactly as configured, with its capitals and trailing slash,
        // so joining the path is left to SearchAddress.
        EXPECT_EQ(SearchEngineBase(c.configured, fallback), c.accepted ? c.configured : fallback)
            << std::wstring(c.configured).size();
    }
}

}  // namespace
}  // namespace veyra
