// The small windows around the Performance page as a user meets them: the memory composition
// bar explains the part under the mouse, the splitter between the item list and the page is
// dragged with the real mouse and takes both along sideways only, the heat grid of NUMA-nodes
// mode shows one cell per logical processor, and a disk's statistics box marks its rates.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"
#include "performance_fixture.h"
#include "views/performance/info_box_logic.h"
#include "views/performance/perf_math.h"

namespace veyra::ui {
namespace {

constexpr int kCaption2Id = 1013;

constexpr wchar_t kDiskInstance[] = L"SCSI\\Disk&Ven_Veyra&Prod_Widget_Disk\\4&1&0&000000";
constexpr wchar_t kDiskFriendlyName[] = L"Veyra Widget Disk";

RECT RectInParent(HWND wnd) {
    RECT r = WindowRect(wnd);
    MapWindowPoints(nullptr, GetParent(wnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class PerformanceWidgetsTest : public PerformanceTabFixture {
protected:
    // The widgets answer real input, so the window is brought to the front first.
    bool Start(const veyra::SettingsRecord& settings = FullModeOnPerformance()) {
        if (!PerformanceTabFixture::Start(settings)) return false;
        SetForegroundWindow(main_);
        WaitUntilIdle(main_);
        return true;
    }


    HWND Splitter() {
        for (HWND w : Descendants(view_))
            if (GetParent(w) == view_ && WindowText(w) == L"pSplitter") return w;
        return nullptr;
    }

    // The tooltip of Veyra that is shown, with its text; nullopt when none is shown.
    std::optional<std::wstring> ShownTooltip() {
        for (HWND w : TopLevelWindows(veyra_.Pid(), true))
            if (ClassName(w) == L"tooltips_class32") return WindowText(w);
        return std::nullopt;
    }
};

TEST_F(PerformanceWidgetsTest, MemoryBarExplainsThePartUnderTheMouse) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(SelectRow(list_, 1));
    ASSERT_EQ(Eventually([&] { return WindowText(GetDlgItem(page_, kCaption2Id)); }, std::wstring(L"内存组合")),
              L"内存组合");
    // The bar: 48 pixels high under the memory graph, seeing the mouse.
    HWND bar = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (bar = ShownStatic(48)) != nullptr; })) << "no composition bar shown";
    EXPECT_TRUE(GetWindowLongW(bar, GWL_STYLE) & SS_NOTIFY);
    // Let a few ticks paint the bar with real figures.
    std::wstring value = CellText(list_, 1, 1);
    WaitFor([&] { return CellText(list_, 1, 1) != value; });
    Screenshot(L"performance_memory.png");
    // Held still from here: under other programs' load the parts move by
    // hundreds of megabytes a tick, and a pixel read before a tick would be
    // compared with the tip of the bar after it.
    constexpr UINT kCmdSpeedPaused = 32786;
    ASSERT_TRUE(SendCommand(main_, kCmdSpeedPaused));
    ASSERT_TRUE(WaitUntilIdle(main_));

