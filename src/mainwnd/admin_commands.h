// The main window's commands that need administrator rights: taking Task
// Manager's place (Options menu) and starting again elevated (File menu),
// with the caption that tells an elevated window apart. The elevated work
// runs in a copy of Veyra started for it; the window waits for that copy on a
// worker and hears the outcome by message, so it never freezes meanwhile.
#pragma once

#include "framework/window.h"

#include <functional>

class CAdminCommands {
public:
    // Once the dialog has its caption and its menu: adds " (管理员)" to the
    // caption when elevated and otherwise keeps the restart item, and enters
    // the two commands with their menu states in the dialog's table.
    // `saveSettings` stores the live settings in the file.
    void RegisterCommands(fw::Window& dialog, HMENU mainMenu, std::function<void()> saveSettings);
    // True for the messages the workers send back.
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp);

private:
    void ToggleReplacement();
    void RestartElevated();
    void OnReplacementDone(DWORD error);
    void OnElevatedCopyShown(DWORD error);
    bool Ask(const std::wstring& text) const;
    void ShowFailure(const wchar_t* what, DWORD error) const;

    HWND hwnd_ = nullptr;
    std::function<void()> saveSettings_;
    bool changing_ = false;    // an elevated copy is making the registry change
    bool restarting_ = false;  // an elevated copy is taking over
};
