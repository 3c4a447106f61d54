/*
 * Joins the quoted names first, then puts the finished list into the pattern and appends the hint.
 */
#include "views/details/end_refusal.h"

namespace veyra {

std::wstring EndRefusedMessage(const std::wstring& pattern, const std::wstring& adminHint,
                               const std::vector<std::wstring>& names, bool elevated) {
    std::wstring list;
    for (const std::wstring& name : names) {
        if (!list.empty()) list += L"\u3001";
        list += L"'" + name + L"'";
    }
    std::wstring text = pattern;
    const size_t at = text.find(L"%s");
    // A pattern without the placeholder is kept whole, and the names then do not appear.
    if (at != std::wstring::npos) text.replace(at, 2, list);
    if (!elevated && !adminHint.empty()) text += L"\n\n" + adminHint;
    return text;
}

}  // namespace veyra
