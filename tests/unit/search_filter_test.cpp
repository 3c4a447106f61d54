#include "controls/search_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veyra {
namespace {

struct FoldCase {
    const wchar_t* text;
    const wchar_t* folded;
};

class SearchFold : public ::testing::TestWithParam<FoldCase> {};

TEST_P(SearchFold, IsLowerCaseAndHalfWidth) {
    EXPECT_EQ(FoldForSearch(GetParam().text), GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SearchFold,
    ::testing::Values(
        FoldCase{L"Notepad.EXE", L"notepad.exe"},
        // Full-width letters, digits and signs, and the ideographic space.
        FoldCase{L"\xFF21\xFF22\xFF43", L"abc"},
        FoldCase{L"\xFF11\xFF12\xFF13\xFF14", L"1234"},
        FoldCase{L"a\x3000" L"b", L"a b"},
        FoldCase{L"\xFF08x\xFF09\xFF5C", L"(x)|"},
        FoldCase{L"\xFFE5" L"5", L"\x00A5" L"5"},
        // Chinese stays as it is.
        FoldCase{L"记事本 Helper", L"记事本 helper"},
        // Latin-1 and Latin Extended-A capitals; the multiplication sign and
        // sharp s stay.
        FoldCase{L"\x00C9\x00D7\x00DF\x00DE", L"\x00E9\x00D7\x00DF\x00FE"},
        FoldCase{L"\x0100\x0139\x014A\x0178\x017D", L"\x0101\x013A\x014B\x00FF\x017E"},
        // Greek (final sigma folds to sigma) and Cyrillic.
        FoldCase{L"\x03A3\x03C2\x0391", L"\x03C3\x03C3\x03B1"},
        FoldCase{L"\x0416\x0401\x0436", L"\x0436\x0451\x0436"},
        // The field separator cannot hide inside a field.
        FoldCase{L"a\x1f" L"b", L"a b"},
        FoldCase{L"", L""}));

struct MatchCase {
    const wchar_t* query;
    std::vector<std::wstring> fields;
    bool matches;
};

class SearchMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(SearchMatch, FindsEveryWordInSomeField) {
    const MatchCase& c = GetParam();
    SearchKeyBuilder key;
    for (const std::wstring& f : c.fields) key.Add(f);
    EXPECT_EQ(SearchFilter(c.query).Matches(key.key()), c.matches) << c.query;
}

const std::vector<std::wstring> kHelper = {L"记事本助手", L"vhelper.exe", L"1234", L"Veyra 测试公司",
                                           L"\"C:\\t\\vhelper.exe\" --title Alpha"};

INSTANTIATE_TEST_SUITE_P(
    Queries, SearchMatch,
    ::testing::Values(
        // Substring, any case, Chinese and Latin.
        MatchCase{L"记事", kHelper, true}, MatchCase{L"VHELPER", kHelper, true},
        MatchCase{L"elp", kHelper, true}, MatchCase{L"23", kHelper, true},
        MatchCase{L"测试公司", kHelper, true}, MatchCase{L"alpha", kHelper, true},
        MatchCase{L"记事本x", kHelper, false}, MatchCase{L"5", kHelper, false},
        // Full-width query text matches half-width fields.
        MatchCase{L"\xFF36\xFF28\xFF25\xFF2C\xFF30\xFF25\xFF32", kHelper, true},
        MatchCase{L"\xFF11\xFF12", kHelper, true},
        // Words must all match, each in any field; an ideographic space separates.
        MatchCase{L"记事 1234", kHelper, true}, MatchCase{L"公司\x3000" L"alpha", kHelper, true},
        MatchCase{L"记事 beta", kHelper, false},
        // A word never spans two fields.
        MatchCase{L"exe1234", kHelper, false},
        // Alternatives, joined or standing alone, bind only their neighbours.
        MatchCase{L"beta|alpha", kHelper, true}, MatchCase{L"beta | alpha", kHelper, true},
        MatchCase{L"beta |alpha", kHelper, true}, MatchCase{L"beta| alpha", kHelper, true},
        MatchCase{L"beta|gamma", kHelper, false},
        MatchCase{L"记事 beta|alpha", kHelper, true}, MatchCase{L"zzz beta|alpha", kHelper, false},
        MatchCase{L"beta|alpha zzz", kHelper, false},
        MatchCase{L"a|b|c|记事", {L"记事本"}, true},
        // Bars and spaces alone are no words: everything matches.
        MatchCase{L"|", kHelper, true}, MatchCase{L"  ||  ", {}, true}, MatchCase{L"", {}, true},
        MatchCase{L"x", {}, false}));

TEST(SearchFilter, EmptyAndChangeFollowTheWordsNotTheSpacing) {
    SearchFilter f;
    EXPECT_TRUE(f.Empty());
    EXPECT_FALSE(f.Set(L"   "));
    EXPECT_TRUE(f.Empty());
    EXPECT_TRUE(f.Set(L"Ab cd"));
    EXPECT_FALSE(f.Empty());
    EXPECT_EQ(f.TermCount(), 2u);
    // Same words in another case, width or spacing: nothing to do again.
    EXPECT_FALSE(f.Set(L" ab\x3000\xFF43" L"d "));
    EXPECT_TRUE(f.Set(L"ab cd|e"));
    EXPECT_EQ(f.TermCount(), 2u);
    EXPECT_TRUE(f.Set(L""));
    EXPECT_TRUE(f.Empty());
}

struct MemberCase {
    const wchar_t* query;
    bool parent;
    std::vector<bool> members;
};

class SearchMembers : public ::testing::TestWithParam<MemberCase> {};

TEST_P(SearchMembers, ShowAppsWithTheirMatchingWindows) {
    const std::wstring app = BuildSearchKey({L"Browser", L"browser.exe", L"88"});
    const std::wstring w1 = BuildSearchKey({L"Inbox - Mail"});
    const std::wstring w2 = BuildSearchKey({L"News"});
    const MemberCase& c = GetParam();
    const MemberVisibility v = MatchMembers(SearchFilter(c.query), app, {w1, w2});
    EXPECT_EQ(v.parent, c.parent) << c.query;
    EXPECT_EQ(v.members, c.members) << c.query;
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SearchMembers,
    ::testing::Values(
        // The app matches: all its windows show.
        MemberCase{L"browser", true, {true, true}},
        // One window matches: the app shows with that window only.
        MemberCase{L"inbox", true, {true, false}},
        // Words from the app and from one window.
        MemberCase{L"browser news", true, {false, true}},
        // Words from two different windows make no match.
        MemberCase{L"inbox news", false, {false, false}},
        MemberCase{L"inbox|news", true, {true, true}},
        MemberCase{L"nothing", false, {false, false}},
        MemberCase{L"", true, {true, true}}));

TEST(SearchFilter, MembersOfAnAppWithoutWindows) {
    const std::wstring app = BuildSearchKey({L"Tool"});
    EXPECT_TRUE(MatchMembers(SearchFilter(L"tool"), app, {}).parent);
    EXPECT_FALSE(MatchMembers(SearchFilter(L"x"), app, {}).parent);
}

}  // namespace
}  // namespace veyra
