// Menu update handlers: on WM_INITMENUPOPUP every item with a handler takes
// the state the handler gives it; items without one are enabled.

#include "framework/subclass.h"
#include "win_test_ids.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Sends an owner window WM_INITMENUPOPUP by hand and reads the item states back from the menu,
// which is loaded from the test program's resources and not shown on screen. The handlers in
// MenuOwner read the fixture's AppState by reference, so a test changes that state, calls Open and
// compares what ReadItem finds. The message is sent, not posted, so the items are settled when
// Open returns. Reusing one popup for several openings brings out marks that an earlier opening
// left behind.
const wchar_t kMenuOwnerClass[] = L"VeyraTestMenuOwner";

// The state the handlers read, changed between openings of the menu.
struct AppState {
    bool enable = true;
    bool check = false;
    UINT radio = ID_T_RADIO_A;
    bool subEnabled = true;
};

// Handles WM_INITMENUPOPUP as the program's windows do.
class MenuOwner : public fw::CustomWindow {
public:
    // The lambdas refer to the caller's AppState itself, so later changes reach them without
    // registering again. That object must outlive this window.
    explicit MenuOwner(const AppState& state) {
        OnUpdateCommand(ID_T_ENABLE_TOGGLE, [&state](fw::CmdUi& ui) { ui.Enable(state.enable); });
        OnUpdateCommand(ID_T_CHECK_TOGGLE, [&state](fw::CmdUi& ui) { ui.SetCheck(state.check); });
        // Counts on the three radio ids being consecutive, as does the range handed to SetRadio.
        for (UINT id = ID_T_RADIO_A; id <= ID_T_RADIO_C; ++id)
            OnUpdateCommand(id, [&state](fw::CmdUi& ui) {
                // Just the handler of the selected id acts, and it names the whole group. With
                // radio set to B, the handlers of A and C leave their items alone.
                if (state.radio == ui.id()) ui.SetRadio(ID_T_RADIO_A, ID_T_RADIO_C);
            });
        OnUpdateCommand(ID_T_SUB_ITEM, [&state](fw::CmdUi& ui) { ui.Enable(state.subEnabled); });
    }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
        if (msg == WM_INITMENUPOPUP) {
            // A nonzero high word means the window menu is opening. That one is not updated,
            // though the message still counts as handled.
            if (!HIWORD(lp)) UpdateMenu(reinterpret_cast<HMENU>(wp));
            result = 0;
            return true;
        }
        return false;
    }
};

struct ItemState {
    UINT id;
    bool grayed;
    bool checked;
    bool radio;
};

std::ostream& operator<<(std::ostream& os, const ItemState& s) {
    return os << "{" << s.id << (s.grayed ? " grayed" : " enabled") << (s.checked ? " checked" : "")
              << (s.radio ? " radio" : "") << "}";
}
bool operator==(const ItemState& a, const ItemState& b) {
    return a.id == b.id && a.grayed == b.grayed && a.checked == b.checked && a.radio == b.radio;
}

// A failed lookup gives id 0, so a missing item fails the comparison against its real id instead
// of passing as an enabled one.
ItemState ReadItem(HMENU menu, UINT id) {
    MENUITEMINFOW info{sizeof info};
    // The radio bullet is part of an item's type, the check mark part of its state, so both are
    // requested.
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    ItemState s{id, false, false, false};
    if (!::GetMenuItemInfoW(menu, id, FALSE, &info)) return {0, false, false, false};
    // MFS_GRAYED spans two bits, and either of them counts as grayed here.
    s.grayed = (info.fState & MFS_GRAYED) != 0;
    s.checked = (info.fState & MFS_CHECKED) != 0;
    // The type bit picks the bullet's shape and may be set on an unchecked item, so an item counts
    // as radio while it is checked too.
    s.radio = (info.fType & MFT_RADIOCHECK) != 0 && s.checked;
    return s;
}

struct Opening {
    const char* name;
    AppState state;
    std::vector<ItemState> expected;
};

