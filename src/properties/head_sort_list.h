// CHeadSortList: a report list that sorts by the column whose heading is
// clicked, ascending first and turning round on a second click of the same
// heading. Used by the modules and handles pages.
#pragma once

#include "framework/controls.h"
#include "properties/head_sort_rule.h"

#include <functional>

class CHeadSortList : public fw::ListViewCtrl {
public:
    // A click on the heading of `column`, by the user or by the program.
    void SortBy(int column);
    // The column and direction of the last sort again (after a refill);
    // nothing before the first sort.
    void Resort();
    const veyra::HeadSortState& sortState() const { return state_; }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void SortItems();
    veyra::HeadSortState state_;
};

namespace veyra {

// Empties and refills a list with redraw off, then scrolls it back to where
// it was (horizontal offset and top row), so that a refresh once a second
// does not throw the user back to the top.
void RefillKeepingScroll(fw::ListViewCtrl& list, const std::function<void()>& refill);

}  // namespace veyra
