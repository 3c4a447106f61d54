// The graph summary view and the scrolling page of the Performance tab, the way a user gets
// there: double-clicks on the item list and on the page, the two menu commands chosen with the
// mouse and the keyboard, the caption-less window dragged by a press inside it and toggled back;
// and, in a window too short and narrow for the page, the statistics brought on screen with the
// wheel and the scroll bars.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "performance_fixture.h"

namespace veyra::ui {
namespace {

constexpr int kToggleId = 1025;
constexpr int kMonitorButtonId = 1023;
constexpr int kSummaryListRight = 10000;  // the list-only summary view's right edge
constexpr LONG_PTR kFrameParts = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

RECT RectIn(HWND parent, HWND w) {
    RECT r = WindowRect(w);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

POINT ToScreen(HWND w, POINT client) {
    ClientToScreen(w, &client);
    return client;
}

// The pixels of a screen rectangle darker than a grey, as text and glyphs are drawn.
int DarkPixels(const RECT& screen) {
    int n = 0;
    for (uint32_t p : ScreenPixels(screen)) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r + g + b < 3 * 0x80) ++n;
    }
    return n;
}

// What a user sees of the main window: its frame, where the client area begins (below the
// caption and the menu when there are any) and which parts are on screen.
struct Look {
    LONG_PTR style = 0;
    RECT window{};
    int clientTop = 0;  // client origin below the window's top edge
    bool tab = false, toggle = false, list = false, page = false, splitter = false, monitor = false;
    RECT listRect{}, pageRect{};  // in the Performance view
    std::vector<int> selection;
};

class SummaryViewTest : public PerformanceTabFixture {
protected:
    bool Start(const veyra::SettingsRecord& settings = FullModeOnPerformance()) {
        if (!PerformanceTabFixture::Start(settings)) return false;
        SetForegroundWindow(main_);
        // The saved rectangle and the first layouts settle before anything is compared.
        Settle();
        return true;
    }

    // Waits until the window, the list and the page stop moving.
    void Settle() {
        RECT last[3]{};
        WaitFor(
            [&] {
                WaitUntilIdle(main_);
                const RECT now[3]{WindowRect(main_), RectIn(view_, list_), RectIn(view_, page_)};
                bool same = true;
                for (int i = 0; i < 3; ++i) same = same && EqualRect(&now[i], &last[i]);
                for (int i = 0; i < 3; ++i) last[i] = now[i];
                return same;
            },
            Millis(15000), Millis(300));
    }

    HWND Splitter() {
        for (HWND w : Descendants(view_))
            if (GetParent(w) == view_ && WindowText(w) == L"pSplitter") return w;
        return nullptr;
    }

    Look Now() {
        Look l;
        l.style = GetWindowLongPtrW(main_, GWL_STYLE);
        l.window = WindowRect(main_);
        l.clientTop = ToScreen(main_, {0, 0}).y - l.window.top;
        l.tab = IsVisible(FindControl(main_, kTabControlId));
        l.toggle = IsVisible(FindControl(main_, kToggleId));
        l.list = IsVisible(list_);
        l.page = IsVisible(page_);
        l.splitter = IsVisible(Splitter());
        l.monitor = IsVisible(GetDlgItem(view_, kMonitorButtonId));
        l.listRect = RectIn(view_, list_);
        l.pageRect = RectIn(view_, page_);
        l.selection = SelectedRows(list_);
        return l;
    }

    bool InSummary() { return (GetWindowLongPtrW(main_, GWL_STYLE) & WS_CAPTION) == 0; }

    // The view toggles on a posted message: wait for its frame, then for the layout.
    bool WaitSummary(bool on) {
        const bool changed = WaitFor([&] { return InSummary() == on; });
        Settle();
        return changed;
    }

