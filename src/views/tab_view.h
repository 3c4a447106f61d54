// What the main dialog asks of every tab view. Each view fills in the hooks
// its tab needs; the defaults do nothing.
#pragma once

#include "controls/search_filter.h"
#include "framework/dialog.h"
#include "procinfo/process_record.h"

#include <string>

class CTabView : public fw::FormView {
public:
    using fw::FormView::FormView;

    // The tabs of the main window, in the order of the strip.
    enum Tab : int { kTabProcesses, kTabPerformance, kTabUsers, kTabDetails, kTabServices, kTabStartup };
    static constexpr int kTabCount = 6;
    // Asks the main window to show `tab`, as if the user had chosen it; back
    // once the tab is shown.
    static void ShowTab(Tab tab);
    // Asks the main window to empty its search box, so that every row of
    // every list tab shows again; back once the shown tab has its rows.
    static void ClearSearch();

    // Second half of start-up, once every view exists and is wired.
    virtual void Initialize() {}
    // The tab of this view was selected.
    virtual void OnTabSelected() {}
    // The refresh tick while this view is shown in full mode.
    virtual void PeriodicUpdate() {}
    // Copies the live column widths into the settings record before saving.
    virtual void StoreColumnWidths() {}
    // A top-level window of `pid` stopped (hung) or started again responding.
    virtual void ShowHungStatus(unsigned long pid, bool hung) {
        (void)pid;
        (void)hung;
    }
    // A process appeared (message 1124); the view may keep the reference.
    virtual void OnProcessAdded(RecordRef record) { (void)record; }
    // A process ended: drop every row and pointer of it (message 1125, via the main window).
    virtual void ForgetProcess(CProcessRecord* record) { (void)record; }
    // The search box's text changed: the list shows only the rows that match
    // from now on, and the rows it hid come back once the filter is empty.
    virtual void ApplyFilter(const veyra::SearchFilter& filter) { (void)filter; }
    // The tab's list, where the search box hands the focus; none on tabs
    // without a filtered list.
    virtual HWND FilteredList() const { return nullptr; }
    // Focus in the list on its first row shown, selected and in view.
    virtual void FocusFirstRow();
    // "Refresh now".
    virtual void RefreshNow() {}
    // "Expand all" / "Collapse all" of the View menu: every group of the list.
    virtual void ExpandAll(bool expand) { (void)expand; }
    // The main window moved from a monitor of `oldDpi` to one of `newDpi`:
    // sizes a view made once (fonts, row icons, column widths) are made again
    // for the new density. The layout follows with the next WM_SIZE.
    virtual void OnDpiChanged(int oldDpi, int newDpi) {
        (void)oldDpi;
        (void)newDpi;
    }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    // Keeps the fewer-details button at the bottom left while it lives here.
    void PlaceToggleButton(int width, int height);
};
