// The processor heat grid: one coloured cell per logical processor with its
// use in percent, shown in the graph's place in NUMA-nodes mode.
#pragma once

#include "framework/dialog.h"

#include <cstdint>

class CHotboxView : public fw::FormView {
public:
    CHotboxView();

    int32_t rows = 1;
    int32_t columns = 1;
    const float* values = nullptr;  // rows * columns uses, 0..1, owned by the page
    COLORREF separatorColor = 0;    // the processor graph's grid colour

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void OnPaint();
};
