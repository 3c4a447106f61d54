// The text filter of the list tabs: what the search box holds, parsed once,
// and the test of one row against it. A row offers its searchable texts as a
// key built once and kept while they stay the same (BuildSearchKey), so a
// keystroke re-filters a whole list without reading any cell again.
//
// The filter text is made of words separated by spaces (an ideographic space
// counts too); a row must match every word, each possibly in another field.
// "|" between words offers alternatives: "word|other" matches either, and a
// "|" standing alone joins the words on both sides. A word matches a field
// that contains it, regardless of case (Latin, Greek, Cyrillic) and of width
// (full-width Latin letters, digits and signs are their ASCII selves).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veyra {

// Appends `text` folded for matching: lower case, half width.
void AppendFoldedForSearch(std::wstring_view text, std::wstring& out);
std::wstring FoldForSearch(std::wstring_view text);

// Separates the fields of a search key; never part of a folded word.
inline constexpr wchar_t kSearchFieldSeparator = L'\x1f';

// Joins folded fields into one key; reuse one builder so its buffer is kept.
class SearchKeyBuilder {
public:
    void Clear() { key_.clear(); }
    void Add(std::wstring_view field) {
        AppendFoldedForSearch(field, key_);
        key_.push_back(kSearchFieldSeparator);
    }
    const std::wstring& key() const { return key_; }
    std::wstring Take() { return std::move(key_); }

private:
    std::wstring key_;
};

// Builds a key from a list of fields at once.
std::wstring BuildSearchKey(std::initializer_list<std::wstring_view> fields);

class SearchFilter {
public:
    SearchFilter() = default;
    explicit SearchFilter(std::wstring_view text) { Set(text); }

    // Parses `text`; true when the filter changed (the words, not the spacing).
    bool Set(std::wstring_view text);
    // Holds no word: every row shows.
    bool Empty() const { return terms_.empty(); }
    // Whether a key made by SearchKeyBuilder matches every word.
    bool Matches(std::wstring_view key) const;
    // Whether the word `term` (index) matches `key`.
    bool TermMatches(size_t term, std::wstring_view key) const;
    size_t TermCount() const { return terms_.size(); }
    // Matches when every word is found in one of `keys` (each word may be
    // found in another one): an app row with the titles of its windows.
    bool MatchesAny(std::initializer_list<std::wstring_view> keys) const;

private:
    // One word: alternatives, any of which may match.
    std::vector<std::vector<std::wstring>> terms_;
};

// Which rows of a group with members (an app and its windows) show.
struct MemberVisibility {
    bool parent = false;
    std::vector<bool> members;
};
// `parentKey` holds the parent's own fields; `memberKeys` each member's (its
// window title). A member shows when the parent matches on its own or the
// member does; the parent shows when it or any of its members matches. A
// member that matches alone may take words from the parent's fields: "app
// title" finds the window "title" of app "app".
MemberVisibility MatchMembers(const SearchFilter& filter, std::wstring_view parentKey,
                              const std::vector<std::wstring_view>& memberKeys);

}  // namespace veyra
