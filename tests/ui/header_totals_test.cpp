// The totals above the load columns of the Processes tab on a start with the refresh paused:
// nothing has been sampled, so every column shows 0%, whatever the settings file kept from the
// run before (the file holds the band's texts and loads as they were when that run ended).

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"

namespace veyra::ui {
namespace {

constexpr int kProcessListId = 1000;
constexpr int kCpuColumn = 7;
constexpr int kMemoryColumn = 8;
constexpr int kDiskColumn = 9;
constexpr int kTotalTop = 10;  // the totals are drawn in the band's top part
constexpr int kTotalHeight = 22;

void SetTotal(veyra::ColumnSetting& c, const char16_t* text, float percent) {
    std::fill(std::begin(c.headerText), std::end(c.headerText), u'\0');
    std::copy_n(text, std::char_traits<char16_t>::length(text), c.headerText);
    c.headerPercent = percent;
}

std::optional<RECT> HeaderItemOnScreen(HWND header, int column) {
    RemoteBuffer remote(WindowPid(header), sizeof(RECT));
    RECT r{};
    LRESULT ok = 0;
    if (!remote.Valid() ||
        !SendWithTimeout(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(remote.Address()), &ok) || !ok ||
        !remote.Read(0, &r, sizeof r))
        return std::nullopt;
    MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The band part of a column where its total is drawn, as it shows on screen.
std::vector<uint32_t> TotalPixels(HWND header, int column) {
    const std::optional<RECT> r = HeaderItemOnScreen(header, column);
    if (!r) return {};
    return ScreenPixels({r->left + 2, r->top + kTotalTop, r->right - 2, r->top + kTotalTop + kTotalHeight});
}

int InkPixels(const std::vector<uint32_t>& pixels) {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) {
        return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0xB0;
    }));
}

// The red wash of a column above 90%: red clearly over green and blue.
int RedPixels(const std::vector<uint32_t>& pixels) {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return r > g + 40 && r > b + 40;
    }));
}

TEST(HeaderTotals, PausedStartShowsZeroNotTheLastRunsTotals) {
    veyra::SettingsRecord s = veyra::MakeDefaultSettings();
    s.moreDetails = 1;
    s.selectedTab = 0;
    s.updateInterval = -1.0f;  // paused: no tick ever samples
    // What the last run's band showed when it ended: a busy processor, some memory.
    SetTotal(s.processColumns[kCpuColumn], u"97%", 97.0f);
    SetTotal(s.processColumns[kMemoryColumn], u"6%", 6.0f);
    SetTotal(s.processColumns[kDiskColumn], u"0%", 0.0f);

    TempDir dir;
    VeyraProcess veyra;
    ASSERT_TRUE(veyra.Start(dir.Path(), SettingsFileBytes(s)));
    HWND main = veyra.MainWindow();
    ASSERT_NE(main, nullptr);
    HWND list = FindControl(main, kProcessListId);
    ASSERT_NE(list, nullptr);
    LRESULT header = 0;
    ASSERT_TRUE(SendWithTimeout(list, LVM_GETHEADER, 0, 0, &header) && header);
    HWND band = reinterpret_cast<HWND>(header);
    SetForegroundWindow(main);
    ASSERT_TRUE(WaitFor([&] { return IsVisible(band); }));
    WaitUntilIdle(main);
    EXPECT_TRUE(SaveWindowPng(main, JoinPath(OutputDir(L"HeaderTotals.PausedStart"), L"processes_paused.png")));

    // The disk column shows "0%" either way: the processor and memory columns must look the
    // same, without the processor's red wash.
    const std::vector<uint32_t> cpu = TotalPixels(band, kCpuColumn);
    const std::vector<uint32_t> memory = TotalPixels(band, kMemoryColumn);
    const std::vector<uint32_t> disk = TotalPixels(band, kDiskColumn);
    ASSERT_FALSE(disk.empty());
    ASSERT_EQ(cpu.size(), disk.size());
    ASSERT_EQ(memory.size(), disk.size());
    EXPECT_GT(InkPixels(disk), 5) << "no total drawn above the disk column";
    EXPECT_EQ(RedPixels(cpu), 0) << "the processor column is washed red from the last run";
    EXPECT_TRUE(cpu == disk) << "the processor column does not show 0%";
    EXPECT_TRUE(memory == disk) << "the memory column does not show 0%";

    EXPECT_TRUE(veyra.Close());
}

}  // namespace
}  // namespace veyra::ui
