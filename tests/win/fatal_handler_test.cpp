// An exception that reaches a window procedure, the message loop, a worker or
// the application's start never crosses into the system: it ends the program
// through the fatal handler. Each case runs in a child process.

#include "framework/app.h"
#include "framework/dialog.h"
#include "framework/subclass.h"
#include "framework/worker.h"
#include "win_test_ids.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Each FatalCase pairs a name with a function that drives one route by which an exception can
// leave a handler the framework called. The parameterized test installs ExitThroughFatalHandler
// and then runs the case, both inside EXPECT_EXIT, so the handler and the process exit stay in the
// child. Thrower supplies the throwing hooks: its kMsgThrow handler needs no flag, while the other
// hooks wait for theirs. A case that merely returns fails the test, because the child then never
// exits with kFatalExitCode.
constexpr UINT kMsgThrow = WM_APP + 81;
constexpr int kFatalExitCode = 71;
const wchar_t kThrowerClass[] = L"VeyraTestThrower";

[[noreturn]] void Throw() { throw std::runtime_error("handler failed"); }

void ExitThroughFatalHandler() { ::ExitProcess(kFatalExitCode); }

// Throws from its handler of kMsgThrow, and from the other hooks when asked.
template <typename Base>
class Thrower : public Base {
public:
    // Forwards whatever the base needs, so one template serves both CustomWindow, built without
    // arguments, and Dialog, built from a template id.
    template <typename... Args>
    explicit Thrower(Args&&... args) : Base(std::forward<Args>(args)...) {}
    bool throwInInit = false;
    bool throwInPreTranslate = false;
    bool throwReflected = false;

    bool PreTranslateMessage(MSG& msg) override {
        if (throwInPreTranslate && msg.message == kMsgThrow) Throw();
        return false;
    }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
        if (msg == kMsgThrow) Throw();
        // Everything else goes to Base, so creation and destruction of the window run as usual
        // around the one message that throws.
        return Base::OnMessage(msg, wp, lp, result);
    }
    bool OnReflected(UINT msg, WPARAM, LPARAM, LRESULT&) override {
        if (throwReflected && msg == WM_COMMAND) Throw();
        return false;
    }
};

class ThrowingDialog : public Thrower<fw::Dialog> {
public:
    using Thrower<fw::Dialog>::Thrower;
    bool postThrowAtInit = false;  // the throw then comes inside the modal loop

protected:
    bool OnInitDialog() override {
        if (throwInInit) Throw();
        // Posted rather than sent: the message waits in the queue until OnInitDialog has returned
        // and the modal loop fetches it. Sending it would throw during initialization, which the
        // InitDialog case covers.
        if (postThrowAtInit) ::PostMessageW(hwnd_, kMsgThrow, 0, 0);
        return true;
    }
};

class ThrowingApplication : public fw::Application {
protected:
    bool InitInstance() override { Throw(); }
};

HWND MakeThrowerWindow(Thrower<fw::CustomWindow>& window) {
    // Registration comes first because window creation looks the class up by name. The caller owns
    // the window object and must keep it alive while the returned handle is in use.
    fw::CustomWindow::Register(kThrowerClass);
    return window.Create(kThrowerClass, L"thrower", WS_POPUP, 0, 0, 0, 50, 50, nullptr, nullptr);
}

struct FatalCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; each builds its own
    // windows when it runs in the child.
    void (*run)();
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

