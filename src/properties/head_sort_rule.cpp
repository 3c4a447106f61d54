/*
 * Holds the state of a heading-click sort and reduces the comparison's answer to -1, 0 or 1,
 * turned round for descending; equal cells stay 0 either way.
 */
#include "properties/head_sort_rule.h"

namespace veyra {

void HeadSortState::Click(int column) {
    if (column == lastColumn) {
        ascending = !ascending;
    } else {
        lastColumn = column;
        ascending = true;
    }
}

int CompareHeadSortTexts(const std::wstring& a, const std::wstring& b, bool ascending,
                         const HeadSortCompare& compare) {
    const int c = compare(a, b);
    // Clamped before negating: a comparison may answer INT_MIN.
    const int sign = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return ascending ? sign : -sign;
}

}  // namespace veyra
