#include "procinfo/command_line_reader.h"

#include <array>

namespace veyra {

namespace {

// Little-endian loads from a buffer whose size the caller has already checked.
uint64_t Load64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

uint16_t Load16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

static_assert(kPebParametersOffset + 8 <= kPebReadSize);
static_assert(kCommandLineLengthOffset + 2 <= kParametersReadSize);
static_assert(kCommandLineBufferOffset + 8 <= kParametersReadSize);

}  // namespace

std::wstring ReadCommandLineFromPeb(uint64_t pebAddress, const RemoteRead& read) {
    if (pebAddress == 0 || !read) return {};

    std::array<uint8_t, kPebReadSize> peb{};
    if (!read(pebAddress, peb)) return {};
    const uint64_t parametersAddress = Load64(peb.data() + kPebParametersOffset);
    if (parametersAddress == 0) return {};

    std::array<uint8_t, kParametersReadSize> parameters{};
    if (!read(parametersAddress, parameters)) return {};
    const size_t length = Load16(parameters.data() + kCommandLineLengthOffset);
    const uint64_t bufferAddress = Load64(parameters.data() + kCommandLineBufferOffset);
    // An odd byte count is no UTF-16 text; the system never stores one.
    if (length == 0 || length % 2 != 0 || bufferAddress == 0) return {};
    // A longer line (browsers, Electron programs) keeps its head.
    const bool cut = length > kMaxCommandLineBytes;
    const size_t kept = cut ? kMaxCommandLineBytes : length;

    std::array<uint8_t, kMaxCommandLineBytes> bytes{};
    if (!read(bufferAddress, std::span<uint8_t>(bytes.data(), kept))) return {};

    std::wstring text;
    text.reserve(kept / 2 + 1);
    for (size_t i = 0; i < kept; i += 2) {
        const uint16_t unit = Load16(bytes.data() + i);
        if (unit == 0) return text;
        text.push_back(static_cast<wchar_t>(unit));
    }
    if (cut) text.push_back(kCommandLineEllipsis);
    return text;
}

}  // namespace veyra
