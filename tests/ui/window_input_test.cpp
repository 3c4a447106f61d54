// What a user meets with the mouse and the window frame: the window is grown by dragging its
// frame and maximised by a double-click on its caption, rows and headings are clicked and
// dragged with the real pointer, and every check looks at the screen as well.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"
#include "performance_fixture.h"

namespace veyra::ui {
namespace {

constexpr int kToggleId = 1025;
constexpr int kProcessListId = 1000;
constexpr int kEndTaskId = 1017;
constexpr int kDetailsListId = 1016;
constexpr int kEndProcessId = 1011;
constexpr int kPerfItemListId = 1010;
constexpr int kResourceMonitorId = 1023;

// A button whose text is drawn has at least this many pixels apart from its face inside its
// frame; one left blank, or drawn only in part, has next to none there.
constexpr int kMinTextPixels = 15;

void Screenshot(HWND window, const std::wstring& name) {
    const std::wstring path = JoinPath(OutputDir(CurrentTestName()), name);
    // A maximised frame reaches past the screen's edges: only what is on the screen is saved.
    RECT r = WindowRect(window);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&r, &r, &screen);
    EXPECT_TRUE(SaveScreenRectPng(r, path)) << Narrow(path);
}

// Waits until the control shows text on the screen; the count seen last. Only the middle band
// inside the frame counts, where the text is: a control drawn only along its top edge, or only
// its frame, shows none there.
int TextPixelsShown(HWND control) {
    int ink = 0;
    // A paint that never comes stays away however long one waits: the wait is generous for a busy machine.
    // The place is read at every look: the last size of a frame drag can still be on its way in the
    // window's input queue when its thread answers as idle, and the control moves after that.
    WaitFor([&] {
        RECT r = WindowRect(control);
        const int band = (r.bottom - r.top) / 4;
        InflateRect(&r, -4, 0);
        r.top += band;
        r.bottom -= band;
        return (ink = InkPixelCount(r)) >= kMinTextPixels;
    }, Millis(5000));
    return ink;
}

// Where the pointer rests between actions: on the desktop, below and right of Veyra, so that no
// control of it is hovered (a hover repaints the control and would hide a missing paint).
void ParkPointer(HWND main) {
    const RECT r = WindowRect(main);
    RealMove({std::min<LONG>(r.right + 40, GetSystemMetrics(SM_CXSCREEN) - 5),
              std::min<LONG>(r.bottom + 40, GetSystemMetrics(SM_CYSCREEN) - 60)});
}

// ---- the bottom strip after the window grows ------------------------------------------

struct StripCase {
    const char* name;
    int tab;
    int listId;
    int buttonId;  // the tab's own button beside the fewer-details button
};

class BottomStripAfterGrowth : public ::testing::TestWithParam<StripCase> {
protected:
    void ExpectStripDrawn(const char* when) {
        HWND toggle = FindControl(main_, kToggleId);
        HWND button = FindControl(main_, GetParam().buttonId);
        ASSERT_TRUE(toggle && button);
        ASSERT_TRUE(IsVisible(toggle) && IsVisible(button));
        EXPECT_GE(TextPixelsShown(toggle), kMinTextPixels) << "fewer-details button blank " << when;
        EXPECT_GE(TextPixelsShown(button), kMinTextPixels) << Narrow(WindowText(button)) << " blank " << when;
    }

