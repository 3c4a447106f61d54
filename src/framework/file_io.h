// Whole-file reads and writes for small files such as the settings file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fw {

// The file's bytes, or nothing when it cannot be opened or read. Files larger
// than `maxBytes` are read up to that size.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::wstring& path, size_t maxBytes);

// Replaces the file's content. The bytes go to a temporary file in the same
// folder first and replace the old file only once fully written, so a failed
// or interrupted write never leaves a truncated file behind. Where the folder
// cannot take a temporary file, the file is rewritten in place. A read-only
// file is left alone (false).
bool WriteFileReplacing(const std::wstring& path, std::span<const uint8_t> bytes);

}  // namespace fw
