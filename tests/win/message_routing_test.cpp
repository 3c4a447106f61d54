// The message loop's order: the pre-translate walk from the addressed window
// up its parents, then accelerators, then the dialog keyboard handling.

#include "framework/app.h"
#include "framework/dialog.h"
#include "framework/subclass.h"
#include "win_test_ids.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records which windows see a message, and in what order, while it passes through the loop. Each
// Probe writes into one shared RouteLog: its bare name from PreTranslateMessage, and "dispatched
// to" or "command at" entries from OnMessage. A test picks the level that consumes, posts the
// watched message and calls RunQueued, which posts a marker behind it and runs the loop until the
// marker is dispatched. After that the list of names is complete and is compared as a whole, so a
// missing, extra or misplaced visit fails.
constexpr UINT kMsgProbe = WM_APP + 41;
constexpr UINT kMsgProbeDone = WM_APP + 42;
constexpr UINT kCmdAccelerated = 45001;

struct RouteLog {
    // The accelerator test switches this to WM_KEYDOWN so that the probes log the key itself.
    UINT watched = kMsgProbe;
    std::vector<std::string> seen;
    // Set by the marker and not cleared again, so one fixture is good for one RunQueued; a second
    // would end at once.
    bool done = false;
};

// Any framework window that writes what it sees of the watched message into
// the log: its pre-translate turn, and its dispatch if the message gets there.
template <typename Base>
class Probe : public Base {
public:
    // Whatever follows the name and the log goes to the Base constructor, such as a dialog's
    // template id. The log is held by reference and must outlive the probe.
    template <typename... Args>
    Probe(std::string name, RouteLog& log, Args&&... args)
        : Base(std::forward<Args>(args)...), name_(std::move(name)), log_(log) {}

    bool consume = false;

    bool PreTranslateMessage(MSG& msg) override {
        if (msg.message != log_.watched) return false;
        // Logged before the answer is given, so the consuming window is itself the last name in
        // the list.
        log_.seen.push_back(name_);
        return consume;
    }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
        // The watched message ends here and does not reach Base, so a dispatched WM_KEYDOWN does
        // not make the button act.
        if (msg == log_.watched) {
            log_.seen.push_back("dispatched to " + name_);
            result = 0;
            return true;
        }
        if (msg == kMsgProbeDone) {
            log_.done = true;
            result = 0;
            return true;
        }
        // Only the low word is compared, since the high word tells an accelerator from a menu
        // choice or a notification and is not the id.
        if (msg == WM_COMMAND && LOWORD(wp) == kCmdAccelerated) {
            log_.seen.push_back("command at " + name_);
            result = 0;
            return true;
        }
        return Base::OnMessage(msg, wp, lp, result);
    }

private:
    std::string name_;
    RouteLog& log_;
};

// Built to hand an accelerator table to the framework through SetAccelerators; the loop itself is
// run by RunLoopUntil.
class TestApplication : public fw::Application {
protected:
    bool InitInstance() override { return false; }
};

// As a consumer, kNone means that nobody consumes. kPlain is a window without a probe, so it can
// be a target but leaves no entry of its own.
enum class Level { kNone, kControl, kView, kDialog, kPlain };

// A top-level dialog, a form view inside it, a taken-over button in the view
// and a static in the view that no object owns.
class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each step needs the window of the one before: the view is created in the dialog, and the
        // button and the static are looked up in the view.
        ASSERT_TRUE(dialog.CreateModeless(nullptr));
        ASSERT_TRUE(view.Create(dialog.hwnd()));
        ASSERT_TRUE(control.AttachDlgItem(view.hwnd(), IDC_T_BUTTON));
        plain = ::GetDlgItem(view.hwnd(), IDC_T_PLAIN);
        ASSERT_NE(plain, nullptr);
    }
    void TearDown() override {
        // Destroying the dialog destroys its child windows too. The check covers a SetUp that
        // stopped before the dialog existed.
        if (::IsWindow(dialog.hwnd())) ::DestroyWindow(dialog.hwnd());
    }

    HWND WindowOf(Level level) const {
        switch (level) {
            case Level::kControl: return control.hwnd();
            case Level::kView: return view.hwnd();
            case Level::kDialog: return dialog.hwnd();
            case Level::kPlain: return plain;
            // PostMessageW with a null window posts a thread message, so kNone is unsuitable as a
            // target.
            case Level::kNone: break;
        }
        return nullptr;
    }

    void SetConsumer(Level level) {
        // All three flags are written, so choosing one level also clears the others.
        control.consume = level == Level::kControl;
        view.consume = level == Level::kView;
        dialog.consume = level == Level::kDialog;
    }

    // Posts the marker behind whatever the test posted and runs the loop until
    // it arrives: by then the earlier messages have been through the loop.
    bool RunQueued() {
        ::PostMessageW(dialog.hwnd(), kMsgProbeDone, 0, 0);
        // The flag is set in a probe's OnMessage, so the wait ends after the marker was
        // dispatched, not merely taken from the queue.
        return wintest::RunLoopUntil([this] { return log.done; });
    }

    // Must stay above the probes, which keep a reference to it from construction on.
    RouteLog log;
    Probe<fw::Dialog> dialog{"dialog", log, IDD_T_HOST};
    Probe<fw::FormView> view{"view", log, IDD_T_VIEW};
    Probe<fw::SubclassedWindow> control{"control", log};
    HWND plain = nullptr;
};

