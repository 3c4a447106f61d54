// The arithmetic behind the statistics box, the memory composition bar, the
// processor heat grid and the Performance host view: item places, marker and
// part colours, part widths, tooltip texts and the host's layout. Pure C++:
// no Windows headers.
//
// Colours: "RGB" values are 0x00BBGGRR as GDI takes them, "ARGB" values
// 0xAARRGGBB as GDI+ takes them.
#pragma once

#include "controls/splitter_math.h"
#include "framework/dpi_scale.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace veyra {

// ---- statistics box -------------------------------------------------------------------

inline constexpr int kInfoBoxItems = 7;         // six name/value items and the description block
inline constexpr int kDescriptionItem = 6;
inline constexpr int kDescriptionMaxLines = 8;
inline constexpr size_t kDescriptionMaxChars = 259;
inline constexpr int kDescriptionLineHeight = 17;
inline constexpr int kDescriptionValueIndent = 115;

enum InfoMarker : uint8_t { kMarkerNone = 0, kMarkerSolid = 1, kMarkerDashed = 2 };

struct InfoItemPlace {
    BoxRect place;
    uint8_t marker = kMarkerNone;
    friend bool operator==(const InfoItemPlace&, const InfoItemPlace&) = default;
};
using InfoBoxLayout = std::array<InfoItemPlace, kInfoBoxItems>;

// The grid every box starts with: two items a line, lines 48 pixels apart,
// the description block at x 215.
InfoBoxLayout DefaultInfoBoxLayout();
// The places and markers of a box of row kind `kind` (0 processor, 1 memory,
// 2 disk, 3 adapter). The processor box puts its three counts on one line,
// the memory box moves its right-hand column 30 pixels out, the disk marks
// read (solid) and write (dashed) speeds, the adapter marks send (dashed)
// and receive (solid) and pulls its description 100 pixels in.
InfoBoxLayout InfoBoxLayoutFor(uint8_t kind);

// Where an item's caption and its value are drawn: the caption from the
// item's top, the value from 18 pixels lower to the next line 48 pixels down
// (with the marker beside both), each reaching right to `right`, where the
// next thing in the box begins. A changed value repaints its band alone.
struct InfoItemBands {
    BoxRect caption;
    BoxRect value;
};
InfoItemBands InfoBandsOf(const BoxRect& place, int right);
// The right end of an item's bands in a box `width` wide: the description
// block's left edge for an item left of it, otherwise the box's edge.
int InfoBandRight(const BoxRect& place, const BoxRect& description, int width);

// The lines of a description text: at most the first 259 characters, split
// at "\n" with empty pieces dropped, at most eight of them. Dropping empty
// pieces keeps values beside their labels when a value text has a blank line.
std::vector<std::wstring> DescriptionLines(const std::wstring& text);

// The colour of a marker line: the series' line colour when its alpha is
// above the fill's, otherwise the fill colour (ARGB).
uint32_t MarkerColor(uint32_t line, uint32_t fill);

// ---- memory composition bar ---------------------------------------------------------

// The four part colours of the bar (RGB), each a mix of the background (RGB)
// and the red, green and blue of the fill (ARGB, its alpha ignored).
struct MemCompColors {
    uint32_t reserved = 0, inUse = 0, modified = 0, standby = 0;
    friend bool operator==(const MemCompColors&, const MemCompColors&) = default;
};
MemCompColors MemCompPartColors(uint32_t background, uint32_t fillArgb);

struct MemoryFigures {
    uint64_t installedBytes = 0;  // installed memory, including what the hardware reserves
    uint64_t totalPhysicalBytes = 0;
    uint64_t inUseBytes = 0;
    double modifiedBytes = 0;
    double standbyBytes = 0;
};

// Right edges of the reserved, in-use, modified and standby parts for a bar
// from x0 to x0 + width; widths are truncated to whole pixels and standby
// stops at the right edge. Nothing is drawn (and nothing stored) when the
// installed size is 0: the result is then empty.
std::vector<int> MemCompBoundaries(const MemoryFigures& m, int x0, int width);

// The part under client x: 0 reserved, 1 in use, 2 modified, 3 standby,
// 4 free, -1 on a boundary.
int MemCompPartAt(int x, const std::array<int, 4>& b);

// The tooltip text for the mouse at client x over a bar whose last painted
// boundaries are `b`; empty on a boundary.
std::wstring MemCompTooltip(int x, const std::array<int, 4>& b, const MemoryFigures& m);

// ---- processor heat grid --------------------------------------------------------------

// A cell's colour (RGB) for a use of v (0..1): background (RGB) and fill
// (ARGB, alpha ignored) mixed by v per channel, truncated.
uint32_t HeatCellColor(uint32_t background, uint32_t fillArgb, float v);

// The cells of a rows x columns grid over width x height, row by row; the
// last cell of each row reaches the full width.
std::vector<BoxRect> HeatCells(int width, int height, int rows, int columns);

// "50 %" for 0.5.
std::wstring HeatCellText(float v);

// ---- Performance host view --------------------------------------------------------------

struct HostLayoutInput {
    int width = 0, height = 0;  // client size of the view
    bool summaryView = false;
    // The summary view of a double-click on the list keeps the list on
    // screen: the page then stays beside it instead of taking the whole width.
    bool listBesidePage = false;
    int listClientWidth = 0;
    int listClientHeight = 0;
    int listRowsHeight = 0;  // height of row 0 times the number of rows
    int listRight = 0;       // the list's right edge in the view
    int scrollBarWidth = 0;  // SM_CXVSCROLL
    int dpi = kBaseDpi;      // the view's; the layout's own sizes are at 96 DPI
};
struct HostLayout {
    BoxRect page, splitter, list, button;
    friend bool operator==(const HostLayout&, const HostLayout&) = default;
};
inline constexpr int kSplitterWidth = 16;
HostLayout PerformanceHostLayout(const HostLayoutInput& in);

}  // namespace veyra
