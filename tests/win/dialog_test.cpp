// Modal and modeless dialogs and form views built from templates.

#include "framework/app.h"
#include "framework/dialog.h"
#include "win_test_ids.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Lies in the WM_APP range, which Windows leaves to applications, so no system message or standard
// control message shares the number.
constexpr UINT kMsgRunScript = WM_APP + 61;

// A dialog that runs a script from OnInitDialog and another one from a
// message posted there, which therefore runs inside the modal loop.
class ScriptedDialog : public fw::Dialog {
public:
    explicit ScriptedDialog(int templateId = IDD_T_MODAL) : fw::Dialog(templateId) {}
    std::function<void(ScriptedDialog&)> onInit;
    std::function<void(ScriptedDialog&)> inLoop;
    // Counts OnFinalDestroy calls; the tests expect exactly one for a window that was created,
    // however it ended.
    int finalDestroys = 0;

protected:
    bool OnInitDialog() override {
        // Posted rather than sent, because a sent message would run the script at once, still
        // inside OnInitDialog. The check for an empty inLoop also matters to OnMessage, which
        // calls it unchecked: an empty std::function throws when called.
        if (inLoop) ::PostMessageW(hwnd_, kMsgRunScript, 0, 0);
        if (onInit) onInit(*this);
        return true;
    }
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
        if (msg == kMsgRunScript) {
            inLoop(*this);
            result = 0;
            return true;
        }
        return fw::Dialog::OnMessage(msg, wp, lp, result);
    }
    void OnFinalDestroy() override { ++finalDestroys; }
};

// What a script saw while its dialog was running.
struct During {
    bool ran = false;
    // The defaults are the values the tests reject, so a script that never ran cannot pass for a
    // good observation.
    bool ownerEnabled = true;
    bool dialogVisible = false;
    bool modalRunning = false;
};

// The owner can be any window whose enabled state is of interest; the nested test passes the outer
// dialog here and then the outer dialog's own owner.
void Observe(ScriptedDialog& d, HWND owner, During& during) {
    during.ran = true;
    during.ownerEnabled = ::IsWindowEnabled(owner) != FALSE;
    during.dialogVisible = ::IsWindowVisible(d.hwnd()) != FALSE;
    during.modalRunning = d.IsModalRunning();
}

