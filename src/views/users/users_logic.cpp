#include "views/users/users_logic.h"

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

std::wstring RightAligned16(const std::wstring& text) {
    constexpr size_t kWidth = 16;
    if (text.size() >= kWidth) return text;
    return std::wstring(kWidth - text.size(), L' ') + text;
}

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
