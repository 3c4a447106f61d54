#include "views/performance/info_box_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veyra {
namespace {

constexpr uint64_t kMb = 1048576;

// ---- statistics box ------------------------------------------------------------------------

TEST(InfoBoxLayout, EachKindMovesOnlyItsOwnPlacesAndMarksItsRateItems) {
    const InfoBoxLayout base = DefaultInfoBoxLayout();
    EXPECT_EQ(base[0].place, (BoxRect{0, 0, 80, 14}));
    EXPECT_EQ(base[5].place, (BoxRect{80, 96, 160, 110}));
    EXPECT_EQ(base[kDescriptionItem].place, (BoxRect{215, 0, 395, 90}));

    struct Case {
        uint8_t kind;
        std::vector<std::pair<int, BoxRect>> moved;
        std::vector<std::pair<int, uint8_t>> markers;
    };
    const Case cases[] = {
        {0, {{4, {160, 48, 240, 62}}, {5, {0, 96, 80, 110}}, {6, {237, 0, 417, 90}}}, {}},
        {1, {{1, {110, 0, 190, 14}}, {3, {110, 48, 190, 62}}, {5, {110, 96, 190, 110}}}, {}},
        {2, {{3, {110, 48, 190, 62}}, {6, {237, 0, 417, 90}}}, {{2, kMarkerSolid}, {3, kMarkerDashed}}},
        {3, {{6, {115, 0, 295, 90}}}, {{0, kMarkerDashed}, {2, kMarkerSolid}}},
    };
    for (const Case& c : cases) {
        const InfoBoxLayout layout = InfoBoxLayoutFor(c.kind);
        for (int i = 0; i < kInfoBoxItems; ++i) {
            BoxRect expected = base[static_cast<size_t>(i)].place;
            uint8_t marker = kMarkerNone;
            for (const auto& [item, place] : c.moved)
                if (item == i) expected = place;
            for (const auto& [item, m] : c.markers)
                if (item == i) marker = m;
            EXPECT_EQ(layout[static_cast<size_t>(i)].place, expected) << "kind " << int(c.kind) << " item " << i;
            EXPECT_EQ(layout[static_cast<size_t>(i)].marker, marker) << "kind " << int(c.kind) << " item " << i;
        }
    }
}

TEST(InfoBoxBands, ValueBandLiesUnderTheCaptionAndStopsWhereTheDescriptionBegins) {
    // The processor box: no item's band reaches into the description block, and
    // the value band holds the 18-pixel figure drawn 20 pixels below the item's top.
    const InfoBoxLayout layout = InfoBoxLayoutFor(0);
    const BoxRect description = layout[kDescriptionItem].place;
    for (int i = 0; i < kDescriptionItem; ++i) {
        const BoxRect place = layout[static_cast<size_t>(i)].place;
        const InfoItemBands b = InfoBandsOf(place, InfoBandRight(place, description, 400));
        EXPECT_EQ(b.caption.top, place.top) << i;
        EXPECT_EQ(b.caption.bottom, b.value.top) << i;
        EXPECT_LE(b.value.top, place.top + 20) << i;
        EXPECT_GE(b.value.bottom, place.top + 20 + 22) << i;
        EXPECT_LE(b.value.right, description.left) << i;
        EXPECT_GT(b.value.right, place.left) << i;
    }
    // A band to the right of the description reaches the box's edge.
    const BoxRect beyond{300, 0, 380, 14};
    EXPECT_EQ(InfoBandsOf(beyond, InfoBandRight(beyond, description, 400)).value.right, 400);
    // A box narrower than the item's left edge still gives no inverted band.
    EXPECT_GE(InfoBandsOf(beyond, 100).value.right, beyond.left);
}

TEST(InfoBoxDescription, LabelsAndValuesPairLineByLine) {
    const std::wstring labels = L"基准速度:\n插槽:\n内核:\n逻辑处理器:";
    // A value text with a blank line (two breaks in a row) and a trailing break.
    const std::wstring values = L"2.40 GHz\n1\n\n2\n2\n";
    const std::vector<std::wstring> l = DescriptionLines(labels);
    const std::vector<std::wstring> v = DescriptionLines(values);
    ASSERT_EQ(l.size(), 4u);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(l[2], L"内核:");
    EXPECT_EQ(v[2], L"2");  // not the empty piece
    EXPECT_EQ(v[3], L"2");
}

TEST(InfoBoxDescription, LimitsToEightLinesAndTheFirst259Characters) {
    const struct {
        std::wstring text;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"", {}},
        {L"\n\n\n", {}},
        {L"a\nb\nc\nd\ne\nf\ng\nh\ni\nj", {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"}},
        {L"\n\na\n\n\nb", {L"a", L"b"}},
        // Characters past the 259th never show, even on a line of their own.
        {std::wstring(250, L'x') + L"\n" + std::wstring(20, L'y'), {std::wstring(250, L'x'), std::wstring(8, L'y')}},
        {std::wstring(259, L'z') + L"\nlost", {std::wstring(259, L'z')}},
    };
    for (const auto& c : cases) EXPECT_EQ(DescriptionLines(c.text), c.lines) << c.text.size();
}

TEST(InfoBoxMarker, LineWinsOnlyWhenMoreOpaqueThanTheFill) {
    const struct {
        uint32_t line, fill, expected;
    } cases[] = {
        {0xFF4090C0, 0x144090C0, 0xFF4090C0},  // default disk colours: the line
        {0x80112233, 0x80445566, 0x80445566},  // equal alpha: the fill
        {0x10112233, 0xFF445566, 0xFF445566},
        {0x00112233, 0x00445566, 0x00445566},
    };
    for (const auto& c : cases) EXPECT_EQ(MarkerColor(c.line, c.fill), c.expected) << std::hex << c.line;
}

// ---- memory composition bar ------------------------------------------------------------------

TEST(MemCompColors, MixBackgroundWithTheFillsColourIgnoringItsAlpha) {
    // Background white (RGB), fill pure blue in ARGB with an alpha that must not count.
    const MemCompColors c = MemCompPartColors(0x00FFFFFF, 0x140000FF);
    // Red and green: only the background's share of 255; blue stays 255.
    EXPECT_EQ(c.reserved, 0x00FF4C4Cu);  // 0.3 * 255 = 76.5 -> 76
    EXPECT_EQ(c.inUse, 0x00FF7F7Fu);     // 127.5 -> 127
    EXPECT_EQ(c.modified, 0x00FFA5A5u);  // 165.75 -> 165
    EXPECT_EQ(c.standby, 0x00FFCCCCu);   // 204
    // Red of an RGB background sits in the low byte, red of an ARGB fill in the third.
    const MemCompColors red = MemCompPartColors(0x00000000, 0xFFFF0000);
    EXPECT_EQ(red.inUse, 0x0000007Fu);
    const MemCompColors same = MemCompPartColors(0x00643214, 0xFF143264);
    EXPECT_EQ(same.reserved, 0x00643214u);
    EXPECT_EQ(same.standby, 0x00643214u);
}

TEST(MemCompBar, PartWidthsAreTruncatedAndStandbyStopsAtTheEdge) {
    MemoryFigures m;
    m.installedBytes = 1000 * kMb;
    m.totalPhysicalBytes = 990 * kMb;  // 1 % reserved
    m.inUseBytes = 500 * kMb;
    m.modifiedBytes = 33.0 * kMb;
    m.standbyBytes = 200.0 * kMb;
    // W = 300: reserved 3, in use 150, modified 9.9 -> 9, standby 60.
    EXPECT_EQ(MemCompBoundaries(m, 0, 300), (std::vector<int>{3, 153, 162, 222}));
    // The bar's left edge shifts every boundary.
    EXPECT_EQ(MemCompBoundaries(m, 10, 300), (std::vector<int>{13, 163, 172, 232}));

    m.standbyBytes = 900.0 * kMb;  // more than there is room for
    EXPECT_EQ(MemCompBoundaries(m, 0, 300).back(), 300);

    m.installedBytes = 0;  // nothing is drawn
    EXPECT_TRUE(MemCompBoundaries(m, 0, 300).empty());

    // Installed reported below the physical total gives no reserved part, not a negative one.
    m.installedBytes = 900 * kMb;
    m.totalPhysicalBytes = 990 * kMb;
    m.standbyBytes = 0;
    EXPECT_EQ(MemCompBoundaries(m, 0, 300)[0], 0);
}

TEST(MemCompBar, TooltipNamesThePartUnderTheMouse) {
    MemoryFigures m;
    m.installedBytes = 8192 * kMb;
    m.totalPhysicalBytes = 8000 * kMb;
    m.inUseBytes = 3000 * kMb + 12345;  // whole megabytes, truncated
    m.modifiedBytes = 100.0 * kMb;
    m.standbyBytes = 2500.0 * kMb;
    const std::array<int, 4> b{10, 100, 110, 200};
    const struct {
        int x;
        std::wstring text;
    } cases[] = {
        {0,
         L"Reserve (192 MB)\nMemory that is reserved for use by the BIOS and some drivers for other peripherals"},
        {9,
         L"Reserve (192 MB)\nMemory that is reserved for use by the BIOS and some drivers for other peripherals"},
        {10, L""},
        {11, L"In use (3000 MB)\nMemory used by processes,drivers,\nor the operating system"},
        {100, L""},
        {105,
         L"Modified (100 MB)\nMemory whose contents must be\nwritten to disk before it can be used\nfor another "
         L"purpose"},
        {110, L""},
        {150, L"Standby (2500 MB)\nMemory that contains cached data\nand code that is not actively in use"},
        {200, L""},
        {201,
         L"Free (2399 MB)\nMemory that is not currently in use,\nand that will be repurposed first when\nprocesses,"
         L"drivers,or the operating\nsystem need more memory"},
    };
    for (const auto& c : cases) EXPECT_EQ(MemCompTooltip(c.x, b, m), c.text) << "x " << c.x;

    m.installedBytes = 0;
    EXPECT_EQ(MemCompTooltip(5, b, m),
              L"Reserve \nMemory that is reserved for use by\nthe BIOS and\nsome drivers for other peripherals");
}

TEST(MemCompBar, EmptyPartsLeaveOnlyBoundaries) {
    // No reserved and no modified memory: boundaries 0, 120, 120, 180.
    MemoryFigures m;
    m.installedBytes = m.totalPhysicalBytes = 1000 * kMb;
    m.inUseBytes = 400 * kMb;
    m.standbyBytes = 200.0 * kMb;
    const std::vector<int> edges = MemCompBoundaries(m, 0, 300);
    ASSERT_EQ(edges, (std::vector<int>{0, 120, 120, 180}));
    const std::array<int, 4> b{edges[0], edges[1], edges[2], edges[3]};
    EXPECT_EQ(MemCompTooltip(0, b, m), L"");
    EXPECT_EQ(MemCompTooltip(120, b, m), L"");
    EXPECT_EQ(MemCompTooltip(121, b, m).rfind(L"Standby (200 MB)", 0), 0u);
    EXPECT_EQ(MemCompTooltip(299, b, m).rfind(L"Free (400 MB)", 0), 0u);
}

// ---- processor heat grid ----------------------------------------------------------------------

TEST(HeatGrid, CellColourMixesBackgroundAndFillByUse) {
    const uint32_t background = 0x00FFFFFF;  // RGB white
    const uint32_t fill = 0x64114EFF;        // ARGB: red 0x11, green 0x4E, blue 0xFF, alpha ignored
    EXPECT_EQ(HeatCellColor(background, fill, 0.0f), 0x00FFFFFFu);
    EXPECT_EQ(HeatCellColor(background, fill, 1.0f), 0x00FF4E11u);
    // Halfway: (0x11 + 0xFF) / 2 = 0x88, (0x4E + 0xFF) / 2 = 0xA6 (truncated), blue stays.
    EXPECT_EQ(HeatCellColor(background, fill, 0.5f), 0x00FFA688u);
    EXPECT_EQ(HeatCellColor(0x00000000, 0xFF0000FF, 0.25f), 0x003F0000u);
    EXPECT_EQ(HeatCellText(0.5f), L"50 %");
    EXPECT_EQ(HeatCellText(0.0f), L"0 %");
    EXPECT_EQ(HeatCellText(1.0f), L"100 %");
}

TEST(HeatGrid, LastCellOfEachRowReachesTheFullWidth) {
    // Four processors: 2 x 2 over 101 x 61 pixels; cells 50 x 30.
    const std::vector<BoxRect> cells = HeatCells(101, 61, 2, 2);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0], (BoxRect{0, 0, 50, 30}));
    EXPECT_EQ(cells[1], (BoxRect{50, 0, 101, 30}));
    EXPECT_EQ(cells[2], (BoxRect{0, 30, 50, 60}));
    EXPECT_EQ(cells[3], (BoxRect{50, 30, 101, 60}));
    EXPECT_EQ(HeatCells(200, 100, 1, 7).size(), 7u);
    EXPECT_EQ(HeatCells(200, 100, 1, 7).back().right, 200);
    EXPECT_EQ(HeatCells(10, 10, 0, 0).size(), 1u);  // never a division by zero
}

