// The Services tab: every Win32 service with its process id, display name,
// state, start type and group. The state and process id of the rows on
// screen are refreshed every two seconds while the tab is shown and after
// every scroll; start, stop, the services console, the Details tab and an
// online search are a right click away. The status queries of the refresh go
// to the service manager, which answers slowly on a busy machine, so they run
// on a worker and only their answers are written on the window thread.
#pragma once

#include "controls/empty_note.h"
#include "controls/list_row_filter.h"
#include "controls/normal_header.h"
#include "controls/quelt_btn.h"
#include "framework/handles.h"
#include "resource.h"
#include "views/services/service_control.h"
#include "views/services/service_logic.h"
#include "views/tab_view.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The services list. Some list controls (Wine's) do not tell their parent
// when a scroll ends, so the list notices it itself: the end of a scroll-bar
// drag or click, and every wheel turn.
class CServiceList : public CMyNormalList {
public:
    std::function<void()> onScrollEnd;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
};

class CServicesView : public CTabView {
public:
    CServicesView();

    void Initialize() override;
    void OnDpiChanged(int oldDpi, int newDpi) override;
    void ApplyFilter(const veyra::SearchFilter& filter) override;
    HWND FilteredList() const override { return list_.hwnd(); }

    CServiceList& list() { return list_; }
    // Asks for the state and process id of every row on screen; the answers
    // rewrite those rows when they arrive. One query runs at a time: a call
    // while one runs asks again once it has answered.
    void RefreshRowsInView();
    // Sorts by `column`: the current column turns the direction round,
    // another one sorts ascending.
    void SortByColumn(int column);

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Fill(const std::vector<veyra::ServiceListing>& services);
    // Writes the answers of a refresh to the rows on screen that they name.
    void ApplyStatuses(const std::vector<std::pair<std::wstring, veyra::ServiceLiveStatus>>& statuses);
    std::pair<int, int> RowsInView() const;
    void Sort();
    void Refilter();
    void Layout(int width, int height);
    bool OnNotify(NMHDR& hdr, LRESULT& result);
    void ShowContextMenu();
    void StartSelected();
    void StopSelected();
    void SearchSelectedOnline();
    bool IsShown() const;

    CServiceList list_;
    CQueltBtn openServices_;
    fw::UniqueImageList rowIcons_;
    void MakeRowIcons();
    fw::UniqueIcon buttonIcon_;
    int sortColumn_ = 0;
    bool ascending_ = true;
    veyra::SearchFilter filter_;
    CListRowFilter rowFilter_;
    CEmptyNote emptyNote_;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    std::array<std::wstring, veyra::kServiceStateTextCount> stateTexts_;
    std::array<std::wstring, veyra::kStartTypeTextCount> startTypeTexts_;
};
