// Narrows a report list to the rows a search filter matches. A row that does
// not match is taken out of the list and kept here (its item data, image,
// state and, unless the owner keeps them, its texts); a kept row that matches
// again goes back at the end of the list, and the owner sorts. With an empty
// filter and nothing kept, Apply costs nothing.
#pragma once

#include "framework/win.h"
#include "controls/search_filter.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CListRowFilter {
public:
    struct Outcome {
        int hidden = 0;    // rows taken out by this pass
        int restored = 0;  // kept rows put back
        // Drawing was switched off for the changes (WM_SETREDRAW); the owner
        // switches it on again once it has sorted. A pass that changes
        // nothing leaves the list alone: switching drawing on repaints it all.
        bool redrawOff = false;
    };

    int columnCount = 0;
    // The columns a key built from the row's texts holds (bit per column).
    uint32_t keyColumns = ~0u;
    // The folded key of the row with this item data. Without it the key is
    // built from the row's texts.
    std::function<std::wstring_view(LPARAM data)> keyOf;
    // The texts of the row with this item data, for owners that keep every
    // cell themselves; without it the texts are read from the list.
    std::function<void(LPARAM data, std::vector<std::wstring>& texts)> textsOf;

    Outcome Apply(HWND list, const veyra::SearchFilter& filter);
    // The same filter again, for the rows with these item data only (their
    // texts changed): a shown one that no longer matches leaves, a kept one
    // that matches comes back. The rows in between cost nothing.
    Outcome Recheck(HWND list, const veyra::SearchFilter& filter, const std::vector<LPARAM>& changed);
    // Puts every kept row back (the filter was cleared, or an export needs
    // them all).
    int RestoreAll(HWND list);
    bool Holds(LPARAM data) const;
    size_t HeldCount() const { return held_.size(); }
    // The owner's row ended while kept.
    void Forget(LPARAM data);
    // Changes a kept row's image (its texts come from textsOf).
    void SetImage(LPARAM data, int image);
    template <typename F>
    void ForEachHeld(F&& f) const {
        for (const Held& h : held_) f(h.data);
    }

private:
    struct Held {
        LPARAM data = 0;
        int image = -1;
        std::vector<std::wstring> texts;  // empty with textsOf
        std::wstring key;                 // without keyOf
    };
    bool Matches(const veyra::SearchFilter& filter, HWND list, int row, LPARAM data);
    bool Matches(const veyra::SearchFilter& filter, const Held& held) const;
    void Put(HWND list, Held& held);
    void Hide(HWND list, int row, LPARAM data, Outcome& outcome);
    static void Quiet(HWND list, Outcome& outcome);
    bool KeyHolds(int column) const { return column < 32 && (keyColumns >> column) & 1u; }

    std::vector<Held> held_;
    std::vector<std::wstring> texts_;  // reused
    veyra::SearchKeyBuilder key_;
};
