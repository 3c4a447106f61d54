// The Users tab: one row per logged-on session.
#pragma once

#include "resource.h"
#include "views/tab_view.h"

class CUsersView : public CTabView {
public:
    CUsersView() : CTabView(IDD_USERS) {}
};
