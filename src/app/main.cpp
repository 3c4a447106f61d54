// The program's entry: the one place above every layer, where the application
// object is given the main dialog to run.
#include "app/elevation.h"
#include "app/veyra_app.h"
#include "framework/slow_log.h"
#include "mainwnd/veyra_dlg.h"

// The one application object of the process.
static CVeyraApp g_app{[] {
    CVeyraDlg dialog;
    dialog.DoModal();
}};

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    fw::StartMark("wWinMain");
    // The elevated copy that only changes the registry never becomes the task manager.
    if (const auto code = veyra::RunPrivateStart()) return *code;
    return g_app.Run(instance);
}
