#include "views/tray_logic.h"

#include "views/performance/perf_math.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cwchar>
#include <limits>
#include <string>

namespace veyra {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(TrayBars, BarTopFollowsTheWholePartOfSixteenths) {
    struct Case {
        float sample;
        int top;
    };
    const Case cases[] = {
        {0.0f, 15},            // idle: a one-pixel line on the bottom edge
        {0.03f, 15},           // 0.48 of a pixel is no pixel yet
        {1.0f / 16, 14},       // exactly one sixteenth
        {0.5f, 7},
        {0.999f, 0},           // 15.98: whole part 15
        {1.0f, 0},             // full column (the frame is drawn over the top row)
        {1.7f, 0},             // overload stays inside the icon
        {1e30f, 0},            // and does not overflow on the way
        {-0.03f, 15},          // whole part of -0.48 is 0: still the line
        {-0.1f, 16},           // -1.6: nothing
        {-1.0f, 16},
        {-1e30f, 16},
        {std::numeric_limits<float>::quiet_NaN(), 16},
        {std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrayBarTop(c.sample), c.top) << c.sample;
        EXPECT_GE((TrayBar{1, TrayBarTop(c.sample)}.Height()), 0) << c.sample;
    }
}

TEST(TrayBars, TakesTheFourteenNewestSamplesOldestLeft) {
    std::array<float, kGraphSamples> history{};
    // Older samples would fill the icon if they leaked in.
    for (int i = 0; i < kGraphSamples - kTrayBarCount; ++i) history[static_cast<size_t>(i)] = 1.0f;
    for (int i = 0; i < kTrayBarCount; ++i)
        history[static_cast<size_t>(kGraphSamples - kTrayBarCount + i)] = static_cast<float>(i) / 16.0f;

    const auto bars = TrayBars(history.data());
    for (int i = 0; i < kTrayBarCount; ++i) {
        const TrayBar& bar = bars[static_cast<size_t>(i)];
        EXPECT_EQ(bar.x, i + 1);
        EXPECT_EQ(bar.top, 15 - i) << "bar " << i;
        EXPECT_EQ(bar.Height(), i + 1) << "bar " << i;
    }
}

TEST(TrayIconPixels, FrameBarsInTheColourAndWhiteAboveThem) {
    std::array<float, kGraphSamples> history{};
    // The oldest bar shown is idle: its one-pixel line is row 15, under the frame.
    history[kGraphSamples - kTrayBarCount] = 0.0f;
    history[kGraphSamples - 1] = 1.0f;
    history[kGraphSamples - 2] = 0.5f;
    const uint32_t red = 0x0000FF;  // RGB(255, 0, 0) as a COLORREF
    const TrayPixels pixels = TrayIconPixels(history.data(), red);
    const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * kTrayIconSize + x)]; };
    for (int i = 0; i < kTrayIconSize; ++i) {
        EXPECT_EQ(at(i, 0), kTrayFramePixel);
        EXPECT_EQ(at(i, 15), kTrayFramePixel);
        EXPECT_EQ(at(0, i), kTrayFramePixel);
        EXPECT_EQ(at(15, i), kTrayFramePixel);
    }
    // Column 14, the newest: full from row 1 down; column 13 at half load from row 7.
    for (int y = 1; y < 15; ++y) EXPECT_EQ(at(14, y), 0xFF0000u) << y;
    for (int y = 1; y < 7; ++y) EXPECT_EQ(at(13, y), 0xFFFFFFu) << y;
    for (int y = 7; y < 15; ++y) EXPECT_EQ(at(13, y), 0xFF0000u) << y;
    // An idle column keeps only the line under the frame: white inside.
    for (int y = 1; y < 15; ++y) EXPECT_EQ(at(1, y), 0xFFFFFFu) << y;
}

TEST(TrayIconPixels, WithoutHistoryTheEmptySquare) {
    const TrayPixels pixels = TrayIconPixels(nullptr, 0x0000FF);
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 15; ++x) EXPECT_EQ(pixels[static_cast<size_t>(y * kTrayIconSize + x)], 0xFFFFFFu);
    EXPECT_EQ(pixels[0], kTrayFramePixel);
}

TEST(TrayTip, ShowsBothLoadsWithTwoDecimals) {
    wchar_t tip[kTrayTipCapacity];
    const size_t n = FormatTrayTip(12.345, 67.8, tip, kTrayTipCapacity);
    EXPECT_EQ(std::wstring(tip), L"Quelt Task Manager\nCPU Usage: 12.35%  \nMemory Usage:67.80%");
    EXPECT_EQ(n, std::wcslen(tip));
}

TEST(TrayTip, NeverExceedsTheShellLimit) {
    const double extremes[] = {0.0,  100.0, -0.0,  1e6,  -1e6, 1e300, -1e300,
                               std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                               kNaN, kInf, -kInf};
    for (double cpu : extremes) {
        for (double memory : extremes) {
            // A canary behind the buffer catches a write past its end.
            std::array<wchar_t, kTrayTipCapacity + 1> buffer;
            buffer.fill(L'#');
            const size_t n = FormatTrayTip(cpu, memory, buffer.data(), kTrayTipCapacity);
            EXPECT_LT(n, kTrayTipCapacity) << cpu << " " << memory;
            EXPECT_EQ(buffer[n], L'\0') << cpu << " " << memory;
            EXPECT_EQ(std::wcslen(buffer.data()), n);
            EXPECT_EQ(buffer[kTrayTipCapacity], L'#') << cpu << " " << memory;
            EXPECT_EQ(std::wstring(buffer.data()).rfind(L"Quelt Task Manager\nCPU Usage: ", 0), 0u);
        }
    }
}

