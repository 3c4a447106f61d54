// The search filter's hold on real list controls: rows that do not match leave the list with
// their texts, image and item data and come back whole; the grouped list gives its rows up
// without freeing them and takes them back.

#include "controls/cool_list_ctrl.h"
#include "controls/list_row_filter.h"
#include "controls/search_filter.h"
#include "framework/controls.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Fixture {
    const wchar_t* name;
    const wchar_t* detail;
    int image;
};
// Row i goes into the list with item data 100 + i, so a test finds the entry of a list row as data
// - 100 wherever the row stands. Reordering the entries changes the numbers the tests below use.
const Fixture kRows[] = {
    {L"记事本.exe", L"文本编辑", 1},
    {L"calc.exe", L"Calculator", 2},
    {L"vhelper.exe", L"Veyra test helper", 3},
    {L"Notepad2.exe", L"", 4},
};

// Gives each test a real report list with two columns and the four rows of kRows, and a filter
// told to handle both columns.
class RowFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent_.get());
        HWND hwnd = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 300,
                                      200, parent_.get(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(hwnd);
        ASSERT_TRUE(list_.Attach(hwnd));
        list_.InsertColumn(0, L"Name", 120);
        list_.InsertColumn(1, L"Detail", 120);
        for (size_t i = 0; i < std::size(kRows); ++i) {
            // The index returned is used for the second column, since the control decides where
            // the row ends up.
            const int row = list_.InsertItem(list_.ItemCount(), kRows[i].name, kRows[i].image,
                                             static_cast<LPARAM>(100 + i));
            list_.SetItemText(row, 1, kRows[i].detail);
        }
        filter_.columnCount = 2;
    }

    // Sorted, because the tests do not fix where a restored row is put. The order is by character
    // code, so expected lists must be written that way: N, then c, then v, then 记.
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        for (int i = 0; i < list_.ItemCount(); ++i) names.push_back(list_.ItemText(i, 0));
        std::sort(names.begin(), names.end());
        return names;
    }

    // Asks the control directly for the image alone. If the call fails the result stays 0, which
    // no entry of kRows uses, so the comparison fails too.
    int ImageOf(int row) const {
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        ListView_GetItem(list_.hwnd(), &item);
        return item.iImage;
    }

    // Declared first and so destroyed last, after the list object and the filter that work on its
    // child window.
    wintest::PlainWindow parent_{WS_OVERLAPPEDWINDOW};
    fw::ListViewCtrl list_;
    CListRowFilter filter_;
};

TEST_F(RowFilterTest, HiddenRowsComeBackWithTheirTextsImageAndData) {
    struct Step {
        const wchar_t* query;
        std::vector<std::wstring> shown;
    };
    // Each query is applied to what the one before left, not to a fresh list. Going from NOTE to
    // 编辑, for example, one pass must hide Notepad2.exe and bring 记事本.exe back. NOTE also shows
    // that case does not matter, and the bar in calc|helper that either word is enough.
    const std::vector<Step> steps = {
        {L"exe", {L"Notepad2.exe", L"calc.exe", L"vhelper.exe", L"记事本.exe"}},
        {L"NOTE", {L"Notepad2.exe"}},
        {L"编辑", {L"记事本.exe"}},                      // found in the second column
        {L"calc|helper", {L"calc.exe", L"vhelper.exe"}},
        {L"zzz", {}},
        {L"", {L"Notepad2.exe", L"calc.exe", L"vhelper.exe", L"记事本.exe"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "query " << static_cast<int>(std::wstring(step.query).size()) << " chars");
        filter_.Apply(list_.hwnd(), veyra::SearchFilter(step.query));
        EXPECT_EQ(Names(), step.shown);
        // Rows are either in the list or held by the filter, never lost or doubled: for NOTE that
        // is 1 shown and 3 held, 4 together.
        EXPECT_EQ(static_cast<size_t>(list_.ItemCount()) + filter_.HeldCount(), std::size(kRows));
    }
    // Every row as it was, whatever way it went out and back.
    for (int row = 0; row < list_.ItemCount(); ++row) {
        const LPARAM data = list_.ItemData(row);
        // Guards the index below: a row that came back without its item data would otherwise read
        // outside kRows.
        ASSERT_GE(data, 100);
        const Fixture& f = kRows[data - 100];
        EXPECT_EQ(list_.ItemText(row, 0), f.name);
        EXPECT_EQ(list_.ItemText(row, 1), f.detail);
        EXPECT_EQ(ImageOf(row), f.image);
    }
}

TEST_F(RowFilterTest, OnlyTheKeyColumnsAreSearched) {
    // Bit n stands for column n, so this searches the names only. 编辑 occurs just in a detail text
    // and therefore hides all four rows, while 记事 is part of a name.
    filter_.keyColumns = 1u << 0;
    filter_.Apply(list_.hwnd(), veyra::SearchFilter(L"编辑"));
    EXPECT_EQ(list_.ItemCount(), 0);
    filter_.Apply(list_.hwnd(), veyra::SearchFilter(L"记事"));
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"记事本.exe"});
    // Back with both of its texts, though only one was searched.
    EXPECT_EQ(list_.ItemText(0, 1), L"文本编辑");
}

