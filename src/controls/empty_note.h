// The line a filtered list shows when no row matches ("没有匹配的项目"), so
// that an empty list is never taken for one with nothing in it. A child of
// the list, across its top below the list's own header.
#pragma once

#include "framework/subclass.h"

#include <string>

class CEmptyNote : public fw::CustomWindow {
public:
    bool Create(HWND list, const std::wstring& text);
    // Shows the note over the list's first rows (below `top`, rows that
    // stay such as group headers), or hides it.
    void Show(bool show, int top = 0);
    bool Shown() const { return hwnd_ && ::IsWindowVisible(hwnd_); }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    HWND list_ = nullptr;
    std::wstring text_;
};