    TempDir dir_;
    VeyraProcess veyra_;
    HWND main_ = nullptr;
};

TEST_P(BottomStripAfterGrowth, ButtonsAreDrawnAfterFrameDragMaximiseAndRestore) {
    const StripCase& c = GetParam();
    ASSERT_TRUE(StartOnTab(veyra_, dir_.Path(), c.tab, c.listId, &main_));
    SetForegroundWindow(main_);
    ASSERT_TRUE(WaitUntilIdle(main_));
    const std::wstring tag = Widen(c.name);

    // Smaller, then larger again by the frame.
    ASSERT_TRUE(RealResizeFrame(main_, -120, -90));
    ParkPointer(main_);
    ASSERT_TRUE(WaitUntilIdle(main_));
    ASSERT_TRUE(RealResizeFrame(main_, 260, 200));
    ParkPointer(main_);
    ASSERT_TRUE(WaitUntilIdle(main_));
    ExpectStripDrawn("after the frame was dragged larger");
    Screenshot(main_, tag + L"_grown.png");

    // A double-click taken as two clicks on a busy machine is given once more.
    const auto maximised = [&] { return WaitFor([&] { return IsZoomed(main_) != FALSE; }, Millis(3000)); };
    ASSERT_TRUE(RealDoubleClickCaption(main_));
    if (!maximised()) {
        ParkPointer(main_);
        WaitUntilIdle(main_);
        ASSERT_TRUE(RealDoubleClickCaption(main_));
    }
    ASSERT_TRUE(maximised()) << "a double-click on the caption did not maximise";
    ParkPointer(main_);
    ASSERT_TRUE(WaitUntilIdle(main_));
    ExpectStripDrawn("after maximising");
    Screenshot(main_, tag + L"_maximised.png");

    // The maximised caption lies above the screen's edge here: restore from the system menu,
    // by the keyboard.
    ASSERT_TRUE(RealKeyChord({VK_MENU, VK_SPACE}));
    ASSERT_TRUE(WaitFor([&] { return OpenPopupMenu(veyra_.Pid()) != nullptr; }));
    ASSERT_TRUE(RealKeys({'R'}));
    ASSERT_TRUE(WaitFor([&] { return IsZoomed(main_) == FALSE; }));
    ParkPointer(main_);
    ASSERT_TRUE(WaitUntilIdle(main_));
    ExpectStripDrawn("after restoring");
}

INSTANTIATE_TEST_SUITE_P(Tabs, BottomStripAfterGrowth,
                         ::testing::Values(StripCase{"Processes", 0, kProcessListId, kEndTaskId},
                                           StripCase{"Performance", 1, kPerfItemListId, kResourceMonitorId},
                                           StripCase{"Details", 3, kDetailsListId, kEndProcessId}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the property sheet after it grows ---------------------------------------------------

// The Details row of `pid`, or -1.
int RowOfPid(HWND list, DWORD pid) {
    constexpr int kPidColumn = 2;
    const Table rows = ReadList(list);
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].size() > kPidColumn && rows[r][kPidColumn] == std::to_wstring(pid)) return static_cast<int>(r);
    return -1;
}

TEST(PropertySheetGrowth, OkAndCancelAreDrawnAfterTheFrameIsDraggedLarger) {
    TempDir dir;
    VeyraProcess veyra;
    HWND main = nullptr;
    HWND list = StartOnTab(veyra, dir.Path(), 3, kDetailsListId, &main);
    ASSERT_TRUE(list);
    int row = -1;
    ASSERT_TRUE(WaitFor([&] { return (row = RowOfPid(list, veyra.Pid())) >= 0; }, kFirstWindowTimeout));
    SetForegroundWindow(main);
    ASSERT_TRUE(WaitUntilIdle(main));
    // Opening the sheet only sets the scene: the double-click is posted, as the list sees one.
    const std::optional<RECT> rowRect = ListRowRect(list, row);
    ASSERT_TRUE(rowRect);
    const POINT at{rowRect->left + 60, (rowRect->top + rowRect->bottom) / 2};
    ASSERT_TRUE(ClickClient(list, at));
    PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    HWND sheet = WaitForTopLevelWindow(veyra.Pid(), L"Veyra.exe : " + std::to_wstring(veyra.Pid()) + L"  属性");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(WaitFor([&] { return IsVisible(sheet); }));
    SetForegroundWindow(sheet);
    ASSERT_TRUE(WaitUntilIdle(sheet));
    // The sheet starts centred on the work area: there is room below and to the right.
    ASSERT_TRUE(RealResizeFrame(sheet, 160, 120));
    ParkPointer(sheet);
    ASSERT_TRUE(WaitUntilIdle(sheet));
    for (int id : {IDOK, IDCANCEL}) {
        HWND button = GetDlgItem(sheet, id);
        ASSERT_TRUE(button && IsVisible(button));
        EXPECT_GE(TextPixelsShown(button), kMinTextPixels) << Narrow(WindowText(button)) << " blank";
        // The push button's frame shades its right and bottom edges: a button drawn only in part
        // lacks them.
        // Read where the button is at every look, as the text is.
        RECT r{};
        int rightInk = 0, bottomInk = 0;
        WaitFor([&] {
            r = WindowRect(button);
            rightInk = InkPixelCount({r.right - 3, r.top + 2, r.right, r.bottom - 2});
            bottomInk = InkPixelCount({r.left + 2, r.bottom - 3, r.right - 2, r.bottom});
            return rightInk >= (r.bottom - r.top) / 2 && bottomInk >= (r.right - r.left) / 2;
        }, Millis(5000));
        EXPECT_GE(rightInk, (r.bottom - r.top) / 2) << Narrow(WindowText(button)) << " right edge";
        EXPECT_GE(bottomInk, (r.right - r.left) / 2) << Narrow(WindowText(button)) << " bottom edge";
    }
    Screenshot(sheet, L"sheet_grown.png");
    PostMessageW(sheet, WM_CLOSE, 0, 0);
}

// ---- the Performance item list under the pointer -------------------------------------------

// The selection's frame colour of the item list's rows without visual styles (0x00RRGGBB).
constexpr uint32_t kSelectionFrame = 0x70C0E7;
constexpr UINT kCmdHideGraphs = 32886;
constexpr UINT kContextMenuId = 138;

class PerformanceItemList : public PerformanceTabFixture {
protected:
    bool Start() {
        if (!PerformanceTabFixture::Start()) return false;
        SetForegroundWindow(main_);
        WaitUntilIdle(main_);
        return true;
    }

