// The About box: logo on a white band fading into the dialog, the
// architecture badge, version and build lines and three links.
#pragma once

#include "framework/dialog.h"
#include "framework/handles.h"

#include <string>

class CAboutDlg : public fw::Dialog {
public:
    CAboutDlg();

    // The pages the links open: [About] HomePage=, Feedback= and Donate= of
    // Veyra.ini beside the executable, each only when it is a web address.
    struct Links {
        std::wstring home;
        std::wstring feedback;
        std::wstring donate;
    };
    static Links ReadLinks();

protected:
    bool OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void OnPaint();
    void OpenLink(int id) const;

    Links links_;
    fw::UniqueFont linkFont_;
};
