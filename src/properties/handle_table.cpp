#include "properties/handle_table.h"

#include <cstring>

namespace veyra {
namespace {

// Little-endian reads at any alignment: the buffer is only bytes to us.
template <typename T>
T ReadAt(const uint8_t* data, size_t offset) {
    T value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

// Whether `count` entries of `entrySize` after `header` fit into `size`,
// without letting the multiplication wrap.
bool EntriesFit(uint64_t count, size_t header, size_t entrySize, size_t size) {
    if (size < header) return false;
    return count <= (size - header) / entrySize;
}

}  // namespace

bool NameQueryMayBlock(uint32_t grantedAccess) {
    switch (grantedAccess) {
        case 0x0012019F:
        case 0x001A019F:
        case 0x00120189:
        case 0x00100000:
            return true;
        default:
            return false;
    }
}

std::optional<std::vector<HandleTableEntry>> ParseExtendedHandleTable(const uint8_t* data,
                                                                      size_t size, uint64_t pid) {
    if (!data || size < kHandleTable64Header) return std::nullopt;
    const uint64_t count = ReadAt<uint64_t>(data, 0);
    if (!EntriesFit(count, kHandleTable64Header, kHandleTable64Entry, size)) return std::nullopt;
    std::vector<HandleTableEntry> out;
    for (uint64_t i = 0; i < count; ++i) {
        // Object (8), owner pid (8), handle value (8), granted access (4),
        // creator back-trace index (2), object type index (2), attributes (4),
        // reserved (4).
        const size_t at = kHandleTable64Header + static_cast<size_t>(i) * kHandleTable64Entry;
        if (ReadAt<uint64_t>(data, at + 8) != pid) continue;
        HandleTableEntry e;
        e.ownerPid = pid;
        e.handleValue = ReadAt<uint64_t>(data, at + 16);
        e.grantedAccess = ReadAt<uint32_t>(data, at + 24);
        e.objectTypeIndex = ReadAt<uint16_t>(data, at + 30);
        if (NameQueryMayBlock(e.grantedAccess)) continue;
        out.push_back(e);
    }
    return out;
}

std::optional<std::vector<HandleTableEntry>> ParseHandleTable16(const uint8_t* data, size_t size,
                                                                uint64_t pid) {
    if (!data || size < kHandleTable16Header) return std::nullopt;
    const uint32_t count = ReadAt<uint32_t>(data, 0);
    if (!EntriesFit(count, kHandleTable16Header, kHandleTable16Entry, size)) return std::nullopt;
    std::vector<HandleTableEntry> out;
    if (pid > 0xFFFF) return out;
    for (uint32_t i = 0; i < count; ++i) {
        // Owner pid (2), creator back-trace index (2), object type index (1),
        // attributes (1), handle value (2), object (8), granted access (4),
        // padding (4).
        const size_t at = kHandleTable16Header + static_cast<size_t>(i) * kHandleTable16Entry;
        if (ReadAt<uint16_t>(data, at) != pid) continue;
        HandleTableEntry e;
        e.ownerPid = pid;
        e.objectTypeIndex = data[at + 4];
        e.handleValue = ReadAt<uint16_t>(data, at + 6);
        e.grantedAccess = ReadAt<uint32_t>(data, at + 16);
        if (NameQueryMayBlock(e.grantedAccess)) continue;
        out.push_back(e);
    }
    return out;
}

}  // namespace veyra
