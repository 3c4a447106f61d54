// The scrolling graph drawn into a memory bitmap and read back pixel by pixel:
// cell frames, the grid colour, where samples of 0 and 1 land, series B only
// when asked for, and the phase reset on resize.

#include <gtest/gtest.h>

#include "app/veyra_app.h"
#include "controls/wave_box.h"
#include "framework/com.h"
#include "framework/handles.h"
#include "win_test_support.h"

#include <algorithm>
#include <vector>

namespace {

constexpr COLORREF kWindow = RGB(0xF0, 0xF0, 0xF0);

veyra::GraphColors TestColors() {
    veyra::GraphColors c{};
    c.background = RGB(0xFF, 0xFF, 0xFF);
    c.border = RGB(0x11, 0x7D, 0xBB);
    c.grid = RGB(0x00, 0x00, 0x00);
    c.gridAlpha = 0;  // the grid hidden, so single pixels of the curves can be read
    c.lineA = 0xFF0000FF;  // opaque blue
    c.fillA = 0xFF00FF00;  // opaque green
    c.lineB = 0xFFFF0000;
    c.fillB = 0xFFFF0000;  // opaque red
    return c;
}

// Draws the graph into a top-down 32-bit bitmap and keeps its pixels.
class Picture {
public:
    Picture(CWaveBox& box, int width, int height) : width_(width), height_(height) {
        uint32_t* bits = nullptr;
        fw::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
        fw::UniqueBitmap bitmap(fw::CreateTopDownDib(width, height, &bits));
        fw::SelectGuard select(dc.get(), bitmap.get());
        box.Draw(dc.get(), width, height);
        ::GdiFlush();
        pixels_.assign(bits, bits + static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    COLORREF At(int x, int y) const {
        const uint32_t v = pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    // The first row from the top, in column x, that has `color`; -1 when none.
    int FirstRowOf(int x, COLORREF color) const {
        for (int y = 0; y < height_; ++y)
            if (At(x, y) == color) return y;
        return -1;
    }

private:
    int width_, height_;
    std::vector<uint32_t> pixels_;
};

class WaveBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_.windowColor = kWindow;
        ASSERT_TRUE(box_.Create(parent_.get()));
        box_.SetColors(TestColors());
    }

    CVeyraApp app_;
    fw::GdiplusSession gdiplus_;
    wintest::PlainWindow parent_;
    CWaveBox box_;
};

TEST_F(WaveBoxTest, OneCellIsInsetInsideWindowColourFrames) {
    box_.SetLayout(1, 1);
    Picture p(box_, 200, 100);
    // The cell's own edge and the next ring in the window colour, then the border.
    for (int ring = 0; ring < 2; ++ring) {
        EXPECT_EQ(p.At(ring, 50), kWindow) << ring;
        EXPECT_EQ(p.At(199 - ring, 50), kWindow) << ring;
        EXPECT_EQ(p.At(100, ring), kWindow) << ring;
        EXPECT_EQ(p.At(100, 99 - ring), kWindow) << ring;
    }
    EXPECT_EQ(p.At(2, 50), TestColors().border);
    EXPECT_EQ(p.At(197, 50), TestColors().border);
    EXPECT_EQ(p.At(100, 2), TestColors().border);
}

TEST_F(WaveBoxTest, GridTakesTheBlendedColour) {
    box_.SetLayout(1, 1);
    veyra::GraphColors c = TestColors();
    for (uint8_t alpha : {uint8_t{0}, uint8_t{255}}) {
        c.gridAlpha = alpha;
        box_.SetColors(c);
        Picture p(box_, 200, 104);
        // The first horizontal line: 2 + (104 - 4) / 10 = 12; an empty history leaves it alone.
        EXPECT_EQ(p.At(100, 12), alpha == 0 ? c.background : c.grid) << int(alpha);
    }
}

TEST_F(WaveBoxTest, SamplesOfZeroAndOneAndAbove) {
    box_.SetLayout(1, 1);
    // Inner rectangle 2..198 x 2..98: full samples fill from one pixel below its top.
    std::fill(box_.historyA, box_.historyA + CWaveBox::kSamples, 1.0f);
    Picture full(box_, 200, 100);
    const COLORREF green = RGB(0, 0xFF, 0), blue = RGB(0, 0, 0xFF);
    EXPECT_EQ(full.At(100, 50), green);
    const int top = std::min(full.FirstRowOf(100, blue) == -1 ? 99 : full.FirstRowOf(100, blue),
                             full.FirstRowOf(100, green));
    EXPECT_GE(top, 2);
    EXPECT_LE(top, 3);
    std::fill(box_.historyA, box_.historyA + CWaveBox::kSamples, 5.0f);  // clamped the same
    Picture over(box_, 200, 100);
    EXPECT_EQ(over.At(100, 50), green);
    EXPECT_NE(over.At(100, 1), green);
    std::fill(box_.historyA, box_.historyA + CWaveBox::kSamples, 0.0f);
    Picture empty(box_, 200, 100);
    EXPECT_EQ(empty.At(100, 50), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(empty.FirstRowOf(100, green), -1);
}

TEST_F(WaveBoxTest, SeriesBOnlyWhenShown) {
    box_.SetLayout(1, 1);
    std::fill(box_.historyB, box_.historyB + CWaveBox::kSamples, 0.5f);
    const COLORREF red = RGB(0xFF, 0, 0);
    Picture hidden(box_, 200, 100);
    EXPECT_EQ(hidden.FirstRowOf(100, red), -1);
    box_.showSeriesB = 1;
    Picture shown(box_, 200, 100);
    EXPECT_EQ(shown.At(100, 80), red);
    EXPECT_NE(shown.At(100, 30), red);
}

TEST_F(WaveBoxTest, GridOfEightCellsNumberedRowByRow) {
    box_.SetLayout(2, 4);
    ASSERT_EQ(box_.CellCount(), 8);
    // Cell 5 = row 1, column 1: full.
    std::fill(box_.CellA(5), box_.CellA(5) + CWaveBox::kSamples, 1.0f);
    Picture p(box_, 400, 200);  // cells of 100 x 100
    const COLORREF green = RGB(0, 0xFF, 0);
    EXPECT_EQ(p.At(150, 150), green);
    for (POINT other : {POINT{50, 50}, POINT{150, 50}, POINT{50, 150}, POINT{250, 150}})
        EXPECT_NE(p.At(other.x, other.y), green) << other.x << "," << other.y;
    // Between cells the window colour shows.
    EXPECT_EQ(p.At(100, 150), kWindow);
    EXPECT_EQ(p.At(150, 100), kWindow);
}

TEST_F(WaveBoxTest, PushDropsTheOldestSample) {
    box_.SetLayout(1, 2);
    for (int i = 0; i < CWaveBox::kSamples; ++i) box_.CellA(1)[i] = static_cast<float>(i);
    box_.Push(1, 100.0f, 7.0f);
    EXPECT_EQ(box_.CellA(1)[0], 1.0f);
    EXPECT_EQ(box_.CellA(1)[CWaveBox::kSamples - 2], 60.0f);
    EXPECT_EQ(box_.CellA(1)[CWaveBox::kSamples - 1], 100.0f);
    EXPECT_EQ(box_.CellB(1)[CWaveBox::kSamples - 1], 7.0f);
    EXPECT_EQ(box_.CellA(0)[CWaveBox::kSamples - 1], 0.0f);  // the other cell untouched
}

TEST_F(WaveBoxTest, ResizeResetsTheGridPhase) {
    box_.SetLayout(1, 1);
    ::MoveWindow(box_.hwnd(), 0, 0, 300, 100, FALSE);
    Picture first(box_, 300, 100);
    Picture second(box_, 300, 100);
    EXPECT_GT(box_.gridPhase, 0.0f);
    ::MoveWindow(box_.hwnd(), 0, 0, 320, 100, FALSE);
    EXPECT_EQ(box_.gridPhase, 0.0f);
}

}  // namespace
