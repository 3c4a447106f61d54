// GB18030, the Chinese national encoding that covers all of Unicode: ASCII in
// one byte, the characters of the Chinese code page (936, GBK) in the same two
// bytes as there, and everything else in four bytes. Pure C++: the two-byte
// table of the code page comes from the caller (the system has it), the rest
// is arithmetic over the standard's ranges.
//
// Text is UTF-16 code units held in std::wstring, as on Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veyra {

// The two-byte code of a character in the Chinese code page (lead byte high),
// or 0 when it has none there.
using GbkEncode = std::function<uint16_t(wchar_t)>;
// The character of a two-byte code of the Chinese code page, or 0 for none.
using GbkDecode = std::function<wchar_t(uint16_t)>;

// The GB18030 bytes of `text`. A lone surrogate, which no encoding can carry,
// becomes "?".
std::string EncodeGb18030(std::wstring_view text, const GbkEncode& twoByte);

// The text of GB18030 bytes, or nothing when they are not valid GB18030.
std::optional<std::wstring> DecodeGb18030(std::string_view bytes, const GbkDecode& twoByte);

}  // namespace veyra