    // The summary view: no caption, system menu, boxes or menu; the same place and size; no tab
    // strip, toggle, splitter or button strip; the Performance view fills the client area.
    void ExpectSummaryFrame(const Look& now, const Look& before) {
        EXPECT_EQ(now.style & kFrameParts, 0);
        EXPECT_EQ(Str(now.window), Str(before.window));
        // The caption and the menu bar are both gone from above the client area.
        EXPECT_GE(before.clientTop - now.clientTop,
                  GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) - 2);
        EXPECT_FALSE(now.tab);
        EXPECT_FALSE(now.toggle);
        EXPECT_FALSE(now.splitter);
        EXPECT_FALSE(now.monitor);
        const RECT client = ClientRect(main_);
        const RECT view = RectIn(main_, view_);
        EXPECT_EQ(view.top, 0);
        EXPECT_EQ(view.bottom, client.bottom);
    }

    // Back exactly to the window the user had; the selection is the one before the summary view
    // began unless `selection` says otherwise.
    void ExpectAsBefore(const Look& now, const Look& before, const std::vector<int>* selection = nullptr) {
        EXPECT_EQ(now.style & kFrameParts, before.style & kFrameParts);
        EXPECT_EQ(Str(now.window), Str(before.window));
        EXPECT_EQ(now.clientTop, before.clientTop);
        EXPECT_TRUE(now.tab && now.toggle && now.list && now.page && now.splitter && now.monitor);
        EXPECT_EQ(Str(now.listRect), Str(before.listRect));
        EXPECT_EQ(Str(now.pageRect), Str(before.pageRect));
        EXPECT_EQ(now.selection, selection ? *selection : before.selection);
        EXPECT_EQ(TabSelection(FindControl(main_, kTabControlId)), kPerformanceTab);
    }

    // Drags the caption-less window by a press at `from` and checks that it followed.
    void DragAndExpectMoved(POINT from) {
        const RECT before = WindowRect(main_);
        ASSERT_TRUE(RealDrag(from, {from.x + 70, from.y + 50}));
        EXPECT_TRUE(WaitFor([&] { return WindowRect(main_).left != before.left; }))
            << "the window did not follow the press";
        Settle();
        const RECT after = WindowRect(main_);
        // The window follows once the pointer leaves the few pixels a click may wobble.
        EXPECT_NEAR(after.left - before.left, 70, 2 * GetSystemMetrics(SM_CXDRAG) + 2);
        EXPECT_NEAR(after.top - before.top, 50, 2 * GetSystemMetrics(SM_CYDRAG) + 2);
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
        EXPECT_TRUE(InSummary()) << "a press must not leave the summary view";
    }

    // A point on a row, where its title is drawn.
    POINT RowCentre(int row) {
        const std::optional<RECT> r = ListRowRect(list_, row);
        return r ? ToScreen(list_, {100, (r->top + r->bottom) / 2}) : POINT{};
    }
    // Double-clicks at a screen point to turn the summary view on or off. Under Wine, with the
    // machine busy, the system now and then sees the two clicks as two single ones (the list's
    // tracking of its first press makes that likelier): then one more double-click.
    bool ToggleByDoubleClick(POINT at, bool on) {
        if (!RealDoubleClick(at)) return false;
        if (!WaitFor([&] { return InSummary() == on; }, Millis(4000)) && !RealDoubleClick(at)) return false;
        return WaitSummary(on);
    }

    // A point of the page's own background, left of the graphs.
    POINT PageBackground() { return ToScreen(page_, {8, 110}); }

    // Right-clicks at a screen point and returns the menu once it is open. Under Wine a
    // right-click right after another menu closed, or one the list tracks for a drag of its own,
    // now and then goes unreported: one more try.
    HWND OpenMenuAt(POINT at) {
        // The menu chosen before must be gone first, or it would pass for the new one.
        WaitFor([&] { return OpenPopupMenu(veyra_.Pid()) == nullptr; });
        WaitUntilIdle(main_);
        HWND popup = nullptr;
        for (int attempt = 0; attempt < 2 && !popup; ++attempt) {
            if (!RealRightClick(at)) return nullptr;
            WaitFor([&] { return (popup = OpenPopupMenu(veyra_.Pid())) != nullptr; }, Millis(4000));
        }
        if (popup) WaitUntilIdle(main_);
        return popup;
    }
    HWND OpenListMenu(int row) { return OpenMenuAt(RowCentre(row)); }

