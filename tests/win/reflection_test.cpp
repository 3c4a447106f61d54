// Reflection: a parent offers a child object's own notifications, draw and
// colour requests to that object first, and handles them itself only when
// the child declines.

#include "framework/dialog.h"
#include "framework/subclass.h"
#include "win_test_ids.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Checks who answers when a control's message goes through its parent. ReflectChild records each
// message offered to it and takes or declines it; RecordingParent wraps a framework window class
// and records the reflectable messages that reach its own handling. One test sends hand-made
// messages to three kinds of parent and also compares the value that comes back; the other lets
// real controls send them. In both, the child must be attached and its answer set before the
// message goes out.
const wchar_t kParentClass[] = L"VeyraTestReflectParent";

struct Seen {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

class ReflectChild : public fw::SubclassedWindow {
public:
    bool accept = false;
    UINT acceptOnly = 0;  // when set, every other message is declined
    LRESULT answer = 0;
    std::vector<Seen> reflected;

protected:
    bool OnReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
        // Recorded before the decision, so a declined offer can be counted too.
        reflected.push_back({msg, wp, lp});
        // With acceptOnly at 0, accept alone decides. With WM_DRAWITEM there, a WM_CTLCOLORSTATIC
        // is recorded but declined, and so goes on to the parent.
        if (!accept || (acceptOnly && msg != acceptOnly)) return false;
        result = answer;
        return true;
    }
};

// Has to cover each message used in the cases below, or the parent's record would stay empty even
// when the message reached it.
bool IsReflectable(UINT msg) {
    return msg == WM_NOTIFY || msg == WM_COMMAND || msg == WM_DRAWITEM || msg == WM_CTLCOLORSTATIC;
}

// The parent's own handling records what reaches it and answers with its own
// value.
template <typename Base>
class RecordingParent : public Base {
public:
    // Forwards whatever the base takes, so one template serves the dialog and form view, made from
    // a template id, and the custom window, made from nothing.
    template <typename... Args>
    explicit RecordingParent(Args&&... args) : Base(std::forward<Args>(args)...) {}
    LRESULT answer = 0;
    std::vector<Seen> handled;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
        if (IsReflectable(msg)) {
            handled.push_back({msg, wp, lp});
            // Base never sees these messages, so no default handling can replace the answer the
            // test looks for.
            result = answer;
            return true;
        }
        return Base::OnMessage(msg, wp, lp, result);
    }
};

// ReflectName uses these values as indexes into its table of names, so both must keep the same
// order.
enum class ParentKind { kDialog, kFormView, kCustomWindow };

// One parent of the chosen kind with a static child taken over by a
// ReflectChild.
class ParentWithChild {
public:
    // The object goes into owned_ before its window is created, so it is freed even if creation
    // fails. In that case parent_ stays null, no child is attached, and the test stops at its
    // first assertion.
    explicit ParentWithChild(ParentKind kind) {
        switch (kind) {
            case ParentKind::kDialog: {
                auto* dialog = new RecordingParent<fw::Dialog>(IDD_T_HOST);
                owned_.reset(dialog);
                dialog->CreateModeless(nullptr);
                parent_ = dialog->hwnd();
                // The three RecordingParent types have no common base that holds handled and
                // answer, so the lambda keeps the concrete pointer and gives out the addresses of
                // both.
                recorder_ = [dialog]() -> Recorder { return {&dialog->handled, &dialog->answer}; };
                break;
            }
            case ParentKind::kFormView: {
                auto* view = new RecordingParent<fw::FormView>(IDD_T_VIEW);
                owned_.reset(view);
                view->Create(host_.get());
                parent_ = view->hwnd();
                recorder_ = [view]() -> Recorder { return {&view->handled, &view->answer}; };
                break;
            }
            case ParentKind::kCustomWindow: {
                fw::CustomWindow::Register(kParentClass);
                auto* custom = new RecordingParent<fw::CustomWindow>();
                owned_.reset(custom);
                custom->Create(kParentClass, L"parent", WS_POPUP, 0, 0, 0, 200, 100, nullptr, nullptr);
                parent_ = custom->hwnd();
                recorder_ = [custom]() -> Recorder { return {&custom->handled, &custom->answer}; };
                break;
            }
        }
        if (!parent_) return;
        // Takes the template's static where there is one. The custom window has no template, so a
        // static with the same id is made for it.
        childWindow_ = ::GetDlgItem(parent_, IDC_T_STATIC);
        if (!childWindow_)
            childWindow_ = ::CreateWindowExW(0, L"STATIC", L"child", WS_CHILD | SS_NOTIFY, 0, 0, 50,
                                             20, parent_,
                                             reinterpret_cast<HMENU>(INT_PTR{IDC_T_STATIC}),
                                             ::GetModuleHandleW(nullptr), nullptr);
        child.Attach(childWindow_);
    }
    ~ParentWithChild() {
        // Runs before the members are destroyed, so the parent and child objects still exist while
        // their windows go away.
        if (::IsWindow(parent_)) ::DestroyWindow(parent_);
    }

