// Dialogs and form views made from dialog templates of the program's
// resources.
#pragma once

#include "framework/window.h"

namespace fw {

// Common to everything built from a dialog template: the dialog procedure.
// Unhandled messages go to the system's dialog handling.
class DialogBase : public Window {
public:
    int templateId() const { return templateId_; }

protected:
    explicit DialogBase(int templateId) : templateId_(templateId) {}
    HWND CreateFromTemplate(HWND parent);
    virtual bool OnInitDialog() { return true; }
    // The dialog procedure of every template-made window. WM_INITDIALOG
    // carries the object (property pages pass it on from their own page
    // structure).
    static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);

private:
    int templateId_;
};

// A top-level dialog, modal or modeless. The modal loop is the program's own,
// so the pre-translate chain and accelerators work inside it too.
class Dialog : public DialogBase {
public:
    explicit Dialog(int templateId) : DialogBase(templateId) {}

    // Runs the dialog modally with `owner` disabled; returns EndDialog's code.
    INT_PTR DoModal(HWND owner = nullptr);
    // Creates the dialog modelessly; the caller's loop drives it.
    bool CreateModeless(HWND owner);
    void EndDialog(INT_PTR code);
    bool IsModalRunning() const { return modal_ && !ended_; }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }

private:
    bool modal_ = false;
    bool ended_ = false;
    INT_PTR result_ = 0;
};

// A child window on a dialog template (style WS_CHILD), used for the tab
// views and property pages. Given a scroll size it scrolls: a view smaller
// than its content gets scroll bars, answers them and the mouse wheel, and
// its child windows move with the content.
class FormView : public DialogBase {
public:
    // Pixels a scroll-bar arrow or a wheel line moves the content.
    static constexpr int kScrollLine = 20;

    explicit FormView(int templateId) : DialogBase(templateId) {}
    bool Create(HWND parent, DWORD addStyle = 0);

    // The content's size; 0 in a direction never scrolls that way (the default).
    void SetScrollSizes(int width, int height);
    SIZE scrollSize() const { return scrollSize_; }
    // The content point at the client area's top-left corner: a child placed
    // at content point p sits at p minus this in client coordinates.
    POINT scrollPosition() const { return scrollPosition_; }
    // Scrolls so that content point `to` (clamped) is at the top-left corner.
    void ScrollTo(POINT to);
    // Whether the content can move in the direction of a wheel (vertical, or
    // horizontal with `horizontal`) right now.
    bool CanScroll(bool horizontal) const;

protected:
    // Scroll bars, wheel and the size change that may show or hide the bars.
    // Derived views pass what they do not handle on to here.
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void UpdateScrollBars();
    void OnScrollBar(int bar, int code);
    void OnWheel(int delta, bool horizontal);

    SIZE scrollSize_{};
    POINT scrollPosition_{};
    int wheelCarry_ = 0;
    bool updatingBars_ = false;
};

}  // namespace fw
