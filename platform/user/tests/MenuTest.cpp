// Popup menus: entries added and changed by identifier or position, and TrackPopupMenu handing
// the menu to the installed handler, whose choice arrives as WM_COMMAND or as the result.
#include "platform/user/Menu.h"
#include "TestWindow.h"
#include "platform/kernel/LastError.h"
#include "platform/user/Messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sarnet::test::TestWindow;

class MenuTest : public ::testing::Test {
protected:
    // After setup the order is About(5), &Reinstall(10), separator, Remove(20, grayed). Remove is
    // appended because no entry has id 100, and About is inserted at position 0, which moves the
    // rest down.
    void SetUp() override {
        menu = CreatePopupMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 10, "&Reinstall"));
        ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_FTYPE;
        info.fType = MFT_STRING;
        info.fState = MFS_GRAYED;
        info.wID = 20;
        info.dwTypeData = const_cast<LPSTR>("Remove");
        // An identifier that no entry has appends at the end.
        ASSERT_TRUE(InsertMenuItemA(menu, 100, FALSE, &info));
        info.fState = MFS_ENABLED;
        info.wID = 5;
        info.dwTypeData = const_cast<LPSTR>("About");
        ASSERT_TRUE(InsertMenuItemA(menu, 0, TRUE, &info));
    }
    void TearDown() override {
        // Clearing the handler keeps one test's choice from reaching later tests.
        SarnetSetPopupMenuHandler(nullptr, nullptr);
        DestroyMenu(menu);
    }

    // The handler ignores the menu, owner and position and answers the UINT that context points
    // to.
    static UINT choose(void* context, HMENU, HWND, int, int) {
        return *static_cast<UINT*>(context);
    }

    HMENU menu = nullptr;
};

TEST_F(MenuTest, EntriesAreReadByIdentifierOrPosition) {
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 5u);
    EXPECT_EQ(GetMenuItemID(menu, 1), 10u);
    EXPECT_EQ(GetMenuItemID(menu, 3), 20u);
    char text[32] = {};
    EXPECT_EQ(GetMenuStringA(menu, 10, text, sizeof text, MF_BYCOMMAND), 10);
    EXPECT_STREQ(text, "&Reinstall");
    // A 4-byte buffer takes three characters and the terminator, and the return is the count
    // copied: 3.
    EXPECT_EQ(GetMenuStringA(menu, 3, text, 4, MF_BYPOSITION), 3);
    EXPECT_STREQ(text, "Rem");
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(menu, 20, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(menu, 99, MF_BYCOMMAND), static_cast<UINT>(-1));

    // EnableMenuItem gives the previous state, -1 for an entry that does not exist.
    EXPECT_EQ(EnableMenuItem(menu, 3, MF_BYPOSITION | MF_ENABLED), MFS_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 20, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, 99, MF_BYCOMMAND | MF_ENABLED), -1);

    EXPECT_TRUE(DeleteMenu(menu, 5, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_FALSE(DeleteMenu(menu, 5, MF_BYCOMMAND));
}

TEST_F(MenuTest, TheHandlersChoiceReachesTheOwner) {
    HWND owner = TestWindow::create();
    UINT choice = 10;
    SarnetSetPopupMenuHandler(choose, &choice);
    TestWindow::clearLog();
    // Without TPM_RETURNCMD the handler's choice is posted to the owner as WM_COMMAND, so the test
    // pumps until it arrives or the limit passes.
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 5, 5, 0, owner, nullptr));
    ASSERT_TRUE(TestWindow::pumpUntil(
        [&] { return !TestWindow::messagesOf(owner, {WM_COMMAND}).empty(); }, 2000));
    for (const auto& received : TestWindow::log()) {
        if (received.message == WM_COMMAND) {
            EXPECT_EQ(received.wParam, 10u);
        }
    }

    // With TPM_RETURNCMD the identifier comes back as the return value and no message is involved.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 5, 5, 0, owner, nullptr), 10);
    // A grayed entry, a separator's 0 or an identifier that is not there is no choice.
    for (UINT none : {20u, 0u, 77u}) {
        choice = none;
        // Id 20 is grayed, 0 is the separator's id, and 77 is no entry, so each gives 0.
        EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 5, 5, 0, owner, nullptr), 0) << none;
    }
    DestroyWindow(owner);
}

TEST_F(MenuTest, BadHandlesFail) {
    HWND owner = TestWindow::create();
    HMENU gone = CreatePopupMenu();
    ASSERT_TRUE(DestroyMenu(gone));
    EXPECT_FALSE(IsMenu(gone));
    SetLastError(0);
    EXPECT_FALSE(AppendMenuA(gone, MF_STRING, 1, "x"));
    // A destroyed menu handle fails with ERROR_INVALID_MENU_HANDLE, and the item count reads -1.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    EXPECT_EQ(GetMenuItemCount(gone), -1);
    EXPECT_FALSE(TrackPopupMenu(gone, 0, 0, 0, 0, owner, nullptr));
    // A live menu still needs an owner window.
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(DestroyMenu(gone));
    DestroyWindow(owner);
}

TEST_F(MenuTest, SubmenusGoWithTheirMenu) {
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(sub, MF_STRING, 30, "Inner"));
    // For MF_POPUP the id argument carries the submenu handle.
    ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More"));
    EXPECT_EQ(GetMenuState(menu, 4, MF_BYPOSITION) & MF_POPUP, static_cast<UINT>(MF_POPUP));
    // A submenu entry has no command id, so GetMenuItemID answers -1.
    EXPECT_EQ(GetMenuItemID(menu, 4), static_cast<UINT>(-1));
    ASSERT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(sub));
    // A fresh menu gives TearDown's DestroyMenu a live handle, since the old one was destroyed
    // above.
    menu = CreatePopupMenu();
}

} // namespace
