// The null-theme rule: a theme that could not be opened draws and reports
// nothing, so every caller takes its own non-themed path.

#include "controls/theme_rects.h"
#include "framework/handles.h"
#include "framework/theme.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Checks fw::Theme and the part-drawing helpers both with and without an open theme. ProbeDc and
// Canvas each select a bitmap filled with kBackground into a memory DC, so a test can let the code
// draw and then look for changed pixels directly in memory. The NullTheme tests expect false from
// each call on a null theme, with the out parameters and the DC left as they were. ThemedParts
// chooses its checks at run time: if the class opens, the changed pixels must lie in the box
// worked out from the part's own size, and if not, none may change.
constexpr int kSize = 16;
// Compared as a whole 32-bit value, so a drawing that alters only the top byte of a pixel counts
// as a change as well.
constexpr uint32_t kBackground = 0x00ABCDEF;

// A 32-bit memory DC whose pixels, colours and selected objects can be
// compared before and after a call.
class ProbeDc {
public:
    ProbeDc() : dc_(::CreateCompatibleDC(nullptr)) {
        // pixels_ receives the address of the bitmap's own memory, so it is valid only while
        // bitmap_ lives and is never freed by itself.
        bitmap_.reset(fw::CreateTopDownDib(kSize, kSize, &pixels_));
        for (int i = 0; i < kSize * kSize; ++i) pixels_[i] = kBackground;
        old_ = ::SelectObject(dc_.get(), bitmap_.get());
        ::SetTextColor(dc_.get(), RGB(1, 2, 3));
        ::SetBkColor(dc_.get(), RGB(4, 5, 6));
        ::SetBkMode(dc_.get(), OPAQUE);
    }
    // bitmap_ is declared after dc_ and so destroyed before it. GDI does not delete a bitmap that
    // is still selected into a DC, so the old one has to go back in first.
    ~ProbeDc() { ::SelectObject(dc_.get(), old_); }
    HDC get() const { return dc_.get(); }

    // GDI may batch drawing calls, so they are flushed before the pixels are read from memory. The
    // expected colours and mode are the ones the constructor set; change both places together.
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

// googletest finds this overload by the argument's type and prints the case name in its messages
// instead of the struct's raw bytes.
void PrintTo(const ThemeCase& c, std::ostream* os) { *os << c.name; }

class NullTheme : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(NullTheme, DrawsAndReportsNothing) {
    const ThemeCase& c = GetParam();
    // Created for every case, so the cases differ only in the handle that the theme is opened
    // with.
    wintest::PlainWindow list(WS_POPUP | LVS_REPORT, nullptr, 0, WC_LISTVIEWW);
    fw::Theme theme(c.withWindow ? list.get() : nullptr, c.classList);
    // Fatal, because the checks below describe a null theme only and mean nothing for one that
    // opened.
    ASSERT_FALSE(theme) << "Wine opened this class; pick one it does not provide";
    EXPECT_EQ(theme.get(), nullptr);

    ProbeDc dc;
    const RECT rect{0, 0, kSize, kSize};
    EXPECT_FALSE(theme.DrawBackground(dc.get(), LVP_LISTITEM, LISS_SELECTED, rect));
    // Odd starting values show any write to the out parameter, including one that merely clears it
    // to zero.
    SIZE size{-7, -9};
    EXPECT_FALSE(theme.PartSize(dc.get(), TVP_GLYPH, GLPS_OPENED, size));
    COLORREF color = RGB(9, 8, 7);
    EXPECT_FALSE(theme.TextColor(LVP_LISTITEM, LISS_NORMAL, color));

    EXPECT_TRUE(dc.Untouched()) << "a null theme drew into the DC or changed its state";
    EXPECT_EQ(size.cx, -7);
    EXPECT_EQ(size.cy, -9);
    EXPECT_EQ(color, RGB(9, 8, 7));

    // This function takes the class list itself instead of an opened theme, and must leave its out
    // parameter alone in the same way.
    COLORREF read = RGB(9, 8, 7);
    EXPECT_FALSE(fw::ReadThemeColor(c.classList, LVP_LISTITEM, LISS_NORMAL, TMT_TEXTCOLOR, read));
    EXPECT_EQ(read, RGB(9, 8, 7));
}

// The last argument turns each case name into the test's suffix, as in
// Themes/NullTheme.DrawsAndReportsNothing/ExplorerTreeView, so names must be unique and free of
// spaces.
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
    // Whether or not this class opens on the running system, the theme must be null after Close().
    fw::Theme closed(nullptr, L"BUTTON");
    closed.Close();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(closed.DrawBackground(dc.get(), BP_PUSHBUTTON, PBS_NORMAL, RECT{0, 0, kSize, kSize}));
    EXPECT_TRUE(dc.Untouched());
}