    struct Recorder {
        std::vector<Seen>* handled;
        LRESULT* answer;
    };
    Recorder parent() const { return recorder_(); }
    HWND parentWindow() const { return parent_; }
    HWND childWindow() const { return childWindow_; }

    ReflectChild child;

private:
    // Declared before owned_ and therefore destroyed after it, so the host outlasts the form view
    // created inside it.
    wintest::PlainWindow host_;
    std::unique_ptr<fw::Window> owned_;
    std::function<Recorder()> recorder_;
    HWND parent_ = nullptr;
    HWND childWindow_ = nullptr;
};

struct MessageCase {
    const char* name;
    UINT msg;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

// Sends `msg` to the parent the way the child control would, with the child
// named in it; returns the SendMessage result.
LRESULT SendFromChild(UINT msg, HWND parent, HWND child, HDC dc) {
    const int id = ::GetDlgCtrlID(child);
    switch (msg) {
        case WM_NOTIFY: {
            // May live on the stack, since SendMessage returns only after the parent has finished
            // with it.
            NMHDR hdr{child, static_cast<UINT_PTR>(id), static_cast<UINT>(NM_CLICK)};
            return ::SendMessageW(parent, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&hdr));
        }
        case WM_COMMAND:
            return ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, STN_CLICKED),
                                  reinterpret_cast<LPARAM>(child));
        case WM_DRAWITEM: {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_STATIC;
            dis.CtlID = static_cast<UINT>(id);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.hwndItem = child;
            dis.hDC = dc;
            dis.rcItem = {0, 0, 50, 20};
            return ::SendMessageW(parent, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis));
        }
        // Carries no control id: the child is known only by the window handle in lParam, and
        // wParam holds the device context.
        case WM_CTLCOLORSTATIC:
            return ::SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                  reinterpret_cast<LPARAM>(child));
        default:
            return 0;
    }
}

// What each side answers: a brush for the colour request, distinct numbers
// for the rest, so the caller's result shows whose answer came back.
LRESULT ChildAnswer(UINT msg) {
    // The colour request must be answered with a brush handle. Stock brushes stay valid and need
    // no deleting, and gray against black shows who answered.
    return msg == WM_CTLCOLORSTATIC ? reinterpret_cast<LRESULT>(::GetStockObject(GRAY_BRUSH)) : 0x51;
}
LRESULT ParentAnswer(UINT msg) {
    return msg == WM_CTLCOLORSTATIC ? reinterpret_cast<LRESULT>(::GetStockObject(BLACK_BRUSH)) : 0x62;
}

using ReflectParam = std::tuple<ParentKind, MessageCase, bool>;

class Reflection : public ::testing::TestWithParam<ReflectParam> {};

// Gives names such as FormView_Command_ChildTakes; GoogleTest needs them unique and made of
// letters, digits and underscores.
std::string ReflectName(const ::testing::TestParamInfo<ReflectParam>& info) {
    static const char* const kKinds[] = {"Dialog", "FormView", "CustomWindow"};
    return std::string(kKinds[static_cast<int>(std::get<0>(info.param))]) + "_" +
           std::get<1>(info.param).name + "_" +
           (std::get<2>(info.param) ? "ChildTakes" : "ChildDeclines");
}

