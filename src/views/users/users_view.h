// The Users tab: one row per logged-on session (user, session id, state),
// each expandable into the processes that run under that user's name with
// their CPU, memory, disk and network figures. The sessions are read once at
// start-up and kept current by the session-change notifications the main
// window forwards; the processes come from the Details view's process table,
// and the rows hold references to its records. No thread of its own.
#pragma once

#include "resource.h"
#include "views/grouped_list_view.h"

#include <string>

class CUsersView : public CGroupedListView {
public:
    CUsersView();
    ~CUsersView() override;

    void Initialize() override;
    void OnTabSelected() override;
    void PeriodicUpdate() override;
    void OnProcessAdded(RecordRef record) override;
    void ForgetProcess(CProcessRecord* record) override;
    void ApplyFilter(const veyra::SearchFilter& filter) override;

    // A WM_WTSSESSION_CHANGE notification: `code` is its wParam, `sessionId` its lParam.
    void OnSessionChange(int code, uint32_t sessionId);
    void Sort(int column, bool headerClick) override;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Layout(int width, int height) override;
    void FillSessions();
    int AddSessionRow(int index, uint32_t sessionId, const std::wstring& user, const std::wstring& state);
    void InsertProcessRow(int index, const RecordRef& record);
    void WriteMemoryCell(int row, CProcessRecord& record);
    void Expand(int row) override;
    void SortRows();
    void UpdateRow(int row, const RECT& client, double interval, const veyra::ProcessTimesMap* times);
    void UpdateHeaderTotals();
    int SessionRowOf(uint32_t sessionId) const;

    void OnRowMenu(int row) override;
    void OnHeaderMenu() override;
    void OnInitMenuPopup(HMENU menu);
    void OnCommand(UINT id) override;
    bool EndsTask(const ProcessRow& row) const override;
    void Disconnect(int row);

    // The search filter (users_filter.cpp). `expandAgain`: the process rows
    // the filter took away come back first (the filter changed).
    void Refilter(bool expandAgain);
    std::wstring ProcessRowKey(int row, const ProcessRow& data) const;

    bool pruned_ = false;  // process rows were taken away from an expanded session
};
