// The graph summary window: processor, memory, disk and network load as bars
// with percentages, opened beside the taskbar from the notification icon while
// the main window is out of sight. It closes as soon as it loses activation;
// the link at its bottom brings the main window back.
#pragma once

#include "framework/dialog.h"
#include "framework/handles.h"
#include "framework/theme.h"

#include <string>

class CMiniPerfermanceDlg : public fw::Dialog {
public:
    // The window cannot be resized: this is its only size, at 96 DPI.
    static constexpr int kWidth = 259;
    static constexpr int kHeight = 311;
    static constexpr UINT kRefreshMs = 1500;

    CMiniPerfermanceDlg();

protected:
    bool OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    SIZE WindowSize() const;  // kWidth x kHeight at the window's density
    void PlaceBesideTaskbar();
    void Refresh();
    void OnPaint();
    void OnMouseMove(int x, int y);
    void OnMouseLeave();
    void CancelLinkTracking();
    void OnLinkClicked();
    void InvalidateStrip();
    RECT ClientRect() const;

    HWND bars_[4] = {};
    std::wstring linkText_;
    bool linkTracked_ = false;
    bool linkHot_ = false;
    bool linkPressed_ = false;
    fw::Theme flyout_;
    fw::UniqueFont linkFont_;       // the interface font at this window's density
    fw::UniqueFont underlineFont_;
    HFONT LinkFont();
};