    // Pixels of the check-mark place of the first entry of the open popup menu.
    int FirstEntryCheckPixels(HWND popup) {
        const RECT r = WindowRect(popup);
        const int entry = GetSystemMetrics(SM_CYMENU);
        return DarkPixels({r.left + 3, r.top + 3, r.left + 3 + 14, r.top + 3 + entry - 2});
    }
};

TEST_F(SummaryViewTest, DoubleClickOnTheListHidesTheFrameKeepsListAndPageAndComesBack) {
    ASSERT_TRUE(Start());
    const Look before = Now();
    ASSERT_EQ(before.style & kFrameParts, kFrameParts);
    ASSERT_TRUE(before.tab && before.list && before.page && before.splitter && before.monitor);
    Screenshot(L"0_full.png");

    ASSERT_TRUE(ToggleByDoubleClick(RowCentre(0), true)) << "a double-click on the list left the caption";
    const Look summary = Now();
    ExpectSummaryFrame(summary, before);
    // Both stay: the list where it was (as tall as the window now), the page beside it.
    EXPECT_TRUE(summary.list);
    EXPECT_TRUE(summary.page);
    EXPECT_EQ(summary.listRect.left, before.listRect.left);
    EXPECT_EQ(summary.listRect.right, before.listRect.right);
    EXPECT_EQ(summary.pageRect.left, before.pageRect.left);
    // Down to the bottom: no strip for the button any more.
    EXPECT_GE(summary.listRect.bottom, ClientRect(view_).bottom);
    EXPECT_EQ(summary.pageRect.bottom, summary.listRect.bottom);
    Screenshot(L"1_list_double_click.png");

    // A press on the page beside the list drags the window.
    DragAndExpectMoved(PageBackground());
    Screenshot(L"2_list_double_click_dragged.png");

    // A double-click on the page beside it ends the summary view.
    ASSERT_TRUE(ToggleByDoubleClick(PageBackground(), false)) << "a double-click on the page did not end the summary view";
    ExpectAsBefore(Now(), before, &summary.selection);
    Screenshot(L"3_back.png");
}

TEST_F(SummaryViewTest, DoubleClickAndMenuOnThePageLeaveOnlyTheGraphs) {
    ASSERT_TRUE(Start());
    const Look before = Now();

    ASSERT_TRUE(ToggleByDoubleClick(PageBackground(), true)) << "a double-click on the page left the caption";
    const Look summary = Now();
    ExpectSummaryFrame(summary, before);
    // The list goes, the page takes the whole view from x = 0.
    EXPECT_FALSE(summary.list);
    EXPECT_TRUE(summary.page);
    const RECT view = ClientRect(view_);
    EXPECT_EQ(summary.pageRect.left, 0);
    EXPECT_EQ(summary.pageRect.top, 0);
    EXPECT_GE(summary.pageRect.right, view.right);
    EXPECT_GE(summary.pageRect.bottom, view.bottom);
    Screenshot(L"1_graphs_only.png");

    // A press on a graph drags the window too: the graphs let presses through to the page.
    HWND graph = nullptr;
    for (HWND w : Descendants(page_))
        if (GetParent(w) == page_ && GetDlgCtrlID(w) == 0xFFFF && IsVisible(w)) graph = w;
    ASSERT_NE(graph, nullptr);
    DragAndExpectMoved(Centre(WindowRect(graph)));

    // The page's menu, opened with the right button, ends it with its key W.
    ASSERT_NE(OpenMenuAt(PageBackground()), nullptr) << "no page menu";
    SaveScreenPng(JoinPath(OutputDir(CurrentTestName()), L"2_page_menu.png"));
    ASSERT_TRUE(RealKeys({'W'}));
    ASSERT_TRUE(WaitSummary(false)) << "the menu's graph summary view command did not end it";
    ExpectAsBefore(Now(), before);

    // And the same command starts it.
    ASSERT_NE(OpenMenuAt(PageBackground()), nullptr) << "no page menu after the summary view";
    ASSERT_TRUE(RealKeys({'W'}));
    ASSERT_TRUE(WaitSummary(true)) << "the menu's graph summary view command did not start it";
    EXPECT_FALSE(Now().list);
    // A double-click on the page ends it.
    ASSERT_TRUE(ToggleByDoubleClick(PageBackground(), false));
    ExpectAsBefore(Now(), before);
    Screenshot(L"3_back.png");
}