    // Which part lies where, from the colours painted.
    const veyra::GraphColors& c = settings_.graphColors[veyra::kGraphMemory];
    const veyra::MemCompColors parts = veyra::MemCompPartColors(c.background, c.fillA);
    const struct {
        COLORREF color;
        const wchar_t* name;
    } kinds[] = {{parts.reserved, L"Reserve ("},  {parts.inUse, L"In use ("}, {parts.modified, L"Modified ("},
                 {parts.standby, L"Standby ("}, {c.background, L"Free ("}};
    const RECT r = WindowRect(bar);
    const int y = (r.top + r.bottom) / 2;
    const POINT away{r.left - 100, r.top - 150};
    int checked = 0;
    std::vector<std::wstring> seen;
    for (int x = r.left + 4; x < r.right - 3; x += std::max<int>(8, (r.right - r.left) / 12)) {
        RealMove(away);
        WaitFor([&] { return !ShownTooltip(); }, Millis(2000));
        const COLORREF painted = ScreenPixel({x, y});
        const wchar_t* expected = nullptr;
        for (const auto& k : kinds)
            if (painted == k.color && !expected) expected = k.name;
        if (!expected) continue;  // a boundary: no part's own colour
        // Near a part's edge the text may name the neighbour only if the pixel beside differs.
        if (ScreenPixel({x - 1, y}) != painted || ScreenPixel({x + 1, y}) != painted) continue;
        RealMove({x, y});
        RealMove({x, y + 1});
        std::optional<std::wstring> tip;
        ASSERT_TRUE(WaitFor([&] { return (tip = ShownTooltip()) && !tip->empty(); }, Millis(5000)))
            << "no tooltip over the bar at x " << x - r.left;
        EXPECT_EQ(tip->rfind(expected, 0), 0u) << "x " << x - r.left << ": " << Narrow(*tip);
        EXPECT_NE(tip->find(L" MB)\n"), std::wstring::npos) << Narrow(*tip);
        seen.push_back(*tip);
        ++checked;
    }
    RealMove(away);
    EXPECT_GE(checked, 2) << "too few places on the bar showed a part's own colour";
    std::string all;
    for (const std::wstring& s : seen) all += " [" + Narrow(s.substr(0, s.find(L'\n'))) + "]";
    RecordProperty("tooltips", all);
}

TEST_F(PerformanceWidgetsTest, DraggingTheSplitterMovesListAndPageSidewaysOnly) {
    ASSERT_TRUE(Start());
    HWND splitter = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (splitter = Splitter()) != nullptr && IsVisible(splitter); }))
        << "no splitter between the list and the page";
    // The splitter shows at its creation place before the host lays it out, and
    // the main window may still take its saved size: the edges compared below
    // are those of the settled layout.
    std::array<RECT, 3> last{};
    ASSERT_TRUE(WaitFor([&] {
        WaitUntilIdle(main_);
        const std::array<RECT, 3> now{RectInParent(page_), RectInParent(list_), RectInParent(splitter)};
        bool settled = true;
        for (size_t i = 0; i < now.size(); ++i) settled = settled && ::EqualRect(&now[i], &last[i]);
        last = now;
        return settled;
    }, Millis(15000), Millis(400))) << "the layout kept moving";
    const RECT s0 = RectInParent(splitter), l0 = RectInParent(list_), p0 = RectInParent(page_);
    EXPECT_EQ(s0.right - s0.left, 16);
    EXPECT_EQ(s0.top, 12);
    // The page starts right of the splitter's place.
    EXPECT_GE(p0.left, s0.left);

    const RECT screen = WindowRect(splitter);
    const POINT from{(screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2};
    const POINT to{from.x + 60, from.y + 40};  // a hand never drags straight
    ASSERT_TRUE(RealDrag(from, to));
    // The drag's last motions can still be in the window's input queue when its thread answers
    // as idle: the splitter is given until it gets where the pointer was let go.
    ASSERT_TRUE(WaitFor([&] { return RectInParent(splitter).left != s0.left; }))
        << "the splitter did not follow the mouse";
    WaitFor([&] { return std::abs(RectInParent(splitter).left - s0.left - 60) <= 3; });
    WaitUntilIdle(main_);
    const RECT s1 = RectInParent(splitter), l1 = RectInParent(list_), p1 = RectInParent(page_);
    EXPECT_NEAR(s1.left - s0.left, 60, 3);
    EXPECT_EQ(s1.right - s1.left, 16);
    // Not up or down: pinned to the list's height.
    EXPECT_EQ(s1.top, l1.top);
    EXPECT_EQ(s1.bottom, l1.bottom - 5);
    // The list ends where the splitter starts, the page starts where it ends; their other edges stay.
    EXPECT_EQ(l1.right, s1.left);
    EXPECT_EQ(l1.left, l0.left);
    EXPECT_EQ(l1.top, l0.top);
    EXPECT_EQ(l1.bottom, l0.bottom);
    EXPECT_EQ(p1.left, s1.right);
    EXPECT_EQ(p1.right, p0.right);
    EXPECT_EQ(p1.top, p0.top);
    EXPECT_EQ(p1.bottom, p0.bottom);
    Screenshot(L"splitter_dragged.png");

    // And back to the left, past where it started.
    WaitUntilIdle(main_);
    const RECT screen1 = WindowRect(splitter);
    const POINT from2{(screen1.left + screen1.right) / 2, (screen1.top + screen1.bottom) / 2};
    ASSERT_TRUE(RealDrag(from2, {from2.x - 90, from2.y - 30}));
    ASSERT_TRUE(WaitFor([&] { return RectInParent(splitter).left < s0.left; }));
    // Where it stops may be the list's narrowest: given until it comes to rest.
    LONG lastLeft = RectInParent(splitter).left;
    int still = 0;
    WaitFor([&] {
        const LONG now = RectInParent(splitter).left;
        still = now == lastLeft ? still + 1 : 0;
        lastLeft = now;
        return still >= 6;
    }, Millis(5000), Millis(50));
    WaitUntilIdle(main_);
    const RECT s2 = RectInParent(splitter), l2 = RectInParent(list_), p2 = RectInParent(page_);
    EXPECT_EQ(s2.top, s1.top);
    EXPECT_EQ(l2.right, s2.left);
    EXPECT_EQ(p2.left, s2.right);
}

