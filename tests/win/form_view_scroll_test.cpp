// A form view given a content size scrolls over it: scroll bars only while the view is smaller,
// the bars' requests and the wheel move the content, every child (hidden ones too) moves with
// it, and a view that grows takes the content back to its origin.

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/dialog.h"
#include "win_test_ids.h"
#include "win_test_support.h"

namespace {

POINT ChildAt(HWND view, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top};
}

bool HasStyle(HWND w, LONG_PTR style) { return (GetWindowLongPtrW(w, GWL_STYLE) & style) != 0; }

class ScrollingFormView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(view_.Create(host_.get(), WS_VISIBLE));
        button_ = GetDlgItem(view_.hwnd(), IDC_T_BUTTON);
        plain_ = GetDlgItem(view_.hwnd(), IDC_T_PLAIN);
        ASSERT_TRUE(button_ && plain_);
        ShowWindow(plain_, SW_HIDE);
        MoveWindow(view_.hwnd(), 0, 0, 120, 80, TRUE);
        buttonHome_ = ChildAt(view_.hwnd(), button_);
        plainHome_ = ChildAt(view_.hwnd(), plain_);
    }

    LRESULT Scroll(UINT msg, int code) { return SendMessageW(view_.hwnd(), msg, MAKEWPARAM(code, 0), 0); }

    wintest::PlainWindow host_{WS_POPUP | WS_VISIBLE};
    fw::FormView view_{IDD_T_VIEW};
    HWND button_ = nullptr, plain_ = nullptr;
    POINT buttonHome_{}, plainHome_{};
};

TEST_F(ScrollingFormView, WithoutAContentSizeNothingScrolls) {
    EXPECT_FALSE(HasStyle(view_.hwnd(), WS_VSCROLL | WS_HSCROLL));
    Scroll(WM_VSCROLL, SB_LINEDOWN);
    SendMessageW(view_.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_EQ(view_.scrollPosition().y, 0);
    EXPECT_EQ(ChildAt(view_.hwnd(), button_).y, buttonHome_.y);
    EXPECT_FALSE(view_.CanScroll(false));
}

TEST_F(ScrollingFormView, BarsAndWheelMoveTheContentWithItsChildren) {
    view_.SetScrollSizes(300, 200);
    ASSERT_TRUE(HasStyle(view_.hwnd(), WS_VSCROLL));
    ASSERT_TRUE(HasStyle(view_.hwnd(), WS_HSCROLL));
    RECT client{};
    GetClientRect(view_.hwnd(), &client);
    const int maxY = 200 - client.bottom, maxX = 300 - client.right;

    Scroll(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(view_.scrollPosition().y, fw::FormView::kScrollLine);
    EXPECT_EQ(ChildAt(view_.hwnd(), button_).y, buttonHome_.y - fw::FormView::kScrollLine);
    // A hidden child moves too, or it would show in the wrong place later.
    EXPECT_EQ(ChildAt(view_.hwnd(), plain_).y, plainHome_.y - fw::FormView::kScrollLine);

    Scroll(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(view_.scrollPosition().y, maxY);
    Scroll(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(view_.scrollPosition().y, maxY) << "scrolled past the content";
    EXPECT_EQ(ChildAt(view_.hwnd(), button_).y, buttonHome_.y - maxY);

    // A notch forward scrolls up by the system's lines per notch.
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    SendMessageW(view_.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    const int up = lines == WHEEL_PAGESCROLL ? client.bottom : static_cast<int>(lines) * fw::FormView::kScrollLine;
    EXPECT_EQ(view_.scrollPosition().y, std::max(maxY - up, 0));

    Scroll(WM_HSCROLL, SB_LINEDOWN);
    EXPECT_EQ(view_.scrollPosition().x, fw::FormView::kScrollLine);
    EXPECT_EQ(ChildAt(view_.hwnd(), button_).x, buttonHome_.x - fw::FormView::kScrollLine);
    Scroll(WM_HSCROLL, SB_BOTTOM);
    EXPECT_EQ(view_.scrollPosition().x, maxX);

    // Grown past its content, the view drops its bars and its content returns home.
    MoveWindow(view_.hwnd(), 0, 0, 400, 300, TRUE);
    EXPECT_FALSE(HasStyle(view_.hwnd(), WS_VSCROLL | WS_HSCROLL));
    EXPECT_EQ(view_.scrollPosition().x, 0);
    EXPECT_EQ(view_.scrollPosition().y, 0);
    const POINT back = ChildAt(view_.hwnd(), button_);
    EXPECT_EQ(back.x, buttonHome_.x);
    EXPECT_EQ(back.y, buttonHome_.y);
    EXPECT_EQ(ChildAt(view_.hwnd(), plain_).y, plainHome_.y);
}

TEST_F(ScrollingFormView, OnlyTheDirectionThatLacksRoomGetsABar) {
    MoveWindow(view_.hwnd(), 0, 0, 400, 80, TRUE);
    view_.SetScrollSizes(300, 200);
    EXPECT_TRUE(HasStyle(view_.hwnd(), WS_VSCROLL));
    EXPECT_FALSE(HasStyle(view_.hwnd(), WS_HSCROLL));
    // A plain wheel over a view that can only move sideways moves it sideways.
    MoveWindow(view_.hwnd(), 0, 0, 120, 300, TRUE);
    EXPECT_FALSE(HasStyle(view_.hwnd(), WS_VSCROLL));
    EXPECT_TRUE(HasStyle(view_.hwnd(), WS_HSCROLL));
    SendMessageW(view_.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_GT(view_.scrollPosition().x, 0);
    EXPECT_EQ(view_.scrollPosition().y, 0);
}

}  // namespace
