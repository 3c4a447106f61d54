// Windows created elsewhere (dialog controls, a list's own header) taken over
// by an object of this program: the window procedure is replaced and the old
// one handles what the object leaves. SetWindowSubclass would do the same,
// but it finds its chain through a window property on every message, and
// under Wine each property read is a round trip to the server.
#pragma once

#include "framework/window.h"

namespace fw {

class SubclassedWindow : public Window {
public:
    ~SubclassedWindow() override;
    // Takes over an existing window; false if it is already bound elsewhere.
    bool Attach(HWND hwnd);
    bool AttachDlgItem(HWND dialog, int id) { return Attach(::GetDlgItem(dialog, id)); }
    void Detach();

protected:
    // The control's own handling of the current message.
    LRESULT Default(UINT msg, WPARAM wp, LPARAM lp);

private:
    static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM);
};

// A window of a class registered by this program.
class CustomWindow : public Window {
public:
    // Registers `className` once per process with the given class style.
    static bool Register(const wchar_t* className, UINT classStyle = CS_HREDRAW | CS_VREDRAW,
                         HBRUSH background = nullptr);
    HWND Create(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle,
                int x, int y, int w, int h, HWND parent, HMENU idOrMenu);

private:
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
};

}  // namespace fw