    // The row's strip across the list's client width, in screen coordinates.
    RECT RowOnScreen(int row) {
        const std::optional<RECT> r = ListRowRect(list_, row);
        if (!r) return RECT{};
        RECT strip{0, r->top, ClientRect(list_).right, r->bottom};
        MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&strip), 2);
        return strip;
    }

    bool RowLooksSelected(int row) {
        const std::vector<uint32_t> pixels = ScreenPixels(RowOnScreen(row));
        return std::count(pixels.begin(), pixels.end(), kSelectionFrame) > 20;
    }

    std::wstring PageTitle() { return WindowText(GetDlgItem(page_, kTitleId)); }

    // Where the small graph's frame begins in the middle line of `row`: the first pixel from the
    // left that differs from the row's background a few pixels in, inside a selection's frame
    // (client x of the list); -1 if there is none.
    int GraphFrameLeft(int row) {
        const RECT strip = RowOnScreen(row);
        const int y = (strip.top + strip.bottom) / 2;
        const std::vector<uint32_t> line = ScreenPixels(RECT{strip.left, y, strip.left + 40, y + 1});
        if (line.size() < 40) return -1;
        for (int x = 4; x < 40; ++x)
            if (line[static_cast<size_t>(x)] != line[3]) return x;
        return -1;
    }

    // Waits for the next sampling tick to rewrite the value line of `row`.
    bool NextTick(int row) {
        const std::wstring before = CellText(list_, row, 1);
        const bool moved = WaitFor([&] { return CellText(list_, row, 1) != before; }, Millis(5000));
        WaitUntilIdle(main_);
        return moved;
    }

    // Opens the list's context menu with the right button and chooses `command` by the keyboard,
    // counting its place in the menu resource.
    bool ChooseFromListMenu(UINT command) {
        const auto menu = LoadMenuResource(veyra_.ExePath(), kContextMenuId);
        if (!menu) return false;
        int downs = -1;
        for (const MenuItem& popup : *menu) {
            int place = 0;
            for (const MenuItem& item : popup.items) {
                if (item.separator) continue;
                ++place;
                if (item.id == command && popup.items.size() <= 4) downs = place;
            }
        }
        if (downs < 0) return false;
        const RECT r = RowOnScreen(1);
        // Right of the small graph, and inside the list however narrow it starts.
        const LONG x = r.left + std::min<LONG>(120, (r.right - r.left) * 2 / 3);
        if (!RightClickForMenu(veyra_.Pid(), {x, (r.top + r.bottom) / 2})) return false;
        for (int i = 0; i < downs; ++i) RealKeys({VK_DOWN});
        RealKeys({VK_RETURN});
        return WaitFor([&] { return OpenPopupMenu(veyra_.Pid()) == nullptr; }) && WaitUntilIdle(main_);
    }
};

TEST_F(PerformanceItemList, AClickAnywhereOnARowSelectsItAndTheKeysStillWork) {
    ASSERT_TRUE(Start());
    ASSERT_GE(ListRowCount(list_), 2);
    ASSERT_TRUE(WaitFor([&] { return SelectedRows(list_) == std::vector<int>{0}; }));
    struct Spot {
        const char* what;
        int row;
        int x;        // client x in the list
        int yFromTop; // below the row's top
    };
    const std::vector<Spot> spots = {
        {"the memory row's small graph", 1, 40, 30},
        {"the processor row's value line", 0, 110, 38},
        {"the memory row's title", 1, 100, 16},
        {"the memory row right of its text", 1, ClientRect(list_).right - 8, 30},
    };
    for (const Spot& spot : spots) {
        const std::optional<RECT> row = ListRowRect(list_, spot.row);
        ASSERT_TRUE(row);
        POINT at{spot.x, row->top + spot.yFromTop};
        ClientToScreen(list_, &at);
        // The pointer comes to rest on the spot first, as a hand brings it there.
        ASSERT_TRUE(RealMove(at));
        WaitUntilIdle(main_);
        ASSERT_TRUE(RealClick(at));
        WaitUntilIdle(main_);
        EXPECT_EQ(Eventually([&] { return SelectedRows(list_); }, std::vector<int>{spot.row}),
                  std::vector<int>{spot.row})
            << "after a click on " << spot.what << " at " << at.x << "," << at.y << "; column 0 is "
            << ListColumnWidths(list_)[0] << " wide, foreground " << (GetForegroundWindow() == main_);
        EXPECT_EQ(Eventually([&] { return PageTitle(); }, CellText(list_, spot.row, 0)), CellText(list_, spot.row, 0))
            << spot.what;
        EXPECT_TRUE(WaitFor([&] { return RowLooksSelected(spot.row); }, Millis(3000)))
            << "no highlight after a click on " << spot.what;
        EXPECT_FALSE(RowLooksSelected(1 - spot.row)) << spot.what;
    }
    Screenshot(L"clicked.png");

    // The keyboard moves the selection as before.
    ASSERT_TRUE(RealKeys({VK_UP}));
    EXPECT_EQ(Eventually([&] { return SelectedRows(list_); }, std::vector<int>{0}), std::vector<int>{0});
    EXPECT_TRUE(WaitFor([&] { return RowLooksSelected(0); }, Millis(3000)));
}

