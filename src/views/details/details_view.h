// The Details tab: the flat table of every process; it owns the process table.
#pragma once

#include "resource.h"
#include "views/tab_view.h"

class CDetailsView : public CTabView {
public:
    CDetailsView() : CTabView(IDD_DETAILS) {}
};
