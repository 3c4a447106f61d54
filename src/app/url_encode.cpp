/*
 * Builds a search address from a configured base and free text. A base passes if it is a scheme
 * and a bare host, with an optional port and slash; otherwise the fallback is returned unchecked.
 * The text is read element by element, surrogate pairs are joined into code points, and each code
 * point is written as itself or as the escaped bytes of its UTF-8 form. SearchAddress takes its
 * base as given, so the checking rests with SearchEngineBase.
 */
#include "app/url_encode.h"

#include <cstdint>
#include <type_traits>

namespace veyra {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsUnreserved(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') ||
           c == U'-' || c == U'.' || c == U'_' || c == U'~';
}

void AppendByte(std::wstring& out, uint8_t byte) {
    static const char kHex[] = "0123456789ABCDEF";
    out.push_back(L'%');
    out.push_back(static_cast<wchar_t>(kHex[byte >> 4]));
    out.push_back(static_cast<wchar_t>(kHex[byte & 0xF]));
}

// The range of the code point sets the number of bytes. PercentEncodeUtf8 has already replaced
// surrogates and values above 0x10FFFF, so four bytes are enough.
void AppendCodePoint(std::wstring& out, char32_t c) {
    if (IsUnreserved(c)) {
        out.push_back(static_cast<wchar_t>(c));
    } else if (c < 0x80) {
        AppendByte(out, static_cast<uint8_t>(c));
    } else if (c < 0x800) {
        // U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, written as %C3%A9.
        AppendByte(out, static_cast<uint8_t>(0xC0 | (c >> 6)));
        AppendByte(out, static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        AppendByte(out, static_cast<uint8_t>(0xE0 | (c >> 12)));
        AppendByte(out, static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        AppendByte(out, static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else {
        AppendByte(out, static_cast<uint8_t>(0xF0 | (c >> 18)));
        AppendByte(out, static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
        AppendByte(out, static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        AppendByte(out, static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
}

// Only `text` is folded, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

bool IsHostChar(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
           c == L'-' || c == L'.';
}

// host[:port][/] with a non-empty host of letters, digits, '-' and '.'.
bool IsHostAndPort(std::wstring_view rest) {
    // One slash is dropped; a second one, or a path, stops the host scan below and is refused.
    if (!rest.empty() && rest.back() == L'/') rest.remove_suffix(1);
    size_t i = 0;
    while (i < rest.size() && IsHostChar(rest[i])) ++i;
    if (i == 0) return false;
    if (i == rest.size()) return true;
    if (rest[i] != L':' || i + 1 == rest.size()) return false;
    for (size_t j = i + 1; j < rest.size(); ++j) {
        if (rest[j] < L'0' || rest[j] > L'9') return false;
    }
    // The port is bounded by its digit count, not its value: 8080 passes, six digits do not.
    return rest.size() - (i + 1) <= 5;
}

}  // namespace

std::wstring PercentEncodeUtf8(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        // Widen through the unsigned type so a signed 16-bit wchar_t cannot
        // turn a surrogate into a negative value.
        char32_t c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i]));
        if (IsHighSurrogate(c)) {
            const char32_t next =
                i + 1 < text.size()
                    ? static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i + 1]))
                    : 0;
            if (IsLowSurrogate(next)) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            } else {
                // The next element is not skipped, so an ordinary character after a lone high
                // surrogate is still encoded.
                c = kReplacement;
            }
        } else if (IsLowSurrogate(c) || c > 0x10FFFF) {
            c = kReplacement;
        }
        AppendCodePoint(out, c);
    }
    return out;
}

std::wstring SearchEngineBase(std::wstring_view configured, std::wstring_view fallback) {
    for (std::wstring_view scheme :
         {std::wstring_view(L"https://"), std::wstring_view(L"http://")}) {
        if (StartsWithNoCase(configured, scheme) &&
            IsHostAndPort(configured.substr(scheme.size()))) {
            return std::wstring(configured);
        }
    }
    return std::wstring(fallback);
}

std::wstring SearchAddress(std::wstring_view engineBase, std::wstring_view query) {
    std::wstring address(engineBase);
    // Avoids a double slash, since the appended path begins with its own.
    if (!address.empty() && address.back() == L'/') address.pop_back();
    return address + L"/search?q=" + PercentEncodeUtf8(query);
}

}  // namespace veyra