TEST_F(SummaryViewTest, ListMenuLeavesOnlyTheListAcrossTheWindowAndChecksItsEntry) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(SelectRow(list_, 1));  // the memory row, to see that the selection stays
    Settle();
    const Look before = Now();

    HWND popup = OpenListMenu(1);
    ASSERT_NE(popup, nullptr) << "no list menu";
    const int uncheckedPixels = FirstEntryCheckPixels(popup);
    SaveScreenPng(JoinPath(OutputDir(CurrentTestName()), L"0_list_menu.png"));
    ASSERT_TRUE(RealKeys({VK_DOWN, VK_RETURN}));  // the first entry, 摘要视图
    ASSERT_TRUE(WaitSummary(true)) << "the list menu's summary view did not start it";

    const Look summary = Now();
    ExpectSummaryFrame(summary, before);
    EXPECT_TRUE(summary.list);
    EXPECT_FALSE(summary.page);
    EXPECT_EQ(summary.listRect.right, kSummaryListRight);
    // The selected row's highlight ends 6 pixels short of the window's client width, not at
    // the list's far edge.
    ASSERT_TRUE(SelectRow(list_, 1));
    WaitUntilIdle(main_);
    Screenshot(L"1_list_only.png");
    const std::optional<RECT> row = ListRowRect(list_, 1);
    ASSERT_TRUE(row.has_value());
    const RECT client = ClientRect(main_);
    const POINT inside = ToScreen(main_, {client.right - 12, 0});
    const POINT rowMid = ToScreen(list_, {0, (row->top + row->bottom) / 2});
    const std::optional<RECT> other = ListRowRect(list_, 0);
    ASSERT_TRUE(other.has_value());
    const POINT otherMid = ToScreen(list_, {0, (other->top + other->bottom) / 2});
    EXPECT_NE(ScreenPixel({inside.x, rowMid.y}), ScreenPixel({inside.x, otherMid.y}))
        << "the selected row is not highlighted across the window";

    DragAndExpectMoved(RowCentre(1));

    // The entry is checked now.
    popup = OpenListMenu(1);
    ASSERT_NE(popup, nullptr) << "no list menu in the summary view";
    const int checkedPixels = FirstEntryCheckPixels(popup);
    SaveScreenPng(JoinPath(OutputDir(CurrentTestName()), L"2_list_menu_checked.png"));
    EXPECT_GT(checkedPixels, uncheckedPixels + 5) << "no check mark at 摘要视图";
    ASSERT_TRUE(RealKeys({VK_DOWN, VK_RETURN}));
    ASSERT_TRUE(WaitSummary(false)) << "the checked entry did not end the summary view";
    // Leaving gives back the row that was selected when the summary view began.
    ExpectAsBefore(Now(), before, &summary.selection);
    Screenshot(L"3_back.png");

    // Again, and this time a double-click on the list ends it: in the summary view its presses
    // move the window, and two of them without a move in between are a double-click.
    ASSERT_NE(OpenListMenu(1), nullptr);
    ASSERT_TRUE(RealKeys({VK_DOWN, VK_RETURN}));
    ASSERT_TRUE(WaitSummary(true));
    ASSERT_TRUE(ToggleByDoubleClick(RowCentre(2), false)) << "a double-click on the list did not end the summary view";
    ExpectAsBefore(Now(), before, &summary.selection);
}