TEST_F(PerformanceItemList, RowsDrawnByTheListAndByTheTickLineUp) {
    ASSERT_TRUE(Start());
    ASSERT_GE(ListRowCount(list_), 2);
    ParkPointer(main_);
    // The list paints every row itself...
    RedrawWindow(list_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    WaitUntilIdle(main_);
    const int byList = GraphFrameLeft(1);
    // ...and the tick draws the rows whose figures moved on its own.
    ASSERT_TRUE(NextTick(1));
    const int byTick = GraphFrameLeft(1);
    EXPECT_EQ(byList, 10);
    EXPECT_EQ(byTick, 10);
}

TEST_F(PerformanceItemList, RowHeightFollowsTheGraphsAtOnce) {
    ASSERT_TRUE(Start());
    ASSERT_GE(ListRowCount(list_), 2);
    const auto rowHeight = [&] {
        const std::optional<RECT> r = ListRowRect(list_, 1);
        return r ? static_cast<int>(r->bottom - r->top) : 0;
    };
    ASSERT_EQ(rowHeight(), 60);
    ASSERT_TRUE(WaitFor([&] { return GraphFrameLeft(1) > 0; }, Millis(3000)));

    ASSERT_TRUE(ChooseFromListMenu(kCmdHideGraphs));
    EXPECT_EQ(Eventually(rowHeight, 20), 20) << "graphs hidden";
    Screenshot(L"graphs_hidden.png");

    ASSERT_TRUE(ChooseFromListMenu(kCmdHideGraphs));
    EXPECT_EQ(Eventually(rowHeight, 60), 60) << "graphs shown again";
    // The small graph is back beside the text.
    EXPECT_TRUE(WaitFor([&] { return GraphFrameLeft(1) > 0; }, Millis(3000)));
    Screenshot(L"graphs_shown.png");

    // A later layout (the frame dragged larger) keeps the mode's height.
    ASSERT_TRUE(ChooseFromListMenu(kCmdHideGraphs));
    ASSERT_TRUE(RealResizeFrame(main_, 60, 40));
    ParkPointer(main_);
    WaitUntilIdle(main_);
    EXPECT_EQ(Eventually(rowHeight, 20), 20) << "graphs hidden, after a resize";
}

// The splitter between the item list and the page, dragged far past either edge of the window.
TEST_F(PerformanceItemList, SplitterKeepsListAndPageUsableAndTheUncoveredPageIsRepainted) {
    constexpr int kMinListWidth = 120;
    constexpr int kMinPageWidth = 400;
    ASSERT_TRUE(Start());
    HWND splitter = nullptr;
    for (HWND w : Descendants(view_))
        if (GetParent(w) == view_ && WindowText(w) == L"pSplitter") splitter = w;
    ASSERT_TRUE(splitter && IsVisible(splitter));
    HWND title = GetDlgItem(page_, kTitleId);
    ASSERT_TRUE(title);
    const auto middle = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    const RECT frame = WindowRect(main_);

    // Far to the right, beyond the window's edge.
    POINT from = middle(WindowRect(splitter));
    ASSERT_TRUE(RealDrag(from, {std::min<LONG>(frame.right + 150, GetSystemMetrics(SM_CXSCREEN) - 2), from.y}));
    ParkPointer(main_);
    WaitUntilIdle(main_);
    RECT page = WindowRect(page_);
    EXPECT_GE(page.right - page.left, kMinPageWidth) << "the page was squeezed";
    EXPECT_LE(page.right, WindowRect(view_).right);
    EXPECT_GE(TextPixelsShown(title), kMinTextPixels) << "the page's title is not on the screen";
    Screenshot(L"dragged_right.png");

    // Far to the left, beyond the window's edge: the list keeps its width.
    from = middle(WindowRect(splitter));
    ASSERT_TRUE(RealDrag(from, {std::max<LONG>(frame.left - 150, 2), from.y}));
    ParkPointer(main_);
    WaitUntilIdle(main_);
    const RECT list = WindowRect(list_);
    EXPECT_GE(list.right - list.left, kMinListWidth) << "the list was squeezed";
    EXPECT_GE(TextPixelsShown(title), kMinTextPixels) << "the page's title is not on the screen";
    Screenshot(L"dragged_left.png");
}

TEST_F(PerformanceItemList, PageUncoveredByADragToTheLeftIsDrawnWhole) {
    ASSERT_TRUE(Start());
    HWND splitter = nullptr;
    for (HWND w : Descendants(view_))
        if (GetParent(w) == view_ && WindowText(w) == L"pSplitter") splitter = w;
    ASSERT_TRUE(splitter && IsVisible(splitter));
    HWND title = GetDlgItem(page_, kTitleId);
    ASSERT_TRUE(title);
    ASSERT_GE(TextPixelsShown(title), kMinTextPixels);
    const RECT s = WindowRect(splitter);
    const POINT from{(s.left + s.right) / 2, (s.top + s.bottom) / 2};
    // Left by a third of the list: the page grows to the left under its title.
    const int by = (WindowRect(list_).right - WindowRect(list_).left) / 3;
    ASSERT_TRUE(RealDrag(from, {from.x - by, from.y}));
    ParkPointer(main_);
    WaitUntilIdle(main_);
    ASSERT_LT(WindowRect(splitter).left, s.left) << "the splitter did not move";
    // The page's top band (its title, the description beside it and what lies between) shows
    // what a fresh paint of the page draws: nothing of where the title was before.
    const RECT page = WindowRect(page_);
    const RECT band{page.left, page.top, page.right, WindowRect(title).bottom};
    // Once the picture holds still: a paint still on its way is no stale pixel, one left behind
    // stays.
    std::vector<uint32_t> afterDrag = ScreenPixels(band);
    WaitFor([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<uint32_t> now = ScreenPixels(band);
        const bool still = now == afterDrag;
        afterDrag = std::move(now);
        return still;
    }, Millis(3000));
    SaveScreenRectPng(band, JoinPath(OutputDir(CurrentTestName()), L"band_after_drag.png"));
    RedrawWindow(page_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    WaitUntilIdle(main_);
    const std::vector<uint32_t> repainted = ScreenPixels(band);
    SaveScreenRectPng(band, JoinPath(OutputDir(CurrentTestName()), L"band_repainted.png"));
    ASSERT_EQ(afterDrag.size(), repainted.size());
    size_t differing = 0;
    for (size_t i = 0; i < repainted.size(); ++i) differing += afterDrag[i] != repainted[i];
    EXPECT_EQ(differing, 0u) << "the page's top showed stale pixels after the drag";
    Screenshot(L"dragged_left.png");
}

// ---- Processes tab: a column heading dragged with the pointer ------------------------------

// One header item's rectangle in the header's client coordinates, read in its own process.
std::optional<RECT> HeaderItemRect(HWND header, int index) {
    RemoteBuffer remote(WindowPid(header), sizeof(RECT));
    LRESULT ok = 0;
    RECT r{};
    if (!remote.Valid() ||
        !SendWithTimeout(header, HDM_GETITEMRECT, index, reinterpret_cast<LPARAM>(remote.Address()), &ok) || !ok ||
        !remote.Read(0, &r, sizeof r))
        return std::nullopt;
    return r;
}

std::vector<int> ColumnOrder(HWND list) {
    const int count = ListColumnCount(list);
    std::vector<int> order(static_cast<size_t>(std::max(count, 0)));
    RemoteBuffer remote(WindowPid(list), sizeof(int) * order.size());
    LRESULT ok = 0;
    if (!SendWithTimeout(list, LVM_GETCOLUMNORDERARRAY, count, reinterpret_cast<LPARAM>(remote.Address()), &ok) ||
        !ok || !remote.Read(0, order.data(), order.size() * sizeof(int)))
        return {};
    return order;
}

int PureBlackPixels(const RECT& r) {
    const std::vector<uint32_t> pixels = ScreenPixels(r);
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), 0u));
}

