// The Performance tab as a user meets it: Veyra started in full mode on that tab with a disk
// registered in the prefix, its item list read from outside while the machine works, the graph
// modes switched through the page's commands, the item graphs hidden, and the graph colours
// reloaded as the preferences program asks.

#include <gtest/gtest.h>

#include <winsock2.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "performance_fixture.h"

namespace veyra::ui {
namespace {

constexpr int kScaleId = 1008;
constexpr int kSpanId = 1011;
constexpr int kZeroId = 1012;
constexpr UINT kCmdGraphOverall = 32804;
constexpr UINT kCmdGraphLogical = 32805;
constexpr UINT kCmdGraphNuma = 32806;
constexpr UINT kCmdHideGraphs = 32886;
constexpr UINT kMsgReloadColors = WM_USER + 116;

// Wine has no disk enumeration of its own: the test registers disk 0 as Windows would.
constexpr wchar_t kDiskInstance[] = L"SCSI\\Disk&Ven_Veyra&Prod_Test_Disk\\4&1&0&000000";
constexpr wchar_t kDiskFriendlyName[] = L"Veyra Test Disk";

// The leading number of a value line ("12.50%  2.40 GHz" -> 12.5); -1 when there is none.
double LeadingNumber(const std::wstring& text) {
    wchar_t* end = nullptr;
    const double v = std::wcstod(text.c_str(), &end);
    return end == text.c_str() ? -1 : v;
}

// Descriptions of the Ethernet and wireless adapters, as the system lists them.
std::vector<std::wstring> AdapterDescriptions() {
    std::vector<std::wstring> out;
    ULONG size = 32768;
    std::vector<BYTE> buffer(size);
    auto* first = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    if (GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX, nullptr, first, &size) != NO_ERROR)
        return out;
    for (auto* a = first; a; a = a->Next)
        if (a->IfType == IF_TYPE_ETHERNET_CSMACD || a->IfType == IF_TYPE_IEEE80211)
            out.push_back(a->Description ? a->Description : L"");
    return out;
}

class PerformanceTabTest : public PerformanceTabFixture {
protected:
    void SetUp() override { RegisterDisk(kDiskInstance, kDiskFriendlyName); }

    // Column 1 of `row` once it has changed from `before`, or `before` after `timeout`.
    std::wstring NextValue(int row, const std::wstring& before, Millis timeout = Millis(3000)) {
        std::wstring now = before;
        WaitFor([&] { return (now = CellText(list_, row, 1)) != before; }, timeout);
        return now;
    }