TEST_P(Reflection, ChildGetsFirstRefusal) {
    const auto [kind, mc, childAccepts] = GetParam();
    ParentWithChild w(kind);
    ASSERT_NE(w.parentWindow(), nullptr);
    ASSERT_EQ(w.child.hwnd(), w.childWindow());
    w.child.accept = childAccepts;
    w.child.answer = ChildAnswer(mc.msg);
    *w.parent().answer = ParentAnswer(mc.msg);

    HDC dc = ::CreateCompatibleDC(nullptr);
    // A dialog procedure returns the brush for a colour request directly, but other results
    // through DWLP_MSGRESULT, so comparing r covers both ways.
    const LRESULT r = SendFromChild(mc.msg, w.parentWindow(), w.childWindow(), dc);
    ::DeleteDC(dc);

    // A plain copy: not every compiler lets a lambda capture a structured binding.
    const UINT message = mc.msg;
    auto count = [&](const std::vector<Seen>& v) {
        // Only the message under test counts, as the windows may exchange other reflectable ones
        // meanwhile.
        return std::count_if(v.begin(), v.end(), [&](const Seen& s) { return s.msg == message; });
    };
    // The child must be offered the message exactly once, whether it takes it or not.
    EXPECT_EQ(count(w.child.reflected), 1);
    if (childAccepts) {
        EXPECT_EQ(count(*w.parent().handled), 0) << "the parent handled what the child took";
        EXPECT_EQ(r, ChildAnswer(mc.msg));
    } else {
        EXPECT_EQ(count(*w.parent().handled), 1) << "the parent never got what the child declined";
        EXPECT_EQ(r, ParentAnswer(mc.msg));
    }
}

// 3 kinds of parent, 4 messages and 2 decisions make 24 tests.
INSTANTIATE_TEST_SUITE_P(
    Messages, Reflection,
    ::testing::Combine(::testing::Values(ParentKind::kDialog, ParentKind::kFormView,
                                         ParentKind::kCustomWindow),
                       ::testing::Values(MessageCase{"Notify", WM_NOTIFY},
                                         MessageCase{"Command", WM_COMMAND},
                                         MessageCase{"DrawItem", WM_DRAWITEM},
                                         MessageCase{"CtlColorStatic", WM_CTLCOLORSTATIC}),
                       ::testing::Bool()),
    ReflectName);

// The same with the control itself as the source: a click on a push button
// and the paint of an owner-drawn button and of a static.
void PrintClient(HWND control) {
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // A new memory device context holds only a one-pixel monochrome bitmap, so the control gets a
    // real surface to paint on. The bitmap is made from the screen's context, because one made
    // from dc would be monochrome.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 100, 40);
    ::ReleaseDC(nullptr, screen);
    // Kept so that it can be selected back: a bitmap cannot be deleted while a device context
    // still holds it.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

// The button acts out a press and a release, and sends its WM_COMMAND to the parent before this
// returns.
void Click(HWND control) { ::SendMessageW(control, BM_CLICK, 0, 0); }

struct RealSourceCase {
    const char* name;
    int controlId;
    UINT expected;
    void (*trigger)(HWND control);
};

void PrintTo(const RealSourceCase& c, std::ostream* os) { *os << c.name; }

class ReflectionFromRealControls : public ::testing::TestWithParam<RealSourceCase> {};

TEST_P(ReflectionFromRealControls, ReachTheChildObject) {
    const RealSourceCase& c = GetParam();
    wintest::PlainWindow host;
    RecordingParent<fw::FormView> view(IDD_T_VIEW);
    ASSERT_TRUE(view.Create(host.get()));
    ReflectChild child;
    child.accept = true;
    // A real control may cause other reflected messages on the way; those are declined and left to
    // the view.
    child.acceptOnly = c.expected;
    child.answer = ChildAnswer(c.expected);
    ASSERT_TRUE(child.AttachDlgItem(view.hwnd(), c.controlId));

    c.trigger(child.hwnd());

    auto isExpected = [&](const Seen& s) { return s.msg == c.expected; };
    // Asks for at least one rather than exactly one, since the control decides how often it sends
    // the message. The view must still see none of them.
    EXPECT_TRUE(std::any_of(child.reflected.begin(), child.reflected.end(), isExpected));
    EXPECT_TRUE(std::none_of(view.handled.begin(), view.handled.end(), isExpected));
}

// Each trigger makes the control send the expected message itself, so the framework has to find
// the child from what Windows puts in it.
INSTANTIATE_TEST_SUITE_P(
    Messages, ReflectionFromRealControls,
    ::testing::Values(RealSourceCase{"ButtonClick", IDC_T_BUTTON, WM_COMMAND, Click},
                      RealSourceCase{"OwnerDrawPaint", IDC_T_OWNERDRAW, WM_DRAWITEM, PrintClient},
                      RealSourceCase{"StaticPaint", IDC_T_STATIC, WM_CTLCOLORSTATIC, PrintClient}),
    [](const ::testing::TestParamInfo<RealSourceCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
