// Menus: templates of both layouts, items by position and by command through
// the tree, states, texts and item information.
#include "kernel.h"
#include "res/Menus.h"
#include "user.h"

#include "fixtures/fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks menus made from a resource module, from raw template words and through the item calls,
// then reads them back through the public getters. The fixture loads the module before its tests
// and frees it afterwards; the plain tests need no module and build what they use themselves. Text
// reads an item's string through a 64-byte buffer for the classic template test. The last test
// hangs a bar on a real window and measures how the client area shrinks and grows back.
std::string Text(HMENU menu, UINT item, UINT flags)
{
    char buffer[64];
    GetMenuString(menu, item, buffer, sizeof buffer, flags);
    return buffer;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = LoadLibrary(LUM_TEST_RES_FILE);
        // A fatal failure here keeps the test body from running, so no test asks for menus from a
        // null module.
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override { FreeLibrary(module); }
    HMODULE module { nullptr };
};

} // namespace

TEST_F(MenuTest, AClassicTemplateLoadsWithSubmenusSeparatorsAndStates)
{
    HMENU bar = LoadMenu(module, MAKEINTRESOURCE(IDR_MAIN));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(Text(bar, 0, MF_BYPOSITION), "&File");
    // An item that opens a submenu has no command id and answers -1, so it is addressed by
    // position.
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuItemID(bar, 1), static_cast<UINT>(ID_HELP_ABOUT));
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(Text(file, ID_FILE_OPEN, MF_BYCOMMAND), "&Open...\tCtrl+O");
    EXPECT_EQ(GetMenuState(file, ID_FILE_SAVE, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    MENUITEMINFO info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STATE;
    ASSERT_TRUE(GetMenuItemInfo(file, 2, TRUE, &info));
    EXPECT_EQ(info.fType & MFT_SEPARATOR, static_cast<UINT>(MFT_SEPARATOR));
    // A command deep in the tree is found from the top.
    EXPECT_EQ(GetMenuState(bar, ID_VIEW_GRID, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    // For a submenu item the second byte holds the number of items below it: two items and
    // MF_POPUP (0x10) give 0x0210, with no other flag set.
    EXPECT_EQ(GetMenuState(file, 3, MF_BYPOSITION), static_cast<UINT>((2 << 8) | MF_POPUP));
    // The call answers the state before the change, so clearing the check returns MF_CHECKED. An
    // id found nowhere in the tree returns -1.
    EXPECT_EQ(CheckMenuItem(bar, ID_VIEW_GRID, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 12345, MF_BYCOMMAND), static_cast<DWORD>(-1));
    EXPECT_EQ(EnableMenuItem(bar, ID_FILE_SAVE, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(GetMenuState(bar, ID_FILE_SAVE, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), 0u);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file)); // destroyed with its parent
}

TEST_F(MenuTest, AnExtendedTemplateKeepsTypesStatesAndRadioChecks)
{
    HMENU bar = LoadMenu(module, MAKEINTRESOURCE(IDR_MAINEX));
    ASSERT_NE(bar, nullptr);
    HMENU view = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(view), 3);
    MENUITEMINFO info;
    char text[32];
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    info.dwTypeData = text;
    // The count goes in as the buffer size and comes back as the text length without its
    // terminator: 32 in, 5 out for "&Grid".
    info.cch = sizeof text;
    ASSERT_TRUE(GetMenuItemInfo(view, 0, TRUE, &info));
    EXPECT_EQ(info.fType, static_cast<UINT>(MFT_RADIOCHECK));
    EXPECT_EQ(info.fState, static_cast<UINT>(MFS_CHECKED));
    EXPECT_EQ(info.wID, static_cast<UINT>(ID_VIEW_GRID));
    EXPECT_STREQ(text, "&Grid");
    EXPECT_EQ(info.cch, 5u);
    // Only the type is asked for now, because cch holds 5 since the last call and no longer
    // describes the buffer.
    info.fMask = MIIM_FTYPE;
    GetMenuItemInfo(view, 1, TRUE, &info);
    EXPECT_EQ(info.fType, static_cast<UINT>(MFT_SEPARATOR));
    // The first two ids bound the group, the third is the one to check. Choosing the list must
    // also clear the check the template gave to the grid, so both are read back.
    EXPECT_TRUE(CheckMenuRadioItem(view, ID_VIEW_GRID, ID_VIEW_LIST, ID_VIEW_LIST, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(view, ID_VIEW_GRID, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(view, ID_VIEW_LIST, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuDefaultItem(bar, FALSE, 0), static_cast<UINT>(ID_HELP_ABOUT));
    EXPECT_EQ(GetMenuState(bar, ID_HELP_ABOUT, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    DestroyMenu(bar);
}

TEST(MenuCalls, ItemsAreInsertedChangedAndRemovedAsTheCallsSay)
{
    HMENU popup = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(popup, MF_STRING, 10, "Ten"));
    ASSERT_TRUE(AppendMenu(popup, MF_SEPARATOR, 0, nullptr));
    // With MF_POPUP the id argument carries the submenu handle. The submenu can still be filled
    // after it is attached, as the next line does.
    ASSERT_TRUE(AppendMenu(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More"));
    ASSERT_TRUE(AppendMenu(sub, MF_STRING | MF_CHECKED, 30, "Thirty"));
    ASSERT_TRUE(InsertMenu(popup, 10, MF_BYCOMMAND | MF_STRING, 5, "Five")); // before command 10
    ASSERT_TRUE(InsertMenu(popup, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, 1, "One"));
    // From the front the order is now One (1), Five (5), Ten (10), the separator and More.
    ASSERT_EQ(GetMenuItemCount(popup), 5);
    EXPECT_EQ(GetMenuItemID(popup, 0), 1u);
    EXPECT_EQ(GetMenuItemID(popup, 1), 5u);
    EXPECT_EQ(GetMenuItemID(popup, 2), 10u);
    // Texts are cut at a character and the length without a buffer is the whole.
    ASSERT_TRUE(ModifyMenu(popup, 10, MF_BYCOMMAND | MF_STRING, 11, "Zehn äöü"));
    EXPECT_EQ(GetMenuItemID(popup, 2), 11u);
    // Lengths count bytes: five for "Zehn " and two for each of the three umlauts make 11.
    EXPECT_EQ(GetMenuString(popup, 2, nullptr, 0, MF_BYPOSITION), 11);
    char small[7]; // room for 6 bytes: "ä" (2 bytes) after "Zehn " would not fit whole
    EXPECT_EQ(GetMenuString(popup, 2, small, sizeof small, MF_BYPOSITION), 5);
    EXPECT_STREQ(small, "Zehn ");
    // Owner-drawn items keep their data; set and read through item information.
    MENUITEMINFO info;
    // The mask says which fields are read. No text is given, and the new item goes to position 1
    // but is looked up by its id 40.
    info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_ID;
    info.fType = MFT_OWNERDRAW;
    info.dwItemData = 0xABCDEF;
    info.wID = 40;
    ASSERT_TRUE(InsertMenuItem(popup, 1, TRUE, &info));
    // A second structure is used so that values left from the insertion cannot pass for values
    // read back.
    MENUITEMINFO read;
    read.fMask = MIIM_FTYPE | MIIM_DATA;
    ASSERT_TRUE(GetMenuItemInfo(popup, 40, FALSE, &read));
    EXPECT_EQ(read.fType, static_cast<UINT>(MFT_OWNERDRAW));
    EXPECT_EQ(read.dwItemData, 0xABCDEFu);
    // RemoveMenu keeps a submenu, DeleteMenu destroys it.
    int more = GetMenuItemCount(popup) - 1;
    // The submenu item is last of six, at position 5. Removing it leaves five items, so appending
    // it again puts it back at 5 and the same number serves for DeleteMenu.
    ASSERT_TRUE(RemoveMenu(popup, static_cast<UINT>(more), MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(sub));
    ASSERT_TRUE(AppendMenu(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More"));
    ASSERT_TRUE(DeleteMenu(popup, static_cast<UINT>(more), MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_FALSE(DeleteMenu(popup, 999, MF_BYCOMMAND));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
    EXPECT_FALSE(AppendMenu(popup, MF_POPUP, 12345, "Bad submenu"));
    DestroyMenu(popup);
    // A dead handle answers -1, which keeps it apart from an empty menu with 0 items.
    EXPECT_EQ(GetMenuItemCount(popup), -1);
}

TEST(MenuCalls, DamagedTemplatesAreRefused)
{
    // Two header words, version and offset, come first; then each item has flags, an id and a text
    // ending in zero. Each damaged array differs from this one in a single place, so a refusal can
    // be put down to that place.
    const WORD good[] = { 0, 0, MF_END, 7, u'A', 0 };
    const WORD cutText[] = { 0, 0, MF_END, 7, u'A' };       // the text runs off the end
    const WORD noEnd[] = { 0, 0, 0, 7, u'A', 0 };           // the last item lacks MF_END
    const WORD badVersion[] = { 9, 0, MF_END, 7, u'A', 0 };
    HMENU menu = lum::res::LoadMenuFromBytes(good, sizeof good);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemID(menu, 0), 7u);
    DestroyMenu(menu);
    EXPECT_EQ(lum::res::LoadMenuFromBytes(cutText, sizeof cutText), nullptr);
    EXPECT_EQ(lum::res::LoadMenuFromBytes(noEnd, sizeof noEnd), nullptr);
    EXPECT_EQ(lum::res::LoadMenuFromBytes(badVersion, sizeof badVersion), nullptr);
}

TEST(MenuBar, AWindowsMenuBarTakesRoomFromTheClientArea)
{
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "MenuBarTestWindow";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "MenuBarTestWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    RECT before, after;
    GetClientRect(hwnd, &before);
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_STRING, 1, "&File");
    ASSERT_TRUE(SetMenu(hwnd, bar));
    EXPECT_EQ(GetMenu(hwnd), bar);
    GetClientRect(hwnd, &after);
    // One short item fits in a single row at this width, so the client area loses exactly one menu
    // height.
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    ASSERT_TRUE(SetMenu(hwnd, nullptr));
    GetClientRect(hwnd, &after);
    EXPECT_EQ(after.bottom, before.bottom);
    // The bar was detached above, so destroying the window would not destroy it.
    DestroyMenu(bar);
    DestroyWindow(hwnd);
}
