// A tab whose list is the grouped heat-map list of process rows: the
// Processes tab and the Users tab. What they do alike lives here: setting the
// list up, toggling, expanding and collapsing rows, sorting by keys read
// before the sort, the menus, the commands on a row's process (end task, go
// to details, open its location, its properties), the machine's totals above
// the load columns, and the routing of the list's messages. A view supplies
// its own rows, layout, sort keys and the figures of its rows.
#pragma once

#include "app/settings_record.h"
#include "controls/cool_list_ctrl.h"
#include "controls/empty_note.h"
#include "procinfo/process_info.h"
#include "views/tab_view.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CDetailsView;

class CGroupedListView : public CTabView {
public:
    explicit CGroupedListView(UINT dialogId) : CTabView(dialogId) {}

    void SetDetailsView(CDetailsView* details) { detailsView_ = details; }

    void OnDpiChanged(int oldDpi, int newDpi) override { list_.RescaleColumns(oldDpi, newDpi); }
    void StoreColumnWidths() override;
    void ExpandAll(bool expand) override;

    // Sorts by `column`; a header click toggles the direction of the current
    // column and sorts another one ascending.
    virtual void Sort(int column, bool headerClick) = 0;

    CCoolListCtrl& list() { return list_; }
    HWND FilteredList() const override { return list_.hwnd(); }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

    // Attaches the list (control `listId`), gives it its styles and the
    // columns of `columns` with header texts from `firstText` on, the system
    // image list and the first order (column 0, ascending).
    bool InitializeList(int listId, veyra::ColumnSetting* columns, UINT firstText, int count);

    // The kinds of a ProcessRow that expands: both tabs number them alike.
    static constexpr int32_t kKindCollapsed = 0;
    static constexpr int32_t kKindExpanded = 1;

    virtual void Layout(int width, int height) = 0;
    virtual void Expand(int row) = 0;
    void Collapse(int row) { list_.Collapse(row); }
    void ToggleExpand(int row);

    virtual void OnRowMenu(int row) = 0;
    virtual void OnHeaderMenu() = 0;
    virtual void OnCommand(UINT id) = 0;
    // A notification of the list other than the right-click of the row menu.
    virtual bool OnListNotify(NMHDR& hdr, LRESULT& result) {
        (void)hdr;
        (void)result;
        return false;
    }

    // Loads menu `menuId`, lets `prepare` set up its popup `popupIndex` and
    // tracks it at the cursor, owned by `owner`.
    void TrackMenu(UINT menuId, int popupIndex, HWND owner, const std::function<void(HMENU)>& prepare);
    // Labels the expand item of a row menu "展开" or, for an expanded row,
    // "收起", and makes it the menu's default (bold) item.
    static void SetExpandItem(HMENU menu, UINT id, bool expanded);

    // The commands on the process of `row` that both tabs offer (end task,
    // go to details, open file location, properties); false for any other.
    bool OnProcessCommand(UINT id, int row);
    // Whether the end-task command applies to the row.
    virtual bool EndsTask(const ProcessRow& row) const = 0;
    // The confirmation box, then the end of the row's process.
    void EndTask(int row);
    // Selects the Details row of `pid`, scrolls it into view and shows the Details tab.
    void GoToDetails(uint32_t pid);

    // Numbers every row into its sortIndex and hands it to `read` with that
    // index, for the keys of a sort.
    void NumberRows(const std::function<void(size_t, ProcessRow&)>& read);
    // Sorts the rows unless they are in order already (a sort repaints every
    // row). `compare` orders two rows by their indexes before the sort, which
    // every row keeps in its sortIndex meanwhile: the list must not be asked
    // anything while it sorts.
    void SortRowsBy(size_t count, const std::function<int(size_t, size_t)>& compare);
    // The system's comparison of two cell texts, as the sorts use it.
    static int CompareText(const std::wstring& a, const std::wstring& b);

    // Shows the machine's totals (CPU, memory, disk, network of the load
    // summary) above the four load columns from `firstLoadColumn` on, in the
    // texts `format` gives for a column and a percentage. Only a column whose
    // text or alarm state changed is drawn again; one out of view is left alone.
    using TotalFormat = std::wstring (*)(int column, double percent);
    void ShowHeaderTotals(int firstLoadColumn, TotalFormat format);

    // Every field of a published record but pid and handle is shared with
    // the table's workers: it is read under the table's lock.
    std::unique_lock<std::mutex> LockTable() const;
    template <typename T>
    T ReadShared(const CProcessRecord& record, T CProcessRecord::*field) const {
        const std::unique_lock<std::mutex> lock = LockTable();
        return record.*field;
    }

    // Bytes read and written; every byte moved, of which the network
    // estimate takes what the disk figure leaves.
    static uint64_t DiskBytesOf(const IO_COUNTERS& io);
    static uint64_t AllTransferBytesOf(const IO_COUNTERS& io);

    // A row the search filter hid goes: forget it (its process ended).
    void ForgetHeld(const CProcessRecord* record);

    CCoolListCtrl list_;
    // The search filter and the rows it hides, with their texts; a row that
    // was expanded when it left opens again when it comes back.
    veyra::SearchFilter filter_;
    std::vector<HeldRow> held_;
    std::set<const CProcessRecord*> expandedWhenHeld_;
    // "没有匹配的项目" over a filtered list without rows.
    CEmptyNote emptyNote_;
    CProcessInfo processInfo_;
    CDetailsView* detailsView_ = nullptr;
    // Where the private working set cannot be read at all, the working set
    // stands in for it in the memory cell.
    bool workingSetStandsIn_ = false;
};
