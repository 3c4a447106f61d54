#include "controls/search_filter.h"

namespace veyra {
namespace {

// One UTF-16 unit (or, natively, one code point) folded. Only forms inside the
// basic plane fold; everything else stands for itself.
wchar_t FoldUnit(wchar_t c) {
    const auto u = static_cast<unsigned>(c);
    if (u < 0x80) return (u >= 'A' && u <= 'Z') ? static_cast<wchar_t>(u + 0x20) : c;
    // Full-width ASCII forms and the ideographic space.
    if (u >= 0xFF01 && u <= 0xFF5E) {
        const unsigned a = u - 0xFF01 + 0x21;
        return static_cast<wchar_t>((a >= 'A' && a <= 'Z') ? a + 0x20 : a);
    }
    if (u == 0x3000) return L' ';
    switch (u) {
        case 0xFFE0: return static_cast<wchar_t>(0x00A2);  // cent
        case 0xFFE1: return static_cast<wchar_t>(0x00A3);  // pound
        case 0xFFE2: return static_cast<wchar_t>(0x00AC);  // not
        case 0xFFE3: return static_cast<wchar_t>(0x00AF);  // macron
        case 0xFFE4: return static_cast<wchar_t>(0x00A6);  // broken bar
        case 0xFFE5: return static_cast<wchar_t>(0x00A5);  // yen
        case 0xFFE6: return static_cast<wchar_t>(0x20A9);  // won
        default: break;
    }
    // Latin-1 capitals (not the multiplication sign).
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<wchar_t>(u + 0x20);
    // Latin Extended-A: capitals and small letters alternate, with the odd
    // stretch 0139..0148 and 0179..017E shifted by one.
    if (u >= 0x0100 && u <= 0x017F) {
        if ((u >= 0x0139 && u <= 0x0148) || (u >= 0x0179 && u <= 0x017E))
            return (u % 2 == 1) ? static_cast<wchar_t>(u + 1) : c;
        if (u == 0x0178) return static_cast<wchar_t>(0x00FF);
        if (u == 0x0130 || u == 0x0131 || u == 0x0138 || u == 0x0149 || u == 0x017F) return c;
        return (u % 2 == 0) ? static_cast<wchar_t>(u + 1) : c;
    }
    // Greek capitals (0x03A2 is unassigned), and final sigma as sigma.
    if (u >= 0x0391 && u <= 0x03A9 && u != 0x03A2) return static_cast<wchar_t>(u + 0x20);
    if (u == 0x03C2) return static_cast<wchar_t>(0x03C3);
    // Cyrillic capitals.
    if (u >= 0x0410 && u <= 0x042F) return static_cast<wchar_t>(u + 0x20);
    if (u >= 0x0400 && u <= 0x040F) return static_cast<wchar_t>(u + 0x50);
    return c;
}

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

}  // namespace

void AppendFoldedForSearch(std::wstring_view text, std::wstring& out) {
    out.reserve(out.size() + text.size());
    for (wchar_t c : text) {
        const wchar_t f = FoldUnit(c);
        // A separator inside a field would let one word span two fields.
        out.push_back(f == kSearchFieldSeparator ? L' ' : f);
    }
}

std::wstring FoldForSearch(std::wstring_view text) {
    std::wstring out;
    AppendFoldedForSearch(text, out);
    return out;
}

std::wstring BuildSearchKey(std::initializer_list<std::wstring_view> fields) {
    SearchKeyBuilder builder;
    for (std::wstring_view f : fields) builder.Add(f);
    return builder.Take();
}

bool SearchFilter::Set(std::wstring_view text) {
    const std::wstring folded = FoldForSearch(text);
    // Split into words; a lone "|" (or one at a word's edge) links the words
    // on both sides into one set of alternatives.
    std::vector<std::vector<std::wstring>> terms;
    bool joinNext = false;
    size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && IsSpace(folded[i])) ++i;
        if (i >= folded.size()) break;
        size_t end = i;
        while (end < folded.size() && !IsSpace(folded[end])) ++end;
        const std::wstring_view word(folded.data() + i, end - i);
        i = end;
        std::vector<std::wstring> alternatives;
        size_t start = 0;
        while (start <= word.size()) {
            size_t bar = word.find(L'|', start);
            if (bar == std::wstring_view::npos) bar = word.size();
            if (bar > start) alternatives.emplace_back(word.substr(start, bar - start));
            start = bar + 1;
        }
        const bool leadingBar = word.front() == L'|';
        const bool trailingBar = word.back() == L'|';
        if ((joinNext || leadingBar) && !terms.empty() && !alternatives.empty()) {
            for (std::wstring& a : alternatives) terms.back().push_back(std::move(a));
        } else if (!alternatives.empty()) {
            terms.push_back(std::move(alternatives));
        }
        joinNext = trailingBar && !terms.empty();
    }
    if (terms == terms_) return false;
    terms_ = std::move(terms);
    return true;
}

bool SearchFilter::TermMatches(size_t term, std::wstring_view key) const {
    for (const std::wstring& alternative : terms_[term])
        if (key.find(alternative) != std::wstring_view::npos) return true;
    return false;
}

bool SearchFilter::Matches(std::wstring_view key) const {
    for (size_t t = 0; t < terms_.size(); ++t)
        if (!TermMatches(t, key)) return false;
    return true;
}

bool SearchFilter::MatchesAny(std::initializer_list<std::wstring_view> keys) const {
    for (size_t t = 0; t < terms_.size(); ++t) {
        bool found = false;
        for (std::wstring_view key : keys) found = found || TermMatches(t, key);
        if (!found) return false;
    }
    return true;
}

MemberVisibility MatchMembers(const SearchFilter& filter, std::wstring_view parentKey,
                              const std::vector<std::wstring_view>& memberKeys) {
    MemberVisibility v;
    v.members.assign(memberKeys.size(), false);
    if (filter.Matches(parentKey)) {
        v.parent = true;
        v.members.assign(memberKeys.size(), true);
        return v;
    }
    for (size_t m = 0; m < memberKeys.size(); ++m) {
        if (filter.MatchesAny({parentKey, memberKeys[m]})) {
            v.members[m] = true;
            v.parent = true;
        }
    }
    return v;
}

}  // namespace veyra