// ---- parts at their own size ------------------------------------------------------

// A white 32-bit canvas and the box around every pixel a drawing changed.
class Canvas {
public:
    Canvas(int width, int height)
        : width_(width), height_(height), dc_(::CreateCompatibleDC(nullptr)) {
        bitmap_.reset(fw::CreateTopDownDib(width, height, &pixels_));
        for (int i = 0; i < width * height; ++i) pixels_[i] = kBackground;
        old_ = ::SelectObject(dc_.get(), bitmap_.get());
    }
    ~Canvas() { ::SelectObject(dc_.get(), old_); }
    HDC get() const { return dc_.get(); }
    // Empty (all 0) when nothing changed.
    RECT Changed() const {
        ::GdiFlush();
        // Starts inside out so that the first changed pixel sets all four edges. A single change
        // at (3, 5) on a 40 x 40 canvas gives {3, 5, 4, 6}, with right and bottom exclusive as
        // usual for a RECT.
        RECT box{width_, height_, 0, 0};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (pixels_[y * width_ + x] != kBackground) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        // Any changed pixel makes right at least 1, so 0 can only mean that none was found.
        return box.right == 0 ? RECT{} : box;
    }

private:
    int width_, height_;
    fw::UniqueMemoryDc dc_;
    fw::UniqueBitmap bitmap_;
    uint32_t* pixels_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Shared edges count as inside. An all-zero inner rectangle also passes when outer starts at 0,0,
// which is why the test checks for emptiness first.
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// A glyph drawn into a row's square and a sort arrow drawn over a whole column
// take the size the theme gives the part, not the rectangle they are given.
// Wine opens neither "Explorer::TreeView" nor always the plain classes; a
// class it cannot open must draw nothing (the callers then draw their own).
TEST(ThemedParts, GlyphAndSortArrowKeepTheirOwnSize) {
    struct Case {
        const char* what;
        const wchar_t* classList;
        // Selects the helper under test. For the arrow, part and state serve only to ask the theme
        // for the size, as DrawSortArrow is not given them.
        bool sortArrow;
        int part, state;
        RECT area;
    };
    const Case cases[] = {
        {"tree glyph in a 40 px square",
         L"TREEVIEW",
         false,
         TVP_GLYPH,
         GLPS_CLOSED,
         {0, 0, 40, 40}},
        {"explorer tree glyph",
         L"Explorer::TreeView",
         false,
         TVP_GLYPH,
         GLPS_OPENED,
         {0, 0, 40, 40}},
        {"sort arrow over a 160 px column",
         L"HEADER",
         true,
         HP_HEADERSORTARROW,
         HSAS_SORTEDUP,
         {0, 0, 160, 40}},
    };
    for (const Case& c : cases) {
        fw::Theme theme(nullptr, c.classList);
        // Right and bottom serve as width and height, which holds because every area starts at
        // 0,0.
        Canvas canvas(c.area.right, c.area.bottom);
        const auto draw = [&] {
            return c.sortArrow
                       ? veyra::DrawSortArrow(theme, canvas.get(), true, c.area, 10)
                       : veyra::DrawPartCentred(theme, canvas.get(), c.part, c.state, c.area);
        };
        if (!theme) {
            EXPECT_FALSE(draw()) << c.what;
            const RECT changed = canvas.Changed();
            EXPECT_TRUE(::IsRectEmpty(&changed)) << c.what;
            continue;
        }
        SIZE size{};
        ASSERT_TRUE(theme.PartSize(canvas.get(), c.part, c.state, size)) << c.what;
        // The 10 must equal the one passed to DrawSortArrow above, or the expected box and the
        // drawing would follow different inputs.
        const veyra::PartBox box =
            c.sortArrow ? veyra::SortArrowBox(veyra::BoxOf(c.area), size.cx, size.cy, 10)
                        : veyra::CentredPart(veyra::BoxOf(c.area), size.cx, size.cy);
        ASSERT_TRUE(draw()) << c.what;
        const RECT changed = canvas.Changed();
        EXPECT_FALSE(::IsRectEmpty(&changed)) << c.what << ": nothing drawn";
        EXPECT_TRUE(Inside(changed, veyra::RectOf(box)))
            << c.what << ": drawn " << changed.left << "," << changed.top << "-" << changed.right
            << "," << changed.bottom << " outside the part's " << size.cx << "x" << size.cy
            << " box at " << box.left << "," << box.top;
    }
}

}  // namespace
