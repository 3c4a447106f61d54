// The Processes tab under the search box's filter. A process row that does
// not match is taken out of the list with its texts and kept until it
// matches again or its process ends; the window rows of an expanded app show
// when the app matches or their own title does. The group headers stay and
// count the rows shown under them.
#include "views/processes/processes_view.h"

#include "framework/resources.h"
#include "framework/window.h"

#include <algorithm>

using namespace veyra;

namespace {

constexpr int kTitleChars = 260;

bool IsProcessRow(const ProcessRow* row) {
    return row && row->process && row->rowKind != kRowHeader && row->rowKind != kRowWindow;
}

}  // namespace

void CProcessesView::ApplyFilter(const SearchFilter& filter) {
    filter_ = filter;
    Refilter(true);
}

void CProcessesView::ReadTitleKeys() {
    // The titles a row may be found by: those of the process's top-level
    // windows that an expanded row would list (no parent, not a tool window,
    // with a title).
    titleKeys_.clear();
    for (HWND w : fw::TopLevelWindows()) {
        if (::GetParent(w) || (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) continue;
        wchar_t title[kTitleChars] = {};
        if (::GetWindowTextW(w, title, kTitleChars) <= 0) continue;
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        titleKeys_[pid].push_back(BuildSearchKey({title}));
    }
    titlesRead_ = true;
}

const std::wstring& CProcessesView::ProcessSearchKey(int row, ProcessRow& data) const {
    // Kept with the row until one of its texts changes: a tick reads no cell again.
    if (data.searchKey.empty())
        data.searchKey = BuildSearchKey({list_.ItemText(row, kProcColName), list_.ItemText(row, kProcColProcessName),
                                         list_.ItemText(row, kProcColPid), list_.ItemText(row, kProcColPublisher),
                                         list_.ItemText(row, kProcColCommandLine)});
    return data.searchKey;
}

bool CProcessesView::ProcessShows(const std::wstring& key, uint32_t pid) const {
    if (filter_.Matches(key)) return true;
    const auto titles = titleKeys_.find(pid);
    if (titles == titleKeys_.end()) return false;
    std::vector<std::wstring_view> members(titles->second.begin(), titles->second.end());
    return MatchMembers(filter_, key, members).parent;
}

void CProcessesView::PruneWindowRows(int parent, const std::wstring& parentKey) {
    const bool parentMatches = filter_.Matches(parentKey);
    for (int i = parent + 1; i < list_.ItemCount();) {
        const ProcessRow* row = list_.Row(i);
        if (!row || row->rowKind != kRowWindow) break;
        if (parentMatches || filter_.MatchesAny({parentKey, BuildSearchKey({row->windowTitle})}))
            ++i;
        else
            list_.DeleteItem(i);
    }
}

bool CProcessesView::AnyExpanded() const {
    for (int i = 0, n = list_.ItemCount(); i < n; ++i)
        if (const ProcessRow* row = list_.Row(i); IsProcessRow(row) && row->rowKind == kRowExpanded) return true;
    return false;
}

void CProcessesView::ExpandAgain() {
    // Window rows the filter took away come back with a new expansion; each
    // expanded row is found afresh, as expanding may sort.
    std::vector<const CProcessRecord*> expanded;
    for (int i = 0, n = list_.ItemCount(); i < n; ++i)
        if (const ProcessRow* row = list_.Row(i); IsProcessRow(row) && row->rowKind == kRowExpanded)
            expanded.push_back(row->process.get());
    for (const CProcessRecord* record : expanded) {
        const int i = FirstRowOf(record);
        if (i < 0) continue;
        Collapse(i);
        Expand(i);
    }
}

void CProcessesView::Refilter(bool windowsChanged) {
    if (!list_.hwnd() || (filter_.Empty() && held_.empty())) {
        emptyNote_.Show(false);
        return;
    }
    const bool clearing = filter_.Empty();
    if (!clearing && (windowsChanged || !titlesRead_)) ReadTitleKeys();
    // Drawing goes off only for a change: switching it on repaints the whole list.
    bool redrawOff = false;
    const auto quiet = [&] {
        if (redrawOff) return;
        ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
        redrawOff = true;
    };
    if (windowsChanged && AnyExpanded()) {
        quiet();
        ExpandAgain();
    }
    bool changed = false;
    if (!clearing) {
        // From the bottom up: a row taken out leaves the rows above in place.
        for (int i = list_.ItemCount() - 1; i >= 0; --i) {
            ProcessRow* row = list_.Row(i);
            if (!IsProcessRow(row)) continue;
            std::wstring key = ProcessSearchKey(i, *row);
            if (ProcessShows(key, row->process->pid)) {
                if (row->rowKind == kRowExpanded) {
                    quiet();
                    PruneWindowRows(i, key);
                }
                continue;
            }
            quiet();
            if (row->rowKind == kRowExpanded) {
                expandedWhenHeld_.insert(row->process.get());
                list_.Collapse(i);
            }
            HeldRow held = list_.TakeRow(i);
            held.searchKey = std::move(key);
            held_.push_back(std::move(held));
            changed = true;
        }
    }
    const size_t older = held_.size();
    std::vector<HeldRow> keep;
    // Rows that were expanded when they left open again once back.
    std::vector<const CProcessRecord*> reopen;
    for (size_t i = 0; i < older; ++i) {
        HeldRow& held = held_[i];
        if (clearing || (held.row && ProcessShows(held.searchKey, held.row->process->pid))) {
            quiet();
            const CProcessRecord* record = held.row->process.get();
            const int at = list_.PutRow(list_.ItemCount(), std::move(held));
            if (at >= 0 && expandedWhenHeld_.erase(record)) reopen.push_back(record);
            changed = true;
        } else {
            keep.push_back(std::move(held));
        }
    }
    held_ = std::move(keep);
    for (const CProcessRecord* record : reopen) {
        int at = FirstRowOf(record);
        if (at < 0) continue;
        Expand(at);
        // Expanding sorts: the row is looked for again.
        at = FirstRowOf(record);
        if (ProcessRow* row = at >= 0 && !clearing ? list_.Row(at) : nullptr)
            PruneWindowRows(at, ProcessSearchKey(at, *row));
    }
    if (changed) {
        UpdateGroupHeaders();
        SortRows();
        // Rows that were away missed the reclassification of their windows.
        windowFingerprint_.clear();
    }
    if (clearing) {
        const int selected = list_.SelectedItem();
        if (selected >= 0) ListView_EnsureVisible(list_.hwnd(), selected, FALSE);
    }
    if (redrawOff) {
        ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
    }
    ShowEmptyNote();
    UpdateEndTaskButton();
}

void CProcessesView::ShowEmptyNote() {
    bool anyProcess = false;
    int lastBottom = 0;
    for (int i = 0, n = list_.ItemCount(); i < n && !anyProcess; ++i) anyProcess = IsProcessRow(list_.Row(i));
    if (!anyProcess && list_.ItemCount() > 0) {
        // Below the group headers, which stay.
        RECT last{};
        if (ListView_GetItemRect(list_.hwnd(), list_.ItemCount() - 1, &last, LVIR_BOUNDS)) lastBottom = last.bottom;
    }
    emptyNote_.Show(!filter_.Empty() && !anyProcess, lastBottom);
}

