// A header that adds the theme's sort arrow above the sorted column, and the
// plain report list that uses it.
#pragma once

#include "framework/controls.h"

class CNormalHeaderCtrl : public fw::HeaderCtrl {
public:
    // The owning view's sort state.
    const bool* ascending = nullptr;
    const int* sortColumn = nullptr;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    // Height of the strip the arrow sits in when the theme gives no size.
    static constexpr int kSortBand = 10;
    void DrawSortArrow();
};

class CMyNormalList : public fw::ListViewCtrl {
public:
    CNormalHeaderCtrl header;
    // Takes over a list of a dialog and its header.
    bool AttachList(HWND dialog, int id);
};
