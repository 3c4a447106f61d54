/*
 * Turns the terminal services session list into records that own their strings. The enumeration
 * gives session ids and states, and a second query per session fetches the user name. Each buffer
 * the API hands out is copied into a std::wstring and then released with WTSFreeMemory. The lookup
 * of this process's own session serves as the fallback, and no state is kept between calls.
 */
#include "views/users/user_sessions.h"

#include "framework/win.h"
#include "views/users/users_logic.h"

#include <wtsapi32.h>

namespace veyra {

std::wstring SessionUserName(uint32_t sessionId) {
    LPWSTR name = nullptr;
    DWORD bytes = 0;
    if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, sessionId, WTSUserName, &name, &bytes) || !name)
        return {};
    // The size is in bytes and includes the terminator; never read past it.
    const size_t chars = bytes / sizeof(wchar_t);
    std::wstring user(name, ::wcsnlen(name, chars));
    ::WTSFreeMemory(name);
    return user;
}

std::vector<UserSession> EnumeratedUserSessions(bool* anySession) {
    std::vector<UserSession> sessions;
    if (anySession) *anySession = false;
    PWTS_SESSION_INFOW info = nullptr;
    DWORD count = 0;
    if (!::WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &info, &count) || !info) return sessions;
    // Counted before the filter: if session 0 is all there is, this is true while the list stays
    // empty, and the fallback is not used. A failed enumeration leaves it false.
    if (anySession) *anySession = count > 0;
    for (DWORD i = 0; i < count; ++i) {
        const WTS_SESSION_INFOW& s = info[i];
        if (!IsListedSession(s.SessionId, static_cast<int>(s.State))) continue;
        LPWSTR name = nullptr;
        DWORD bytes = 0;
        if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, s.SessionId, WTSUserName, &name, &bytes) ||
            !name)
            continue;
        UserSession session;
        session.sessionId = s.SessionId;
        // For the name "Ann" with its terminator, 8 bytes bound the scan at 4 characters and
        // wcsnlen stops at 3.
        session.userName.assign(name, ::wcsnlen(name, bytes / sizeof(wchar_t)));
        session.stateText = SessionStateText(static_cast<int>(s.State));
        ::WTSFreeMemory(name);
        sessions.push_back(std::move(session));
    }
    ::WTSFreeMemory(info);
    return sessions;
}

// Writes to out only after both calls have succeeded, so a false return leaves it unchanged.
bool OwnUserSession(UserSession& out) {
    DWORD id = 0;
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &id)) return false;
    LPWSTR name = nullptr;
    DWORD bytes = 0;
    if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, id, WTSUserName, &name, &bytes) || !name)
        return false;
    out.sessionId = id;
    out.userName.assign(name, ::wcsnlen(name, bytes / sizeof(wchar_t)));
    out.stateText = kSessionActive;
    ::WTSFreeMemory(name);
    return true;
}

std::vector<UserSession> EnumerateUserSessions() {
    bool anySession = false;
    std::vector<UserSession> sessions = EnumeratedUserSessions(&anySession);
    if (!anySession) {
        UserSession own;
        if (OwnUserSession(own)) sessions.push_back(std::move(own));
    }
    return sessions;
}

}  // namespace veyra
