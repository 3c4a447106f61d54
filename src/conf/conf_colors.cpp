/*
 * Translates the colour fields of a graph between their stored form, the list's text and the four
 * bytes of the colour editor, and computes the dialog's layout. Three storage forms meet here:
 * background and border are plain COLORREF values, the grid is a COLORREF with a separate alpha,
 * and the line and fill colours are packed 0xAARRGGBB. ConfCellText, EditorColorForColumn and
 * StoreEditorColor each switch on the column in the same way, so a new column has to be added to
 * all of them. ArgbBytes is the common form in between.
 */
#include "conf/conf_colors.h"

#include <array>
#include <cwchar>

namespace veyra {
namespace {

// Indexed by ConfColumn, so the entries must stay in the order of that enum. The widths are
// unscaled; the dialog scales them to its DPI.
constexpr std::array<ConfColumnInfo, kConfColumnCount> kColumns{{
    {L"Item", 90},
    {L"Background", 125},
    {L"Border", 125},
    {L"Grid", 125},
    {L"LineA", 125},
    {L"FillA", 125},
    {L"LineB", 125},
    {L"FillB", 125},
}};

constexpr std::array<const wchar_t*, kConfRowCount> kRowNames{L"CPU", L"Memory", L"Disk",
                                                              L"Network"};

// The line and fill fields of columns 4-7, which all hold 0xAARRGGBB.
uint32_t* ArgbField(GraphColors& c, int column) {
    // A null result means the column is not one of the packed four, and the callers use it as
    // their test for the item column and for columns out of range.
    switch (column) {
        case kConfColumnLineA:
            return &c.lineA;
        case kConfColumnFillA:
            return &c.fillA;
        case kConfColumnLineB:
            return &c.lineB;
        case kConfColumnFillB:
            return &c.fillB;
        default:
            return nullptr;
    }
}

const uint32_t* ArgbField(const GraphColors& c, int column) {
    // Casting const away is harmless here because the other overload only takes an address, and
    // the pointer becomes const again on return.
    return ArgbField(const_cast<GraphColors&>(c), column);
}

}  // namespace

// at() throws on a bad index. A negative column becomes a huge size_t and throws too.
const ConfColumnInfo& ConfColumnAt(int column) { return kColumns.at(static_cast<size_t>(column)); }
const wchar_t* ConfRowName(int row) { return kRowNames.at(static_cast<size_t>(row)); }

// Red is the lowest byte of a COLORREF: 0x00332211 gives red 0x11, green 0x22 and blue 0x33. The
// casts cut off the higher bytes.
ArgbBytes FromColorRef(uint32_t colorRef, uint8_t alpha) {
    return {alpha, static_cast<uint8_t>(colorRef), static_cast<uint8_t>(colorRef >> 8),
            static_cast<uint8_t>(colorRef >> 16)};
}

uint32_t ToColorRef(const ArgbBytes& c) {
    return uint32_t{c.red} | uint32_t{c.green} << 8 | uint32_t{c.blue} << 16;
}

ArgbBytes FromArgb(uint32_t argb) {
    return {static_cast<uint8_t>(argb >> 24), static_cast<uint8_t>(argb >> 16),
            static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb)};
}

uint32_t ToArgb(const ArgbBytes& c) {
    // Each byte is widened to uint32_t before its shift. A plain uint8_t would be promoted to int,
    // and an alpha of 128 or more shifted by 24 would reach the sign bit.
    return uint32_t{c.alpha} << 24 | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
}

std::wstring RgbText(uint32_t colorRef) {
    const ArgbBytes c = FromColorRef(colorRef, 0);
    wchar_t text[32];
    // The longest text, RGB(255,255,255), has 16 characters and fits the buffer with room to
    // spare.
    std::swprintf(text, 32, L"RGB(%d,%d,%d)", c.red, c.green, c.blue);
    return text;
}

