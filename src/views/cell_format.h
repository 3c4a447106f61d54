// The printf-style texts of the figures in process rows, as the Processes and
// Users tabs write them. Pure C++.
#pragma once

#include <cstdio>
#include <string>

namespace veyra {

inline constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;

// swprintf with a small buffer: the formats are short numbers.
template <typename... Args>
std::wstring FormatCell(const wchar_t* format, Args... args) {
    wchar_t buffer[128];
    const int n = std::swprintf(buffer, sizeof buffer / sizeof buffer[0], format, args...);
    return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(n));
}

}  // namespace veyra
