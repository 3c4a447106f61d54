// The application object of VeyraConf: common controls, GDI+, and the one
// preferences dialog, run modally. No single-instance rule here.
#pragma once

#include "framework/app.h"
#include "framework/com.h"

#include <memory>

class CVeyraConfApp : public fw::Application {
protected:
    bool InitInstance() override;
    int ExitInstance() override;

private:
    std::unique_ptr<fw::GdiplusSession> gdiplus_;
};
