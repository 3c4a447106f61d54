// The colour selection dialog: one colour with its transparency, picked in the
// colour box or typed as four numbers 0-255. The caller sets the four bytes,
// runs it and reads them back after OK.
#pragma once

#include "conf/color_box.h"
#include "framework/dialog.h"

#include <cstdint>

class CColorSelDlg : public fw::Dialog {
public:
    CColorSelDlg(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue);

    uint8_t alpha;
    uint8_t red;
    uint8_t green;
    uint8_t blue;

    // The text of the box that answers input out of range.
    static constexpr wchar_t kRangeMessage[] = L"Enter an integer between 0 and 255.";

protected:
    bool OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    // Takes a pick of the box into the members, then shows the members in the
    // edits: the edits always show what the dialog holds.
    bool PreTranslateMessage(MSG& msg) override;
    void OnOK() override;

private:
    void MembersToEdits();
    // All four edits into the members, or none: a bad text brings the range
    // message and the members keep their values.
    bool EditsToMembers();
    void OnEditChange(int id);

    CColorBox colorBox_;
    bool writingEdits_ = false;
};
