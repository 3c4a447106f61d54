// Reads another process's command line out of its process environment block,
// given only a way to copy bytes out of that process. Pure C++: the Windows
// side supplies the reads (ReadProcessMemory) and the block's address.
//
// Everything read from the other process is untrusted: a pointer may point
// anywhere and a length may be anything, so every read has a fixed size and a
// length is checked before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace veyra {

// Copies exactly out.size() bytes from `address` in the other process into
// `out`; false when that cannot be done in full.
using RemoteRead = std::function<bool(uint64_t address, std::span<uint8_t> out)>;

// The 64-bit layouts of the environment block and its process parameters. The
// same offsets serve 32-bit processes, whose 64-bit blocks exist alongside.
inline constexpr size_t kPebReadSize = 712;
inline constexpr size_t kPebParametersOffset = 0x20;
inline constexpr size_t kParametersReadSize = 240;
inline constexpr size_t kCommandLineLengthOffset = 0x70;  // 16-bit byte count
inline constexpr size_t kCommandLineBufferOffset = 0x78;  // 64-bit address
inline constexpr size_t kMaxCommandLineBytes = 2048;
inline constexpr size_t kMaxCommandLineChars = kMaxCommandLineBytes / 2;

// Ends a command line that was longer than kMaxCommandLineChars.
inline constexpr wchar_t kCommandLineEllipsis = L'\u2026';

// The command line as UTF-16 code units, up to the first null character; ""
// when a read fails, an address is null, or the stored length is odd. A line
// longer than 2048 bytes (1024 characters) keeps its first 1024 characters,
// followed by kCommandLineEllipsis.
std::wstring ReadCommandLineFromPeb(uint64_t pebAddress, const RemoteRead& read);

}  // namespace veyra
