// The rules of the Users tab that need no system call: which sessions are
// listed and with which state text, what a session-change notification does
// to a row, and the order of rows, which keeps every user's processes under
// their session rows in both sort directions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veyra {

// Row kinds of the Users list. The numbers order a session row ahead of its
// process rows when sorting.
inline constexpr int kUserRowCollapsed = 0;
inline constexpr int kUserRowExpanded = 1;
inline constexpr int kUserRowProcess = 3;

// Columns of the Users list (kUserColumnCount of them, with the settings record).
enum UserColumn : int {
    kUserColName = 0, kUserColId = 1, kUserColSession = 2, kUserColClient = 3, kUserColStatus = 4,
    kUserColCpu = 5, kUserColMemory = 6, kUserColDisk = 7, kUserColNetwork = 8,
};

inline constexpr wchar_t kSessionActive[] = L"Active";
inline constexpr wchar_t kSessionDisconnected[] = L"Disconnected";
inline constexpr wchar_t kSessionLocked[] = L"Locked";

// WTS connect states and session-change codes the view acts on.
inline constexpr int kWtsActive = 0;
inline constexpr int kWtsDisconnected = 4;
inline constexpr int kSessionChangeLogon = 5;
inline constexpr int kSessionChangeLogoff = 6;

// A session of the enumeration is listed when it is active or disconnected
// and is not session 0 (the services' session).
bool IsListedSession(uint32_t sessionId, int connectState);
// "Active" or "Disconnected" for the listed states, empty otherwise.
std::wstring SessionStateText(int connectState);
// The state text a session-change code writes into the session's row:
// console or remote disconnect → "Disconnected", remote connect and unlock →
// "Active", lock → "Locked"; none for log-on, log-off and anything else.
std::optional<std::wstring> SessionChangeStateText(int changeCode);

// What the comparison needs of one row.
struct UserSortRow {
    std::wstring userName;  // of the row's record: the session's user for every row
    int rowKind = kUserRowCollapsed;
    std::wstring text;      // the cell of the sort column
};

// Columns whose texts compare as they are; the others are right-aligned to
// 16 characters ("%16s") first, so that numbers compare by magnitude.
bool UserColumnComparesPlainText(int column);
// The text right-aligned to 16 characters; longer texts stay as they are.
std::wstring RightAligned16(const std::wstring& text);

// Before a sort by one of columns 1-4, every process row takes that column's
// text from the nearest session row above it. `rows` is in list order.
void CopySessionTextsToProcessRows(int column, std::vector<UserSortRow>& rows);

// Order of two rows for `column`: <0, 0 or >0. Rows are grouped by user name
// (compared with `compareText`, the system's string comparison in the
// program), groups in the chosen direction; within a user, rows of the same
// kind by their cell texts in the chosen direction, and a session row ahead of
// process rows whatever the direction.
using UserTextComparison = std::function<int(const std::wstring&, const std::wstring&)>;
int CompareUserRows(const UserSortRow& a, const UserSortRow& b, int column, bool ascending,
                    const UserTextComparison& compareText);

// ---- cells of the process rows ---------------------------------------------------

// The name of a process row: the file description when it holds anything but
// spaces, otherwise the image name without its last four characters (".exe").
std::wstring UserProcessDisplayName(const std::wstring& description, const std::wstring& imageName);

// "%0.2f%%" of the CPU share, unclamped.
std::wstring UserCpuText(double percent);
// The private working set in MB: "%.1f" and " MB".
std::wstring UserMemoryText(double bytes);

// Disk use of one process between two ticks of `intervalSeconds`: `diskBytes`
// is the bytes read plus the bytes written (DiskBytes), as the process table
// keeps its baseline; the difference is taken as unsigned 64-bit.
struct UserDiskSample {
    double bytesPerSecond = 0;  // what the network estimate subtracts
    std::wstring text;          // "%.2f MB/s"; below 0.01 MB/s it reads 0.00
};
UserDiskSample UserDisk(uint64_t diskBytes, uint64_t baseline, double intervalSeconds);

// The network estimate: all transfer less what the disk explains, less a
// tenth; below 0.001 bytes per second (negative included) it reads 0.00.
std::wstring UserNetworkText(uint64_t transferBytes, uint64_t baseline, double intervalSeconds,
                             double diskBytesPerSecond);

// The machine-wide total above load column 5-8, cut to four characters: CPU
// and memory as truncated integers, disk and network rounded.
std::wstring UserHeaderTotalText(int column, double percent);

}  // namespace veyra
