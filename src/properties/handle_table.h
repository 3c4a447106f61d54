// Reading the system handle table that NtQuerySystemInformation returns, over
// the raw bytes of the answer. Pure C++: the Windows side queries the table
// and hands the buffer in; nothing here trusts a count or a size that the
// buffer itself does not bear out.
//
// Two layouts exist. Class 16 (system handle information) keeps the owner's
// process id and the handle value in 16 bits each, so it cannot tell apart
// two processes whose ids share their low 16 bits. Class 64 (extended handle
// information) keeps both at full width. The handles page reads class 64 and
// falls back to class 16 only where the system lacks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace veyra {

// The information classes of NtQuerySystemInformation read here.
inline constexpr uint32_t kSystemHandleInformation = 16;
inline constexpr uint32_t kSystemExtendedHandleInformation = 64;

// Class 16: a 32-bit count, 4 bytes of padding, then 24-byte entries.
inline constexpr size_t kHandleTable16Header = 8;
inline constexpr size_t kHandleTable16Entry = 24;
// Class 64: a pointer-sized count, a pointer-sized reserved field, then
// 40-byte entries.
inline constexpr size_t kHandleTable64Header = 16;
inline constexpr size_t kHandleTable64Entry = 40;

// One handle of the process asked for.
struct HandleTableEntry {
    uint64_t ownerPid = 0;
    uint64_t handleValue = 0;
    uint32_t grantedAccess = 0;
    uint16_t objectTypeIndex = 0;
};

// Handles whose name query can block the caller (synchronous pipes and files
// opened with these access masks): they are left out of the list.
bool NameQueryMayBlock(uint32_t grantedAccess);

// The handles of `pid` in the class-64 table, in table order, the blocking
// access masks left out. nullopt when the buffer is shorter than its header
// or than the entries its count announces.
std::optional<std::vector<HandleTableEntry>> ParseExtendedHandleTable(const uint8_t* data,
                                                                      size_t size, uint64_t pid);

// The same over a class-16 table. Its owner field is 16 bits wide, so a pid
// above 65535 cannot be told from the other pids sharing its low 16 bits:
// such a pid gets no handles at all rather than somebody else's.
std::optional<std::vector<HandleTableEntry>> ParseHandleTable16(const uint8_t* data, size_t size,
                                                                uint64_t pid);

}  // namespace veyra