    bool Command(UINT id) { return SendCommand(page_, id) && WaitUntilIdle(main_); }
};

TEST_F(PerformanceTabTest, ShowsOneRowPerResourceWithMovingValues) {
    ASSERT_TRUE(Start());
    const std::vector<std::wstring> adapters = AdapterDescriptions();
    // Under Wine the disks are the kernel's block devices under the prefix's drives (at least the
    // one of C:), not the one registered by hand.
    ASSERT_TRUE(WaitFor([&] { return ListRowCount(list_) >= 3 + static_cast<int>(adapters.size()); }));
    int disks = 0;
    while (CellText(list_, 2 + disks, 0) == L"磁盘 " + std::to_wstring(disks)) ++disks;
    ASSERT_GE(disks, 1);
    EXPECT_EQ(ListRowCount(list_), 2 + disks + static_cast<int>(adapters.size()));

    EXPECT_EQ(CellText(list_, 0, 0), L"CPU");
    EXPECT_EQ(CellText(list_, 1, 0), L"内存");
    for (int d = 0; d < disks; ++d)
        EXPECT_TRUE(IsKernelDiskName(CellText(list_, 2 + d, 2))) << Narrow(CellText(list_, 2 + d, 2));
    for (size_t i = 0; i < adapters.size(); ++i) {
        const int row = 2 + disks + static_cast<int>(i);
        EXPECT_EQ(CellText(list_, row, 0), L"以太网") << row;
        EXPECT_EQ(CellText(list_, row, 2), adapters[i]) << row;
        EXPECT_EQ(CellText(list_, row, 1).rfind(L"S: ", 0), 0u) << Narrow(CellText(list_, row, 1));
    }
    // The disk's active time is a percentage with two decimals, never "nan".
    {
        const std::wstring active = CellText(list_, 2, 1);
        const double v = LeadingNumber(active);
        EXPECT_TRUE(v >= 0 && v <= 100 && active.size() >= 5 && active.back() == L'%' &&
                    active[active.size() - 4] == L'.')
            << Narrow(active);
    }
    EXPECT_EQ(WindowText(GetDlgItem(page_, kTitleId)), L"CPU");

    // Over ten ticks the processor and memory lines move; memory is made to move by using some.
    std::set<std::wstring> cpuValues, memoryValues;
    std::wstring cpu = CellText(list_, 0, 1), memory = CellText(list_, 1, 1);
    std::vector<std::vector<char>> ballast;
    for (int tick = 0; tick < 10; ++tick) {
        ballast.emplace_back(32u << 20, static_cast<char>(tick + 1));  // touched, so really in use
        cpu = NextValue(0, cpu);
        memory = CellText(list_, 1, 1);
        cpuValues.insert(cpu);
        memoryValues.insert(memory);
    }
    auto joined = [](const std::set<std::wstring>& values) {
        std::string all;
        for (const std::wstring& v : values) all += " [" + Narrow(v) + "]";
        return all;
    };
    // A machine whose other work already fills every core shows 100 % throughout: nothing can
    // move then, and the burn test below covers the rise instead.
    const bool saturated = std::all_of(cpuValues.begin(), cpuValues.end(),
                                       [](const std::wstring& v) { return v.rfind(L"100.00%", 0) == 0; });
    if (!saturated) {
        EXPECT_GE(cpuValues.size(), 2u) << joined(cpuValues);
    }
    EXPECT_GE(memoryValues.size(), 2u) << joined(memoryValues);
    for (const std::wstring& v : memoryValues) EXPECT_NE(v.find(L" GB ("), std::wstring::npos) << Narrow(v);
    Screenshot(L"rows.png");
}

// A tick draws the rows whose figures changed straight onto the screen: the row
// must change there, and the selected row keep its selection behind it.
TEST_F(PerformanceTabTest, RowsOnScreenFollowTheirFiguresAndKeepTheSelection) {
    ASSERT_TRUE(Start());
    SetForegroundWindow(main_);
    WaitUntilIdle(main_);
    auto rowOnScreen = [&](int row) {
        const auto r = ListRowRect(list_, row);
        if (!r) return RECT{};
        RECT client{};
        GetClientRect(list_, &client);
        RECT strip{client.left, r->top, client.right, r->bottom};
        MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&strip), 2);
        return strip;
    };
    const RECT memoryRow = rowOnScreen(1);
    ASSERT_FALSE(IsRectEmpty(&memoryRow));
    const std::vector<uint32_t> before = ScreenPixels(memoryRow);
    ASSERT_FALSE(before.empty());
    // Memory in use moves the value line and the small graph.
    std::vector<std::vector<char>> ballast;
    bool changed = false;
    for (int tick = 0; tick < 10 && !changed; ++tick) {
        ballast.emplace_back(64u << 20, static_cast<char>(tick + 1));  // touched, so really in use
        changed = WaitFor([&] { return ScreenPixels(memoryRow) != before; }, Millis(1500));
    }
    EXPECT_TRUE(changed) << "the memory row on the screen never changed";

    // Row 0 (the processor, selected) is redrawn on every tick that moves its
    // figures; a few of those later its corner still shows the selection,
    // which the memory row's corner does not.
    std::wstring cpu = CellText(list_, 0, 1);
    for (int tick = 0; tick < 3; ++tick) cpu = NextValue(0, cpu);
    WaitUntilIdle(main_);
    const RECT cpuRow = rowOnScreen(0);
    const POINT corner{cpuRow.left + 4, cpuRow.top + 4};
    const POINT memoryCorner{memoryRow.left + 4, memoryRow.top + 4};
    EXPECT_NE(ScreenPixel(corner), ScreenPixel(memoryCorner)) << "the selected row lost its selection";
    Screenshot(L"rows_redrawn.png");
}

