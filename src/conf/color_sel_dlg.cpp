/*
 * Keeps three views of one colour in step: the four byte members, the four edits and the colour
 * box. A pick arrives as a posted message in PreTranslateMessage, which copies it into the members
 * and then into the edits. Typing arrives as EN_CHANGE and goes the other way, through
 * EditsToMembers to the members and then to one marker. The flag `writingEdits_` separates the two
 * directions, so that the dialog's own writes are not taken for typing.
 */
#include "conf/color_sel_dlg.h"

#include "conf/conf_colors.h"
#include "conf/conf_messages.h"
#include "conf_resource.h"
#include "framework/controls.h"

#include <array>

namespace {

// The order alpha, red, green, blue is relied on by index in MembersToEdits and EditsToMembers, so
// all three must change together.
constexpr std::array<int, 4> kEdits{IDC_EDIT_ALPHA, IDC_EDIT_RED, IDC_EDIT_GREEN, IDC_EDIT_BLUE};
const wchar_t kProgramName[] = L"VeyraConf";

// The box draws at fixed pixel positions, whatever the dialog units make of
// the template: the area of the bars' frames plus one pixel.
constexpr int kBoxWidth = veyra::kRedBarFrame.right + 1;
constexpr int kBoxHeight = veyra::kAlphaBarFrame.bottom + 1;

}  // namespace

CColorSelDlg::CColorSelDlg(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
    : fw::Dialog(IDD_COLOR_SEL), alpha(a), red(r), green(g), blue(b) {}

bool CColorSelDlg::OnInitDialog() {
    colorBox_.Create(hwnd_, IDC_COLOR_BOX);
    ::SetWindowPos(colorBox_.hwnd(), nullptr, 0, 0, kBoxWidth, kBoxHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MembersToEdits();
    // Sets the pick along with the markers. PreTranslateMessage takes colour and alpha together,
    // so a first click in the square still brings the alpha the dialog started with.
    colorBox_.state = veyra::ColorBoxFor(alpha, red, green, blue);
    return true;
}

bool CColorSelDlg::PreTranslateMessage(MSG& msg) {
    if (msg.message == veyra::kMsgColorPicked) {
        const COLORREF c = colorBox_.state.pickedColor;
        red = GetRValue(c);
        green = GetGValue(c);
        blue = GetBValue(c);
        alpha = colorBox_.state.pickedAlpha;
    }
    // Runs for each message that passes through here, not just for a pick. This is also what
    // restores a rejected edit.
    MembersToEdits();
    return false;
}

bool CColorSelDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == WM_COMMAND && HIWORD(wp) == EN_CHANGE) {
        OnEditChange(LOWORD(wp));
        return fw::Handled(result);
    }
    return fw::Dialog::OnMessage(msg, wp, lp, result);
}

void CColorSelDlg::OnOK() {
    // Bad text keeps the dialog open, with the faulty edit focused and selected.
    if (EditsToMembers()) EndDialog(IDOK);
}

void CColorSelDlg::MembersToEdits() {
    if (!hwnd_) return;
    const std::array<uint8_t, 4> values{alpha, red, green, blue};
    // Setting an edit's text sends EN_CHANGE before the call returns. Without the flag,
    // OnEditChange would read the edits back while some still show old values.
    writingEdits_ = true;
    for (size_t i = 0; i < kEdits.size(); ++i) {
        HWND edit = ::GetDlgItem(hwnd_, kEdits[i]);
        const std::wstring text = veyra::ByteText(values[i]);
        // Only a changed text is set, or every message would reset the caret.
        if (fw::WindowText(edit) != text) ::SetWindowTextW(edit, text.c_str());
    }
    writingEdits_ = false;
}

bool CColorSelDlg::EditsToMembers() {
    std::array<uint8_t, 4> values{};
    for (size_t i = 0; i < kEdits.size(); ++i) {
        HWND edit = ::GetDlgItem(hwnd_, kEdits[i]);
        const auto value = veyra::ParseByteText(fw::WindowText(edit));
        // An empty edit fails as well, so deleting the last digit brings up the message.
        if (!value) {
            ::MessageBoxW(hwnd_, kRangeMessage, kProgramName, MB_OK | MB_ICONEXCLAMATION);
            ::SetFocus(edit);
            ::SendMessageW(edit, EM_SETSEL, 0, -1);
            // The next message through the loop writes the old value back.
            ::PostMessageW(hwnd_, WM_NULL, 0, 0);
            return false;
        }
        values[i] = *value;
    }
    // Reached only when all four texts were valid, so the members never hold a mixture of new and
    // rejected input.
    alpha = values[0];
    red = values[1];
    green = values[2];
    blue = values[3];
    return true;
}

// Also ignores changes that come before the box is attached, while the dialog is still being set
// up. Only the marker that belongs to the changed edit moves, and an id other than the four
// returns without a repaint.
void CColorSelDlg::OnEditChange(int id) {
    // Our own writes show the members already; only the user's typing counts.
    if (writingEdits_ || !colorBox_.hwnd()) return;
    if (!EditsToMembers()) return;
    veyra::ColorBoxState& box = colorBox_.state;
    switch (id) {
        case IDC_EDIT_ALPHA:
            veyra::MoveAlphaMarker(box, alpha);
            break;
        case IDC_EDIT_RED:
            veyra::MoveRedMarker(box, red);
            break;
        case IDC_EDIT_GREEN:
            veyra::MoveGreenMarker(box, green);
            break;
        case IDC_EDIT_BLUE:
            veyra::MoveBlueMarker(box, blue);
            break;
        default:
            return;
    }
    ::InvalidateRect(colorBox_.hwnd(), nullptr, TRUE);
}
