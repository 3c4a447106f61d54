// The base of every window object of the program: binding to an HWND, the
// message dispatch with reflection of child notifications, the pre-translate
// hook, the command table and menu update handlers.
#pragma once

#include "framework/win.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace fw {

// State of one menu item handed to an update handler on WM_INITMENUPOPUP.
class CmdUi {
public:
    CmdUi(HMENU menu, UINT id) : menu_(menu), id_(id) {}
    UINT id() const { return id_; }
    HMENU menu() const { return menu_; }
    void Enable(bool on);
    void SetCheck(bool on);
    // A radio mark on this item, cleared on the others of [first, last].
    void SetRadio(UINT first, UINT last);

private:
    HMENU menu_;
    UINT id_;
};

using UpdateHandler = std::function<void(CmdUi&)>;
using CommandHandler = std::function<void()>;

// A message handled with nothing to say: `return fw::Handled(result);`.
inline bool Handled(LRESULT& result, LRESULT value = 0) {
    result = value;
    return true;
}

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    HWND hwnd() const { return hwnd_; }
    // The object bound to a window of this program, or null.
    static Window* FromHandle(HWND hwnd);

    // Seen by every queued message addressed to this window or to a window
    // inside it, before it is dispatched; true consumes it.
    virtual bool PreTranslateMessage(MSG&) { return false; }

    // Runs the update handlers for every item of a popup that is about to open.
    // Items without a handler stay enabled.
    void UpdateMenu(HMENU popup) const;
    void OnUpdateCommand(UINT id, UpdateHandler handler) { updateHandlers_[id] = std::move(handler); }
    // What a menu item, an accelerator or a button click with this id does.
    // The table is asked before OnMessage; an id without an entry reaches
    // OnMessage as WM_COMMAND, and so does every other notification a control
    // sends that way.
    void OnCommand(UINT id, CommandHandler handler) { commandHandlers_[id] = std::move(handler); }

protected:
    // One thin dispatch per class: return true when handled, with `result`.
    virtual bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    // A notification, draw request, command or colour request of this control,
    // offered by its parent before the parent's own handling.
    virtual bool OnReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    // Called once the window is gone; the object may delete itself here.
    virtual void OnFinalDestroy() {}

    void Bind(HWND hwnd);
    void Unbind();
    // Reflection, then OnMessage; exceptions stop here.
    bool Dispatch(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

    HWND hwnd_ = nullptr;

private:
    // Runs the table's entry for a command; false when it has none.
    bool RunCommand(WPARAM wp, LPARAM lp);

    std::unordered_map<UINT, UpdateHandler> updateHandlers_;
    std::unordered_map<UINT, CommandHandler> commandHandlers_;
};

// What happens when an exception reaches a window procedure: the program's
// fatal handler (the application shows its box and ends the process).
void SetFatalHandler(void (*handler)());
[[noreturn]] void Fatal();

// The window owning a child object of this program, found from a message.
Window* ReflectionTarget(HWND parent, UINT msg, WPARAM wp, LPARAM lp);

// Moves and sizes a child control (parent client coordinates) without carrying its old pixels
// along. When the parent grows, the old place may not have been painted yet (a maximise under
// Wine hands over a blank there), and a carried copy counts as drawn, so nothing would repaint
// the control until the pointer passed over it. Every layout moves its controls this way.
void PlaceControl(HWND control, int x, int y, int width, int height);

// Moves a top-level window so that it is centred over `over` (a top-level window, or the one a
// child belongs to), then pulls it back inside the work area of that window's monitor, and inside
// `over` itself where it is small enough to fit.
void CentreOver(HWND window, HWND over);
// MessageBoxW, the box centred over its owner's top-level window (CentreOver) rather than where
// the system puts it.
int MessageBoxOver(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);

// The top-level windows, topmost first, read in one go. Walking them with
// GetWindow(GW_HWNDNEXT) asks the system once per window, under Wine a round
// trip to the server each (65 us against 4 us for all six of an idle prefix).
std::vector<HWND> TopLevelWindows();

}  // namespace fw
