// The Users tab's sessions as the terminal services API of the running system
// reports them. Wine enumerates no session at all, so there the list must hold
// this process's own session; on Windows the enumeration itself has it.

#include "views/users/user_sessions.h"

#include <windows.h>
#include <lmcons.h>

#include <gtest/gtest.h>

#include <iostream>

#include <string>
#include <vector>

namespace {

std::wstring CurrentUser() {
    wchar_t user[UNLEN + 1] = {};
    DWORD chars = UNLEN + 1;
    return ::GetUserNameW(user, &chars) ? user : L"";
}

DWORD OwnSessionId() {
    DWORD id = 0;
    EXPECT_TRUE(::ProcessIdToSessionId(::GetCurrentProcessId(), &id));
    return id;
}

TEST(UserSessions, OwnSessionHasThisProcessUserAndIsActive) {
    veyra::UserSession own;
    ASSERT_TRUE(veyra::OwnUserSession(own));
    EXPECT_EQ(own.sessionId, OwnSessionId());
    EXPECT_EQ(own.userName, CurrentUser());
    EXPECT_EQ(own.stateText, L"Active");
    EXPECT_EQ(veyra::SessionUserName(own.sessionId), own.userName);
}

TEST(UserSessions, TheListIsNeverEmptyAndHoldsThisProcessSession) {
    bool anySession = true;
    const std::vector<veyra::UserSession> enumerated = veyra::EnumeratedUserSessions(&anySession);
    const std::vector<veyra::UserSession> listed = veyra::EnumerateUserSessions();
    ASSERT_FALSE(listed.empty());
    if (!anySession) {
        // The fallback: exactly the session of this process.
        std::cout << "note: the system enumerates no session; the list shows this process's own\n";
        EXPECT_TRUE(enumerated.empty());
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].sessionId, OwnSessionId());
        EXPECT_EQ(listed[0].userName, CurrentUser());
        EXPECT_EQ(listed[0].stateText, L"Active");
    } else {
        // The enumeration is taken as it is.
        ASSERT_EQ(listed.size(), enumerated.size());
        bool own = false;
        for (size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(listed[i].sessionId, enumerated[i].sessionId);
            EXPECT_NE(listed[i].sessionId, 0u);
            EXPECT_TRUE(listed[i].stateText == L"Active" || listed[i].stateText == L"Disconnected");
            own = own || listed[i].sessionId == OwnSessionId();
        }
        EXPECT_TRUE(own);
    }
}

}  // namespace
