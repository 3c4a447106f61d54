// The Details tab: the flat table of every running process. The view owns the
// program's process table and its sampling, and tells the other views about
// every process that appears or ends.
#pragma once

#include "controls/empty_note.h"
#include "controls/list_row_filter.h"
#include "procinfo/process_sampler.h"
#include "resource.h"
#include "views/details/quelt_list_ctrl.h"
#include "views/tab_view.h"

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

class CDetailsView : public CTabView {
public:
    enum Column {
        kColName = 0, kColType = 1, kColPid = 2, kColStatus = 3, kColUser = 4, kColSession = 5,
        kColCpu = 6, kColCpuTime = 7, kColWorkingSet = 8, kColPeakWorkingSet = 9,
        kColWorkingSetDelta = 10, kColPrivateWorkingSet = 11, kColCommit = 12, kColPagedPool = 13,
        kColNonPagedPool = 14, kColPageFaults = 15, kColPageFaultDelta = 16, kColBasePriority = 17,
        kColHandles = 18, kColThreads = 19, kColUserObjects = 20, kColGdiObjects = 21,
        kColIoReads = 22, kColIoWrites = 23, kColIoOther = 24, kColIoReadBytes = 25,
        kColIoWriteBytes = 26, kColIoOtherBytes = 27, kColImagePath = 28, kColCommandLine = 29,
        kColUac = 30, kColDescription = 31, kColDep = 32,
    };

    CDetailsView();
    ~CDetailsView() override;

    // Where new and ended processes are announced.
    void SetReceivers(HWND processesList, HWND usersView, HWND mainWindow);

    void Initialize() override;
    void OnTabSelected() override;
    void OnDpiChanged(int oldDpi, int newDpi) override;
    void PeriodicUpdate() override;
    void StoreColumnWidths() override;
    void ShowHungStatus(unsigned long pid, bool hung) override;
    void RefreshNow() override;
    void ApplyFilter(const veyra::SearchFilter& filter) override;
    HWND FilteredList() const override { return list_.hwnd(); }
    // Shows the Details tab with the row of `pid` selected and in view (the
    // other tabs' "go to details").
    void ShowProcess(uint32_t pid);
    // Every process in the list whatever the filter (true), as for an
    // export, or the filter's rows again (false).
    void ShowEveryRow(bool every);

    ProcessTable& table() { return sampler_->table(); }
    std::shared_ptr<ProcessTable> SharedTable() { return sampler_->SharedTable(); }
    void OfferProcessList(std::shared_ptr<const std::vector<veyra::ListedProcess>> list) {
        if (sampler_) sampler_->OfferList(std::move(list));
    }
    CQueltListCtrl& list() { return list_; }
    bool initialRefreshDone() const { return initialRefreshDone_; }
    // The record of the first selected row, or none.
    RecordRef SelectedRecord() const;
    // Re-sorts by the current column and direction.
    void Sort();
    // Refreshes a row's figures in the columns in view. `keepCpu`: the CPU
    // columns show the usage and time of the last tick instead of measuring
    // again (an export writes what the list shows).
    void UpdateRow(int row, bool keepCpu = false);
    // Fills a row's slowly changing facts now, on this thread.
    void StaticFill(int row);

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void InitialFill();
    void Layout(int width, int height);
    void RecomputeInView();
    int RowOfRecord(const CProcessRecord* record) const;
    int RowOfPid(uint32_t pid) const;
    void WriteStaticCells(int row, const StaticFacts& facts);
    void SetCell(int row, int column, const std::wstring& text);
    // `row` is -1 for a process the filter hides: only its kept text changes.
    void SetCellOf(const CProcessRecord* record, int row, int column, const std::wstring& text);
    // Inserts the row of a process with its first texts, unless the filter hides it.
    void ListRecord(CProcessRecord* record, const std::wstring& name, int icon);
    // The search key of a process, from the texts of all its cells.
    std::wstring_view SearchKeyOf(const CProcessRecord* record);
    // `everyRow`: the filter changed; otherwise only the rows whose texts
    // changed since the last pass are looked at again.
    void Refilter(bool everyRow);
    // The row's icon; -1 for a hidden row.
    void SetRowImage(const CProcessRecord* record, int row, int image);
    void RefilterSoon();
    bool InView(int column) const;
    void UpdateProcessCount();

    void OnRecordListed(RecordRef record);
    void OnFactsAdded(std::unique_ptr<StaticFacts> facts);
    // Sorts once the queued news of new processes has been handled.
    void SortSoon();
    void OnSortPending();
    // Asks the enumeration for a pass when the tick's snapshot shows a process
    // the table lacks.
    void NoticeNewProcesses(const veyra::ProcessTimesMap& snapshot);
    // Thread counts of every listed process, from the tick's snapshot when
    // there is one.
    void ReadThreadCounts();
    void OnFactsFilled(std::unique_ptr<StaticFacts> facts);
    void OnRecordRemoved(RecordRef record);
    void OnPassDone(bool firstTime);
    bool OnNotify(NMHDR& hdr, LRESULT& result);
    void OnHeaderClick(int column);
    // Opens the heading or the row menu; true for the heading menu.
    bool OnRightClick();
    void RegisterCommands();
    void HideRememberedColumn();
    // The property sheet of the row's process, on a thread of its own.
    void OpenProperties(int row);

    CQueltListCtrl list_;
    // Every cell's text of every process, shown or hidden by the filter: the
    // filter matches them without asking the list, and a hidden process's
    // row comes back with them.
    struct SearchCells {
        std::array<std::wstring, veyra::kDetailColumnCount> texts;
        std::wstring key;
        bool keyStale = true;
    };
    std::unordered_map<const CProcessRecord*, SearchCells> searchCells_;
    veyra::SearchFilter filter_;
    CListRowFilter rowFilter_;
    CEmptyNote emptyNote_;
    bool refilterPending_ = false;
    std::unordered_set<const CProcessRecord*> changedWhileFiltered_;
    std::unique_ptr<ProcessSampler> sampler_;
    fw::UniqueImageList rowHeightImages_;
    void MakeRowHeightImages();
    bool initialRefreshDone_ = false;
    // A sort request for new rows is queued; how often it made way for more news.
    bool sortPending_ = false;
    int sortDeferrals_ = 0;
    int headerMenuColumn_ = -1;
    HWND processesList_ = nullptr;
    HWND usersView_ = nullptr;
    HWND mainWindow_ = nullptr;
    // Per-tick process times where GetProcessTimes cannot be trusted.
    std::optional<veyra::ProcessTimesMap> timesSnapshot_;
    std::vector<ULONG_PTR> listBuffer_;  // the tick's process list, kept for its size
    // The processes of the last tick's snapshot that the table lacked; each
    // asks for one early pass only.
    std::set<uint32_t> unlisted_;
};
