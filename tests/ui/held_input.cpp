// The Wine sessions of a test run are reused from test to test, and their key
// state with them: a test that failed between a key's press and its release (or
// a button's) leaves it held, and the next test's typing turns into Alt or Ctrl
// chords and its clicks into drags. Every test starts with them released.

#include <windows.h>

#include <gtest/gtest.h>

#include <iostream>
#include <utility>
#include <vector>

namespace {

class ReleaseHeldInput : public ::testing::Environment {
public:
    void SetUp() override {
        std::vector<INPUT> inputs;
        for (WORD key : {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU, VK_LWIN,
                         VK_RWIN}) {
            if (!(GetAsyncKeyState(key) & 0x8000)) continue;
            std::cerr << "releasing key " << key << ", held since an earlier test\n";
            INPUT up{};
            up.type = INPUT_KEYBOARD;
            up.ki.wVk = key;
            up.ki.dwFlags = KEYEVENTF_KEYUP;
            inputs.push_back(up);
        }
        const std::pair<int, DWORD> buttons[] = {{VK_LBUTTON, MOUSEEVENTF_LEFTUP},
                                                 {VK_RBUTTON, MOUSEEVENTF_RIGHTUP},
                                                 {VK_MBUTTON, MOUSEEVENTF_MIDDLEUP}};
        for (const auto& [button, flag] : buttons) {
            if (!(GetAsyncKeyState(button) & 0x8000)) continue;
            std::cerr << "releasing mouse button " << button << ", held since an earlier test\n";
            INPUT up{};
            up.type = INPUT_MOUSE;
            up.mi.dwFlags = flag;
            inputs.push_back(up);
        }
        if (!inputs.empty()) SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    }
};

[[maybe_unused]] ::testing::Environment* const kReleaseHeldInput =
    ::testing::AddGlobalTestEnvironment(new ReleaseHeldInput);

}  // namespace
