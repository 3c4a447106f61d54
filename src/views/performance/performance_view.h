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

    // The graph summary view of the main window. `sender` is what asked for
    // it: the page (only the graphs stay), the page's list object (only the
    // list stays, as wide as the window) or the list window (a double-click:
    // both stay). The splitter and the button strip go in every case.
    void EnterSummaryView(WPARAM sender);
    // Back to the parts and the list's place from before EnterSummaryView.
    void LeaveSummaryView();
    // What a list that fills the window in the list-only summary view spans.
    static constexpr int kSummaryListRight = 10000;

    bool PreTranslateMessage(MSG& msg) override;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Layout(int width, int height);

    CPerformanceBox page_;
    CQueltSplitterCtrl splitter_;
    CQueltBtn monitorButton_;
    fw::UniqueIcon monitorIcon_;
    // What EnterSummaryView changed, so that leaving restores exactly that.
    struct SummaryState {
        bool listHidden = false;
        bool pageHidden = false;
        RECT listRect{};  // in this view's client coordinates
        int selectedRow = -1;
    };
    SummaryState summary_;
    bool pageLaidOutInSummary_ = false;
};
