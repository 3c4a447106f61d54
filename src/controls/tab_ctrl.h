// The main window's tab strip.
#pragma once

#include "framework/controls.h"
#include "framework/handles.h"

class CMyTabCtrl : public fw::TabCtrl {
protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    bool OnReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    // Made on the first colour message and kept, because the control that paints with it does not
    // free it.
    fw::UniqueBrush white_;
};
