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
// views and property pages.
class FormView : public DialogBase {
public:
    explicit FormView(int templateId) : DialogBase(templateId) {}
    bool Create(HWND parent, DWORD addStyle = 0);
};

}  // namespace fw
