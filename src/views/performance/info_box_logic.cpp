/*
 * Turns a row kind, colours, memory figures or view sizes into places, mixed colours, edges and
 * texts, with no state kept between calls. A box layout starts from the default grid and is
 * shifted per kind; the right end from InfoBandRight is meant for InfoBandsOf. The edges from
 * MemCompBoundaries come back as the array that MemCompPartAt and MemCompTooltip search, so the
 * mouse is matched against the bar as painted even when the figures have moved on. Colour mixing
 * crosses two byte orders, which the channel helpers keep apart.
 */
#include "views/performance/info_box_logic.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace veyra {

namespace {

// The two groups differ in where red and blue sit: 0x00FF8040 has red 0x40 read as RGB but red
// 0xFF read as ARGB. Using the wrong group swaps red and blue and leaves green right, so the
// mistake is easy to miss on grey colours.
uint32_t RedOfRgb(uint32_t c) { return c & 0xFF; }
uint32_t GreenOfRgb(uint32_t c) { return (c >> 8) & 0xFF; }
uint32_t BlueOfRgb(uint32_t c) { return (c >> 16) & 0xFF; }
uint32_t RedOfArgb(uint32_t c) { return (c >> 16) & 0xFF; }
uint32_t GreenOfArgb(uint32_t c) { return (c >> 8) & 0xFF; }
uint32_t BlueOfArgb(uint32_t c) { return c & 0xFF; }
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// background and fill mixed with `backPercent` percent of the background,
// truncated; in integers so equal channels stay exactly equal.
uint32_t MixPercent(uint32_t background, uint32_t fillArgb, uint32_t backPercent) {
    // `backPercent` must not exceed 100, or the unsigned subtraction wraps. A background channel
    // of 255 over a fill of 0 at 30 percent gives 7650 / 100 = 76.
    auto mix = [backPercent](uint32_t back, uint32_t fill) {
        return (back * backPercent + fill * (100 - backPercent)) / 100;
    };
    return Rgb(mix(RedOfRgb(background), RedOfArgb(fillArgb)), mix(GreenOfRgb(background), GreenOfArgb(fillArgb)),
               mix(BlueOfRgb(background), BlueOfArgb(fillArgb)));
}

// Moves all four edges by the same amounts, so an item keeps its size.
void Shift(InfoItemPlace& item, int dx, int dy) {
    item.place.left += dx;
    item.place.right += dx;
    item.place.top += dy;
    item.place.bottom += dy;
}

// `format` must hold exactly one %lld and no other conversion, and the finished text has to fit
// the 400 characters of the buffer.
std::wstring Format(const wchar_t* format, long long megabytes) {
    wchar_t buffer[400];
    std::swprintf(buffer, std::size(buffer), format, megabytes);
    return buffer;
}

// Cuts towards zero, so 1.9 MB reads as 1 and anything under one megabyte as 0.
long long Megabytes(double bytes) { return static_cast<long long>(bytes / 1048576.0); }

}  // namespace

InfoBoxLayout DefaultInfoBoxLayout() {
    InfoBoxLayout layout{};
    for (int i = 0; i < 6; ++i) {
        // Even items form the left column and odd ones the right: item 3 gets left 80 and top 48.
        const int left = (i % 2) * 80, top = (i / 2) * 48;
        layout[static_cast<size_t>(i)].place = {left, top, left + 80, top + 14};
    }
    layout[kDescriptionItem].place = {215, 0, 395, 90};
    return layout;
}

InfoBoxLayout InfoBoxLayoutFor(uint8_t kind) {
    InfoBoxLayout layout = DefaultInfoBoxLayout();
    switch (kind) {
        case 0:  // processor: processes, threads and handles on one line; up time below
            // Item 4 goes from (0, 96) to (160, 48), beside items 2 and 3; item 5 then takes the
            // place at (0, 96) that item 4 left. The description moves to x 237 to make room for
            // the third count.
            Shift(layout[4], 160, -48);
            Shift(layout[5], -80, 0);
            Shift(layout[kDescriptionItem], 22, 0);
            break;
        case 1:  // memory: the right-hand column needs room for "1234.5 MB"
            // The column goes from x 80 to 110, while the description stays at 215.
            for (int i : {1, 3, 5}) Shift(layout[static_cast<size_t>(i)], 30, 0);
            break;
        case 2:  // disk
            Shift(layout[3], 30, 0);
            Shift(layout[kDescriptionItem], 22, 0);
            layout[2].marker = kMarkerSolid;   // read speed, series A
            layout[3].marker = kMarkerDashed;  // write speed, series B
            break;
        case 3:  // adapter: two items only, so the description comes closer
            // The description lands at x 115. The places of the other items stay as in the default
            // grid.
            Shift(layout[kDescriptionItem], -100, 0);
            layout[0].marker = kMarkerDashed;  // send, series B
            layout[2].marker = kMarkerSolid;   // receive, series A
            break;
        // An unknown kind gets the plain grid without markers.
        default:
            break;
    }
    return layout;
}