struct EndCase {
    const char* name;
    bool atInit;  // the ending runs inside OnInitDialog instead of the loop
    // A plain function pointer, so an ending must be a lambda without captures and reach
    // everything through the dialog it is given.
    void (*end)(ScriptedDialog&);
    std::optional<INT_PTR> expectedCode;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EndCase. It makes failures show the case name and not the raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ModalEnding : public ::testing::TestWithParam<EndCase> {};

TEST_P(ModalEnding, ReturnsTheCodeAndGivesTheOwnerBack) {
    const EndCase& c = GetParam();
    wintest::PlainWindow owner;
    ASSERT_TRUE(::IsWindowEnabled(owner.get()));
    ScriptedDialog dialog;
    During during;
    HWND dialogWindow = nullptr;
    // Captures locals by reference, which holds because DoModal does not return until the script
    // is done. The handle is stored before the ending runs, since the dialog may have lost its
    // window afterwards.
    auto script = [&](ScriptedDialog& d) {
        dialogWindow = d.hwnd();
        // Inside OnInitDialog the modal loop has not begun, so the state it sets up can only be
        // observed in the other cases.
        if (!c.atInit) Observe(d, owner.get(), during);
        c.end(d);
    };
    (c.atInit ? dialog.onInit : dialog.inLoop) = script;

    // Must exist before DoModal, which blocks this thread until the dialog ends. Checking fired()
    // first keeps a loop that hung from being judged by the later expectations.
    wintest::ModalWatchdog watchdog;
    const INT_PTR code = dialog.DoModal(owner.get());

    ASSERT_FALSE(watchdog.fired()) << "the modal loop did not end";
    if (c.expectedCode) {
        EXPECT_EQ(code, *c.expectedCode);
    }
    if (!c.atInit) {
        ASSERT_TRUE(during.ran);
        EXPECT_FALSE(during.ownerEnabled) << "the owner stayed enabled under a modal dialog";
        EXPECT_TRUE(during.dialogVisible);
        EXPECT_TRUE(during.modalRunning);
    }
    EXPECT_TRUE(::IsWindowEnabled(owner.get())) << "the owner was not enabled again";
    EXPECT_FALSE(::IsWindow(dialogWindow)) << "the dialog window outlived DoModal";
    EXPECT_FALSE(dialog.IsModalRunning());
    EXPECT_EQ(dialog.finalDestroys, 1);
}

// BM_CLICK makes the button notify its parent as a mouse click would. The keys are posted because
// a keyboard step in a message loop sees only what is taken from the queue; the 1 in lParam is a
// repeat count of one. Destroying the window directly leaves no agreed result, hence nullopt.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, ModalEnding,
    ::testing::Values(
        EndCase{"EndDialogInTheLoop", false, [](ScriptedDialog& d) { d.EndDialog(42); }, 42},
        EndCase{"EndDialogInInitDialog", true, [](ScriptedDialog& d) { d.EndDialog(17); }, 17},
        EndCase{"OkButton", false,
                [](ScriptedDialog& d) { ::SendDlgItemMessageW(d.hwnd(), IDOK, BM_CLICK, 0, 0); },
                IDOK},
        EndCase{"CancelButton", false,
                [](ScriptedDialog& d) {
                    ::SendDlgItemMessageW(d.hwnd(), IDCANCEL, BM_CLICK, 0, 0);
                },
                IDCANCEL},
        // Keys go through the dialog keyboard step of the program's own loop.
        EndCase{"EscapeKey", false,
                [](ScriptedDialog& d) { ::PostMessageW(d.hwnd(), WM_KEYDOWN, VK_ESCAPE, 1); },
                IDCANCEL},
        EndCase{"EnterKey", false,
                [](ScriptedDialog& d) { ::PostMessageW(d.hwnd(), WM_KEYDOWN, VK_RETURN, 1); },
                IDOK},
        // The window can go without EndDialog (DestroyWindow, or the owner
        // being destroyed): the loop must not wait for an EndDialog that
        // never comes.
        EndCase{"WindowDestroyedWithoutEndDialog", false,
                [](ScriptedDialog& d) { ::DestroyWindow(d.hwnd()); }, std::nullopt}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(ModalDialog, OwnerDisabledBeforeStaysDisabled) {
    wintest::PlainWindow owner;
    ::EnableWindow(owner.get(), FALSE);
    ScriptedDialog dialog;
    dialog.inLoop = [](ScriptedDialog& d) { d.EndDialog(5); };
    wintest::ModalWatchdog watchdog;
    EXPECT_EQ(dialog.DoModal(owner.get()), 5);
    ASSERT_FALSE(watchdog.fired());
    // DoModal has to put back the state it found. Enabling the owner without condition on the way
    // out would pass the other tests and fail here.
    EXPECT_FALSE(::IsWindowEnabled(owner.get()));
}

TEST(ModalDialog, MissingTemplateFailsWithoutTouchingTheOwner) {
    wintest::PlainWindow owner;
    ScriptedDialog dialog(IDD_T_MISSING);
    // Without a template there is no window and so no script to end the dialog; DoModal must
    // report -1 by itself and leave no modal state behind.
    EXPECT_EQ(dialog.DoModal(owner.get()), -1);
    EXPECT_TRUE(::IsWindowEnabled(owner.get()));
    EXPECT_FALSE(dialog.IsModalRunning()) << "a failed DoModal left the object in modal state";
}

TEST(ModalDialog, NestedModalDialogs) {
    wintest::PlainWindow owner;
    ScriptedDialog outer;
    ScriptedDialog inner;
    During innerSawOuter, innerSawOwner;
    INT_PTR innerCode = 0;
    bool outerEnabledAfterInner = false;
    bool outerStillRunning = false;

    // Looks at both windows below the inner dialog: its direct owner, the outer dialog, and the
    // window under that, which the outer dialog disabled earlier.
    inner.inLoop = [&](ScriptedDialog& d) {
        Observe(d, outer.hwnd(), innerSawOuter);
        Observe(d, owner.get(), innerSawOwner);
        d.EndDialog(7);
    };
    outer.inLoop = [&](ScriptedDialog& d) {
        // Blocks inside the outer dialog's message handler while the inner loop runs. The next two
        // lines therefore see the outer dialog after the inner one has gone but before its own
        // EndDialog(9).
        innerCode = inner.DoModal(d.hwnd());
        outerEnabledAfterInner = ::IsWindowEnabled(d.hwnd()) != FALSE;
        outerStillRunning = d.IsModalRunning();
        d.EndDialog(9);
    };

    wintest::ModalWatchdog watchdog;
    const INT_PTR outerCode = outer.DoModal(owner.get());
    ASSERT_FALSE(watchdog.fired());

    EXPECT_EQ(outerCode, 9);
    EXPECT_EQ(innerCode, 7);
    ASSERT_TRUE(innerSawOuter.ran);
    EXPECT_FALSE(innerSawOuter.ownerEnabled) << "the outer dialog stayed enabled under the inner one";
    EXPECT_FALSE(innerSawOwner.ownerEnabled);
    EXPECT_TRUE(outerEnabledAfterInner);
    EXPECT_TRUE(outerStillRunning) << "the inner dialog's end ended the outer one too";
    EXPECT_TRUE(::IsWindowEnabled(owner.get()));
}

// WM_QUIT ends every modal loop it passes and still reaches the program's own
// loop, with its exit code, however deep it was posted.
class QuitInModalLoop : public ::testing::TestWithParam<int> {};

TEST_P(QuitInModalLoop, EndsTheLoopsAndReachesTheOuterLoop) {
    const int depth = GetParam();
    constexpr int kExitCode = 77;
    wintest::PlainWindow owner;
    std::vector<std::unique_ptr<ScriptedDialog>> dialogs;
    // Sized in advance so that each script can store its handle by index, in whatever order the
    // dialogs open.
    std::vector<HWND> windows(static_cast<size_t>(depth));
    for (int i = 0; i < depth; ++i) dialogs.push_back(std::make_unique<ScriptedDialog>());
    for (int i = 0; i < depth; ++i) {
        // The index is captured by value because the loop variable is gone when the script runs.
        // With depth 2, dialog 0 opens dialog 1 from its loop, and only dialog 1 posts the quit
        // message.
        dialogs[static_cast<size_t>(i)]->inLoop = [&, i](ScriptedDialog& d) {
            windows[static_cast<size_t>(i)] = d.hwnd();
            if (i + 1 < depth)
                dialogs[static_cast<size_t>(i + 1)]->DoModal(d.hwnd());
            else
                ::PostQuitMessage(kExitCode);
        };
    }

    wintest::ModalWatchdog watchdog;
    dialogs[0]->DoModal(owner.get());
    ASSERT_FALSE(watchdog.fired());

    for (int i = 0; i < depth; ++i) {
        EXPECT_FALSE(::IsWindow(windows[static_cast<size_t>(i)])) << "dialog " << i;
        EXPECT_FALSE(dialogs[static_cast<size_t>(i)]->IsModalRunning()) << "dialog " << i;
    }
    EXPECT_TRUE(::IsWindowEnabled(owner.get()));

    // The program's loop ends on it at once rather than at its deadline, and
    // leaves it pending, with the code, for whatever runs outside it.
    const ULONGLONG start = ::GetTickCount64();
    // The condition is never true, so only WM_QUIT or the 3000 ms deadline can end this loop;
    // finishing under 2500 ms rules out the deadline.
    wintest::RunLoopUntil([] { return false; }, 3000);
    EXPECT_LT(::GetTickCount64() - start, 2500u) << "the outer loop never saw WM_QUIT";
    // Also takes the quit message off the thread. Left pending, it would end the first message
    // loop of the next test.
    EXPECT_EQ(wintest::TakePendingQuit(), kExitCode);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, QuitInModalLoop, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the cases become Depth1 and Depth2.
                             return "Depth" + std::to_string(info.param);
                         });

TEST(ModelessDialog, EndDialogDestroysTheWindow) {
    ScriptedDialog dialog(IDD_T_HOST);
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    // Kept apart because hwnd() is null once the window is destroyed, and the test still needs the
    // old handle to ask about.
    HWND window = dialog.hwnd();
    EXPECT_EQ(fw::Window::FromHandle(window), &dialog);
    EXPECT_FALSE(dialog.IsModalRunning());
    dialog.EndDialog(3);
    // No messages are pumped in between, so for a modeless dialog EndDialog must destroy the
    // window before it returns.
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(dialog.hwnd(), nullptr);
    EXPECT_EQ(dialog.finalDestroys, 1);
}

// Owner-drawn controls measure themselves while the template is being
// created, before WM_INITDIALOG: the object must already be bound then.
template <typename Base>
class MeasuringWindow : public Base {
public:
    explicit MeasuringWindow(int templateId) : Base(templateId) {}
    static constexpr UINT kItemHeight = 37;
    std::vector<std::string> events;

protected:
    bool OnInitDialog() override {
        events.push_back("init");
        return true;
    }
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
        if (msg == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            // Matches both type and id, so a measure request from another control goes on to the
            // base class.
            if (mis->CtlType == ODT_LISTVIEW && mis->CtlID == IDC_T_LIST) {
                events.push_back("measure");
                // A fixed-height owner-drawn list view asks for this while it is being created. An
                // answer that misses that moment leaves the default height, which ItemHeight would
                // then report.
                mis->itemHeight = kItemHeight;
                result = TRUE;
                return true;
            }
        }
        return Base::OnMessage(msg, wp, lp, result);
    }
};

