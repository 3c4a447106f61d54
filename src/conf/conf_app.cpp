/*
 * Starts the common controls and GDI+, which the colour box draws with, runs the preferences
 * dialog modally, and shuts GDI+ down on exit if it was started.
 */
#include "conf/conf_app.h"

#include "conf/veyra_conf_dlg.h"

bool CVeyraConfApp::InitInstance() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    gdiplus_ = std::make_unique<fw::GdiplusSession>();
    CVeyraConfDlg dialog;
    dialog.DoModal();
    return false;  // the program ends with its dialog
}

int CVeyraConfApp::ExitInstance() {
    if (gdiplus_) gdiplus_->Shutdown();
    return fw::Application::ExitInstance();
}
