/*
 * Takes rows that fail a search filter out of a list view and keeps a record of each, from which
 * the row can be inserted again. Rows are recognised by their item data alone, so it has to be
 * unique and stay valid while a row is kept. A pass first hides shown rows and then tests the ones
 * kept earlier; before its first change it switches drawing off and reports that, leaving the
 * owner to sort and switch it on again.
 */
#include "controls/list_row_filter.h"

#include <algorithm>

namespace {

std::wstring CellText(HWND list, int row, int column) {
    wchar_t buffer[1024];
    buffer[0] = 0;
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = static_cast<int>(std::size(buffer));
    const auto n = ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return std::wstring(buffer, static_cast<size_t>(std::max<LRESULT>(n, 0)));
}

LPARAM DataOf(HWND list, int row) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ListView_GetItem(list, &item);
    return item.lParam;
}

}  // namespace

// With keyOf no cell is read. Otherwise the key is rebuilt from the row's cells in the shared
// key_, so each call overwrites the key of the one before.
bool CListRowFilter::Matches(const veyra::SearchFilter& filter, HWND list, int row, LPARAM data) {
    if (keyOf) return filter.Matches(keyOf(data));
    key_.Clear();
    for (int c = 0; c < columnCount; ++c)
        if (KeyHolds(c)) key_.Add(CellText(list, row, c));
    return filter.Matches(key_.key());
}

// Without keyOf the key saved when the row was hidden is tested, as the list no longer has its
// cells.
bool CListRowFilter::Matches(const veyra::SearchFilter& filter, const Held& held) const {
    return keyOf ? filter.Matches(keyOf(held.data)) : filter.Matches(held.key);
}

void CListRowFilter::Quiet(HWND list, Outcome& outcome) {
    // One switch per pass is enough, and the flag tells the owner that drawing has to be switched
    // on again.
    if (outcome.redrawOff) return;
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    outcome.redrawOff = true;
}

void CListRowFilter::Hide(HWND list, int row, LPARAM data, Outcome& outcome) {
    Held held;
    held.data = data;
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    ListView_GetItem(list, &item);
    held.image = item.iImage;
    // The cells have to be read before the row is deleted. They are skipped only when both
    // callbacks exist: with textsOf alone they still serve to build the key and are dropped again
    // below.
    if (!textsOf || !keyOf) {
        held.texts.resize(static_cast<size_t>(columnCount));
        for (int c = 0; c < columnCount; ++c) held.texts[static_cast<size_t>(c)] = CellText(list, row, c);
    }
    if (!keyOf) {
        key_.Clear();
        for (int c = 0; c < columnCount; ++c)
            if (KeyHolds(c)) key_.Add(held.texts[static_cast<size_t>(c)]);
        held.key = key_.key();
    }
    if (textsOf) held.texts.clear();
    Quiet(list, outcome);
    // The row leaves without its selection: a command acts on shown rows only.
    ListView_SetItemState(list, row, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_DeleteItem(list, row);
    held_.push_back(std::move(held));
    ++outcome.hidden;
}

CListRowFilter::Outcome CListRowFilter::Apply(HWND list, const veyra::SearchFilter& filter) {
    Outcome outcome;
    // An empty filter with rows still kept must go on, since this pass is what puts them back.
    if (filter.Empty() && held_.empty()) return outcome;
    // From the bottom up, so the rows still to look at keep their places.
    for (int row = ListView_GetItemCount(list) - 1; row >= 0; --row) {
        const LPARAM data = DataOf(list, row);
        if (filter.Empty() || Matches(filter, list, row, data)) continue;
        Hide(list, row, data, outcome);
    }
    // Rows taken out by this pass do not match; the older ones may now.
    const size_t older = held_.size() - static_cast<size_t>(outcome.hidden);
    std::vector<Held> keep;
    keep.reserve(held_.size());
    for (size_t i = 0; i < held_.size(); ++i) {
        if (i < older && (filter.Empty() || Matches(filter, held_[i]))) {
            Quiet(list, outcome);
            Put(list, held_[i]);
            ++outcome.restored;
        } else {
            keep.push_back(std::move(held_[i]));
        }
    }
    held_ = std::move(keep);
    return outcome;
}

CListRowFilter::Outcome CListRowFilter::Recheck(HWND list, const veyra::SearchFilter& filter,
                                                const std::vector<LPARAM>& changed) {
    Outcome outcome;
    // An empty filter brings back every kept row, not just the changed ones.
    if (filter.Empty()) return Apply(list, filter);
    for (const LPARAM data : changed) {
        const auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.data == data; });
        if (held != held_.end()) {
            if (!Matches(filter, *held)) continue;
            Quiet(list, outcome);
            Put(list, *held);
            held_.erase(held);
            ++outcome.restored;
            // The erase has invalidated the iterator, and the row just put back has already
            // matched, so it needs no second look.
            continue;
        }
        // Not kept, so it is looked up among the shown rows. Data found in neither place gives -1
        // and is passed over.
        LVFINDINFOW find{};
        find.flags = LVFI_PARAM;
        find.lParam = data;
        const int row = ListView_FindItem(list, -1, &find);
        if (row >= 0 && !Matches(filter, list, row, data)) Hide(list, row, data, outcome);
    }
    return outcome;
}

// Appends the row at the end, with its texts fetched anew from textsOf when that is set, so
// changes made while it was kept show up. Column 0 goes in with the insert, the others one by one.
void CListRowFilter::Put(HWND list, Held& held) {
    if (textsOf) textsOf(held.data, held.texts);
    LVITEMW item{};
    item.mask = LVIF_PARAM | LVIF_IMAGE | LVIF_TEXT;
    item.iItem = ListView_GetItemCount(list);
    item.lParam = held.data;
    item.iImage = held.image;
    static wchar_t empty[] = L"";
    item.pszText = held.texts.empty() ? empty : held.texts[0].data();
    const int row = ListView_InsertItem(list, &item);
    if (row < 0) return;
    for (size_t c = 1; c < held.texts.size(); ++c) {
        // A newly inserted row's other cells are already empty, which saves a message for each
        // blank one.
        if (held.texts[c].empty()) continue;
        LVITEMW sub{};
        sub.iSubItem = static_cast<int>(c);
        sub.pszText = held.texts[c].data();
        ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
    }
}

// Leaves drawing as it is: unlike Apply it reports no redrawOff, so a caller that wants it off
// does that itself. Returns how many rows were kept.
int CListRowFilter::RestoreAll(HWND list) {
    const int n = static_cast<int>(held_.size());
    for (Held& h : held_) Put(list, h);
    held_.clear();
    return n;
}

bool CListRowFilter::Holds(LPARAM data) const {
    return std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.data == data; });
}

// Drops only the kept record and does not touch the list. Without this call a later pass could
// insert a row with item data whose owner is gone.
void CListRowFilter::Forget(LPARAM data) {
    held_.erase(std::remove_if(held_.begin(), held_.end(), [&](const Held& h) { return h.data == data; }),
                held_.end());
}

// Takes effect when the row is put back; a shown row is not changed.
void CListRowFilter::SetImage(LPARAM data, int image) {
    for (Held& h : held_)
        if (h.data == data) h.image = image;
}
