#include "conf/conf_app.h"

// The one application object of the process.
static CVeyraConfApp g_app;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) { return g_app.Run(instance); }