TEST(ProcessesColumnDrag, ADroppedHeadingMovesItsColumnAtOnceAndLeavesNothingBehind) {
    constexpr int kStatusColumn = 2;
    constexpr int kCpuColumn = 7;
    TempDir dir;
    VeyraProcess veyra;
    HWND main = nullptr;
    HWND list = StartOnTab(veyra, dir.Path(), 0, kProcessListId, &main);
    ASSERT_TRUE(list);
    SetForegroundWindow(main);
    ASSERT_TRUE(WaitFor([&] { return ListRowCount(list) > 3; }, kFirstWindowTimeout));
    ASSERT_TRUE(WaitUntilIdle(main));
    LRESULT headerResult = 0;
    ASSERT_TRUE(SendWithTimeout(list, LVM_GETHEADER, 0, 0, &headerResult));
    HWND header = reinterpret_cast<HWND>(headerResult);
    ASSERT_TRUE(header && IsVisible(header));
    const std::optional<RECT> status = HeaderItemRect(header, kStatusColumn);
    const std::optional<RECT> cpu = HeaderItemRect(header, kCpuColumn);
    ASSERT_TRUE(status && cpu);
    ASSERT_GT(status->right - status->left, 20) << "the Status column is shown by default";
    ASSERT_LE(status->right, cpu->left) << "Status comes before CPU";
    const std::vector<int> before = ColumnOrder(list);
    ASSERT_FALSE(before.empty());

    // The Status column's cells, a little below the heading, show the window colour; the CPU
    // column's the heat colour of its figures.
    const RECT frame = WindowRect(main);
    const std::optional<RECT> third = ListRowRect(list, 2);
    ASSERT_TRUE(third);
    POINT cell{(status->left + status->right) / 2, 0};
    MapWindowPoints(header, nullptr, &cell, 1);
    POINT rowPoint{0, (third->top + third->bottom) / 2};
    ClientToScreen(list, &rowPoint);
    cell.y = rowPoint.y;
    POINT cpuCell{(cpu->left + cpu->right) / 2, 0};
    MapWindowPoints(header, nullptr, &cpuCell, 1);
    cpuCell.y = rowPoint.y;
    // Read once the rows are on the screen: the list paints after it is filled.
    COLORREF statusColour = CLR_INVALID, heatColour = CLR_INVALID;
    ASSERT_TRUE(WaitFor([&] {
        statusColour = ScreenPixel(cell);
        heatColour = ScreenPixel(cpuCell);
        return statusColour != heatColour && statusColour != RGB(0, 0, 0) && heatColour != RGB(0, 0, 0);
    })) << "the rows never showed";

    const int blackBefore = PureBlackPixels(frame);
    // CPU's heading, dragged onto the left half of Status's.
    POINT from{(cpu->left + cpu->right) / 2, (cpu->top + cpu->bottom) / 2};
    POINT to{status->left + 6, from.y};
    MapWindowPoints(header, nullptr, &from, 1);
    MapWindowPoints(header, nullptr, &to, 1);
    ASSERT_TRUE(RealDrag(from, to));
    ParkPointer(main);
    ASSERT_TRUE(WaitUntilIdle(main));

    const std::vector<int> after = ColumnOrder(list);
    ASSERT_EQ(after.size(), before.size());
    const auto position = [](const std::vector<int>& order, int column) {
        return std::find(order.begin(), order.end(), column) - order.begin();
    };
    EXPECT_LT(position(after, kCpuColumn), position(after, kStatusColumn)) << "the drop did not reorder";
    // On the screen at once: the CPU column's heat now lies where Status was.
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(cell) == heatColour; }, Millis(1500)))
        << "the cell under the drop point still shows the old column";
    // Nothing of the drag is left over the window (title bar, menu, tabs, headings).
    EXPECT_LE(PureBlackPixels(frame), blackBefore + 200) << "black pixels before the drag: " << blackBefore;
    Screenshot(main, L"after_drop.png");
}