TEST_F(PerformanceTabTest, ProcessorFigureTracksABusyCore) {
    ASSERT_TRUE(Start());
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    const DWORD processors = std::max<DWORD>(info.dwNumberOfProcessors, 1);

    // The machine's use before: the lowest of a few ticks.
    double baseline = 100;
    std::wstring value = CellText(list_, 0, 1);
    for (int tick = 0; tick < 4; ++tick) {
        value = NextValue(0, value);
        baseline = std::min(baseline, LeadingNumber(value));
    }
    // One busy thread per processor: whatever else the machine runs meanwhile, every processor
    // then has work, so the figure must climb at least half of the way from its baseline to
    // the top. One core's share alone drowns in the load of a shared machine with many of them.
    Process burner;
    ASSERT_TRUE(StartHelper(burner, {L"--burn", L"100", L"--burn-threads", std::to_wstring(processors)}));
    const double wanted = std::min(baseline + (100 - baseline) / 2, 95.0);
    double best = 0;
    for (int tick = 0; tick < 3 && best < wanted; ++tick) {
        value = NextValue(0, value);
        best = std::max(best, LeadingNumber(value));
    }
    EXPECT_GE(best, wanted) << "baseline " << baseline << "%, " << processors << " processors";

    // The row's small graph on screen moves with it: its history began at 0 when Veyra started,
    // so every tick of the busy core shifts the picture, and a row left unpainted stands still.
    SetForegroundWindow(main_);
    WaitUntilIdle(main_);
    const auto row = ListRowRect(list_, 0);
    ASSERT_TRUE(row);
    RECT graph{row->left + 10, row->top + 10, row->left + 70, row->bottom - 10};
    MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&graph), 2);
    const std::vector<uint32_t> before = ScreenPixels(graph);
    EXPECT_TRUE(WaitFor([&] { return ScreenPixels(graph) != before; }, Millis(5000)))
        << "the processor row's graph stood still";
    burner.Kill();
}

TEST_F(PerformanceTabTest, GraphModesSwitch) {
    ASSERT_TRUE(Start());
    HWND span = GetDlgItem(page_, kSpanId), zero = GetDlgItem(page_, kZeroId), scale = GetDlgItem(page_, kScaleId);
    // Some ticks, so the graphs have something to show.
    std::wstring v = CellText(list_, 0, 1);
    for (int i = 0; i < 4; ++i) v = NextValue(0, v);
    EXPECT_EQ(WindowText(GetDlgItem(page_, kCaptionId)), L"% 利用率");
    EXPECT_TRUE(IsVisible(span) && IsVisible(zero) && IsVisible(scale));
    Screenshot(L"mode0_overall.png");

    // The command is posted: wait for its caption, written in the same step as the rest.
    auto caption = [&](const std::wstring& expected) {
        return Eventually([&] { return WindowText(GetDlgItem(page_, kCaptionId)); }, expected);
    };
    ASSERT_TRUE(Command(kCmdGraphLogical));
    EXPECT_EQ(caption(L"% 60秒内的利用率"), L"% 60秒内的利用率");
    EXPECT_EQ(CellText(list_, 0, 3), L"% 60秒内的利用率");
    EXPECT_FALSE(IsVisible(span));
    EXPECT_FALSE(IsVisible(zero));
    EXPECT_TRUE(IsVisible(scale));
    v = NextValue(0, v);
    Screenshot(L"mode1_logical.png");

    ASSERT_TRUE(Command(kCmdGraphNuma));
    EXPECT_EQ(caption(L"逻辑处理器"), L"逻辑处理器");
    EXPECT_FALSE(IsVisible(scale));
    // The heat grid takes the graph's place.
    bool heatGridShown = false;
    for (HWND w : Descendants(page_))
        if (ClassName(w) == L"#32770" && IsVisible(w) && GetParent(w) == page_) heatGridShown = true;
    EXPECT_TRUE(heatGridShown);
    v = NextValue(0, v);
    Screenshot(L"mode2_numa.png");

    ASSERT_TRUE(Command(kCmdGraphOverall));
    EXPECT_EQ(caption(L"% 利用率"), L"% 利用率");
    EXPECT_TRUE(IsVisible(span) && IsVisible(zero) && IsVisible(scale));

    // The mode is kept in the settings.
    ASSERT_TRUE(Command(kCmdGraphNuma));
    EXPECT_EQ(caption(L"逻辑处理器"), L"逻辑处理器");
    ASSERT_TRUE(veyra_.Close());
    const auto saved = veyra_.Settings();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->cpuGraphMode, 2);
}

