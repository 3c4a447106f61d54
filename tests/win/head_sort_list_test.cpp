// The heading-click sort of the modules and handles lists, and the refill
// that keeps a list where the user scrolled it, on real list controls.

#include "properties/head_sort_list.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts a real report-view list control under a CHeadSortList and checks its sorting and scrolling
// by reading rows back in display order. Tests append rows with AddRow, imitate a header click by
// sending the list the WM_NOTIFY its header would send, and compare ColumnTexts with the expected
// order. SetUp must attach the control before the columns go in, since they are added through
// list_.
class ListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent_.get());
        ::ShowWindow(parent_.get(), SW_SHOWNA);
        // Deliberately small: two columns of 150 need 300 pixels in a width of 200, and 120 pixels
        // of height hold only a few rows, so the scroll test can move both ways.
        HWND hwnd =
            ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 200,
                              120, parent_.get(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(hwnd);
        ASSERT_TRUE(list_.Attach(hwnd));
        list_.InsertColumn(0, L"Name", 150);
        list_.InsertColumn(1, L"Publisher", 150);
    }

    void AddRow(const std::wstring& a, const std::wstring& b) {
        // Inserting at the current count appends, so rows start in the order they were added until
        // a sort moves them.
        const int row = list_.InsertItem(list_.ItemCount(), a);
        list_.SetItemText(row, 1, b);
    }

    std::vector<std::wstring> ColumnTexts(int column) const {
        std::vector<std::wstring> texts;
        for (int i = 0; i < list_.ItemCount(); ++i) texts.push_back(list_.ItemText(i, column));
        return texts;
    }

    // What the header sends when a heading is clicked.
    void ClickHeading(int column, UINT code = HDN_ITEMCLICKW) {
        NMHEADERW nm{};
        nm.hdr.hwndFrom = list_.Header();
        nm.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(list_.Header()));
        nm.hdr.code = code;
        nm.iItem = column;
        ::SendMessageW(list_.hwnd(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    }

    // Declared before list_, so it is destroyed after it.
    wintest::PlainWindow parent_{WS_OVERLAPPEDWINDOW};
    CHeadSortList list_;
};

using HeadSortList = ListFixture;

TEST_F(HeadSortList, HeadingClicksSortAscendingThenTurnRound) {
    AddRow(L"kernel32.dll", L"Microsoft Corporation");
    AddRow(L"vhelper.exe", L"Veyra Tests");
    AddRow(L"combase.dll", L"");
    AddRow(L"ntdll.dll", L"Microsoft Corporation");

    ClickHeading(0);
    EXPECT_EQ(ColumnTexts(0), (std::vector<std::wstring>{L"combase.dll", L"kernel32.dll",
                                                         L"ntdll.dll", L"vhelper.exe"}));
    ClickHeading(0);
    EXPECT_EQ(ColumnTexts(0), (std::vector<std::wstring>{L"vhelper.exe", L"ntdll.dll",
                                                         L"kernel32.dll", L"combase.dll"}));
    // Another heading, through the narrow notification: ascending again. Rows move whole.
    ClickHeading(1, HDN_ITEMCLICKA);
    // The empty publisher sorts first. The two equal publishers may come in either order, so only
    // the first and last names are checked below.
    EXPECT_EQ(ColumnTexts(1),
              (std::vector<std::wstring>{L"", L"Microsoft Corporation", L"Microsoft Corporation",
                                         L"Veyra Tests"}));
    EXPECT_EQ(ColumnTexts(0)[0], L"combase.dll");
    EXPECT_EQ(ColumnTexts(0)[3], L"vhelper.exe");
    EXPECT_EQ(list_.sortState().column(), 1);
    EXPECT_TRUE(list_.sortState().ascending);

    // A refill sorted again keeps the column and the direction.
    ClickHeading(1);
    // The second click on column 1 has made it descending. The refill adds publishers B, C, A, and
    // Resort must give C, B, A without another click.
    list_.DeleteAllItems();
    AddRow(L"a.dll", L"B");
    AddRow(L"b.dll", L"C");
    AddRow(L"c.dll", L"A");
    list_.Resort();
    EXPECT_EQ(ColumnTexts(1), (std::vector<std::wstring>{L"C", L"B", L"A"}));
}

TEST_F(HeadSortList, ResortBeforeAnyClickLeavesTheOrder) {
    AddRow(L"b", L"");
    AddRow(L"a", L"");
    list_.Resort();
    EXPECT_EQ(ColumnTexts(0), (std::vector<std::wstring>{L"b", L"a"}));
}

TEST_F(HeadSortList, RefillKeepsTheScrollPosition) {
    // Numbering from 100 to 199 keeps every name the same length. The same lambda does the first
    // fill and the later refill, so the content is identical both times.
    const auto fill = [&] {
        for (int i = 0; i < 100; ++i) AddRow(L"row " + std::to_wstring(100 + i), L"x");
    };
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    fill();
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    RECT row{};
    ASSERT_TRUE(ListView_GetItemRect(list_.hwnd(), 0, &row, LVIR_BOUNDS));
    // In report view the distances are pixels, so the row height is measured first; 40 rows down
    // should put the top index near 40.
    ListView_Scroll(list_.hwnd(), 60, 40 * (row.bottom - row.top));
    const int top = ListView_GetTopIndex(list_.hwnd());
    const int dx = ::GetScrollPos(list_.hwnd(), SB_HORZ);
    // Proves that the list really moved. Were both positions still zero, a refill that lost them
    // would pass unnoticed.
    ASSERT_GT(top, 30);
    ASSERT_GT(dx, 0);

    veyra::RefillKeepingScroll(list_, fill);
    EXPECT_EQ(list_.ItemCount(), 100);
    EXPECT_EQ(ListView_GetTopIndex(list_.hwnd()), top);
    EXPECT_EQ(::GetScrollPos(list_.hwnd(), SB_HORZ), dx);

    // A list that came back empty is simply empty.
    veyra::RefillKeepingScroll(list_, [] {});
    // The refill starts from a scrolled list, so the remembered top row no longer exists when the
    // position would be restored.
    EXPECT_EQ(list_.ItemCount(), 0);
}

}  // namespace
