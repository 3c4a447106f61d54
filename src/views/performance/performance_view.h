// The Performance tab: the item list on the left, a splitter, the page with
// the graphs and statistics of the selected item on the right, and the button
// that opens the resource monitor below them.
#pragma once

#include "controls/quelt_btn.h"
#include "controls/quelt_splitter.h"
#include "framework/handles.h"
#include "resource.h"
#include "views/performance/info_box_logic.h"
#include "views/performance/performance_box.h"
#include "views/tab_view.h"

class CPerformanceView : public CTabView {
public:
    static constexpr int kSplitterWidth = veyra::kSplitterWidth;

    CPerformanceView() : CTabView(IDD_PERFORMANCE) {}

    void Initialize() override;
    void OnDpiChanged(int, int) override { page_.OnDpiChanged(); }
    // One refresh tick, whichever tab is shown; `visible` while this tab is.
    void Sample(bool visible);
    CPerformanceBox& page() { return page_; }
    CQueltSplitterCtrl& splitter() { return splitter_; }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Layout(int width, int height);

    CPerformanceBox page_;
    CQueltSplitterCtrl splitter_;
    CQueltBtn monitorButton_;
    fw::UniqueIcon monitorIcon_;
};