TEST_F(RowFilterTest, ANoOpPassLeavesDrawingAloneAndForgottenRowsStayAway) {
    veyra::SearchFilter none;
    // With an empty filter and nothing held there is nothing to change, so drawing must not have
    // been switched off.
    EXPECT_FALSE(filter_.Apply(list_.hwnd(), none).redrawOff);
    const CListRowFilter::Outcome out = filter_.Apply(list_.hwnd(), veyra::SearchFilter(L"calc"));
    // Only calc.exe of the four rows matches, so three leave the list.
    EXPECT_EQ(out.hidden, 3);
    // A pass that changes rows returns with drawing still off, and the caller has to switch it on
    // again, as the message below does.
    EXPECT_TRUE(out.redrawOff);
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    // The same filter again changes nothing.
    const CListRowFilter::Outcome again = filter_.Apply(list_.hwnd(), veyra::SearchFilter(L"calc"));
    EXPECT_EQ(again.hidden + again.restored, 0);
    EXPECT_FALSE(again.redrawOff);
    // A hidden row whose owner ended is dropped; the others come back.
    EXPECT_TRUE(filter_.Holds(100));
    // 100 is the item data of 记事本.exe. Of the three held rows two remain, which is the count
    // RestoreAll returns, and the name is missing from the list afterwards.
    filter_.Forget(100);
    EXPECT_FALSE(filter_.Holds(100));
    EXPECT_EQ(filter_.RestoreAll(list_.hwnd()), 2);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Notepad2.exe", L"calc.exe", L"vhelper.exe"}));
}

TEST_F(RowFilterTest, KeysOfTheOwnerDecideWithoutReadingTheList) {
    // The owner keeps its rows' keys and texts: hidden rows come back with the owner's texts of
    // now, not those they left with.
    std::vector<std::wstring> details = {L"文本编辑", L"Calculator", L"Veyra test helper", L""};
    filter_.keyOf = [&](LPARAM data) -> std::wstring_view {
        // The caller gets only a view, so the string must outlive the call. The next call
        // overwrites it, which means a key is good only until another one is asked for.
        static std::wstring key;
        const size_t i = static_cast<size_t>(data - 100);
        key = veyra::BuildSearchKey({kRows[i].name, details[i]});
        return key;
    };
    filter_.textsOf = [&](LPARAM data, std::vector<std::wstring>& texts) {
        const size_t i = static_cast<size_t>(data - 100);
        texts = {kRows[i].name, details[i]};
    };
    filter_.Apply(list_.hwnd(), veyra::SearchFilter(L"calc"));
    ASSERT_EQ(list_.ItemCount(), 1);
    // Changes the text of a row that is hidden at this point. The query stays the same, so the row
    // can come back only if the second pass asks keyOf again, and the new detail can come only
    // from textsOf.
    details[3] = L"计算器的替身 calc";
    filter_.Apply(list_.hwnd(), veyra::SearchFilter(L"calc"));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Notepad2.exe", L"calc.exe"}));
    // Looked up by name, as the position of a restored row is not fixed.
    for (int row = 0; row < list_.ItemCount(); ++row)
        if (list_.ItemText(row, 0) == L"Notepad2.exe") {
            EXPECT_EQ(list_.ItemText(row, 1), L"计算器的替身 calc");
        }
}

