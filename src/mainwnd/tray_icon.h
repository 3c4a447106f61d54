// The notification-area icon of the main window: a bar chart of the newest
// processor load with the load in its tip, and what its mouse events do.
#pragma once

#include "framework/handles.h"
#include "framework/window.h"
#include "views/tray_logic.h"

#include <optional>
#include <string>

class CTrayIcon {
public:
    // The window the icon belongs to: it receives the icon's messages and
    // owns its menu.
    void Attach(fw::Window& owner);
    // NIM_ADD shows the icon for the first time, or again after Explorer
    // restarted; NIM_MODIFY gives it the tick's picture of `cpuHistory` (null
    // before the performance page has its graph: the empty square) and the
    // load in the tip.
    void UpdateTrayIcon(DWORD operation, const float* cpuHistory);
    // Explorer announces a restart with this message; the icon is then gone.
    bool IsTaskbarCreated(UINT msg) const { return msg != 0 && msg == taskbarCreatedMessage_; }
    // The icon's callback message: lParam is the mouse message.
    void OnMouse(LPARAM mouseMessage);
    // Takes the icon away, with the last image the notification area shows.
    void Remove();
    // Restore of the icon's menu, and its double-click.
    static void RestoreWindow(HWND window);

private:
    bool MakeBitmaps();

    fw::Window* owner_ = nullptr;
    NOTIFYICONDATAW data_{};
    UINT taskbarCreatedMessage_ = 0;
    // The picture the icon last showed; none until a call succeeded. An
    // unchanged icon is not sent to the shell again.
    std::optional<veyra::TrayPixels> shown_;
    // The tip the shell last took. The tip follows the load on every tick, and
    // travels alone when the picture is unchanged.
    std::wstring tipShown_;
    // The icon's bitmaps, made once: each new picture is written into the
    // colour bitmap's bits, and only the icon made from them is new.
    fw::UniqueBitmap color_;
    fw::UniqueBitmap mask_;
    uint32_t* bits_ = nullptr;
    bool summaryOpen_ = false;
};
