// The modeless property sheet of the framework: each sheet on a thread of its
// own, pages made from templates and bound to their objects, and the ways a
// sheet closes.

#include "framework/property_sheet.h"
#include "helper_process.h"
#include "win_test_ids.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using wintest::PollUntil;

// Runs real property sheets on threads of their own and checks them from the test's thread. A
// SheetThread builds a TestSheet there, then creates its window and runs its loop on a second
// thread; the tests drive it with window messages. The two TestPage members count their
// initialisations and activations in atomics, because the sheet's thread writes them while the
// test's thread reads them. A test needs the window handle before it can send anything, and the
// sheet must close before its thread can be joined.
class TestPage : public fw::PropertyPage {
public:
    using fw::PropertyPage::PropertyPage;
    std::atomic<int> inits{0};
    std::atomic<int> activations{0};
    std::atomic<int> firstActivations{0};
    std::atomic<bool> boundAtInit{false};
    std::atomic<DWORD> initThread{0};

protected:
    bool OnInitDialog() override {
        ++inits;
        // Looked up during the initialisation itself; a check made later would also pass if the
        // binding came too late.
        boundAtInit = fw::Window::FromHandle(hwnd_) == this;
        initThread = ::GetCurrentThreadId();
        return true;
    }
    void OnSetActive(bool first) override {
        ++activations;
        if (first) ++firstActivations;
    }
};

class TestSheet : public fw::PropertySheet {
public:
    explicit TestSheet(const std::wstring& caption) : fw::PropertySheet(caption) {
        addTemplateStyle = WS_THICKFRAME;
        // The order of these calls is the order of the tabs: index 0 is alpha and 1 is beta, which
        // the PSM_SETCURSEL messages rely on.
        AddPage(alpha);
        AddPage(beta);
    }
    TestPage alpha{IDD_T_PAGE_A};
    TestPage beta{IDD_T_PAGE_B};
    std::atomic<int> created{0};

protected:
    void OnCreated() override { ++created; }
};

