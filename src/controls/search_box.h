// The search box of the list tabs: an edit control with a grey hint while it
// is empty, a clear button (×) at its right end while it holds text, and a
// tinted background while it filters, so that a short list is never taken
// for the whole one. Its keys: Esc clears it, and on an empty box hands the
// focus back (onLeave); Enter and Down go to the list (onLeave as well, with
// `toList` set). Every change of the text calls onChange.
#pragma once

#include "framework/handles.h"
#include "framework/subclass.h"

#include <functional>
#include <string>

class CSearchBox : public fw::SubclassedWindow {
public:
    // Tint of the box while it holds text.
    static constexpr COLORREF kFilteringColor = RGB(255, 243, 205);

    // Creates the box as a hidden child of `parent`.
    bool Create(HWND parent, int id, const std::wstring& cue);
    std::wstring Text() const;
    void SetText(const std::wstring& text);
    bool Empty() const { return ::GetWindowTextLengthW(hwnd_) == 0; }
    // Focus in the box with all its text selected.
    void FocusAndSelectAll();
    // The clear button's rectangle in client coordinates (empty while the box is empty).
    RECT ClearButtonRect() const;

    std::function<void()> onChange;
    // Esc on an empty box (toList false), Enter or Down (toList true).
    std::function<void(bool toList)> onLeave;

protected:
    bool PreTranslateMessage(MSG& msg) override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    bool OnReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void OnPaint();
    void UpdateMargins();
    int ButtonWidth() const;

    std::wstring cue_;
    fw::UniqueBrush filteringBrush_;
    bool wasEmpty_ = true;
};
