// The command table of the framework's window: a registered id runs its
// handler for a menu item, an accelerator or a button click, and everything
// else still reaches the window's own message handling.

#include "framework/subclass.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t kCommandOwnerClass[] = L"VeyraTestCommandOwner";
constexpr UINT kCmdTable = 41001;    // registered
constexpr UINT kCmdUnknown = 41002;  // not registered
constexpr int kButtonId = 41003;     // registered, a real button's id
constexpr int kEditId = 41004;       // registered, an edit control's id

class CommandOwner : public fw::CustomWindow {
public:
    std::vector<std::string> ran;        // handlers that ran, in order
    std::vector<UINT> reachedOnMessage;  // WM_COMMAND ids OnMessage saw

    CommandOwner() {
        OnCommand(kCmdTable, [this] { ran.push_back("table"); });
        OnCommand(kButtonId, [this] { ran.push_back("button"); });
        OnCommand(kEditId, [this] { ran.push_back("edit"); });
    }
    // A handler that replaces its own entry while it runs.
    void RegisterSelfReplacing() {
        OnCommand(kCmdTable, [this] {
            ran.push_back("first");
            OnCommand(kCmdTable, [this] { ran.push_back("second"); });
            ran.push_back("first, after");
        });
    }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM, LRESULT& result) override {
        if (msg != WM_COMMAND) return false;
        reachedOnMessage.push_back(LOWORD(wp));
        return fw::Handled(result, 7);
    }
};

class CommandTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fw::CustomWindow::Register(kCommandOwnerClass));
        ASSERT_TRUE(owner.Create(kCommandOwnerClass, L"command owner", WS_POPUP, 0, 0, 0, 200, 100, nullptr,
                                 nullptr));
    }
    void TearDown() override { ::DestroyWindow(owner.hwnd()); }
    LRESULT Command(UINT id, WORD code, HWND control = nullptr) {
        return ::SendMessageW(owner.hwnd(), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
    }

    CommandOwner owner;
};

TEST_F(CommandTable, MenuAndAcceleratorRunTheHandlerOnly) {
    struct Case {
        const char* name;
        WORD code;  // 0 from a menu, 1 from an accelerator
    };
    for (const Case& c : {Case{"menu", 0}, Case{"accelerator", 1}}) {
        SCOPED_TRACE(c.name);
        owner.ran.clear();
        owner.reachedOnMessage.clear();
        EXPECT_EQ(Command(kCmdTable, c.code), 0);
        EXPECT_EQ(owner.ran, std::vector<std::string>{"table"});
        EXPECT_TRUE(owner.reachedOnMessage.empty());
    }
}

TEST_F(CommandTable, UnknownIdsReachTheWindow) {
    EXPECT_EQ(Command(kCmdUnknown, 0), 7);
    EXPECT_TRUE(owner.ran.empty());
    EXPECT_EQ(owner.reachedOnMessage, std::vector<UINT>{kCmdUnknown});
}

TEST_F(CommandTable, AClickedButtonRunsItsHandler) {
    HWND button = ::CreateWindowExW(0, L"BUTTON", L"go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 80, 24,
                                    owner.hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)),
                                    nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    ::SendMessageW(button, BM_CLICK, 0, 0);  // the button tells its parent itself
    EXPECT_EQ(owner.ran, std::vector<std::string>{"button"});
    EXPECT_TRUE(owner.reachedOnMessage.empty());
}

// An edit control speaks through WM_COMMAND too; its notifications are no
// commands, even under an id that has a handler.
TEST_F(CommandTable, OtherControlNotificationsAreNoCommands) {
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 30, 120, 24, owner.hwnd(),
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    ::SetWindowTextW(edit, L"typed");  // EN_CHANGE to the parent
    EXPECT_TRUE(owner.ran.empty());
    ASSERT_FALSE(owner.reachedOnMessage.empty());
    for (UINT id : owner.reachedOnMessage) EXPECT_EQ(id, static_cast<UINT>(kEditId));
}

TEST_F(CommandTable, AHandlerMayReplaceItselfWhileItRuns) {
    owner.RegisterSelfReplacing();
    Command(kCmdTable, 0);
    Command(kCmdTable, 0);
    EXPECT_EQ(owner.ran, (std::vector<std::string>{"first", "first, after", "second"}));
}

}  // namespace