TEST_F(PerformanceWidgetsTest, NumaModeShowsOneHeatCellPerLogicalProcessor) {
    veyra::SettingsRecord settings = FullModeOnPerformance();
    settings.cpuGraphMode = 2;
    ASSERT_TRUE(Start(settings));
    EXPECT_EQ(Eventually([&] { return WindowText(GetDlgItem(page_, kCaptionId)); }, std::wstring(L"逻辑处理器")),
              L"逻辑处理器");
    HWND grid = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (HWND w : Descendants(page_))
            if (GetParent(w) == page_ && ClassName(w) == L"#32770" && IsVisible(w)) grid = w;
        return grid != nullptr;
    })) << "no heat grid shown";
    EXPECT_FALSE(ShownStatic(WindowRect(grid).bottom - WindowRect(grid).top)) << "a graph is shown as well";

    // Let a tick write the processors' use into the cells; the page's layout has settled by then,
    // so the cells are worked out from the grid's size after it.
    std::wstring value = CellText(list_, 0, 1);
    WaitFor([&] { return CellText(list_, 0, 1) != value; });
    WaitUntilIdle(main_);
    Screenshot(L"performance_heatgrid.png");

    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    const veyra::GridShape shape = veyra::ProcessorGridShape(static_cast<int>(info.dwNumberOfProcessors));
    const RECT client = ClientRect(grid);
    const std::vector<veyra::BoxRect> cells = veyra::HeatCells(client.right, client.bottom, shape.rows, shape.columns);
    ASSERT_EQ(static_cast<DWORD>(cells.size()), info.dwNumberOfProcessors);
    const veyra::GraphColors& cpu = settings.graphColors[veyra::kGraphCpu];
    const COLORREF separator = veyra::BlendGridColor(cpu.background, cpu.grid, cpu.gridAlpha);
    auto pixel = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(grid, &p);
        return ScreenPixel(p);
    };
    // Each cell is filled with a mix of the processor background and fill, whatever its use; the
    // cells are divided by one-pixel lines in the grid colour.
    auto isCellColour = [&](COLORREF c) {
        // Uses are whole percent; allow the last bit of a float mix either way.
        for (int v = 0; v <= 100; ++v) {
            const COLORREF m = veyra::HeatCellColor(cpu.background, cpu.fillA, static_cast<float>(v) / 100.0f);
            if (std::abs(GetRValue(m) - GetRValue(c)) <= 1 && std::abs(GetGValue(m) - GetGValue(c)) <= 1 &&
                std::abs(GetBValue(m) - GetBValue(c)) <= 1)
                return true;
        }
        return false;
    };
    for (size_t i = 0; i < cells.size(); ++i) {
        const veyra::BoxRect& cell = cells[i];
        EXPECT_TRUE(isCellColour(pixel(cell.left + 4, cell.top + 4)))
            << "cell " << i << " colour " << std::hex << pixel(cell.left + 4, cell.top + 4);
        if (cell.left > 0 && separator != pixel(cell.left + 4, cell.top + 4)) {
            EXPECT_EQ(pixel(cell.left, cell.top + 4), separator) << "no line left of cell " << i;
        }
        if (cell.top > 0 && separator != pixel(cell.left + 4, cell.top + 4)) {
            EXPECT_EQ(pixel(cell.left + 4, cell.top), separator) << "no line above cell " << i;
        }
    }
    // No line inside a cell: past the last column's boundary only the cell colour.
    const veyra::BoxRect& last = cells.back();
    EXPECT_TRUE(isCellColour(pixel((last.left + last.right) / 2 + 20, last.top + 4)));
}

TEST_F(PerformanceWidgetsTest, DiskBoxMarksItsRatesWithTheGraphLines) {
    RegisterDisk(kDiskInstance, kDiskFriendlyName);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(SelectRow(list_, 2));
    ASSERT_EQ(Eventually([&] { return WindowText(GetDlgItem(page_, kTitleId)); }, std::wstring(L"磁盘 0")),
              L"磁盘 0");
    // The statistics box: 160 pixels high under the transfer graph.
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = ShownStatic(160)) != nullptr; })) << "no statistics box shown";
    // A tick later the page has painted.
    std::wstring value = CellText(list_, 0, 1);
    WaitFor([&] { return CellText(list_, 0, 1) != value; });
    WaitUntilIdle(main_);
    auto pixel = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(box, &p);
        return ScreenPixel(p);
    };
    // Read speed (third place, 0/48) has a solid line at x 1, from y 51 to 91, in the line colour
    // of series A (opaque, beating its faint fill); write speed (fourth place, moved to x 110) a
    // dashed one in series B's.
    const veyra::GraphColors& disk = settings_.graphColors[veyra::kGraphDisk];
    const COLORREF lineA = RGB((disk.lineA >> 16) & 0xFF, (disk.lineA >> 8) & 0xFF, disk.lineA & 0xFF);
    const COLORREF lineB = RGB((disk.lineB >> 16) & 0xFF, (disk.lineB >> 8) & 0xFF, disk.lineB & 0xFF);
    auto alike = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) <= 24 && std::abs(GetGValue(a) - GetGValue(b)) <= 24 &&
               std::abs(GetBValue(a) - GetBValue(b)) <= 24;
    };
    int solid = 0, dashedOn = 0, dashedOff = 0;
    auto count = [&] {
        solid = dashedOn = dashedOff = 0;
        for (int y = 56; y < 86; ++y) {
            if (alike(pixel(1, y), lineA) || alike(pixel(2, y), lineA)) ++solid;
            if (alike(pixel(111, y), lineB) || alike(pixel(112, y), lineB))
                ++dashedOn;
            else
                ++dashedOff;
        }
        return solid;
    };
    EXPECT_EQ(Eventually(count, 30), 30) << "the read speed's marker is not one solid line";
    EXPECT_GE(dashedOn, 8) << "no write speed marker";
    EXPECT_GE(dashedOff, 4) << "the write speed's marker is not dashed";
    Screenshot(L"performance_disk.png");
}

}  // namespace
}  // namespace veyra::ui