struct RouteCase {
    const char* name;
    Level target;
    Level consumer;
    std::vector<std::string> expected;
};

// Lets a failing case print its name; gtest would otherwise show the struct's raw bytes.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class PreTranslateWalk : public RoutingTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(PreTranslateWalk, VisitsInnermostFirstAndStopsWhereConsumed) {
    const RouteCase& c = GetParam();
    SetConsumer(c.consumer);
    ASSERT_TRUE(::PostMessageW(WindowOf(c.target), kMsgProbe, 0, 0));
    ASSERT_TRUE(RunQueued());
    EXPECT_EQ(log.seen, c.expected);
}

// A "dispatched to" entry at the end means nobody consumed the message and the target has a probe.
// The static's case lacks it because no probe stands behind that window.
INSTANTIATE_TEST_SUITE_P(
    Routing, PreTranslateWalk,
    ::testing::Values(
        RouteCase{"ToControl_NoneConsumes", Level::kControl, Level::kNone,
                  {"control", "view", "dialog", "dispatched to control"}},
        RouteCase{"ToControl_ControlConsumes", Level::kControl, Level::kControl, {"control"}},
        RouteCase{"ToControl_ViewConsumes", Level::kControl, Level::kView, {"control", "view"}},
        RouteCase{"ToControl_DialogConsumes", Level::kControl, Level::kDialog,
                  {"control", "view", "dialog"}},
        // A window without an object does not end the walk.
        RouteCase{"ToUnownedStatic_NoneConsumes", Level::kPlain, Level::kNone, {"view", "dialog"}},
        RouteCase{"ToView_NoneConsumes", Level::kView, Level::kNone,
                  {"view", "dialog", "dispatched to view"}},
        RouteCase{"ToView_ViewConsumes", Level::kView, Level::kView, {"view"}},
        RouteCase{"ToDialog_NoneConsumes", Level::kDialog, Level::kNone,
                  {"dialog", "dispatched to dialog"}}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST_F(RoutingTest, ThreadMessagesPassTheLoopWithoutAWalk) {
    // With accelerators set, the accelerator step is live for the thread
    // message too.
    TestApplication app;
    ACCEL accel{FVIRTKEY, VK_F7, kCmdAccelerated};
    HACCEL table = ::CreateAcceleratorTableW(&accel, 1);
    ASSERT_NE(table, nullptr);
    app.SetAccelerators(table, dialog.hwnd());

    // Zero-initialised, so its window is null as in a thread message; PreTranslate must then leave
    // it unhandled.
    MSG direct{};
    direct.message = kMsgProbe;
    EXPECT_FALSE(fw::Application::PreTranslate(direct));

    ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), kMsgProbe, 1, 2));
    // This is the accelerator's key. Were it turned into the command, "command at dialog" would
    // appear in the log, which must stay empty.
    ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), WM_KEYDOWN, VK_F7, 0));
    EXPECT_TRUE(RunQueued());
    EXPECT_TRUE(log.seen.empty());
    ::DestroyAcceleratorTable(table);
}

struct AccelCase {
    const char* name;
    Level consumer;
    std::vector<std::string> expected;
};

void PrintTo(const AccelCase& c, std::ostream* os) { *os << c.name; }

class AcceleratorOrder : public RoutingTest, public ::testing::WithParamInterface<AccelCase> {};

TEST_P(AcceleratorOrder, AcceleratorsComeAfterTheWalk) {
    const AccelCase& c = GetParam();
    TestApplication app;
    ACCEL accel{FVIRTKEY, VK_F7, kCmdAccelerated};
    HACCEL table = ::CreateAcceleratorTableW(&accel, 1);
    ASSERT_NE(table, nullptr);
    // Commands go to the dialog even though the key is posted to the button, hence "command at
    // dialog".
    app.SetAccelerators(table, dialog.hwnd());
    // Set before posting, since the probes compare against it when the key comes by.
    log.watched = WM_KEYDOWN;
    SetConsumer(c.consumer);

    ASSERT_TRUE(::PostMessageW(control.hwnd(), WM_KEYDOWN, VK_F7, 1));
    ASSERT_TRUE(RunQueued());
    // With no consumer, the command takes the place of a dispatch: the list ends in "command at
    // dialog" and has no "dispatched to control", because a translated key is not dispatched as
    // well.
    EXPECT_EQ(log.seen, c.expected);
    ::DestroyAcceleratorTable(table);
}

INSTANTIATE_TEST_SUITE_P(
    Routing, AcceleratorOrder,
    ::testing::Values(AccelCase{"NoneConsumes", Level::kNone,
                                {"control", "view", "dialog", "command at dialog"}},
                      AccelCase{"ViewConsumes", Level::kView, {"control", "view"}}),
    [](const ::testing::TestParamInfo<AccelCase>& info) { return std::string(info.param.name); });

}  // namespace