// A sheet running on a thread of its own, as the program runs them.
class SheetThread {
public:
    explicit SheetThread(const std::wstring& caption) : sheet_(caption) {
        thread_ = std::thread([this] {
            threadId_ = ::GetCurrentThreadId();
            hwnd_ = sheet_.Create();
            // Set after hwnd_, and also when creation fails, so whoever sees it true reads the
            // final handle, with null meaning failure.
            created_ = true;
            if (hwnd_) sheet_.RunUntilClosed();
            finished_ = true;
        });
        // Holds the constructor back so that a test can use hwnd() and threadId() straight away.
        PollUntil([this] { return created_.load(); });
    }
    ~SheetThread() {
        // The join would never return while the sheet still runs its loop, so an open sheet is
        // told to close first.
        if (hwnd_ && !finished_) ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    TestSheet& sheet() { return sheet_; }
    HWND hwnd() const { return hwnd_; }
    DWORD threadId() const { return threadId_; }
    bool WaitFinished(DWORD timeoutMs = 10000) {
        return PollUntil([this] { return finished_.load(); }, timeoutMs);
    }
    bool finished() const { return finished_; }

private:
    // Outlives its window, so the counters and page handles can still be read after the sheet has
    // closed.
    TestSheet sheet_;
    std::atomic<HWND> hwnd_{nullptr};
    std::atomic<DWORD> threadId_{0};
    std::atomic<bool> created_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

std::wstring Text(HWND hwnd) {
    wchar_t buf[256] = {};
    ::GetWindowTextW(hwnd, buf, 256);
    return buf;
}

// The tab control fills a buffer of this thread, which works because both threads share one
// process.
std::vector<std::wstring> TabTexts(HWND tab) {
    std::vector<std::wstring> texts;
    const int count = TabCtrl_GetItemCount(tab);
    for (int i = 0; i < count; ++i) {
        wchar_t buf[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = buf;
        item.cchTextMax = 64;
        TabCtrl_GetItem(tab, i, &item);
        texts.push_back(buf);
    }
    return texts;
}

TEST(ModelessSheet, PagesAreMadeFromTheirTemplatesWhenFirstShown) {
    SheetThread t(L"Sheet 甲");
    ASSERT_TRUE(t.hwnd());
    TestSheet& s = t.sheet();
    EXPECT_EQ(s.created.load(), 1);
    EXPECT_EQ(Text(t.hwnd()), L"Sheet 甲");
    EXPECT_TRUE(::GetWindowLongPtrW(t.hwnd(), GWL_STYLE) & WS_THICKFRAME)
        << "the style added to the template";
    EXPECT_EQ(::GetWindowThreadProcessId(t.hwnd(), nullptr), t.threadId());
    EXPECT_EQ(TabTexts(s.TabControl()), (std::vector<std::wstring>{L"Alpha", L"Beta"}));

    // Only the start page exists at first, bound to its object before its
    // initialisation runs, on the sheet's thread.
    EXPECT_EQ(s.alpha.inits.load(), 1);
    EXPECT_TRUE(s.alpha.boundAtInit.load());
    EXPECT_EQ(s.alpha.initThread.load(), t.threadId());
    EXPECT_EQ(s.alpha.firstActivations.load(), 1);
    EXPECT_EQ(s.beta.inits.load(), 0);
    EXPECT_EQ(::GetParent(s.alpha.hwnd()), t.hwnd());

    ::SendMessageW(t.hwnd(), PSM_SETCURSEL, 1, 0);
    // SendMessage returns only after the sheet's thread has handled the switch, so the counters
    // need no polling.
    EXPECT_EQ(s.beta.inits.load(), 1);
    EXPECT_TRUE(s.beta.boundAtInit.load());
    EXPECT_EQ(s.beta.firstActivations.load(), 1);
    EXPECT_EQ(reinterpret_cast<HWND>(::SendMessageW(t.hwnd(), PSM_GETCURRENTPAGEHWND, 0, 0)),
              s.beta.hwnd());

    // Back to the first page: shown again, not made again.
    ::SendMessageW(t.hwnd(), PSM_SETCURSEL, 0, 0);
    EXPECT_EQ(s.alpha.inits.load(), 1);
    // One activation at the start and one on the return make 2, while the first activation stays
    // at 1.
    EXPECT_EQ(s.alpha.activations.load(), 2);
    EXPECT_EQ(s.alpha.firstActivations.load(), 1);

    ::SendMessageW(t.hwnd(), PSM_PRESSBUTTON, PSBTN_OK, 0);
    ASSERT_TRUE(t.WaitFinished());
    EXPECT_FALSE(::IsWindow(t.hwnd()));
    // The page objects were let go with their windows.
    EXPECT_EQ(s.alpha.hwnd(), nullptr);
    EXPECT_EQ(s.beta.hwnd(), nullptr);
    EXPECT_EQ(s.hwnd(), nullptr);
}

struct CloseCase {
    const char* name;
    UINT msg;
    WPARAM wp;
};

// GoogleTest finds this by name and prints the case's name instead of its raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class ModelessSheetClosing : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ModelessSheetClosing, EndsTheLoopAndDestroysTheSheet) {
    const CloseCase& c = GetParam();
    SheetThread t(L"Closing");
    ASSERT_TRUE(t.hwnd());
    ::PostMessageW(t.hwnd(), c.msg, c.wp, 0);
    ASSERT_TRUE(t.WaitFinished()) << c.name;
    EXPECT_FALSE(::IsWindow(t.hwnd()));
}

// Two buttons, the system menu's close command and a bare WM_CLOSE must all end in the same state.
INSTANTIATE_TEST_SUITE_P(Ways, ModelessSheetClosing,
                         ::testing::Values(CloseCase{"OK", PSM_PRESSBUTTON, PSBTN_OK},
                                           CloseCase{"Cancel", PSM_PRESSBUTTON, PSBTN_CANCEL},
                                           CloseCase{"close box", WM_SYSCOMMAND, SC_CLOSE},
                                           CloseCase{"WM_CLOSE", WM_CLOSE, 0}));

TEST(ModelessSheet, TwoSheetsOnTwoThreadsCloseIndependently) {
    SheetThread first(L"First");
    SheetThread second(L"Second");
    ASSERT_TRUE(first.hwnd());
    ASSERT_TRUE(second.hwnd());
    EXPECT_NE(first.threadId(), second.threadId());

    ::PostMessageW(first.hwnd(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    ASSERT_TRUE(first.WaitFinished());
    EXPECT_FALSE(second.finished());
    DWORD_PTR answer = 0;
    // WM_NULL does nothing, but the second sheet's thread has to answer it, so a reply within 5000
    // ms shows that its loop outlived the first sheet.
    EXPECT_TRUE(
        ::SendMessageTimeoutW(second.hwnd(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
    ::SendMessageW(second.hwnd(), PSM_SETCURSEL, 1, 0);
    EXPECT_EQ(second.sheet().beta.inits.load(), 1);
    // The pages belong to their own sheet: switching the second one must not touch the first. The
    // second sheet is still open here and is closed by its SheetThread's destructor.
    EXPECT_EQ(first.sheet().beta.inits.load(), 0);
}

}  // namespace