class ListHeightIsMeasured : public ::testing::Test {
protected:
    // The height can only be read from an existing row, so one column and one row are inserted
    // first. If inserting fails, the rectangle stays zero and the result is 0, which cannot match
    // the expected 37.
    static int ItemHeight(HWND list) {
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = 80;
        ListView_InsertColumn(list, 0, &column);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        // pszText is not const because the same struct also serves for reading text back;
        // inserting an item only reads from it.
        item.pszText = const_cast<wchar_t*>(L"row");
        ListView_InsertItem(list, &item);
        RECT r{};
        ListView_GetItemRect(list, 0, &r, LVIR_BOUNDS);
        return r.bottom - r.top;
    }
};

TEST_F(ListHeightIsMeasured, InAFormView) {
    wintest::PlainWindow host;
    MeasuringWindow<fw::FormView> view(IDD_T_OWNERDRAW_VIEW);
    ASSERT_TRUE(view.Create(host.get()));
    // Has to stop the test here, because front() and back() on an empty vector are undefined.
    ASSERT_FALSE(view.events.empty());
    EXPECT_EQ(view.events.front(), "measure") << "WM_MEASUREITEM came before the object was bound";
    EXPECT_EQ(view.events.back(), "init");
    EXPECT_EQ(fw::Window::FromHandle(view.hwnd()), &view);
    EXPECT_EQ(ItemHeight(::GetDlgItem(view.hwnd(), IDC_T_LIST)),
              static_cast<int>(MeasuringWindow<fw::FormView>::kItemHeight));
}

TEST_F(ListHeightIsMeasured, InAModelessDialog) {
    MeasuringWindow<fw::Dialog> dialog(IDD_T_OWNERDRAW_DIALOG);
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    ASSERT_FALSE(dialog.events.empty());
    EXPECT_EQ(dialog.events.front(), "measure");
    // Being last shows that the row height was settled before OnInitDialog ran, so code there can
    // already rely on it.
    EXPECT_EQ(dialog.events.back(), "init");
    EXPECT_EQ(ItemHeight(::GetDlgItem(dialog.hwnd(), IDC_T_LIST)),
              static_cast<int>(MeasuringWindow<fw::Dialog>::kItemHeight));
    ::DestroyWindow(dialog.hwnd());
}

}  // namespace
