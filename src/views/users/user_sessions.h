// The interactive log-on sessions the Users tab lists, read from the terminal
// services API into plain records; no window code, so the view (or a test)
// calls it directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veyra {

struct UserSession {
    uint32_t sessionId = 0;
    std::wstring userName;
    std::wstring stateText;  // "Active" or "Disconnected"
};

// Every active or disconnected session but session 0 whose user name can be
// read, in the enumeration's order; a user with several sessions appears
// once per session.
//
// Some systems (Wine among them) enumerate no session at all although this
// program runs in one. Then the list holds the session of this process, with
// its user and the state "Active", so the tab is never empty; where the
// enumeration finds sessions nothing changes.
std::vector<UserSession> EnumerateUserSessions();

// The parts of EnumerateUserSessions, for the tests: the listed sessions of
// the enumeration alone, and the session of this process.
std::vector<UserSession> EnumeratedUserSessions(bool* anySession = nullptr);
bool OwnUserSession(UserSession& out);

// The user name of a session; empty when it cannot be read.
std::wstring SessionUserName(uint32_t sessionId);

}  // namespace veyra
