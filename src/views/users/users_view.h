// The Users tab: one row per logged-on session (user, session id, state),
// each expandable into the processes that run under that user's name with
// their CPU, memory, disk and network figures. The sessions are read once at
// start-up and kept current by the session-change notifications the main
// window forwards; the processes come from the Details view's process table,
// and the rows hold references to its records. No thread of its own.
#pragma once

#include "controls/cool_list_ctrl.h"
#include "controls/empty_note.h"
#include "procinfo/process_info.h"
#include "resource.h"
#include "views/tab_view.h"

#include <set>
#include <string>
#include <vector>

class CDetailsView;

class CUsersView : public CTabView {
public:
    CUsersView();
    ~CUsersView() override;

    void SetDetailsView(CDetailsView* details) { detailsView_ = details; }

    void Initialize() override;
    void OnDpiChanged(int oldDpi, int newDpi) override { list_.RescaleColumns(oldDpi, newDpi); }
    void OnTabSelected() override;
    void PeriodicUpdate() override;
    void StoreColumnWidths() override;
    void OnProcessAdded(RecordRef record) override;
    void ForgetProcess(CProcessRecord* record) override;
    void ExpandAll(bool expand) override;
    void ApplyFilter(const veyra::SearchFilter& filter) override;
    HWND FilteredList() const override { return list_.hwnd(); }

    // A WM_WTSSESSION_CHANGE notification: `code` is its wParam, `sessionId` its lParam.
    void OnSessionChange(int code, uint32_t sessionId);
    // Sorts by `column`; a header click toggles the direction of the current
    // column and sorts another one ascending.
    void Sort(int column, bool headerClick);

    CCoolListCtrl& list() { return list_; }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Layout(int width, int height);
    void FillSessions();
    int AddSessionRow(int index, uint32_t sessionId, const std::wstring& user, const std::wstring& state);
    void InsertProcessRow(int index, const RecordRef& record);
    void WriteMemoryCell(int row, CProcessRecord& record);
    void ToggleExpand(int row);
    void Expand(int row);
    void Collapse(int row);
    void SortRows();
    void UpdateRow(int row, const RECT& client, double interval, const veyra::ProcessTimesMap* times);
    void UpdateHeaderTotals();
    int SessionRowOf(uint32_t sessionId) const;

    bool OnNotify(NMHDR& hdr, LRESULT& result);
    void OnRowMenu(int row);
    void OnHeaderMenu();
    void OnInitMenuPopup(HMENU menu);
    void OnCommand(UINT id);
    void Disconnect(int row);
    void EndTask(int row);

    // The search filter (users_filter.cpp). `expandAgain`: the process rows
    // the filter took away come back first (the filter changed).
    void Refilter(bool expandAgain);
    std::wstring ProcessRowKey(int row, const ProcessRow& data) const;

    CCoolListCtrl list_;
    veyra::SearchFilter filter_;
    std::vector<HeldRow> held_;  // sessions the filter hides
    bool pruned_ = false;        // process rows were taken away from an expanded session
    std::set<const CProcessRecord*> expandedWhenHeld_;
    CEmptyNote emptyNote_;
    CProcessInfo processInfo_;
    CDetailsView* detailsView_ = nullptr;
    // Where the private working set cannot be read at all, the working set
    // stands in for it in the memory cell.
    bool workingSetStandsIn_ = false;
};