std::wstring ArgbText(const ArgbBytes& c) {
    wchar_t text[40];
    std::swprintf(text, 40, L"ARGB(%d,%d,%d,%d)", c.alpha, c.red, c.green, c.blue);
    return text;
}

std::wstring ConfCellText(const GraphColors& colors, int column) {
    switch (column) {
        case kConfColumnBackground:
            return RgbText(colors.background);
        case kConfColumnBorder:
            return RgbText(colors.border);
        case kConfColumnGrid:
            // The grid's alpha is kept outside its colour, so the two are joined for display:
            // 0x00332211 with alpha 128 reads ARGB(128,17,34,51).
            return ArgbText(FromColorRef(colors.grid, colors.gridAlpha));
        default:
            if (const uint32_t* field = ArgbField(colors, column)) return ArgbText(FromArgb(*field));
            return {};
    }
}

ArgbBytes EditorColorForColumn(const GraphColors& colors, int column) {
    switch (column) {
        case kConfColumnBackground:
            // These two fields store no alpha, so the editor starts fully opaque.
            return FromColorRef(colors.background, 255);
        case kConfColumnBorder:
            return FromColorRef(colors.border, 255);
        case kConfColumnGrid:
            return FromColorRef(colors.grid, colors.gridAlpha);
        default:
            if (const uint32_t* field = ArgbField(colors, column)) return FromArgb(*field);
            return {};
    }
}

bool StoreEditorColor(GraphColors& colors, int column, const ArgbBytes& c) {
    switch (column) {
        case kConfColumnBackground:
            colors.background = ToColorRef(c);
            return true;
        case kConfColumnBorder:
            colors.border = ToColorRef(c);
            return true;
        case kConfColumnGrid:
            colors.grid = ToColorRef(c);
            colors.gridAlpha = c.alpha;
            return true;
        default:
            if (uint32_t* field = ArgbField(colors, column)) {
                *field = ToArgb(c);
                return true;
            }
            return false;
    }
}

// Leading zeros are accepted, so "007" is 7. Blanks are trimmed only at the ends; one between
// digits is rejected like any other non-digit.
std::optional<uint8_t> ParseByteText(std::wstring_view text) {
    auto blank = [](wchar_t ch) { return ch == L' ' || ch == L'\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (wchar_t ch : text) {
        if (ch < L'0' || ch > L'9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(ch - L'0');
        // Checked after each digit: "256" goes 2, 25, 256 and stops there, so the value never
        // exceeds 2559 before the test.
        if (value > 255) return std::nullopt;  // also stops long digit strings overflowing
    }
    return static_cast<uint8_t>(value);
}

std::wstring ByteText(uint8_t value) { return std::to_wstring(value); }

ConfLayout LayoutConfDialog(int clientWidth, int clientHeight, int buttonWidth, int buttonHeight,
                            int pictureWidth, int pictureHeight, int dpi) {
    const int margin = ScaleToDpi(15, dpi);
    const int listTop = ScaleToDpi(145, dpi);  // below the picture and the texts of the template
    const int w = buttonWidth, h = buttonHeight;
    const int buttonTop = clientHeight - h - margin;
    auto button = [&](int n) {  // n-th button from the right
        // Each step to the left takes one button and one margin. With a client width of 600, a
        // button width of 80 and a margin of 15, the first button spans 505 to 585 and the second
        // 410 to 490.
        const int left = clientWidth - n * (w + margin);
        return Rect32{left, buttonTop, left + w, buttonTop + h};
    };
    ConfLayout layout;
    layout.cancel = button(1);
    layout.ok = button(2);
    layout.apply = button(3);
    // The list ends one margin above the buttons: with a height of 400, buttons 25 high and a
    // margin of 15, the buttons start at 360 and the list stops at 345.
    layout.list = {margin, listTop, clientWidth - margin, clientHeight - 2 * margin - h};
    layout.picture = {clientWidth - pictureWidth, 0, clientWidth, pictureHeight};
    return layout;
}

}  // namespace veyra