TEST_F(PerformanceTabTest, SelectingDiskAndAdapterRowsShowsTheirGraphs) {
    ASSERT_TRUE(Start());
    HWND caption2 = GetDlgItem(page_, 1013), scale2 = GetDlgItem(page_, 1014);
    HWND title = GetDlgItem(page_, kTitleId);
    ASSERT_TRUE(caption2 && scale2 && title);
    EXPECT_FALSE(IsVisible(caption2));  // the processor row has no second graph

    ASSERT_TRUE(SelectRow(list_, 2));
    EXPECT_EQ(Eventually([&] { return WindowText(title); }, std::wstring(L"磁盘 0")), L"磁盘 0");
    EXPECT_TRUE(IsKernelDiskName(WindowText(GetDlgItem(page_, kDescriptionId))))
        << Narrow(WindowText(GetDlgItem(page_, kDescriptionId)));
    EXPECT_EQ(WindowText(GetDlgItem(page_, kCaptionId)), L"活动时间");
    EXPECT_EQ(WindowText(caption2), L"磁盘传输速率");
    EXPECT_EQ(WindowText(scale2), L"100 KB/s");
    EXPECT_TRUE(IsVisible(caption2) && IsVisible(scale2));
    std::wstring v = CellText(list_, 0, 1);
    v = NextValue(0, v);
    Screenshot(L"disk.png");

    ASSERT_TRUE(SelectRow(list_, 1));
    EXPECT_EQ(Eventually([&] { return WindowText(caption2); }, std::wstring(L"内存组合")), L"内存组合");
    EXPECT_EQ(WindowText(GetDlgItem(page_, kCaptionId)), L"内存使用量");

    if (ListRowCount(list_) > 3) {
        ASSERT_TRUE(SelectRow(list_, 3));
        EXPECT_EQ(Eventually([&] { return WindowText(title); }, std::wstring(L"以太网")), L"以太网");
        EXPECT_EQ(WindowText(GetDlgItem(page_, kCaptionId)), L"吞吐量");
        EXPECT_EQ(WindowText(GetDlgItem(page_, kScaleId)), L"100 Kbps");
        EXPECT_FALSE(IsVisible(caption2));
        v = NextValue(0, v);
        Screenshot(L"adapter.png");
    }
}

TEST_F(PerformanceTabTest, HidingGraphsShowsDiscs) {
    ASSERT_TRUE(Start());
    auto rowHeight = [&](int row) {
        const auto r = ListRowRect(list_, row);
        return r ? static_cast<int>(r->bottom - r->top) : -1;
    };
    EXPECT_EQ(rowHeight(1), 60);
    ASSERT_TRUE(Command(kCmdHideGraphs));
    EXPECT_EQ(Eventually([&] { return rowHeight(1); }, 20), 20);
    // Row 1 (memory, not selected): a disc in the memory graph's border colour at x 13 to 27,
    // where the mini graph's frame was; the text starts at x 40.
    SetForegroundWindow(main_);
    WaitUntilIdle(main_);
    const auto row = ListRowRect(list_, 1);
    ASSERT_TRUE(row);
    auto pixel = [&](int x, int y) {
        POINT p{row->left + x, row->top + y};
        ClientToScreen(list_, &p);
        return ScreenPixel(p);
    };
    // The row's background is read with the rest of its picture: read alone before the list
    // repainted the row, it could be a pixel of the old one.
    COLORREF background = 0;
    EXPECT_TRUE(WaitFor([&] {
        background = pixel(4, 10);
        return pixel(20, 10) != background && pixel(33, 10) == background;  // gap before the text
    })) << "no disc at the row's left, or no gap between it and the text";
    Screenshot(L"discs.png");
    ASSERT_TRUE(veyra_.Close());
    const auto saved = veyra_.Settings();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->showItemGraphs, 0);
}

TEST_F(PerformanceTabTest, ColourReloadRecoloursTheGraphs) {
    veyra::SettingsRecord settings = FullModeOnPerformance();
    ASSERT_TRUE(Start(settings));
    HWND graph = nullptr;
    for (HWND w : Descendants(page_))
        if (ClassName(w) == L"Static" && IsVisible(w) && GetDlgCtrlID(w) == 0xFFFF &&
            WindowRect(w).right - WindowRect(w).left > 300)
            graph = w;
    ASSERT_TRUE(graph) << "no processor graph shown";
    SetForegroundWindow(main_);
    // Inside the graph's inner rectangle, near its top left: the background (the samples stay low).
    RECT r = WindowRect(graph);
    const POINT inside{r.left + 6, r.top + 4};
    const veyra::GraphColors before = settings.graphColors[veyra::kGraphCpu];
    EXPECT_EQ(Eventually([&] { return ScreenPixel(inside); }, static_cast<COLORREF>(before.background)),
              before.background);

    // The preferences program rewrites the file and tells the main window.
    settings.graphColors[veyra::kGraphCpu].background = RGB(0xFF, 0x40, 0x20);
    settings.graphColors[veyra::kGraphCpu].gridAlpha = 0;
    ASSERT_TRUE(WriteFileBytes(veyra_.SettingsPath(), SettingsFileBytes(settings)));
    ASSERT_TRUE(PostMessageW(main_, kMsgReloadColors, 0, 0));
    EXPECT_EQ(Eventually([&] { return ScreenPixel(inside); }, static_cast<COLORREF>(RGB(0xFF, 0x40, 0x20))),
              RGB(0xFF, 0x40, 0x20));
    Screenshot(L"recoloured.png");
}

}  // namespace
}  // namespace veyra::ui