// ---- Performance host view -------------------------------------------------------------------

TEST(PerformanceHost, LayoutLeavesTheButtonStripAndFollowsTheList) {
    HostLayoutInput in;
    in.width = 800;
    in.height = 600;
    in.listClientWidth = 184;
    in.listClientHeight = 538;
    in.listRowsHeight = 5 * 60;
    in.listRight = 190;
    in.scrollBarWidth = 17;
    const HostLayout l = PerformanceHostLayout(in);
    EXPECT_EQ(l.page, (BoxRect{16 + 184 + 3, 0, 800, 550}));
    EXPECT_EQ(l.splitter, (BoxRect{187, 12, 203, 547}));
    EXPECT_EQ(l.list, (BoxRect{3, 12, 190, 550}));
    EXPECT_EQ(l.button, (BoxRect{115, 564, 315, 589}));
}

TEST(PerformanceHost, SizesGrowWithTheDensity) {
    // The same view at 150 %: the list (measured by the system) is 276 wide.
    HostLayoutInput in;
    in.width = 1200;
    in.height = 900;
    in.listClientWidth = 276;
    in.listClientHeight = 813;
    in.listRowsHeight = 450;
    in.listRight = 285;
    in.scrollBarWidth = 26;
    in.dpi = 144;
    const HostLayout l = PerformanceHostLayout(in);
    EXPECT_EQ(l.page, (BoxRect{24 + 276 + 5, 0, 1200, 825}));
    EXPECT_EQ(l.splitter, (BoxRect{281, 18, 305, 820}));
    EXPECT_EQ(l.list, (BoxRect{5, 18, 285, 825}));
    EXPECT_EQ(l.button, (BoxRect{173, 846, 473, 884}));
}

