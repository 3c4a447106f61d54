// What the preferences dialog shows of the graph colours and how one colour
// goes into and out of the colour editor. Pure C++: no Windows headers.
//
// Strings are UTF-16 code units held in std::wstring; the texts are ASCII.
#pragma once

#include "app/settings_record.h"
#include "framework/dpi_scale.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veyra {

// The list of the preferences dialog: column 0 names the graph kind, columns
// 1-7 are the colour fields of its GraphColors set in record order.
enum ConfColumn : int {
    kConfColumnItem = 0,
    kConfColumnBackground,
    kConfColumnBorder,
    kConfColumnGrid,
    kConfColumnLineA,
    kConfColumnFillA,
    kConfColumnLineB,
    kConfColumnFillB,
};
inline constexpr int kConfColumnCount = 8;
inline constexpr int kConfRowCount = 4;  // CPU, memory, disk, network

struct ConfColumnInfo {
    const wchar_t* caption;
    int width;
};
const ConfColumnInfo& ConfColumnAt(int column);  // 0..7
const wchar_t* ConfRowName(int row);             // 0..3, in graphColors order

// One colour as the colour editor edits it: four bytes.
struct ArgbBytes {
    uint8_t alpha = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const ArgbBytes&, const ArgbBytes&) = default;
};

// COLORREF (0x00BBGGRR) <-> bytes; the alpha of a COLORREF is not kept.
ArgbBytes FromColorRef(uint32_t colorRef, uint8_t alpha);
uint32_t ToColorRef(const ArgbBytes& c);
// 0xAARRGGBB <-> bytes.
ArgbBytes FromArgb(uint32_t argb);
uint32_t ToArgb(const ArgbBytes& c);

// "RGB(r,g,b)" of a COLORREF, red first.
std::wstring RgbText(uint32_t colorRef);
// "ARGB(a,r,g,b)".
std::wstring ArgbText(const ArgbBytes& c);

// The text of one cell; empty for the item column.
std::wstring ConfCellText(const GraphColors& colors, int column);

// The four bytes the colour editor starts with for a double-click on `column`:
// opaque for the two plain colours, the grid with its blend alpha, the line and
// fill colours with their own alpha, all zero for the item column.
ArgbBytes EditorColorForColumn(const GraphColors& colors, int column);

// Stores what the editor returned into the field of `column`. The border and
// background have no alpha, so the editor's alpha is dropped; the grid keeps
// it as its blend weight. Returns false (and changes nothing) for the item
// column or a column out of range.
bool StoreEditorColor(GraphColors& colors, int column, const ArgbBytes& c);

// An edit's text as one byte: decimal digits with optional surrounding
// blanks, 0 to 255. Empty, signed, non-numeric or larger input is nothing.
std::optional<uint8_t> ParseByteText(std::wstring_view text);
std::wstring ByteText(uint8_t value);

// ---- layout ------------------------------------------------------------------

struct ConfLayout {
    Rect32 apply, ok, cancel;  // client coordinates, each the OK button's size
    Rect32 list;
    Rect32 picture;
};

// At 96 DPI, as the margins below.
inline constexpr int kConfMinTrackWidth = 450;
inline constexpr int kConfMinTrackHeight = 300;

// The buttons sit in a row at the bottom right, the picture keeps its size in
// the top-right corner, and the list fills the rest below the texts at the top.
// The margins and the list's top are scaled to `dpi`.
ConfLayout LayoutConfDialog(int clientWidth, int clientHeight, int buttonWidth, int buttonHeight,
                            int pictureWidth, int pictureHeight, int dpi = kBaseDpi);

}  // namespace veyra
