// The texts of the process performance page: memory counters in kilobytes
// and the plain counts. Counters are 64-bit: nothing here narrows them, so a
// count above 4,294,967,295 shows in full.
#pragma once

#include <cstdint>
#include <string>

namespace veyra {

// "%d K" of the byte count shifted right by 10 (the remainder dropped):
// 1023 bytes show as "0 K".
std::wstring KilobytesShiftText(uint64_t bytes);

// "%.0f K" of bytes / 1024 (rounded, not truncated): the private working set.
std::wstring KilobytesRoundedText(double bytes);

// The shareable part of the working set, "%.0f K" of (working set - private)
// / 1024. The two are read at different moments, so the private part may
// exceed the whole; that shows as "0 K", never as a negative size.
std::wstring ShareableKilobytesText(uint64_t workingSetBytes, double privateBytes);

// An unsigned count in full decimal (page faults, I/O operations).
std::wstring CountText(uint64_t value);

}  // namespace veyra