// ---- header bands of short views ------------------------------------------------------------

struct BandCase {
    const char* name;
    int tab;
    int listId;
};

class HeaderBandOfAShortView : public ::testing::TestWithParam<BandCase> {};

// The most common colour of a screen rectangle other than its most common one: in a header
// band, the colour of its captions.
std::optional<uint32_t> SecondColour(const std::vector<uint32_t>& pixels, int* count) {
    std::map<uint32_t, int> counts;
    for (uint32_t p : pixels) ++counts[p];
    if (counts.size() < 2) return std::nullopt;
    std::vector<std::pair<int, uint32_t>> byCount;
    for (const auto& [colour, n] : counts) byCount.push_back({n, colour});
    std::sort(byCount.rbegin(), byCount.rend());
    *count = byCount[1].first;
    return byCount[1].second;
}

TEST_P(HeaderBandOfAShortView, HidesBelowItsHeightAndComesBack) {
    constexpr int kMinHeightForBand = 110;
    const BandCase& c = GetParam();
    TempDir dir;
    VeyraProcess veyra;
    HWND main = nullptr;
    HWND list = StartOnTab(veyra, dir.Path(), c.tab, c.listId, &main);
    ASSERT_TRUE(list);
    SetForegroundWindow(main);
    ASSERT_TRUE(WaitUntilIdle(main));
    HWND view = GetParent(list);
    LRESULT headerResult = 0;
    ASSERT_TRUE(SendWithTimeout(list, LVM_GETHEADER, 0, 0, &headerResult));
    HWND header = reinterpret_cast<HWND>(headerResult);
    ASSERT_TRUE(header && IsVisible(header));
    const RECT band = WindowRect(header);
    int captionPixels = 0;
    std::optional<uint32_t> caption;
    ASSERT_TRUE(WaitFor([&] {
        caption = SecondColour(ScreenPixels(band), &captionPixels);
        return caption && captionPixels > 20;
    })) << "the band shows nothing";

    // The frame's bottom edge dragged up until the view is a little under the band's height.
    const int viewHeight = ClientRect(view).bottom;
    ASSERT_GT(viewHeight, kMinHeightForBand);
    ASSERT_TRUE(RealResizeFrame(main, 0, -(viewHeight - (kMinHeightForBand - 20))));
    ParkPointer(main);
    ASSERT_TRUE(WaitUntilIdle(main));
    ASSERT_LT(ClientRect(view).bottom, kMinHeightForBand) << "the frame did not get that small";
    EXPECT_TRUE(WaitFor([&] { return !IsVisible(header); })) << "the band is still shown";
    // What is left of the band's place inside the short view, above the bottom strip.
    RECT place = band;
    const RECT viewNow = WindowRect(view);
    IntersectRect(&place, &place, &viewNow);
    if (HWND toggle = FindControl(main, kToggleId); toggle && IsVisible(toggle))
        place.bottom = std::min(place.bottom, WindowRect(toggle).top);
    ASSERT_GT(place.bottom - place.top, 10);
    const std::vector<uint32_t> shortPixels = ScreenPixels(place);
    const auto left = std::count(shortPixels.begin(), shortPixels.end(), *caption);
    EXPECT_LT(left, captionPixels / 10) << "the band's captions still show on the screen";
    Screenshot(main, Widen(c.name) + L"_short.png");

    // Tall again: the band is back.
    ASSERT_TRUE(RealResizeFrame(main, 0, viewHeight));
    ParkPointer(main);
    ASSERT_TRUE(WaitUntilIdle(main));
    EXPECT_TRUE(WaitFor([&] { return IsVisible(header); }));
}

