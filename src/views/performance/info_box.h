// The statistics box under the graphs of the selected item, the memory
// composition bar and the processor heat grid. The page writes their texts
// and numbers; they only paint. What this tab needs of them now: the texts
// and a plain drawing.
#pragma once

#include "framework/controls.h"
#include "framework/dialog.h"

#include <array>
#include <string>

class CInfoBox : public fw::StaticCtrl {
public:
    struct Item {
        std::wstring name;
        std::wstring value;
    };
    // 0-5 name/value items; 6 the description block (labels as name, values as value).
    std::array<Item, 7> items;
    uint8_t kind = 0;
    uint32_t markerAColor = 0xFF000000;
    uint32_t markerBColor = 0xFF000000;

    bool Create(HWND parent, DWORD style);
    // Sets a value; repaints only when the text changed.
    void SetValue(int place, const std::wstring& value);

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void OnPaint();
};

class CMemCompBox : public fw::StaticCtrl {
public:
    bool Create(HWND parent);

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
};

// One coloured cell per logical processor with its use in percent.
class CHotboxView : public fw::FormView {
public:
    CHotboxView();
    int32_t rows = 1;
    int32_t columns = 1;
    const float* values = nullptr;  // rows * columns, 0..1, owned by the page
    COLORREF separatorColor = 0;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void OnPaint();
};