InfoItemBands InfoBandsOf(const BoxRect& place, int right) {
    constexpr int kValueTop = 18, kLineStride = 48;
    // Keeps a band from getting a negative width when `right` lies left of the item. For an item
    // at top 48 the caption takes 48 to 66 and the value 66 to 96, where the next line's caption
    // starts, so bands of neighbouring lines touch without overlapping.
    const int edge = std::max(right, place.left);
    return {{place.left, place.top, edge, place.top + kValueTop},
            {place.left, place.top + kValueTop, edge, place.top + kLineStride}};
}

int InfoBandRight(const BoxRect& place, const BoxRect& description, int width) {
    // The description block is not left of itself, so it takes the second branch and reaches to
    // the box's edge, or has zero width in a box narrower than its left.
    return place.left < description.left ? description.left : std::max(width, place.left);
}

std::vector<std::wstring> DescriptionLines(const std::wstring& text) {
    // The cut comes before the split, so the last line can end in the middle of a word.
    const std::wstring copy = text.substr(0, kDescriptionMaxChars);
    std::vector<std::wstring> lines;
    size_t start = 0;
    // After the last piece `start` is one past the size, which ends the loop; `<=` still admits a
    // text ending in a line break, whose empty last piece is dropped. Only kept pieces count
    // towards the limit: "a\n\nb" gives two lines.
    while (start <= copy.size() && lines.size() < static_cast<size_t>(kDescriptionMaxLines)) {
        size_t end = copy.find(L'\n', start);
        if (end == std::wstring::npos) end = copy.size();
        if (end > start) lines.push_back(copy.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

uint32_t MarkerColor(uint32_t line, uint32_t fill) { return (fill >> 24) < (line >> 24) ? line : fill; }

MemCompColors MemCompPartColors(uint32_t background, uint32_t fillArgb) {
    // The percentages are the background's share, so the parts fade towards the background from
    // left to right: over a background channel of 255 a fill of 0 gives 76, 127, 165 and 204.
    return {MixPercent(background, fillArgb, 30), MixPercent(background, fillArgb, 50),
            MixPercent(background, fillArgb, 65), MixPercent(background, fillArgb, 80)};
}

std::vector<int> MemCompBoundaries(const MemoryFigures& m, int x0, int width) {
    // The result has either no entries or four, so a caller must check for empty before copying it
    // into a fixed array.
    if (m.installedBytes == 0) return {};
    const double installed = static_cast<double>(m.installedBytes);
    // Subtracted as doubles, so a total above the installed size comes out negative and is cut to
    // 0 below; in unsigned integers it would wrap to a huge part.
    const double parts[4] = {static_cast<double>(m.installedBytes) - static_cast<double>(m.totalPhysicalBytes),
                             static_cast<double>(m.inUseBytes), m.modifiedBytes, m.standbyBytes};
    const int rightEdge = x0 + width;
    std::vector<int> edges;
    int x = x0;
    // Each edge builds on the one before. With x0 = 10, width = 200 and 16 GB installed, 1 GB
    // reserved is 12.5 pixels, cut to 12, edge 22; 8 GB in use adds 100, edge 122. Pixels lost to
    // truncation end up in the free part at the right.
    for (double part : parts) {
        // A figure read a moment apart from the others can come out negative
        // or too large; a part never runs backwards or past the bar.
        const int w = std::max(0, static_cast<int>(part / installed * width));
        x = std::min(x + w, rightEdge);
        edges.push_back(x);
    }
    return edges;
}

int MemCompPartAt(int x, const std::array<int, 4>& b) {
    // Anything left of the first edge counts as reserved, even a point left of the bar itself.
    if (x < b[0]) return 0;
    for (int edge : b)
        if (x == edge) return -1;
    // The edges ascend, so the first one beyond x names the part. A part of zero width is never
    // reported, as its only pixel is a boundary and was answered above.
    for (int part = 1; part < 4; ++part)
        if (x < b[static_cast<size_t>(part)]) return part;
    return 4;
}

std::wstring MemCompTooltip(int x, const std::array<int, 4>& b, const MemoryFigures& m) {
    const double total = static_cast<double>(m.totalPhysicalBytes);
    switch (MemCompPartAt(x, b)) {
        case 0:
            // Without an installed size there is nothing to subtract the total from, so the text
            // goes without a figure.
            if (m.installedBytes == 0)
                return L"Reserve \nMemory that is reserved for use by\nthe BIOS and\nsome drivers for other peripherals";
            return Format(L"Reserve (%lld MB)\nMemory that is reserved for use by the BIOS and some drivers for other "
                          L"peripherals",
                          Megabytes(static_cast<double>(m.installedBytes) - total));
        case 1:
            return Format(L"In use (%lld MB)\nMemory used by processes,drivers,\nor the operating system",
                          Megabytes(static_cast<double>(m.inUseBytes)));
        case 2:
            return Format(L"Modified (%lld MB)\nMemory whose contents must be\nwritten to disk before it can be "
                          L"used\nfor another purpose",
                          Megabytes(m.modifiedBytes));
        case 3:
            return Format(L"Standby (%lld MB)\nMemory that contains cached data\nand code that is not actively in use",
                          Megabytes(m.standbyBytes));
        case 4:
            // Free memory has no figure of its own; it is the total less the other three. With
            // 16384 MB in total, 6000 in use, 100 modified and 4000 standby it shows 6284 MB.
            return Format(L"Free (%lld MB)\nMemory that is not currently in use,\nand that will be repurposed first "
                          L"when\nprocesses,drivers,or the operating\nsystem need more memory",
                          Megabytes(total - static_cast<double>(m.inUseBytes) - m.modifiedBytes - m.standbyBytes));
        default:
            return {};
    }
}

uint32_t HeatCellColor(uint32_t background, uint32_t fillArgb, float v) {
    // A value outside 0..1 would push a channel below 0 or above 255 and spill into its neighbours
    // when the colour is packed.
    v = std::clamp(v, 0.0f, 1.0f);
    // The fill comes first here, the other way round from MixPercent. A fill of 200 over 101 at v
    // = 0.5 gives 150.
    auto mix = [v](uint32_t fill, uint32_t back) {
        return static_cast<uint32_t>(static_cast<float>(fill) * v + static_cast<float>(back) * (1.0f - v));
    };
    return Rgb(mix(RedOfArgb(fillArgb), RedOfRgb(background)), mix(GreenOfArgb(fillArgb), GreenOfRgb(background)),
               mix(BlueOfArgb(fillArgb), BlueOfRgb(background)));
}

std::vector<BoxRect> HeatCells(int width, int height, int rows, int columns) {
    // At least one row and one column, since both are divisors below.
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    // The remainder of the width goes to the last column: 100 pixels in 3 columns give cells
    // ending at 33, 66 and 100. The remainder of the height stays uncovered: 100 pixels in 3 rows
    // end at 99.
    const int cw = width / columns, ch = height / rows;
    std::vector<BoxRect> cells;
    cells.reserve(static_cast<size_t>(rows * columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            cells.push_back({c * cw, r * ch, c == columns - 1 ? width : c * cw + cw, r * ch + ch});
    return cells;
}

std::wstring HeatCellText(float v) {
    wchar_t buffer[32];
    // Rounded and not limited to 100, unlike the colour: 1.2 reads "120 %".
    std::swprintf(buffer, std::size(buffer), L"%.0f %%", static_cast<double>(v) * 100.0);
    return buffer;
}

HostLayout PerformanceHostLayout(const HostLayoutInput& in) {
    const DpiScale px{in.dpi};
    // Outside the summary view a strip of 50 units at the bottom is kept for the button.
    const int usable = in.summaryView ? in.height : in.height - px(50);
    // The list's client width leaves out its scroll bar, so the bar's width is added once the rows
    // no longer fit.
    const int extra = in.listRowsHeight > in.listClientHeight ? in.scrollBarWidth : 0;
    const int w = in.listClientWidth;
    HostLayout out;
    const int splitterWidth = px(kSplitterWidth), gap = px(3), top = px(12);
    // Beside the list the page starts at the splitter's right edge: at 96 DPI with a 200 pixel
    // list and no scroll bar the splitter spans 203 to 219 and the page begins at 219.
    const int pageLeft = in.summaryView && !in.listBesidePage ? 0 : splitterWidth + w + gap + extra;
    out.page = {pageLeft, 0, in.width, usable};
    const int splitterLeft = extra + w + gap;
    out.splitter = {splitterLeft, top, splitterLeft + splitterWidth, top + usable - px(15)};
    out.list = {gap, top, in.listRight, usable};
    // In the summary view `usable` is the full height, which puts the button below the visible
    // area.
    out.button = {px(115), usable + px(14), px(115) + px(200), usable + px(14) + px(25)};
    return out;
}

}  // namespace veyra
