// Web addresses for the online search: the query text percent-encoded as
// UTF-8 and the configurable search engine addresses. Pure C++.
//
// Input strings are UTF-16 code units in std::wstring; where wchar_t is wider
// than 16 bits a whole code point in one element is accepted as well.
#pragma once

#include <string>
#include <string_view>

namespace veyra {

inline constexpr wchar_t kDefaultSearchEngine1[] = L"https://www.bing.com";
inline constexpr wchar_t kDefaultSearchEngine2[] = L"https://www.google.com";

// Every character other than the unreserved ones (letters, digits, - . _ ~)
// becomes %XX bytes of its UTF-8 form, so nothing in the text can end the
// query value or start another part of the address. Unpaired surrogates are
// encoded as U+FFFD.
std::wstring PercentEncodeUtf8(std::wstring_view text);

// `configured` when it is an http:// or https:// address of a host alone
// (an optional port and one trailing slash allowed); otherwise `fallback`.
std::wstring SearchEngineBase(std::wstring_view configured, std::wstring_view fallback);

// The engine's search page for the text: base + "/search?q=" + encoded text.
std::wstring SearchAddress(std::wstring_view engineBase, std::wstring_view query);

}  // namespace veyra
