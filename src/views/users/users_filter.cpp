// The Users tab under the search box's filter. A session shows when its
// user name matches or one of its listed processes does; an expanded session
// lists the processes that match (all of them when only the user name does).
// A session that does not show is taken out of the list with its texts and
// comes back when the filter lets it.
#include "views/users/users_view.h"

#include "views/users/users_logic.h"

using namespace veyra;

namespace {

bool IsSession(const ProcessRow* row) {
    return row && (row->rowKind == kUserRowCollapsed || row->rowKind == kUserRowExpanded);
}

}  // namespace

void CUsersView::ApplyFilter(const SearchFilter& filter) {
    filter_ = filter;
    Refilter(true);
}

std::wstring CUsersView::ProcessRowKey(int row, const ProcessRow& data) const {
    const CProcessRecord* r = data.process.get();
    return BuildSearchKey({list_.ItemText(row, kUserColName), r ? std::wstring_view(r->name) : std::wstring_view(),
                           r ? std::to_wstring(r->pid) : std::wstring()});
}

void CUsersView::Refilter(bool expandAgain) {
    if (!list_.hwnd() || (filter_.Empty() && held_.empty() && !pruned_)) {
        emptyNote_.Show(false);
        return;
    }
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    // Every session back, the expanded ones with all their processes, then
    // the filter takes away what does not match.
    for (HeldRow& held : held_) {
        const CProcessRecord* session = held.row ? held.row->process.get() : nullptr;
        const int at = list_.PutRow(list_.ItemCount(), std::move(held));
        // A session that was expanded when it left opens again.
        if (at >= 0 && session && expandedWhenHeld_.erase(session)) Expand(at);
    }
    held_.clear();
    expandedWhenHeld_.clear();
    if (expandAgain && pruned_) {
        for (int i = 0; i < list_.ItemCount(); ++i) {
            const ProcessRow* row = list_.Row(i);
            if (!row || row->rowKind != kUserRowExpanded) continue;
            Collapse(i);
            Expand(i);
        }
        pruned_ = false;
    }
    if (!filter_.Empty()) {
        for (int i = list_.ItemCount() - 1; i >= 0; --i) {
            const ProcessRow* session = list_.Row(i);
            if (!IsSession(session)) continue;
            const std::wstring sessionKey = BuildSearchKey({list_.ItemText(i, kUserColName)});
            const bool nameMatches = filter_.Matches(sessionKey);
            // The session's process rows follow it.
            int end = i + 1;
            while (end < list_.ItemCount() && list_.Row(end) && list_.Row(end)->rowKind == kUserRowProcess) ++end;
            std::vector<bool> keep(static_cast<size_t>(end - i - 1), false);
            bool anyProcess = false;
            for (int j = i + 1; j < end; ++j) {
                const bool match = filter_.Matches(ProcessRowKey(j, *list_.Row(j)));
                keep[static_cast<size_t>(j - i - 1)] = match;
                anyProcess = anyProcess || match;
            }
            if (!nameMatches && !anyProcess) {
                if (session->rowKind == kUserRowExpanded) {
                    expandedWhenHeld_.insert(session->process.get());
                    list_.Collapse(i);
                }
                held_.push_back(list_.TakeRow(i));
                continue;
            }
            if (!anyProcess) continue;  // the user name matched: every process stays
            for (int j = end - 1; j > i; --j) {
                if (keep[static_cast<size_t>(j - i - 1)]) continue;
                list_.DeleteItem(j);
                pruned_ = true;
            }
        }
    }
    SortRows();
    if (filter_.Empty()) {
        const int selected = list_.SelectedItem();
        if (selected >= 0) ListView_EnsureVisible(list_.hwnd(), selected, FALSE);
    }
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
    emptyNote_.Show(!filter_.Empty() && list_.ItemCount() == 0);
}
