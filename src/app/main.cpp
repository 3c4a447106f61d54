#include "app/veyra_app.h"

// The one application object of the process.
static CVeyraApp g_app;

#include "framework/slow_log.h"
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) { fw::StartMark("wWinMain"); return g_app.Run(instance); }
