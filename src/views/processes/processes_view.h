// The Processes tab: running programs grouped as apps, background and Windows processes.
#pragma once

#include "resource.h"
#include "views/tab_view.h"

class CProcessesView : public CTabView {
public:
    CProcessesView() : CTabView(IDD_PROCESSES) {}

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Layout(int width, int height);
};
