/*
 * Checks the colour conversions, texts and dialog layout behind a list of graph colours, and the
 * marker arithmetic of a colour picking box. A GraphColors field is shown through ConfCellText,
 * handed to the editor as ArgbBytes by EditorColorForColumn and written back by StoreEditorColor.
 * Plain colours keep red in the low byte, while line and fill colours keep alpha in the high byte
 * and blue in the low one. In the colour box, ColorBoxFor places the markers for a colour,
 * PressColorBox moves the marker that belongs to the area hit, and the channel values are read
 * back from the marker positions.
 */
#include "conf/color_box_math.h"
#include "conf/conf_colors.h"

#include <gtest/gtest.h>

#include <string>

namespace veyra {

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in veyra itself and
// not in the unnamed namespace below. The channels are widened to int because a stream writes a
// byte-sized integer as a character.
void PrintTo(const ArgbBytes& c, std::ostream* os) {
    *os << "ARGB(" << int{c.alpha} << "," << int{c.red} << "," << int{c.green} << ","
        << int{c.blue} << ")";
}
void PrintTo(const BoxPoint& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }

namespace {

// The CPU set of a first start.
GraphColors CpuDefaults() { return MakeDefaultSettings().graphColors[kGraphCpu]; }

// Every field different in every byte, so a swapped byte or field shows.
GraphColors Distinct() {
    GraphColors c{};
    c.background = 0x00030201;  // red 1, green 2, blue 3
    c.border = 0x00131211;
    c.grid = 0x00232221;
    c.gridAlpha = 0x24;
    // From here the byte order is the reverse of the plain colours above, so code that treats both
    // kinds alike gives a visibly wrong value.
    c.lineA = 0x34333231;  // alpha 0x34, red 0x33, green 0x32, blue 0x31
    c.fillA = 0x44434241;
    c.lineB = 0x54535251;
    c.fillB = 0x64636261;
    return c;
}

TEST(ConfColors, ColumnsAndRowsOfTheList) {
    const wchar_t* captions[] = {L"Item",  L"Background", L"Border", L"Grid",
                                 L"LineA", L"FillA",      L"LineB",  L"FillB"};
    // The captions array has eight entries and is indexed up to kConfColumnCount, so a new column
    // needs an entry here too.
    for (int i = 0; i < kConfColumnCount; ++i) {
        EXPECT_EQ(std::wstring(ConfColumnAt(i).caption), captions[i]);
        EXPECT_EQ(ConfColumnAt(i).width, i == 0 ? 90 : 125) << i;
    }
    EXPECT_EQ(std::wstring(ConfRowName(kGraphCpu)), L"CPU");
    EXPECT_EQ(std::wstring(ConfRowName(kGraphMemory)), L"Memory");
    EXPECT_EQ(std::wstring(ConfRowName(kGraphDisk)), L"Disk");
    EXPECT_EQ(std::wstring(ConfRowName(kGraphNetwork)), L"Network");
}

TEST(ConfColors, TextsRedFirstAndAlphaFirst) {
    EXPECT_EQ(RgbText(0x00000000), L"RGB(0,0,0)");
    EXPECT_EQ(RgbText(0x00FFFFFF), L"RGB(255,255,255)");
    EXPECT_EQ(RgbText(0x00BB7D11), L"RGB(17,125,187)");  // COLORREF: red in the low byte
    EXPECT_EQ(RgbText(0xFF0000FF), L"RGB(255,0,0)");     // a stray high byte is not shown
    EXPECT_EQ(ArgbText({255, 17, 125, 187}), L"ARGB(255,17,125,187)");
    EXPECT_EQ(ArgbText({0, 0, 0, 0}), L"ARGB(0,0,0,0)");
}

// The Item column holds no colour and gives an empty text. Background and border show three
// numbers, the grid takes its first number from the separate gridAlpha field, and the line and
// fill columns carry their own alpha.
TEST(ConfColors, CellTextsOfTheDefaultCpuRow) {
    const GraphColors cpu = CpuDefaults();
    const std::wstring expected[] = {
        L"",
        L"RGB(255,255,255)",
        L"RGB(17,125,187)",
        L"ARGB(48,17,125,187)",  // gridAlpha 0x30 before the grid colour
        L"ARGB(255,17,125,187)",
        L"ARGB(20,17,125,187)",
        L"ARGB(255,17,125,187)",
        L"ARGB(16,17,125,187)",
    };
    for (int column = 0; column < kConfColumnCount; ++column)
        EXPECT_EQ(ConfCellText(cpu, column), expected[column]) << column;
}

// Background and border have no alpha of their own and reach the editor as opaque, with alpha 255.
// The Item column and indexes outside the list, 8 and -1 here, give four zeros instead of reading
// some other field.
TEST(ConfColors, EditorStartsWithTheColumnsBytes) {
    const GraphColors c = Distinct();
    struct Case {
        int column;
        ArgbBytes expected;
    };
    const Case cases[] = {
        {kConfColumnItem, {0, 0, 0, 0}},
        {kConfColumnBackground, {255, 1, 2, 3}},
        {kConfColumnBorder, {255, 0x11, 0x12, 0x13}},
        {kConfColumnGrid, {0x24, 0x21, 0x22, 0x23}},
        {kConfColumnLineA, {0x34, 0x33, 0x32, 0x31}},
        {kConfColumnFillA, {0x44, 0x43, 0x42, 0x41}},
        {kConfColumnLineB, {0x54, 0x53, 0x52, 0x51}},
        {kConfColumnFillB, {0x64, 0x63, 0x62, 0x61}},
        {8, {0, 0, 0, 0}},
        {-1, {0, 0, 0, 0}},
    };
    for (const Case& k : cases) EXPECT_EQ(EditorColorForColumn(c, k.column), k.expected) << k.column;
}

TEST(ConfColors, EditorResultGoesIntoOneFieldOnly) {
    // Stored as a plain colour these bytes become 0x00C3B2A1, and as a line or fill colour
    // 0x80A1B2C3.
    const ArgbBytes picked{0x80, 0xA1, 0xB2, 0xC3};
    struct Case {
        int column;
        // The expected return value: false means that the column takes no colour and the set must
        // stay as it was.
        bool stored;
        GraphColors expected;
    };
    // Builds the expected set from Distinct() with one change, so comparing whole sets also
    // catches a write to a neighbouring field.
    auto with = [](auto change) {
        GraphColors c = Distinct();
        change(c);
        return c;
    };
    const Case cases[] = {
        {kConfColumnItem, false, Distinct()},
        // The plain colours drop the alpha.
        {kConfColumnBackground, true, with([](GraphColors& c) { c.background = 0x00C3B2A1; })},
        {kConfColumnBorder, true, with([](GraphColors& c) { c.border = 0x00C3B2A1; })},
        // The grid splits into its colour and its blend weight.
        {kConfColumnGrid, true, with([](GraphColors& c) {
             c.grid = 0x00C3B2A1;
             c.gridAlpha = 0x80;
         })},
        {kConfColumnLineA, true, with([](GraphColors& c) { c.lineA = 0x80A1B2C3; })},
        {kConfColumnFillA, true, with([](GraphColors& c) { c.fillA = 0x80A1B2C3; })},
        {kConfColumnLineB, true, with([](GraphColors& c) { c.lineB = 0x80A1B2C3; })},
        {kConfColumnFillB, true, with([](GraphColors& c) { c.fillB = 0x80A1B2C3; })},
        {8, false, Distinct()},
    };
    for (const Case& k : cases) {
        GraphColors c = Distinct();
        EXPECT_EQ(StoreEditorColor(c, k.column, picked), k.stored) << k.column;
        EXPECT_EQ(c, k.expected) << k.column;
    }
}

TEST(ConfColors, EveryColumnSurvivesTheEditorUnchanged) {
    // Opening the editor and pressing OK without a change must not alter a colour.
    for (int column = kConfColumnBackground; column < kConfColumnCount; ++column) {
        GraphColors c = CpuDefaults();
        // The loop leaves out the Item column, for which StoreEditorColor returns false.
        // Background and border survive because the alpha of 255 added for the editor is dropped
        // again on storing.
        ASSERT_TRUE(StoreEditorColor(c, column, EditorColorForColumn(c, column)));
        EXPECT_EQ(c, CpuDefaults()) << column;
    }
}

// The alpha of 100 is lost on storing: 10, 20, 30 become 0x0A, 0x14, 0x1E with red lowest, and the
// editor starts at alpha 255 the next time.
TEST(ConfColors, BorderWithTransparencyKeepsNoAlpha) {
    GraphColors c = CpuDefaults();
    StoreEditorColor(c, kConfColumnBorder, {100, 10, 20, 30});
    EXPECT_EQ(c.border, 0x001E140Au);
    EXPECT_EQ(ConfCellText(c, kConfColumnBorder), L"RGB(10,20,30)");
    EXPECT_EQ(EditorColorForColumn(c, kConfColumnBorder), (ArgbBytes{255, 10, 20, 30}));
}

TEST(ConfColors, ByteTextOfAnEdit) {
    struct Case {
        const wchar_t* text;
        // An empty value means that the text is refused.
        std::optional<uint8_t> expected;
    };
    // Spaces around the number and leading zeros are accepted; signs, hex notation, inner spaces
    // and values above 255 are not. The last text exceeds even 64 bits, so it must be refused and
    // not wrap into a small number.
    const Case cases[] = {
        {L"0", 0},       {L"255", 255},    {L"7", 7},         {L"007", 7},
        {L" 42 ", 42},   {L"256", {}},     {L"300", {}},      {L"", {}},
        {L"  ", {}},     {L"-1", {}},      {L"+1", {}},       {L"12a", {}},
        {L"1 2", {}},    {L"0x10", {}},    {L"99999999999999999999", {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ParseByteText(cases[i].text), cases[i].expected) << "case " << i;
    // What ByteText writes, ParseByteText must read back, tried at the edges of one, two and three
    // digits.
    for (int v : {0, 9, 10, 99, 100, 255}) EXPECT_EQ(ParseByteText(ByteText(static_cast<uint8_t>(v))), v);
}

TEST(ConfLayout, ButtonsListAndPictureFollowTheClientArea) {
    // The arguments are the client size, the button size and the picture size. Buttons are placed
    // from the right edge with a margin of 15: Cancel starts at 710, OK spans 620 to 695 and Apply
    // 530 to 605.
    const ConfLayout l = LayoutConfDialog(800, 400, 75, 23, 180, 120);
    EXPECT_EQ(l.cancel, (Rect32{800 - 75 - 15, 400 - 23 - 15, 800 - 15, 400 - 15}));
    EXPECT_EQ(l.ok, (Rect32{800 - 150 - 30, 362, 800 - 75 - 30, 385}));
    EXPECT_EQ(l.apply, (Rect32{800 - 225 - 45, 362, 800 - 150 - 45, 385}));
    // The list ends at 347, one margin above the buttons, whose top is at 362.
    EXPECT_EQ(l.list, (Rect32{15, 145, 785, 400 - 30 - 23}));
    EXPECT_EQ(l.picture, (Rect32{620, 0, 800, 120}));
    // Buttons never overlap one another and keep the OK button's size.
    EXPECT_EQ(l.apply.right + 15, l.ok.left);
    EXPECT_EQ(l.ok.right + 15, l.cancel.left);
}

TEST(ConfLayout, MarginsAndListTopGrowWithTheDensity) {
    // 150 %: the template's texts above the list are half as high again, and so is the gap.
    const ConfLayout l = LayoutConfDialog(1200, 600, 113, 35, 270, 180, 144);
    // The margin of 15 grows to 22.5 and is rounded up to 23; the list top of 145 becomes 217.5
    // and then 218. Button and picture sizes are used as passed in, without being scaled again.
    EXPECT_EQ(l.cancel, (Rect32{1200 - 113 - 23, 600 - 35 - 23, 1200 - 23, 600 - 23}));
    EXPECT_EQ(l.ok.right + 23, l.cancel.left);
    EXPECT_EQ(l.apply.right + 23, l.ok.left);
    EXPECT_EQ(l.list, (Rect32{23, 218, 1177, 600 - 46 - 35}));
    EXPECT_EQ(l.picture, (Rect32{930, 0, 1200, 180}));
}

// ---- colour box -------------------------------------------------------------

TEST(ColorBox, HitTestingTakesSquareThenRedThenAlpha) {
    struct Case {
        BoxPoint p;
        BoxArea expected;
    };
    // The square covers 1 to 255 on both axes. The red bar spans x 277 to 296 and the alpha bar y
    // 277 to 296, each running from 1 to 255 along its length; the gaps between them belong to no
    // area.
    const Case cases[] = {
        {{1, 1}, BoxArea::kSquare},      {{255, 255}, BoxArea::kSquare},
        {{256, 100}, BoxArea::kNone},    {{0, 100}, BoxArea::kNone},
        {{100, 256}, BoxArea::kNone},    {{277, 1}, BoxArea::kRedBar},
        {{296, 255}, BoxArea::kRedBar},  {{297, 10}, BoxArea::kNone},
        {{280, 0}, BoxArea::kNone},      {{280, 256}, BoxArea::kNone},
        {{1, 277}, BoxArea::kAlphaBar},  {{255, 296}, BoxArea::kAlphaBar},
        {{256, 280}, BoxArea::kNone},    {{100, 297}, BoxArea::kNone},
        {{270, 270}, BoxArea::kNone},
    };
    for (const Case& k : cases)
        EXPECT_EQ(HitTestColorBox(k.p), k.expected) << k.p.x << "," << k.p.y;
}

// Red is 255 minus the marker's y, and a press reaches only y 1 to 255, which gives 254 down to 0.
TEST(ColorBox, TopOfTheRedBarPicks254) {
    ColorBoxState s = ColorBoxFor(255, 0, 0, 0);
    ASSERT_EQ(PressColorBox(s, {285, 1}), BoxArea::kRedBar);
    EXPECT_EQ(SquareRed(s), 254);
    ASSERT_EQ(PressColorBox(s, {285, 255}), BoxArea::kRedBar);
    EXPECT_EQ(SquareRed(s), 0);
    // 255 is only reached by typing it.
    MoveRedMarker(s, 255);
    // Row 0 lies outside the pressable bar, so only MoveRedMarker puts the marker there.
    EXPECT_EQ(s.redPoint.y, 0);
    EXPECT_EQ(SquareRed(s), 255);
}

TEST(ColorBox, SquareCornerPicksBlue0Green255) {
    ColorBoxState s = ColorBoxFor(255, 77, 0, 0);
    ASSERT_EQ(PressColorBox(s, {1, 1}), BoxArea::kSquare);
    const BoxPoint at = SquareSamplePoint(s);
    // Marker coordinates start at 1 and bitmap coordinates at 0, so the press at (1, 1) samples
    // column 0 and row 0. Blue grows with the column and green falls with the row.
    EXPECT_EQ(at, (BoxPoint{0, 0}));
    const uint32_t picked = SquarePixel(SquareRed(s), at.x, at.y);
    EXPECT_EQ(picked & 0xFF, 77u);          // red from the bar
    EXPECT_EQ(picked >> 8 & 0xFF, 255u);    // green
    EXPECT_EQ(picked >> 16 & 0xFF, 0u);     // blue
}

TEST(ColorBox, SamplePointIsClampedToTheBitmap) {
    struct Case {
        BoxPoint marker;
        BoxPoint expected;
    };
    // One is subtracted from each coordinate before clamping to 0..255: 300 gives 299 and then
    // 255, while -5 gives 0.
    const Case cases[] = {
        {{256, 1}, {255, 0}},  // the initial marker: blue 255, green 255
        {{0, 0}, {0, 0}},      {{300, 300}, {255, 255}}, {{-5, 128}, {0, 127}},
    };
    for (const Case& k : cases) {
        ColorBoxState s;
        s.squarePoint = k.marker;
        EXPECT_EQ(SquareSamplePoint(s), k.expected);
    }
}

TEST(ColorBox, MarkersOfAColourReadBackAsThatColour) {
    for (int v : {0, 1, 128, 254, 255}) {
        const auto b = static_cast<uint8_t>(v);
        // Green gets the complement, which never equals b because 255 is odd, so a swap of green
        // with red or blue shows for every value tried.
        const ColorBoxState s = ColorBoxFor(b, b, static_cast<uint8_t>(255 - b), b);
        EXPECT_EQ(s.pickedAlpha, b);
        EXPECT_EQ(s.alphaPoint.x, v + 1);
        EXPECT_EQ(SquareRed(s), b);
        EXPECT_EQ(MarkerGreen(s), 255 - b);
        EXPECT_EQ(MarkerBlue(s), b);
        const BoxPoint at = SquareSamplePoint(s);
        EXPECT_EQ(SquarePixel(SquareRed(s), at.x, at.y), s.pickedColor) << v;
    }
}

TEST(ColorBox, AlphaBarPressSetsPickedAlpha) {
    ColorBoxState s = ColorBoxFor(0, 0, 0, 0);
    ASSERT_EQ(PressColorBox(s, {129, 285}), BoxArea::kAlphaBar);
    // Alpha is the marker's x minus 1, so presses from x 1 to 255 give 0 to 254.
    EXPECT_EQ(s.pickedAlpha, 128);
    EXPECT_EQ(s.alphaPoint, (BoxPoint{129, 285}));
    // A press outside every area moves nothing.
    const ColorBoxState before = s;
    EXPECT_EQ(PressColorBox(s, {270, 270}), BoxArea::kNone);
    EXPECT_EQ(s.squarePoint, before.squarePoint);
    EXPECT_EQ(s.redPoint, before.redPoint);
    EXPECT_EQ(s.alphaPoint, before.alphaPoint);
}

TEST(ColorBox, RedBarRunsFromRedAtTheTop) {
    // The first argument is the row, and red is 255 minus it. Green 10 and blue 20 pass through as
    // 0x0A and 0x14.
    EXPECT_EQ(RedBarPixel(0, 10, 20), 0x00140AFFu);
    EXPECT_EQ(RedBarPixel(255, 10, 20), 0x00140A00u);
    EXPECT_EQ(SquarePixel(9, 0, 255), 0x00000009u);
    EXPECT_EQ(SquarePixel(9, 255, 0), 0x00FFFF09u);
}

TEST(ColorBox, RingColourByBrightness) {
    struct Case {
        uint32_t color;
        bool black;
    };
    // The ring is black when the mean of the three channels is above 128. For 0x00818080 the sum
    // is 385 against a limit of 384; an integer mean would cut 128.33 down to 128 and miss it.
    const Case cases[] = {
        {0x00C8C8C8, true},   // RGB(200,200,200)
        {0x00141414, false},  // RGB(20,20,20)
        {0x00808080, false},  // mean exactly 128 is not above it
        {0x00818080, true},   // mean 128.33
        {0x000000FF, false},  // pure red is dark on average
        {0x00FFFFFF, true},
        {0xFF000000, false},  // a stray high byte does not count
    };
    for (const Case& k : cases) EXPECT_EQ(MarkerRingIsBlack(k.color), k.black) << std::hex << k.color;
}

TEST(ColorBox, CheckerboardOfFivePixelSquares) {
    // Column 0 stands apart: the squares cover x 1 to 5, 6 to 10 and so on, while rows start at 0
    // with 0 to 4.
    EXPECT_FALSE(CheckerIsGrey(0, 0));
    EXPECT_TRUE(CheckerIsGrey(1, 0));
    EXPECT_TRUE(CheckerIsGrey(5, 4));
    EXPECT_FALSE(CheckerIsGrey(6, 0));
    EXPECT_TRUE(CheckerIsGrey(11, 0));
    EXPECT_TRUE(CheckerIsGrey(251, 10));
    EXPECT_TRUE(CheckerIsGrey(6, 5));
    EXPECT_TRUE(CheckerIsGrey(10, 9));
    EXPECT_FALSE(CheckerIsGrey(1, 5));
    // Rows 19 and 9 fall in square rows 3 and 1, two apart, so the pattern has to repeat.
    EXPECT_TRUE(CheckerIsGrey(255, 19) == CheckerIsGrey(255, 9));
}

}  // namespace
}  // namespace veyra