TEST(TrayTip, CutsLongTextAtTheCapacity) {
    wchar_t small[8];
    EXPECT_EQ(FormatTrayTip(1, 2, small, 8), 7u);
    EXPECT_EQ(std::wstring(small), L"Quelt T");
    wchar_t none[1] = {L'x'};
    EXPECT_EQ(FormatTrayTip(1, 2, none, 1), 0u);
    EXPECT_EQ(none[0], L'\0');
}

TEST(SummaryFigures, BarsShowWholePercentsLabelsTwoDecimals) {
    struct Case {
        double percent;
        int position;
        const wchar_t* label;
    };
    const Case cases[] = {
        {37.86, 37, L"37.86%"},  {0.0, 0, L"0.00%"},      {99.999, 99, L"100.00%"},
        {100.0, 100, L"100.00%"}, {250.0, 100, L"250.00%"}, {-3.5, 0, L"-3.50%"},
        {0.004, 0, L"0.00%"},    {1e300, 100, nullptr},   {kNaN, 0, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SummaryBarPosition(c.percent), c.position) << c.percent;
        if (c.label) {
            EXPECT_EQ(SummaryPercentText(c.percent), c.label) << c.percent;
        }
    }
    EXPECT_EQ(SummaryPercentText(std::numeric_limits<double>::max()).back(), L'%');
}

TEST(SummaryPlacement, SitsBesideTheTaskbarOnEveryEdge) {
    constexpr int W = 259, H = 311;
    struct Case {
        const char* edge;
        Rect32 work;
        Rect32 taskbar;
        std::optional<Point32> expected;
    };
    const Case cases[] = {
        {"bottom", {0, 0, 1280, 994}, {0, 994, 1280, 1024}, Point32{1280 - W - 9, 994 - H - 9}},
        {"left", {60, 0, 1280, 1024}, {0, 0, 60, 1024}, Point32{60 + 9, 1024 - H - 9}},
        {"right", {0, 0, 1220, 1024}, {1220, 0, 1280, 1024}, Point32{1220 - W - 9, 1024 - H - 9}},
        {"top", {0, 40, 1280, 1024}, {0, 0, 1280, 40}, Point32{1280 - W - 9, 40 + 9}},
        // No taskbar window: its empty rectangle at 0,0 must not pass for one on the left.
        {"none", {0, 0, 1280, 1024}, {0, 0, 0, 0}, std::nullopt},
        // An auto-hidden taskbar leaves the work area whole and touches none of its edges.
        {"auto-hidden", {0, 0, 1280, 1024}, {0, 1022, 1280, 1062}, std::nullopt},
        {"floating", {0, 0, 1280, 1000}, {200, 200, 400, 240}, std::nullopt},
        // A second monitor left of the primary: negative coordinates.
        {"left, negative", {-1860, 0, -640, 1080}, {-1920, 0, -1860, 1080},
         Point32{-1860 + 9, 1080 - H - 9}},
    };
    for (const Case& c : cases) EXPECT_EQ(SummaryPlacement(c.work, c.taskbar, W, H), c.expected) << c.edge;
}

TEST(SummaryPlacement, BottomWinsWhenTheTaskbarTouchesTwoEdges) {
    // A full-height bar on the left whose top happens to equal the work area's
    // bottom cannot be told apart: the first matching edge decides.
    const Rect32 work{100, 0, 1280, 700};
    const Rect32 taskbar{0, 700, 100, 1024};
    EXPECT_EQ(SummaryPlacement(work, taskbar, 200, 100), (Point32{1280 - 200 - 9, 700 - 100 - 9}));
}

TEST(SummaryLink, StripAndAreaAtTheBottomOfTheClientArea) {
    const Rect32 client{0, 0, 243, 272};
    EXPECT_EQ(SummaryLinkStrip(client), (Rect32{0, 222, 243, 272}));
    const Rect32 area = SummaryLinkArea(client);
    EXPECT_EQ(area, (Rect32{80, 237, 163, 257}));
    EXPECT_TRUE(Contains(area, 121, 247));   // the middle of the strip
    EXPECT_FALSE(Contains(area, 40, 247));   // the strip's left margin
    EXPECT_FALSE(Contains(area, 121, 230));  // above the area, still in the strip
    EXPECT_FALSE(Contains(area, 163, 247));  // right edge is exclusive
    EXPECT_TRUE(Contains(area, 80, 237));
}

TEST(SummaryLink, StripAndMarginGrowWithTheDensity) {
    // The 259 x 311 window at 150 % is 389 x 467; its client area here 365 x 408.
    const Rect32 client{0, 0, 365, 408};
    EXPECT_EQ(SummaryLinkStrip(client, 144), (Rect32{0, 333, 365, 408}));
    EXPECT_EQ(SummaryLinkArea(client, 144), (Rect32{120, 356, 245, 385}));
    const Rect32 work{0, 0, 1280, 984};
    const Rect32 taskbar{0, 984, 1280, 1024};
    EXPECT_EQ(SummaryPlacement(work, taskbar, 389, 467, 144), (Point32{1280 - 389 - 14, 984 - 467 - 14}));
    EXPECT_EQ(SummaryPlacement(work, taskbar, 259, 311), (Point32{1280 - 259 - 9, 984 - 311 - 9}));
}

}  // namespace
}  // namespace veyra
