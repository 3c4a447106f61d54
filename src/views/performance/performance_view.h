// The Performance tab: graphs and statistics of the processor, memory, disks and adapters.
#pragma once

#include "resource.h"
#include "views/tab_view.h"

class CPerformanceView : public CTabView {
public:
    CPerformanceView() : CTabView(IDD_PERFORMANCE) {}
};