TEST(PerformanceHost, ScrollBarShiftsSplitterAndPageRight) {
    HostLayoutInput in;
    in.width = 800;
    in.height = 400;
    in.listClientWidth = 184;
    in.listClientHeight = 338;
    in.listRight = 190;
    in.scrollBarWidth = 17;
    in.listRowsHeight = 338;  // exactly fits: no bar
    const HostLayout fits = PerformanceHostLayout(in);
    in.listRowsHeight = 339;
    const HostLayout scrolls = PerformanceHostLayout(in);
    EXPECT_EQ(scrolls.page.left - fits.page.left, 17);
    EXPECT_EQ(scrolls.splitter.left - fits.splitter.left, 17);
    EXPECT_EQ(scrolls.list, fits.list);
}

TEST(PerformanceHost, SummaryViewGivesThePageEverythingFromXZero) {
    HostLayoutInput in;
    in.width = 640;
    in.height = 480;
    in.listClientWidth = 184;
    in.listClientHeight = 468;
    in.listRowsHeight = 60;
    in.listRight = 190;
    in.summaryView = true;
    const HostLayout l = PerformanceHostLayout(in);
    EXPECT_EQ(l.page, (BoxRect{0, 0, 640, 480}));  // no strip for the button
    EXPECT_EQ(l.list.bottom, 480);
    EXPECT_EQ(l.button.top, 494);  // below the client: out of sight
}

