#include "properties/head_sort_list.h"

#include <string>
#include <vector>

namespace {

// The texts of the sorted column, read before LVM_SORTITEMS runs: the list
// must not be asked anything while it sorts.
struct SortKeys {
    std::vector<std::wstring> texts;
    bool ascending;
};

int CALLBACK CompareItems(LPARAM a, LPARAM b, LPARAM keysParam) {
    const auto* keys = reinterpret_cast<const SortKeys*>(keysParam);
    const auto at = [&](LPARAM i) -> const std::wstring& {
        static const std::wstring empty;
        const auto index = static_cast<size_t>(i);
        return index < keys->texts.size() ? keys->texts[index] : empty;
    };
    return veyra::CompareHeadSortTexts(at(a), at(b), keys->ascending,
                                       [](const std::wstring& x, const std::wstring& y) {
                                           return ::lstrcmpW(x.c_str(), y.c_str());
                                       });
}

}  // namespace

void CHeadSortList::SortBy(int column) {
    state_.Click(column);
    SortItems();
}

void CHeadSortList::Resort() {
    if (state_.column() != veyra::HeadSortState::kNoColumn) SortItems();
}

void CHeadSortList::SortItems() {
    const int count = ItemCount();
    SortKeys keys{{}, state_.ascending};
    keys.texts.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Every item's data becomes its index, the key to its text.
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        item.lParam = i;
        ListView_SetItem(hwnd_, &item);
        keys.texts.push_back(ItemText(i, state_.column()));
    }
    ListView_SortItems(hwnd_, CompareItems, reinterpret_cast<LPARAM>(&keys));
}

bool CHeadSortList::OnMessage(UINT msg, WPARAM, LPARAM lp, LRESULT&) {
    if (msg != WM_NOTIFY) return false;
    const auto& hdr = *reinterpret_cast<const NMHDR*>(lp);
    if (hdr.hwndFrom != Header()) return false;
    if (hdr.code == HDN_ITEMCLICKW || hdr.code == HDN_ITEMCLICKA)
        SortBy(reinterpret_cast<const NMHEADERW&>(hdr).iItem);
    // The list's own handling still runs (it tells its parent of the click).
    return false;
}

namespace veyra {

void RefillKeepingScroll(fw::ListViewCtrl& list, const std::function<void()>& refill) {
    HWND hwnd = list.hwnd();
    const int dx = ::GetScrollPos(hwnd, SB_HORZ);
    const int topRow = ListView_GetTopIndex(hwnd);
    ::SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
    list.DeleteAllItems();
    refill();
    // Some list controls go back to the top when emptied and some stay where
    // they were: scroll by what is missing, not by the noted amounts.
    if (list.ItemCount() > 0) {
        RECT row{};
        ListView_GetItemRect(hwnd, 0, &row, LVIR_BOUNDS);
        const int moveX = dx - ::GetScrollPos(hwnd, SB_HORZ);
        const int moveRows = topRow - ListView_GetTopIndex(hwnd);
        if (moveX != 0 || moveRows != 0)
            ListView_Scroll(hwnd, moveX, moveRows * (row.bottom - row.top));
    }
    ::SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace veyra