INSTANTIATE_TEST_SUITE_P(Tabs, HeaderBandOfAShortView,
                         ::testing::Values(BandCase{"Processes", 0, kProcessListId}, BandCase{"Startup", 5, 1044}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- where dialogs and boxes open -----------------------------------------------------------

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Whether `inner` is centred over `outer` (a few pixels of rounding allowed), or, where it
// cannot be, at least inside the screen.
void ExpectCentredOver(HWND window, HWND over, const char* what) {
    const RECT w = WindowRect(window), o = WindowRect(over);
    const POINT a = Centre(w), b = Centre(o);
    EXPECT_NEAR(a.x, b.x, 3) << what;
    EXPECT_NEAR(a.y, b.y, 3) << what;
    EXPECT_GE(w.left, 0) << what;
    EXPECT_GE(w.top, 0) << what;
}

class DetailsDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartHelper(helper_, {L"--windows", L"0"}));
        list_ = StartOnTab(veyra_, dir_.Path(), 3, kDetailsListId, &main_);
        ASSERT_TRUE(list_);
        ASSERT_TRUE(WaitFor([&] { return RowOfPid(list_, helper_.Pid()) >= 0; }, kFirstWindowTimeout));
        // Away from the screen's top-left corner, where a dialog placed by no one opens.
        ASSERT_TRUE(SetWindowPos(main_, nullptr, 300, 160, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
        SetForegroundWindow(main_);
        ASSERT_TRUE(WaitUntilIdle(main_));
    }

    // A right-click on the helper's row, then the menu item's mnemonic key (none for 0: the
    // menu stays open).
    bool RowMenuKey(WORD key) {
        const int row = RowOfPid(list_, helper_.Pid());
        const std::optional<RECT> r = ListRowRect(list_, row);
        if (!r) return false;
        POINT at{r->left + 80, (r->top + r->bottom) / 2};
        ClientToScreen(list_, &at);
        if (!RealMove(at) || !WaitUntilIdle(main_) || !RealRightClick(at)) return false;
        if (!WaitFor([&] { return OpenPopupMenu(veyra_.Pid()) != nullptr; })) return false;
        return key == 0 || RealKeys({key});
    }

    // The dialog of Veyra other than the main window, once shown.
    HWND ShownDialog() {
        HWND found = nullptr;
        WaitFor([&] {
            for (HWND w : TopLevelWindows(veyra_.Pid(), true))
                if (w != main_ && ClassName(w) == L"#32770") found = w;
            return found != nullptr;
        });
        if (found) WaitUntilIdle(found);
        return found;
    }

    Process helper_;
    TempDir dir_;
    VeyraProcess veyra_;
    HWND main_ = nullptr;
    HWND list_ = nullptr;
};

TEST_F(DetailsDialogs, AffinityDialogOpensCentredOnTheMainWindow) {
    ASSERT_TRUE(RowMenuKey('F'));
    HWND dialog = ShownDialog();
    ASSERT_TRUE(dialog) << "no affinity dialog";
    ExpectCentredOver(dialog, main_, "affinity dialog");
    Screenshot(main_, L"affinity.png");
    PressDialogButton(dialog, IDCANCEL);
}

TEST_F(DetailsDialogs, ColumnDialogOpensCentredOnTheMainWindow) {
    LRESULT headerResult = 0;
    ASSERT_TRUE(SendWithTimeout(list_, LVM_GETHEADER, 0, 0, &headerResult));
    HWND header = reinterpret_cast<HWND>(headerResult);
    ASSERT_TRUE(header);
    const RECT h = WindowRect(header);
    const POINT at{h.left + 40, (h.top + h.bottom) / 2};
    ASSERT_TRUE(RealMove(at));
    WaitUntilIdle(main_);
    ASSERT_TRUE(RealRightClick(at));
    ASSERT_TRUE(WaitFor([&] { return OpenPopupMenu(veyra_.Pid()) != nullptr; }));
    // "Select columns" is the second item of the header's menu.
    ASSERT_TRUE(RealKeys({VK_DOWN, VK_DOWN, VK_RETURN}));
    HWND dialog = ShownDialog();
    ASSERT_TRUE(dialog) << "no column dialog";
    EXPECT_EQ(WindowText(dialog), L"选择列");
    ExpectCentredOver(dialog, main_, "column dialog");
    PressDialogButton(dialog, IDCANCEL);
}

struct ChooseCase {
    const char* name;
    bool byMouse;  // the item clicked in the open menu, or chosen by its key
};

class EndTreeConfirmation : public DetailsDialogs, public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(EndTreeConfirmation, OpensActiveOverTheMainWindow) {
    if (GetParam().byMouse) {
        ASSERT_TRUE(RowMenuKey(0));
        HWND menu = OpenPopupMenu(veyra_.Pid());
        ASSERT_TRUE(menu);
        // "结束进程树" is the second item, right below "结束进程".
        const RECT m = WindowRect(menu);
        const int itemHeight = GetSystemMetrics(SM_CYMENU);
        const POINT item{m.left + 40, m.top + 3 + itemHeight + itemHeight / 2};
        ASSERT_TRUE(RealMove(item));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_TRUE(RealClick(item));
    } else {
        ASSERT_TRUE(RowMenuKey('T'));
    }
    HWND box = ShownDialog();
    ASSERT_TRUE(box) << "no confirmation";
    // Active: the foreground window, its caption drawn in the active colours.
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == box; }, Millis(3000)))
        << "the confirmation opened behind the main window's activation";
    // The caption's colour at its left end, where its gradient starts from the caption colour.
    const RECT r = WindowRect(box);
    const int y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    const auto rgb = [](COLORREF c) {
        return (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    };
    const uint32_t active = rgb(GetSysColor(COLOR_ACTIVECAPTION));
    const uint32_t inactive = rgb(GetSysColor(COLOR_INACTIVECAPTION));
    ASSERT_NE(active, inactive);
    bool drawnActive = false;
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<uint32_t> row = ScreenPixels(RECT{r.left, y, r.left + 40, y + 1});
        drawnActive = std::count(row.begin(), row.end(), active) > 0;
        return drawnActive || std::count(row.begin(), row.end(), inactive) > 0;
    })) << "no caption colour found at the caption's left end";
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<uint32_t> row = ScreenPixels(RECT{r.left, y, r.left + 40, y + 1});
        return std::count(row.begin(), row.end(), active) > 0;
    }, Millis(2000))) << "the caption is drawn inactive";
    ExpectCentredOver(box, main_, "end-tree confirmation");
    Screenshot(box, L"end_tree_box.png");
    PressDialogButton(box, IDCANCEL);
    EXPECT_TRUE(helper_.Running());
}