const FatalCase kFatalCases[] = {
    {"CustomWindowHandler",
     [] {
         Thrower<fw::CustomWindow> window;
         ::SendMessageW(MakeThrowerWindow(window), kMsgThrow, 0, 0);
     }},
    {"PostedMessageInTheLoop",
     [] {
         Thrower<fw::CustomWindow> window;
         ::PostMessageW(MakeThrowerWindow(window), kMsgThrow, 0, 0);
         // The predicate is never true, so the loop cannot finish early as a success; the
         // exception has to end the process.
         wintest::RunLoopUntil([] { return false; }, 3000);
     }},
    {"DialogHandler",
     [] {
         ThrowingDialog dialog(IDD_T_HOST);
         dialog.CreateModeless(nullptr);
         ::SendMessageW(dialog.hwnd(), kMsgThrow, 0, 0);
     }},
    {"InitDialog",
     [] {
         ThrowingDialog dialog(IDD_T_HOST);
         // Set before creation, because OnInitDialog already runs inside CreateModeless.
         dialog.throwInInit = true;
         dialog.CreateModeless(nullptr);
     }},
    {"ModalDialogHandler",
     [] {
         ThrowingDialog dialog(IDD_T_MODAL);
         dialog.postThrowAtInit = true;
         // Created before DoModal, which blocks until the dialog ends.
         wintest::ModalWatchdog watchdog(3000);
         dialog.DoModal(nullptr);
     }},
    {"SubclassedControl",
     [] {
         wintest::PlainWindow parent;
         wintest::PlainWindow control(WS_CHILD, parent.get());
         Thrower<fw::SubclassedWindow> object;
         object.Attach(control.get());
         ::SendMessageW(control.get(), kMsgThrow, 0, 0);
     }},
    {"ReflectedToTheChild",
     [] {
         wintest::PlainWindow host;
         fw::FormView view(IDD_T_VIEW);
         view.Create(host.get());
         Thrower<fw::SubclassedWindow> button;
         // The button itself never receives kMsgThrow here. BM_CLICK makes it send WM_COMMAND to
         // its parent, the view, and the throw happens only if that command is reflected back to
         // this object.
         button.throwReflected = true;
         button.AttachDlgItem(view.hwnd(), IDC_T_BUTTON);
         ::SendMessageW(button.hwnd(), BM_CLICK, 0, 0);
     }},
    {"PreTranslate",
     [] {
         Thrower<fw::CustomWindow> window;
         window.throwInPreTranslate = true;
         ::PostMessageW(MakeThrowerWindow(window), kMsgThrow, 0, 0);
         wintest::RunLoopUntil([] { return false; }, 3000);
     }},
    {"MenuUpdateHandler",
     [] {
         // WM_INITMENUPOPUP carries the popup's HMENU in wParam. Passing it to UpdateMenu runs the
         // update callback registered below, so the exception starts in a callback nested inside
         // the window procedure.
         struct MenuWindow : Thrower<fw::CustomWindow> {
             bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
                 if (msg == WM_INITMENUPOPUP) {
                     UpdateMenu(reinterpret_cast<HMENU>(wp));
                     return true;
                 }
                 return Thrower<fw::CustomWindow>::OnMessage(msg, wp, lp, result);
             }
         } window;
         window.OnUpdateCommand(ID_T_ENABLE_TOGGLE, [](fw::CmdUi&) { Throw(); });
         HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_T_MENU));
         ::SendMessageW(MakeThrowerWindow(window), WM_INITMENUPOPUP,
                        reinterpret_cast<WPARAM>(::GetSubMenu(menu, 0)), 0);
     }},
    {"Worker",
     [] {
         fw::StartWorker([] { Throw(); });
         // The exception is raised on another thread, so this one has to stay alive long enough
         // for it. If the worker ends the process, the loop is cut short; otherwise it gives up
         // after 3000 ms and the case returns.
         const ULONGLONG deadline = ::GetTickCount64() + 3000;
         while (::GetTickCount64() < deadline) ::Sleep(10);
     }},
    {"ApplicationStart",
     [] {
         ThrowingApplication app;
         app.Run(::GetModuleHandleW(nullptr));
     }},
};

// The DeathTest suffix makes GoogleTest run this suite ahead of ordinary ones, before they can
// leave threads behind.
class FatalPathDeathTest : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalPathDeathTest, EndsThroughTheFatalHandler) {
    const FatalCase& c = GetParam();
    EXPECT_EXIT(
        {
            fw::SetFatalHandler(ExitThroughFatalHandler);
            c.run();
        },
        ::testing::ExitedWithCode(kFatalExitCode), "");
}

INSTANTIATE_TEST_SUITE_P(Paths, FatalPathDeathTest, ::testing::ValuesIn(kFatalCases),
                         [](const ::testing::TestParamInfo<FatalCase>& info) {
                             // Becomes part of the test's name, so case names must be unique and
                             // use only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// Without a handler of the program's own, the process still ends instead of
// running on with a half-handled message.
TEST(FatalPathWithoutHandlerDeathTest, Aborts) {
    // The C runtime's abort() ends the process with code 3. ExitProcess(0) is reached only if
    // SendMessageW returns despite the throw, and its code 0 then fails the expectation.
    EXPECT_EXIT(
        {
            fw::SetFatalHandler(nullptr);
            Thrower<fw::CustomWindow> window;
            ::SendMessageW(MakeThrowerWindow(window), kMsgThrow, 0, 0);
            ::ExitProcess(0);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
