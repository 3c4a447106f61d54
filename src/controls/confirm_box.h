// The message box that asks before a process is ended or changed: the
// system's box with its buttons relabelled and a large heading above the
// message.
#pragma once

#include "framework/win.h"

#include <string>

namespace veyra {

// Shows the box and returns the button pressed (IDOK or IDCANCEL). An empty
// `okText`, `cancelText` or `heading` leaves that part as the system has it;
// an empty `caption` becomes the main window's title. The box belongs to the
// main window whichever view asks; `owner` stands in where the program has
// no main window.
//
// The relabelling runs in a hook of the calling thread only while the box is
// open, and its texts are kept per thread, so boxes that two threads open at
// the same time keep their own texts.
int ConfirmBox(HWND owner, const std::wstring& message, const std::wstring& caption, UINT style,
               const std::wstring& okText, const std::wstring& cancelText,
               const std::wstring& heading);

// The message box text control's id, under which the heading is laid.
inline constexpr int kMessageBoxTextId = 0xFFFF;
// The heading's height in pixels and its font height.
inline constexpr int kConfirmHeadingHeight = 48;
inline constexpr int kConfirmHeadingFontHeight = 20;
// Room around the OK text on its widened button.
inline constexpr int kConfirmOkPadding = 18;

}  // namespace veyra