INSTANTIATE_TEST_SUITE_P(Choices, EndTreeConfirmation,
                         ::testing::Values(ChooseCase{"ByKey", false}, ChooseCase{"ByMouse", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the fewer-details button in the Processes tab ------------------------------------------

TEST(FewerDetailsButton, SitsInTheProcessesStripAfterTheWindowIsResized) {
    TempDir dir;
    VeyraProcess veyra;
    HWND main = nullptr;
    HWND list = StartOnTab(veyra, dir.Path(), 0, kProcessListId, &main);
    ASSERT_TRUE(list);
    SetForegroundWindow(main);
    ASSERT_TRUE(WaitUntilIdle(main));
    ASSERT_TRUE(RealResizeFrame(main, 80, 60));
    ParkPointer(main);
    ASSERT_TRUE(WaitUntilIdle(main));
    HWND toggle = FindControl(main, kToggleId);
    ASSERT_TRUE(toggle);
    HWND view = GetParent(toggle);
    ASSERT_EQ(view, GetParent(list));
    RECT r{}, l{};
    // The drag's last size can still be in the window's input queue when its thread answers as
    // idle: the strip is read until it has followed.
    const auto read = [&] {
        r = WindowRect(toggle);
        MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&r), 2);
        l = WindowRect(list);
        MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&l), 2);
        return r.top == l.bottom + 13;
    };
    WaitFor(read);
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, l.bottom + 13);
    EXPECT_EQ(r.right - r.left, 95);
    EXPECT_EQ(r.bottom - r.top, 25);
    EXPECT_GE(TextPixelsShown(toggle), kMinTextPixels);
}

}  // namespace
}  // namespace veyra::ui
