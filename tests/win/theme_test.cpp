// The null-theme rule: a theme that could not be opened draws and reports
// nothing, so every caller takes its own non-themed path.

#include "framework/handles.h"
#include "framework/theme.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr int kSize = 16;
constexpr uint32_t kBackground = 0x00ABCDEF;

// A 32-bit memory DC whose pixels, colours and selected objects can be
// compared before and after a call.
class ProbeDc {
public:
    ProbeDc() : dc_(::CreateCompatibleDC(nullptr)) {
        bitmap_.reset(fw::CreateTopDownDib(kSize, kSize, &pixels_));
        for (int i = 0; i < kSize * kSize; ++i) pixels_[i] = kBackground;
        old_ = ::SelectObject(dc_.get(), bitmap_.get());
        ::SetTextColor(dc_.get(), RGB(1, 2, 3));
        ::SetBkColor(dc_.get(), RGB(4, 5, 6));
        ::SetBkMode(dc_.get(), OPAQUE);
    }
    ~ProbeDc() { ::SelectObject(dc_.get(), old_); }
    HDC get() const { return dc_.get(); }

    bool Untouched() const {
        ::GdiFlush();
        for (int i = 0; i < kSize * kSize; ++i)
            if (pixels_[i] != kBackground) return false;
        return ::GetTextColor(dc_.get()) == RGB(1, 2, 3) && ::GetBkColor(dc_.get()) == RGB(4, 5, 6) &&
               ::GetBkMode(dc_.get()) == OPAQUE &&
               ::GetCurrentObject(dc_.get(), OBJ_BITMAP) == bitmap_.get();
    }

private:
    fw::UniqueMemoryDc dc_;
    fw::UniqueBitmap bitmap_;
    uint32_t* pixels_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

struct ThemeCase {
    const char* name;
    const wchar_t* classList;
    bool withWindow;  // opened for a list view window rather than for no window
};

void PrintTo(const ThemeCase& c, std::ostream* os) { *os << c.name; }

class NullTheme : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(NullTheme, DrawsAndReportsNothing) {
    const ThemeCase& c = GetParam();
    wintest::PlainWindow list(WS_POPUP | LVS_REPORT, nullptr, 0, WC_LISTVIEWW);
    fw::Theme theme(c.withWindow ? list.get() : nullptr, c.classList);
    ASSERT_FALSE(theme) << "Wine opened this class; pick one it does not provide";
    EXPECT_EQ(theme.get(), nullptr);

    ProbeDc dc;
    const RECT rect{0, 0, kSize, kSize};
    EXPECT_FALSE(theme.DrawBackground(dc.get(), LVP_LISTITEM, LISS_SELECTED, rect));
    SIZE size{-7, -9};
    EXPECT_FALSE(theme.PartSize(dc.get(), TVP_GLYPH, GLPS_OPENED, size));
    COLORREF color = RGB(9, 8, 7);
    EXPECT_FALSE(theme.TextColor(LVP_LISTITEM, LISS_NORMAL, color));

    EXPECT_TRUE(dc.Untouched()) << "a null theme drew into the DC or changed its state";
    EXPECT_EQ(size.cx, -7);
    EXPECT_EQ(size.cy, -9);
    EXPECT_EQ(color, RGB(9, 8, 7));

    COLORREF read = RGB(9, 8, 7);
    EXPECT_FALSE(fw::ReadThemeColor(c.classList, LVP_LISTITEM, LISS_NORMAL, TMT_TEXTCOLOR, read));
    EXPECT_EQ(read, RGB(9, 8, 7));
}

INSTANTIATE_TEST_SUITE_P(
    Themes, NullTheme,
    ::testing::Values(ThemeCase{"ExplorerListView", L"Explorer::ListView", false},
                      ThemeCase{"ExplorerListViewForAWindow", L"Explorer::ListView", true},
                      ThemeCase{"ExplorerTreeView", L"Explorer::TreeView", false}),
    [](const ::testing::TestParamInfo<ThemeCase>& info) { return std::string(info.param.name); });

TEST(NullTheme, DefaultAndClosedThemesAreNull) {
    ProbeDc dc;
    fw::Theme never;
    EXPECT_FALSE(never);
    EXPECT_FALSE(never.DrawBackground(dc.get(), 1, 1, RECT{0, 0, kSize, kSize}));
    fw::Theme closed(nullptr, L"BUTTON");
    closed.Close();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(closed.DrawBackground(dc.get(), BP_PUSHBUTTON, PBS_NORMAL, RECT{0, 0, kSize, kSize}));
    EXPECT_TRUE(dc.Untouched());
}

}  // namespace
