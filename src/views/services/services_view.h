// The Services tab.
#pragma once

#include "resource.h"
#include "views/tab_view.h"

class CServicesView : public CTabView {
public:
    CServicesView() : CTabView(IDD_SERVICES) {}
};
