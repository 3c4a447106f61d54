// The sort rule of the lists that sort on a click on a column heading (the
// modules and handles pages): a second click on the same heading turns the
// direction round, a click on another heading sorts that one ascending.
#pragma once

#include <functional>
#include <string>

namespace veyra {

struct HeadSortState {
    // No column is sorted before the first click.
    static constexpr int kNoColumn = 9999;

    int lastColumn = kNoColumn;
    bool ascending = true;

    // A click on the heading of `column`.
    void Click(int column);
    // The column the list is sorted by, or kNoColumn.
    int column() const { return lastColumn; }
};

// The system's string comparison (negative, 0 or positive).
using HeadSortCompare = std::function<int(const std::wstring& a, const std::wstring& b)>;

// Two cells of the sorted column: the system's comparison, negated for a
// descending sort.
int CompareHeadSortTexts(const std::wstring& a, const std::wstring& b, bool ascending,
                         const HeadSortCompare& compare);

}  // namespace veyra
