// The Startup tab: programs the machine starts at log-on.
#pragma once

#include "resource.h"
#include "views/tab_view.h"

class CStartupView : public CTabView {
public:
    CStartupView() : CTabView(IDD_STARTUP) {}
};
