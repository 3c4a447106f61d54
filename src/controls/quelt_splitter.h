// The thin vertical bar between the Performance item list and its page.
// Dragging it sideways resizes both; it never moves up or down.
#pragma once

#include "framework/subclass.h"

class CQueltSplitterCtrl : public fw::CustomWindow {
public:
    static constexpr wchar_t kClassName[] = L"VeyraSplitter";

    HWND leftNeighbour = nullptr;   // the item list
    HWND rightNeighbour = nullptr;  // the page
    int width = 16;

    // A hidden child of `parent` at `rect` (the parent's client coordinates).
    bool Create(HWND parent, const RECT& rect);

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void OnMoving(RECT& proposed);
    void OnDrag();
    void MoveNeighbours(const RECT& splitter);  // in the parent's client coordinates
    void OnPaint();

    POINT dragStart_{};  // the cursor when the button went down (screen)
    RECT dragFrom_{};    // the bar then, in the parent's client coordinates
};
