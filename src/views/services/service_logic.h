// The rules of the Services list that need no system call: the group cell
// taken from a service's binary path, which text of the state and start-type
// tables a service shows, and the order of two rows when sorting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace veyra {

// Column indices of the Services list.
enum ServiceColumn : int {
    kServiceColName = 0,
    kServiceColPid = 1,
    kServiceColDescription = 2,
    kServiceColStatus = 3,
    kServiceColStartType = 4,
    kServiceColGroup = 5,
    kServiceColumnCount = 6,
};

// The group a shared service host runs in: what follows the first "-k" of
// the binary path and the one character after it (normally the space). A
// further switch after the group stays part of the text; a path without "-k"
// has no group.
std::wstring ServiceGroupOfBinaryPath(std::wstring_view binaryPath);

// Positions in the view's table of eight state texts: stopped, starting,
// stopping, running, continue pending, pause pending, paused, unknown. Any
// value outside 1..7 is unknown.
inline constexpr int kServiceStateTextCount = 8;
int ServiceStateTextIndex(uint32_t currentState);

// Positions in the table of six start-type texts: boot, system, automatic,
// manual, disabled, unknown. Any value outside 0..4 is unknown.
inline constexpr int kStartTypeTextCount = 6;
int StartTypeTextIndex(uint32_t startType);

// The PID cell of a row: "%d" of the process id, empty for 0.
std::wstring ServicePidText(uint32_t pid);

// The value of a PID cell for sorting: its leading decimal number, 0 for an
// empty or unreadable text.
int64_t ServicePidValue(std::wstring_view text);

// Order of two cells of `column`: <0, 0 or >0. The PID column compares the
// numbers, every other column the texts with `compareText` (the system's
// string comparison in the program). Descending turns the result round.
using TextComparison = std::function<int(const std::wstring&, const std::wstring&)>;
int CompareServiceCells(int column, const std::wstring& a, const std::wstring& b, bool ascending,
                        const TextComparison& compareText);

// The text searched for online: the service name, one space, the display name.
std::wstring ServiceSearchText(std::wstring_view name, std::wstring_view displayName);

}  // namespace veyra
