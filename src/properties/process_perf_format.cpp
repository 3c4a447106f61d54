/*
 * Turns byte counts and plain counts into label texts, either by shifting whole kilobytes out of
 * an integer or by rounding a double.
 */
#include "properties/process_perf_format.h"

#include <cmath>
#include <cstdio>

namespace veyra {
namespace {

std::wstring Widen(const char* s) {
    return std::wstring(s, s + std::char_traits<char>::length(s));
}

}  // namespace

std::wstring KilobytesShiftText(uint64_t bytes) {
    // 2047 bytes give "1 K" here, while KilobytesRoundedText gives "2 K".
    return CountText(bytes >> 10) + L" K";
}

std::wstring KilobytesRoundedText(double bytes) {
    if (!(bytes > 0)) bytes = 0;  // NaN and negatives alike
    char text[64];
    std::snprintf(text, sizeof text, "%.0f K", bytes / 1024.0);
    return Widen(text);
}

std::wstring ShareableKilobytesText(uint64_t workingSetBytes, double privateBytes) {
    // With 4096 bytes in the set and 8192 private this is -4096, which the next call clamps to "0
    // K".
    const double shareable = static_cast<double>(workingSetBytes) - privateBytes;
    return KilobytesRoundedText(shareable);
}

std::wstring CountText(uint64_t value) {
    return std::to_wstring(value);
}

}  // namespace veyra
