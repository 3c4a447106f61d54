// Property sheets: a modeless sheet that runs its own loop on the thread that
// creates it, with pages made from dialog templates. Each sheet lives on a
// thread of its own, so several can be open beside the main window without
// sharing a loop with it.
#pragma once

#include "framework/dialog.h"
#include "framework/subclass.h"

#include <string>
#include <vector>

namespace fw {

// One page of a sheet, from a dialog template whose caption names its tab.
// The system creates the page window the first time the page is shown.
class PropertyPage : public DialogBase {
public:
    explicit PropertyPage(int templateId) : DialogBase(templateId) {}

    // The handle the sheet is built from; the sheet owns it from then on.
    HPROPSHEETPAGE CreatePageHandle();
    // The sheet window, once the page exists.
    HWND sheet() const { return hwnd_ ? ::GetParent(hwnd_) : nullptr; }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    // The page became the shown one (PSN_SETACTIVE); `first` on its first
    // showing.
    virtual void OnSetActive(bool first) { (void)first; }

private:
    static INT_PTR CALLBACK PageProc(HWND, UINT, WPARAM, LPARAM);
    bool activated_ = false;
};

class PropertySheet : public SubclassedWindow {
public:
    explicit PropertySheet(std::wstring caption) : caption_(std::move(caption)) {}

    // Pages in tab order; they must outlive the sheet window.
    void AddPage(PropertyPage& page) { pages_.push_back(&page); }

    // Creates the sheet modelessly on this thread (parent null: a top-level
    // window of its own) and binds it; null on failure.
    HWND Create(HWND parent = nullptr, int startPage = 0);
    // Runs this thread's loop until the sheet is closed by OK, Cancel or its
    // close box (or destroyed), then destroys the window.
    void RunUntilClosed();
    // Both of the above; false when the sheet could not be created.
    bool Run(HWND parent = nullptr, int startPage = 0);

    HWND TabControl() const { return PropSheet_GetTabControl(hwnd_); }
    const std::vector<PropertyPage*>& pages() const { return pages_; }

protected:
    // Styles added to the sheet's template before the window is created.
    DWORD addTemplateStyle = 0;
    // The window exists and is bound; its first page is shown.
    virtual void OnCreated() {}

private:
    static int CALLBACK SheetCallback(HWND, UINT, LPARAM);
    std::wstring caption_;
    std::vector<PropertyPage*> pages_;
};

}  // namespace fw
