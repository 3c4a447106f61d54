// The Processes tab: every running process once, grouped as apps, background
// processes and Windows processes under group headers, with the load figures
// of the rows on screen refreshed on every tick. An app row expands into one
// row per top-level window. The view enumerates nothing itself: the Details
// view's process table announces processes, and the rows hold references to
// its records.
#pragma once

#include "resource.h"
#include "views/grouped_list_view.h"
#include "views/processes/processes_logic.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// What a refresh worker learned about one process off the window thread.
struct ProcessFacts {
    RecordRef record;
    std::wstring description;
    std::wstring company;
    std::wstring commandLine;
    // Memory figures of a refresh (memoryRead): the private working set and,
    // where it cannot be read, the working set that stands in for it.
    double privateWorkingSet = 0;
    double workingSet = 0;
    bool memoryRead = false;
};

class CProcessesView : public CGroupedListView {
public:
    CProcessesView();
    ~CProcessesView() override;

    void Initialize() override;
    void OnTabSelected() override;
    void PeriodicUpdate() override;
    void ShowHungStatus(unsigned long pid, bool hung) override;
    void OnProcessAdded(RecordRef record) override;
    void ForgetProcess(CProcessRecord* record) override;
    void RefreshNow() override { StartRefresh(); }
    void ApplyFilter(const veyra::SearchFilter& filter) override;
    HWND FilteredList() const override { return list_.hwnd(); }
    void FocusFirstRow() override;

    // The main menu's "Group by type": toggles grouping.
    void GroupByType();
    // Sorts by `column`; a header click toggles or sets the direction.
    void Sort(int column, bool headerClick) override;
    // Deletes the group headers (the list becomes flat).
    void Ungroup();

    bool ready() const { return ready_; }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    enum class FactsUse { kFill, kRefresh };

    void Layout(int width, int height) override;
    void OnRebuild();
    void AddRow(const RecordRef& record, int position, bool bulk);
    void AddGroupHeaders();
    veyra::GroupCounts CountRows() const;
    void StoreCounts(const veyra::GroupCounts& counts);
    std::wstring HeaderText(uint8_t headerCategory) const;
    uint8_t HeaderCategoryOf(const std::wstring& text) const;
    // Rewrites the group headers' counts when the rows under them changed.
    void UpdateGroupHeaders();
    void StartFactsWorker(FactsUse use);
    void OnFacts(FactsUse use, std::unique_ptr<std::vector<ProcessFacts>> facts);
    void StartRefresh() { StartFactsWorker(FactsUse::kRefresh); }
    void SortRows();
    bool SortIsStatic() const;
    void UpdateRow(int row, bool onScreen, bool fingerprintChanged,
                   const std::vector<veyra::TopWindow>& windows, const veyra::ProcessTimesMap* times);
    void Reclassify(int row, const std::vector<veyra::TopWindow>& windows);
    void UpdateHeaderTotals();
    // Reads the row's memory figures and shows them; `countersRead`: the
    // record's memory counters were just read, the working set is current.
    void WriteMemoryCell(int row, ProcessRow& data, CProcessRecord& record,
                         bool countersRead = false);
    void ShowMemoryCell(int row, ProcessRow& data, CProcessRecord& record, double privateWorkingSet,
                        double standIn);
    void Expand(int row) override;
    int FirstRowOf(const CProcessRecord* record) const;
    int SelectedRow() const { return list_.SelectedItem(); }
    std::wstring TypeText(uint8_t category) const;

    bool OnListNotify(NMHDR& hdr, LRESULT& result) override;
    void OnRowMenu(int row) override;
    void OnHeaderMenu() override;
    void OnCommand(UINT id) override;
    bool EndsTask(const ProcessRow& row) const override;
    void UpdateEndTaskButton();

    // The search filter (processes_filter.cpp). `windowsChanged`: the
    // top-level windows changed since the last look.
    void Refilter(bool windowsChanged);
    void ReadTitleKeys();
    const std::wstring& ProcessSearchKey(int row, ProcessRow& data) const;
    bool ProcessShows(const std::wstring& key, uint32_t pid) const;
    void PruneWindowRows(int parent, const std::wstring& parentKey);
    void ExpandAgain();
    bool AnyExpanded() const;
    void ShowEmptyNote();

    // The folded titles of each process's top-level windows, by pid.
    std::map<uint32_t, std::vector<std::wstring>> titleKeys_;
    bool titlesRead_ = false;
    bool shownOnce_ = false;  // the first rows were painted at once
    int appCount_ = 0, backgroundCount_ = 0, windowsCount_ = 0;
    std::wstring windowFingerprint_;
    bool ready_ = false;
    int serviceHostIcon_ = -1;
    // The tick's process list, read off the window thread.
    struct TimesRead {
        std::shared_ptr<std::vector<veyra::ListedProcess>> list;
        std::vector<ULONG_PTR> buffer;
        bool ok = false;
        unsigned long long ms = 0;  // how long the walk took
    };
    void OnTimesRead(std::unique_ptr<TimesRead> read);
    // The rows' part of the tick: the rows on screen, and every row when the
    // windows changed; `times` from the tick's process list, if it has one.
    void UpdateRows(bool changed, const std::vector<veyra::TopWindow>& windows, const veyra::ProcessTimesMap* times);

    // The buffer of the tick's process list, kept from tick to tick (with the
    // worker while it reads).
    std::vector<ULONG_PTR> listBuffer_;
    bool snapshotInFlight_ = false;
    bool walkOffThread_ = false;  // the last walk was slow
    // What the tick found before its process list was read.
    bool pendingChanged_ = false;
    std::vector<veyra::TopWindow> pendingWindows_;
};
