// The statistics box under the graphs of the selected item and the memory
// composition bar under the memory graph. The page writes their texts and
// figures; they only paint (and the bar explains its parts in a tooltip).
#pragma once

#include "app/settings_record.h"
#include "framework/controls.h"
#include "views/performance/info_box_logic.h"

#include <array>
#include <memory>
#include <string>

class CInfoBox : public fw::StaticCtrl {
public:
    struct Item {
        std::wstring name;   // small grey caption; for the description block the label lines
        std::wstring value;  // large value; for the description block the value lines
        RECT place{};        // inside the box; for the description block only left and top count
        uint8_t marker = veyra::kMarkerNone;
    };

    CInfoBox();
    ~CInfoBox() override;

    // Items 0-5 are the name/value items; item 6 the description block.
    std::array<Item, veyra::kInfoBoxItems> items;
    uint8_t kind = 0;  // the row kind: 0 processor, 1 memory, 2 disk, 3 adapter
    uint32_t markerAColor = 0xFF000000;  // ARGB, solid marker
    uint32_t markerBColor = 0xFF000000;  // ARGB, dashed marker

    bool Create(HWND parent, DWORD style);
    // Sets a value; repaints only when the text changed.
    void SetValue(int place, const std::wstring& value);
    // Puts the items where a box of this kind shows them, with their markers.
    void ArrangeForKind();
    // Marker colours of a disk or adapter box from its graph colours; other
    // kinds keep theirs.
    void UpdateMarkerColors(const veyra::SettingsRecord& settings);
    // What the box shows as text: a line per figure, then the description's
    // labels with their values; its window text.
    std::wstring Text() const;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    // Where the bands of item `place` end on the right.
    int BandRight(int place) const;

private:
    struct Fonts;
    void OnPaint();
    std::unique_ptr<Fonts> fonts_;  // made on the first paint, dropped with the window
};

class CMemCompBox : public fw::StaticCtrl {
public:
    COLORREF borderColor = 0;
    COLORREF backgroundColor = 0;
    COLORREF reservedColor = RGB(0x5F, 0x5F, 0x5F);
    COLORREF inUseColor = 0;
    COLORREF modifiedColor = 0;
    COLORREF standbyColor = 0;
    // Right edges (client pixels) of the reserved, in-use, modified and
    // standby parts as last painted.
    std::array<int, 4> boundaries{};

    CMemCompBox();
    ~CMemCompBox() override;

    // The bar (hidden, SS_NOTIFY so it sees the mouse), coloured from the
    // settings, with its tooltip registered on the page `parent`.
    bool Create(HWND parent);
    void SetColors(const veyra::GraphColors& memory);
    // The text for the mouse at its current position; stays valid until the
    // next call.
    const wchar_t* TooltipText();
    HWND tooltip() const;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    class Tip;
    void OnPaint();
    std::unique_ptr<Tip> tip_;
    std::wstring tipText_;
    int tipPart_ = -2;  // the part whose text the tooltip shows
};