TEST(PerformanceHost, SummaryViewWithTheListKeepsThePageBesideIt) {
    HostLayoutInput in;
    in.width = 640;
    in.height = 480;
    in.listClientWidth = 184;
    in.listClientHeight = 468;
    in.listRowsHeight = 60;
    in.listRight = 190;
    in.summaryView = true;
    in.listBesidePage = true;
    const HostLayout l = PerformanceHostLayout(in);
    // Same left edge as outside the summary view, the full height below.
    EXPECT_EQ(l.page, (BoxRect{16 + 184 + 3, 0, 640, 480}));
    EXPECT_EQ(l.list, (BoxRect{3, 12, 190, 480}));
    // Outside the summary view the list is always beside the page.
    in.summaryView = false;
    EXPECT_EQ(PerformanceHostLayout(in).page.left, l.page.left);
}

TEST(Splitter, KeepsTheListAndThePageUsable) {
    struct Case {
        int proposedLeft, listLeft, pageRight, expectedLeft;
    };
    for (const Case& c : std::vector<Case>{
             {200, 3, 800, 200},                                     // within range: unchanged
             {900, 3, 800, 800 - kMinPageWidth - 16},                // past the right edge
             {-300, 3, 800, 3 + kMinItemListWidth},                  // past the left edge
             {300, 3, 3 + kMinItemListWidth + 16 + 100, 3 + kMinItemListWidth},  // too narrow: list wins
         }) {
        const BoxRect r = KeepSplitterInRange({c.proposedLeft, 12, c.proposedLeft + 16, 500}, c.listLeft, c.pageRight);
        EXPECT_EQ(r, (BoxRect{c.expectedLeft, 12, c.expectedLeft + 16, 500})) << "proposed " << c.proposedLeft;
    }
}

TEST(Splitter, DragMovesOnlySideways) {
    // Dragged 40 right and 30 down: the vertical part is taken back.
    const BoxRect pinned = PinSplitter({240, 150, 256, 700}, 120, 650);
    EXPECT_EQ(pinned, (BoxRect{240, 120, 256, 645}));

    BoxRect list{3, 12, 190, 550}, page{203, 0, 800, 550};
    FollowSplitter({230, 12, 246, 547}, list, page);
    EXPECT_EQ(list, (BoxRect{3, 12, 230, 550}));
    EXPECT_EQ(page, (BoxRect{246, 0, 800, 550}));
}

}  // namespace
}  // namespace veyra