// Keys that would leave the Performance tab do nothing in the summary view; the window still
// closes, and the rectangle saved is the one of the window the user had.
TEST_F(SummaryViewTest, CtrlTabStaysAndClosingSavesTheFullWindow) {
    ASSERT_TRUE(Start());
    const Look before = Now();
    ASSERT_TRUE(ToggleByDoubleClick(PageBackground(), true));
    DragAndExpectMoved(PageBackground());
    ASSERT_TRUE(RealKeyChord({VK_CONTROL, VK_TAB}));
    WaitUntilIdle(main_);
    EXPECT_EQ(TabSelection(FindControl(main_, kTabControlId)), kPerformanceTab);
    EXPECT_TRUE(IsVisible(page_));
    ASSERT_TRUE(veyra_.Close());
    const auto saved = veyra_.Settings();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->detailsWindowRect,
              (Rect32{before.window.left, before.window.top, before.window.right, before.window.bottom}));
    EXPECT_EQ(saved->moreDetails, 1);
    EXPECT_EQ(saved->selectedTab, kPerformanceTab);
}

// The overall processor graph keeps its caption "% 利用率" when the refresh speed changes; only
// the time-span labels follow the speed (the per-processor caption carries the span, this one
// does not).
TEST_F(SummaryViewTest, SpeedChangeKeepsTheOverallProcessorCaption) {
    ASSERT_TRUE(Start());
    HWND caption = GetDlgItem(page_, kCaptionId), span = GetDlgItem(page_, 1011);
    ASSERT_EQ(WindowText(caption), L"% 利用率");
    ASSERT_EQ(WindowText(span), L"60秒");
    // 查看(V) > 刷新速度(U) > 高(H), from the keyboard.
    ASSERT_TRUE(RealKeys({VK_MENU, 'V', 'U', 'H'}));
    EXPECT_EQ(Eventually([&] { return WindowText(span); }, std::wstring(L"30秒")), L"30秒");
    EXPECT_EQ(WindowText(caption), L"% 利用率");
    EXPECT_EQ(CellText(list_, 0, 3), L"% 利用率");
}

// ---- the page scrolls ---------------------------------------------------------------------

class PageScrollTest : public SummaryViewTest {
protected:
    // The processor's statistics box: the shown child of the page that is 160 pixels tall.
    HWND StatisticsBox() {
        for (HWND w : Descendants(page_)) {
            const RECT r = WindowRect(w);
            if (GetParent(w) == page_ && IsVisible(w) && r.bottom - r.top == 160) return w;
        }
        return nullptr;
    }
    // The page's client area on the screen: what of it a user can see.
    RECT PageOnScreen() {
        const RECT c = ClientRect(page_);
        const POINT tl = ToScreen(page_, {0, 0});
        return {tl.x, tl.y, tl.x + c.right, tl.y + c.bottom};
    }
};