TEST_F(RowFilterTest, ARecheckLooksOnlyAtTheRowsNamed) {
    std::vector<std::wstring> details = {L"文本编辑", L"Calculator", L"Veyra test helper", L""};
    // Holds the key whose view keyOf returns. The callbacks refer to this and to details, both
    // local to the test, so the filter must not be run after the body ends.
    std::wstring key;
    filter_.keyOf = [&](LPARAM data) -> std::wstring_view {
        const size_t i = static_cast<size_t>(data - 100);
        key = veyra::BuildSearchKey({kRows[i].name, details[i]});
        return key;
    };
    filter_.textsOf = [&](LPARAM data, std::vector<std::wstring>& texts) {
        const size_t i = static_cast<size_t>(data - 100);
        texts = {kRows[i].name, details[i]};
    };
    // Only the detail of vhelper.exe contains the word at first, so the other three rows start out
    // hidden.
    const veyra::SearchFilter test(L"test");
    filter_.Apply(list_.hwnd(), test);
    ASSERT_EQ(Names(), std::vector<std::wstring>{L"vhelper.exe"});
    // Two rows change: one hidden row now matches, the shown one no more. A third one changed
    // too but is not named: it stays as it was until a full pass.
    details[3] = L"a test too";
    details[2] = L"no more";
    details[1] = L"a test as well";
    // The numbers are item data, not row positions: 103 is Notepad2.exe, hidden and now matching,
    // and 102 is vhelper.exe, shown and no longer matching. 101, calc.exe, matches by now as well
    // but is left out, so it appears only after the full Apply below.
    const CListRowFilter::Outcome out = filter_.Recheck(list_.hwnd(), test, {103, 102});
    EXPECT_EQ(out.restored, 1);
    EXPECT_EQ(out.hidden, 1);
    EXPECT_TRUE(out.redrawOff);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Notepad2.exe"});
    filter_.Apply(list_.hwnd(), test);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Notepad2.exe", L"calc.exe"}));
    // Nothing named, nothing done.
    EXPECT_FALSE(filter_.Recheck(list_.hwnd(), test, {}).redrawOff);
}

// Sets up an empty grouped list with two columns in a real window; the test adds its own rows.
class CoolListHoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent_.get());
        HWND hwnd = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 300,
                                      200, parent_.get(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(hwnd);
        ASSERT_TRUE(list_.Attach(hwnd));
        list_.InsertColumn(0, L"Name", 120);
        list_.InsertColumn(1, L"PID", 60);
        list_.columnCount = 2;
    }

    wintest::PlainWindow parent_{WS_OVERLAPPEDWINDOW};
    CCoolListCtrl list_;
};

TEST_F(CoolListHoldTest, TakenRowsAreNotFreedAndGoBackWithTheirTextsAndKey) {
    for (int i = 0; i < 3; ++i) {
        // The list takes ownership of the row on insertion, so the test must not use this pointer
        // after the move.
        auto row = std::make_unique<ProcessRow>();
        row->rowKind = 2;
        row->displayName = L"row " + std::to_wstring(i);
        const int at = list_.InsertRow(i, std::move(row), L"row " + std::to_wstring(i));
        list_.SetCellText(at, 1, std::to_wstring(40 + i));
    }
    // Takes out the middle of three rows. Ownership passes to held together with the cell texts,
    // and the list must neither free the row nor go on counting it.
    HeldRow held = list_.TakeRow(1);
    ASSERT_TRUE(held.row);
    EXPECT_EQ(held.row->displayName, L"row 1");
    EXPECT_EQ(held.texts, (std::vector<std::wstring>{L"row 1", L"41"}));
    EXPECT_EQ(list_.ItemCount(), 2);
    held.searchKey = L"kept";
    // Noted before the move empties held. Finding the same address in the list afterwards shows
    // that the row object itself went back and not a copy.
    const ProcessRow* same = held.row.get();
    // Put back at 0 although it was taken from 1: the caller chooses the position, and the texts
    // and the key follow the row there.
    const int at = list_.PutRow(0, std::move(held));
    ASSERT_EQ(at, 0);
    EXPECT_EQ(list_.Row(0), same);
    EXPECT_EQ(list_.ItemText(0, 1), L"41");
    EXPECT_EQ(list_.Row(0)->searchKey, L"kept");
    // A text the owner searches in forgets the row's key when it changes.
    list_.searchColumns = 1u << 1;
    // Writing the 41 that the cell already shows must keep the key. Only a real change, to 99
    // below, makes it stale and empties it.
    list_.SetCellText(0, 1, L"41");
    EXPECT_EQ(list_.Row(0)->searchKey, L"kept");
    list_.SetCellText(0, 1, L"99");
    EXPECT_TRUE(list_.Row(0)->searchKey.empty());
}

}  // namespace
