/*
 * Rules and texts for sessions and their processes, as functions that keep no state: which
 * sessions are listed, how a state code becomes text, how rows compare, and how usage figures are
 * formatted. Copying the session texts onto the process rows affects only an order made afterwards
 * with CompareUserRows. The network figure takes a disk rate as input, in the unit UserDisk
 * returns in bytesPerSecond.
 */
#include "views/users/users_logic.h"

#include "views/cell_format.h"

namespace veyra {

bool IsListedSession(uint32_t sessionId, int connectState) {
    return sessionId != 0 && (connectState == kWtsActive || connectState == kWtsDisconnected);
}

std::wstring SessionStateText(int connectState) {
    if (connectState == kWtsActive) return kSessionActive;
    if (connectState == kWtsDisconnected) return kSessionDisconnected;
    return {};
}

std::optional<std::wstring> SessionChangeStateText(int changeCode) {
    switch (changeCode) {
        case 2:  // console disconnect
        case 4:  // remote disconnect
            return std::wstring(kSessionDisconnected);
        case 3:  // remote connect
        case 8:  // unlock
            return std::wstring(kSessionActive);
        case 7:  // lock
            return std::wstring(kSessionLocked);
        default:
            return std::nullopt;
    }
}

bool UserColumnComparesPlainText(int column) {
    return column == kUserColName || column == kUserColSession || column == kUserColClient ||
           column == kUserColStatus;
}

// Padding lets a text comparison order whole numbers by size: "9" gets 15 spaces and "10" gets 14,
// so 9 comes before 10 wherever a space sorts before a digit.
std::wstring RightAligned16(const std::wstring& text) {
    constexpr size_t kWidth = 16;
    if (text.size() >= kWidth) return text;
    return std::wstring(kWidth - text.size(), L' ') + text;
}

// Needs each session row ahead of its processes; a process row before the first session keeps its
// own text.
void CopySessionTextsToProcessRows(int column, std::vector<UserSortRow>& rows) {
    if (column < kUserColId || column > kUserColStatus) return;
    const UserSortRow* session = nullptr;
    for (UserSortRow& row : rows) {
        if (row.rowKind != kUserRowProcess)
            session = &row;
        else if (session)
            row.text = session->text;
    }
}

// The user name decides first, so the column only orders rows of the same user and the same kind.
int CompareUserRows(const UserSortRow& a, const UserSortRow& b, int column, bool ascending,
                    const UserTextComparison& compareText) {
    int result = compareText(a.userName, b.userName);
    if (result == 0) {
        if (a.rowKind != b.rowKind) return a.rowKind < b.rowKind ? -1 : 1;  // not turned round
        result = UserColumnComparesPlainText(column) ? compareText(a.text, b.text)
                                                     : compareText(RightAligned16(a.text), RightAligned16(b.text));
    }
    return ascending ? result : -result;
}

}  // namespace veyra

namespace veyra {

// A description of spaces alone counts as missing. The image name then loses its last four
// characters, "notepad.exe" becoming "notepad".
std::wstring UserProcessDisplayName(const std::wstring& description, const std::wstring& imageName) {
    if (description.find_first_not_of(L' ') != std::wstring::npos) return description;
    return imageName.size() > 4 ? imageName.substr(0, imageName.size() - 4) : std::wstring();
}

std::wstring UserCpuText(double percent) { return FormatCell(L"%0.2f%%", percent); }

std::wstring UserMemoryText(double bytes) { return FormatCell(L"%.1f", bytes / kBytesPerMegabyte) + L" MB"; }

UserDiskSample UserDisk(uint64_t diskBytes, uint64_t baseline, double interval) {
    UserDiskSample s;
    if (!(interval > 0)) interval = 1.0;
    const double delta = static_cast<double>(diskBytes - baseline);
    s.bytesPerSecond = delta / interval;
    double rate = delta / kBytesPerMegabyte / interval;
    // Only the displayed rate drops to 0 here; bytesPerSecond keeps the small value.
    if (rate < 0.01) rate = 0;
    s.text = FormatCell(L"%.2f MB/s", rate);
    return s;
}

std::wstring UserNetworkText(uint64_t transferBytes, uint64_t baseline, double interval, double diskBytesPerSecond) {
    if (!(interval > 0)) interval = 1.0;
    // The difference goes through single precision, as the figure always did.
    const float delta = static_cast<float>(transferBytes - baseline);
    // With 30720 bytes in 1 second and a disk rate of 10240, (30720 - 10240) * 0.9 = 18432, shown
    // as 18.00 KB/s.
    double rate = (static_cast<double>(delta) / interval - diskBytesPerSecond) * 0.9;
    // Written negated so that not-a-number also ends as 0, like a disk rate above the transfer
    // rate.
    if (!(rate >= 0.001)) rate = 0;
    return FormatCell(L"%0.2f", rate / 1024.0) + L" KB/s";
}

std::wstring UserHeaderTotalText(int column, double percent) {
    // CPU and memory are truncated, other columns rounded: 12.7 gives 12% or 13%.
    std::wstring text = column == kUserColCpu || column == kUserColMemory
                            ? FormatCell(L"%d%%", static_cast<int>(percent))
                            : FormatCell(L"%.0f%%", percent);
    if (text.size() > 4) text.resize(4);
    return text;
}

}  // namespace veyra
