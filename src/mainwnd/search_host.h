// The main window's search box and the one filter it sets for every list
// tab. The box lives at the right end of the tab strip's row in full mode,
// on the list tabs only; its text stays when the tab changes and the view
// shown gets the filter then (a view hidden while the text changed catches
// up when it is shown). Ctrl+F and Ctrl+E put the focus in it.
#pragma once

#include "controls/search_box.h"
#include "controls/search_filter.h"

#include <map>

class CTabView;

class CSearchHost {
public:
    bool Create(HWND dialog);
    CSearchBox& box() { return box_; }
    const veyra::SearchFilter& filter() const { return filter_; }

    // Places the box in the tab row of `tab` and shows it when the window is
    // in full mode and `view` has a filtered list, else hides it (the focus
    // leaves it first).
    void Place(HWND tab, bool fullMode, CTabView* view);
    // The view of the selected tab; it gets the filter if it has not yet.
    void ShowIn(CTabView* view);
    // Ctrl+F or Ctrl+E anywhere in the main window while the box shows.
    bool OnKey(const MSG& msg);

private:
    void OnTextChanged();
    void OnLeave(bool toList);
    void ApplyTo(CTabView* view);

    HWND dialog_ = nullptr;
    CSearchBox box_;
    veyra::SearchFilter filter_;
    // Each change of the filter counts one up; a view has it once it has
    // been given that count.
    int generation_ = 0;
    std::map<CTabView*, int> applied_;
    CTabView* view_ = nullptr;
};