TEST_F(PageScrollTest, ShortNarrowWindowScrollsToTheStatisticsWithWheelAndBars) {
    veyra::SettingsRecord s = FullModeOnPerformance();
    // Too short for the 400 pixels of the page and too narrow for its 420.
    s.detailsWindowRect = {60, 60, 60 + 540, 60 + 400};
    ASSERT_TRUE(Start(s));
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = StatisticsBox()) != nullptr; })) << "no statistics box";
    const LONG_PTR style = GetWindowLongPtrW(page_, GWL_STYLE);
    ASSERT_TRUE(style & WS_VSCROLL) << "no vertical scroll bar on a page shorter than its content";
    ASSERT_TRUE(style & WS_HSCROLL) << "no horizontal scroll bar on a page narrower than its content";
    RECT shown = PageOnScreen();
    const RECT boxAt = WindowRect(box);
    ASSERT_GT(boxAt.bottom, shown.bottom) << "the statistics fit already; the window is not short enough";
    HWND title = GetDlgItem(page_, kTitleId);
    const RECT titleAt = WindowRect(title);
    const RECT titleInPage = RectIn(page_, title);
    Screenshot(L"0_cut_off.png");

    // The wheel over the page, turned towards the user, brings the uptime line into view.
    ASSERT_TRUE(RealWheel(Centre(shown), -5));
    ASSERT_TRUE(WaitFor([&] { return WindowRect(box).bottom <= PageOnScreen().bottom; }))
        << "the wheel did not scroll the statistics into view";
    WaitUntilIdle(main_);
    const RECT boxScrolled = WindowRect(box);
    const int moved = boxAt.top - boxScrolled.top;
    EXPECT_GT(moved, 0);
    // Everything moves together: the title by as much as the box.
    EXPECT_EQ(titleAt.top - WindowRect(title).top, moved);
    Screenshot(L"1_wheel_down.png");

    // The vertical bar: a click in its track above the thumb goes back up a page, to the top.
    const RECT client = PageOnScreen();
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    const POINT track{client.right + bar / 2, client.top + GetSystemMetrics(SM_CYVSCROLL) + 3};
    ASSERT_TRUE(RealClick(track));
    ASSERT_TRUE(WaitFor([&] { return WindowRect(title).top == titleAt.top; }))
        << "a click on the vertical bar did not scroll back to the top";
    EXPECT_EQ(WindowRect(box).top, boxAt.top);

    // The horizontal bar: its right arrow shows more of the graph's right side.
    HWND graph = nullptr;
    for (HWND w : Descendants(page_))
        if (GetParent(w) == page_ && GetDlgCtrlID(w) == 0xFFFF && IsVisible(w)) graph = w;
    ASSERT_NE(graph, nullptr);
    const RECT graphAt = WindowRect(graph);
    ASSERT_GT(graphAt.right, client.right) << "the graph's right part is not cut off";
    const POINT rightArrow{client.right - GetSystemMetrics(SM_CXHSCROLL) / 2,
                           client.bottom + GetSystemMetrics(SM_CYHSCROLL) / 2};
    for (int i = 0; i < 8 && WindowRect(graph).right > client.right; ++i) {
        ASSERT_TRUE(RealClick(rightArrow));
        WaitUntilIdle(main_);
    }
    EXPECT_TRUE(WaitFor([&] { return WindowRect(graph).right <= PageOnScreen().right; }))
        << "the bar's arrow did not bring the graph's right edge into view";
    EXPECT_LT(WindowRect(graph).left, graphAt.left);
    Screenshot(L"2_scrolled_right.png");

    // Made tall and wide enough, the page needs no bars and shows everything from its origin.
    ASSERT_TRUE(SetWindowPos(main_, nullptr, 0, 0, 900, 760, SWP_NOMOVE | SWP_NOZORDER));
    ASSERT_TRUE(WaitFor([&] {
        const LONG_PTR st = GetWindowLongPtrW(page_, GWL_STYLE);
        return !(st & (WS_VSCROLL | WS_HSCROLL));
    })) << "the bars stayed on a page that has room";
    Settle();
    const RECT titleNow = RectIn(page_, title);
    EXPECT_EQ(titleNow.left, titleInPage.left);
    EXPECT_EQ(titleNow.top, titleInPage.top);
    EXPECT_LE(WindowRect(box).bottom, PageOnScreen().bottom);
    Screenshot(L"3_roomy.png");
}

}  // namespace
}  // namespace veyra::ui