// One menu opened several times in a row: each opening must show the state
// of that moment, whatever the previous one left behind.
class MenuUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs for each test, so within one process Register gets the same class name
        // repeatedly and must return true each time.
        ASSERT_TRUE(fw::CustomWindow::Register(kMenuOwnerClass));
        ASSERT_TRUE(owner.Create(kMenuOwnerClass, L"menu owner", WS_POPUP, 0, 0, 0, 100, 100,
                                 nullptr, nullptr));
        menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_T_MENU));
        ASSERT_NE(menu, nullptr);
        popup = ::GetSubMenu(menu, 0);
        ASSERT_NE(popup, nullptr);
    }
    void TearDown() override {
        // The menu is not attached to the window, so destroying the window would not free it.
        // DestroyMenu takes the submenus along, popup included.
        if (menu) ::DestroyMenu(menu);
        ::DestroyWindow(owner.hwnd());
    }
    void Open(HMENU which, int position) {
        ::SendMessageW(owner.hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(which),
                       MAKELPARAM(position, FALSE));
    }

    // Declared before owner, whose constructor binds references to it; members are destroyed in
    // reverse, so the references stay valid to the end.
    AppState state;
    MenuOwner owner{state};
    HMENU menu = nullptr;
    HMENU popup = nullptr;
};

TEST_F(MenuUpdate, EachOpeningShowsTheHandlersState) {
    // The steps move each handled item both ways: the toggles flip and flip back, while the radio
    // mark goes from B to C to A.
    const std::vector<Opening> openings = {
        {"first",
         {false, true, ID_T_RADIO_B, true},
         {{ID_T_ENABLE_TOGGLE, true, false, false},
          {ID_T_CHECK_TOGGLE, false, true, false},
          {ID_T_RADIO_A, false, false, false},
          {ID_T_RADIO_B, false, true, true},
          {ID_T_RADIO_C, false, false, false},
          {ID_T_GRAYED_NO_HANDLER, false, false, false},
          {ID_T_NO_HANDLER, false, false, false}}},
        {"second",
         {true, false, ID_T_RADIO_C, true},
         {{ID_T_ENABLE_TOGGLE, false, false, false},
          {ID_T_CHECK_TOGGLE, false, false, false},
          {ID_T_RADIO_A, false, false, false},
          {ID_T_RADIO_B, false, false, false},
          {ID_T_RADIO_C, false, true, true},
          {ID_T_GRAYED_NO_HANDLER, false, false, false},
          {ID_T_NO_HANDLER, false, false, false}}},
        {"third",
         {false, true, ID_T_RADIO_A, true},
         {{ID_T_ENABLE_TOGGLE, true, false, false},
          {ID_T_CHECK_TOGGLE, false, true, false},
          {ID_T_RADIO_A, false, true, true},
          {ID_T_RADIO_B, false, false, false},
          {ID_T_RADIO_C, false, false, false},
          {ID_T_GRAYED_NO_HANDLER, false, false, false},
          {ID_T_NO_HANDLER, false, false, false}}},
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.name);
        // Assigned into the existing object because the handlers refer to that one, not to the
        // table's copy.
        state = o.state;
        // Something else grayed this item since the last opening; with no
        // handler of its own it must come back enabled.
        ::EnableMenuItem(popup, ID_T_NO_HANDLER, MF_BYCOMMAND | MF_GRAYED);
        Open(popup, 0);
        for (const ItemState& want : o.expected) EXPECT_EQ(ReadItem(popup, want.id), want);
    }
}

TEST_F(MenuUpdate, SubmenuItemsFollowTheirOwnOpening) {
    HMENU sub = nullptr;
    // GetSubMenu gives null for an item that opens no submenu, so the loop stops at the first one
    // that does.
    for (int i = 0; i < ::GetMenuItemCount(popup) && !sub; ++i) sub = ::GetSubMenu(popup, i);
    ASSERT_NE(sub, nullptr);

    // The parent popup is not opened in this test, so the item's state can come just from the
    // message for the submenu.
    state.subEnabled = false;
    Open(sub, 0);
    EXPECT_EQ(ReadItem(sub, ID_T_SUB_ITEM), (ItemState{ID_T_SUB_ITEM, true, false, false}));
    state.subEnabled = true;
    Open(sub, 0);
    EXPECT_EQ(ReadItem(sub, ID_T_SUB_ITEM), (ItemState{ID_T_SUB_ITEM, false, false, false}));
}

}  // namespace
