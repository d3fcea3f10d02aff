// Popup menus tracked in their own loop: keyboard and mouse choices, submenus,
// disabled items, the owner's notifications and owner-drawn items.
#include "user.h"
#include "user/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Tests TrackPopupMenu, which runs its own message loop and returns only when the menu closes, by
// letting a timer fire inside that loop and inject input. A test fills g_keys or g_clicks, calls
// Track, and then checks the result and what OwnerProc recorded. The records are globals because
// window and timer procedures get no fixture pointer. SetUp empties them after pumping, so
// messages from creating the window do not count.
std::vector<UINT> g_owner;           // notifications the owner received
std::vector<WPARAM> g_popupCommands;
std::vector<std::pair<UINT, std::u32string>> g_keys;
std::vector<std::pair<UINT, POINT>> g_clicks;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_DRAWITEM:
        g_owner.push_back(msg);
        return 0;
    case WM_MEASUREITEM: {
        g_owner.push_back(msg);
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        mi->itemWidth = 120;
        mi->itemHeight = 30;
        return TRUE;
    }
    case WM_COMMAND: g_popupCommands.push_back(wParam); return 0;
    case WM_MENUCHAR:
        // 'x' names the owner-drawn item (position 4).
        g_owner.push_back(msg);
        // The low word is an item position, not a command id: position 4 holds command 7.
        // MNC_IGNORE leaves the menu open for the next key.
        return LOWORD(wParam) == 'x' ? MAKELRESULT(4, MNC_EXECUTE) : MAKELRESULT(0, MNC_IGNORE);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void CALLBACK Drive(HWND, UINT, UINT_PTR id, DWORD)
{
    // The timer would repeat every 10 milliseconds, so it is stopped before anything is injected
    // and the input arrives once.
    KillTimer(nullptr, id);
    for (auto& [vk, text] : g_keys) {
        lum::user::InjectKey(vk, true, text);
        lum::user::InjectKey(vk, false);
    }
    for (auto& [msg, pt] : g_clicks)
        lum::user::InjectMouse(msg, pt);
}

class PopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "PopupOwner";
        RegisterClass(&wc);
        owner = CreateWindowEx(0, "PopupOwner", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
        SetFocus(owner);
        menu = CreatePopupMenu();
        sub = CreatePopupMenu();
        AppendMenu(menu, MF_STRING, 1, "&Open\tCtrl+O");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More");
        AppendMenu(menu, MF_STRING | MF_GRAYED, 3, "&Gone");
        // For an owner-drawn item the last argument is the item's data, not a text, so 0x77 is not
        // a string address.
        AppendMenu(menu, MF_OWNERDRAW, 7, reinterpret_cast<LPCSTR>(0x77));
        AppendMenu(sub, MF_STRING, 5, "&Deep");
        lum::user::PumpUntilIdle();
        g_owner.clear();
        g_popupCommands.clear();
        g_keys.clear();
        g_clicks.clear();
    }
    void TearDown() override
    {
        // The submenu is attached to this menu and goes with it.
        DestroyMenu(menu);
        DestroyWindow(owner);
        lum::user::PumpUntilIdle();
    }
    BOOL Track(UINT flags)
    {
        // The timer must be set first, since the next call blocks until the menu closes.
        SetTimer(nullptr, 0, 10, Drive);
        BOOL result = TrackPopupMenu(menu, flags, 100, 100, 0, owner, nullptr);
        // Without TPM_RETURNCMD the choice is a posted WM_COMMAND, which reaches the owner only
        // when messages are pumped.
        lum::user::PumpUntilIdle();
        return result;
    }
    size_t Count(UINT msg) { return static_cast<size_t>(std::count(g_owner.begin(), g_owner.end(), msg)); }
    HWND owner { nullptr };
    HMENU menu { nullptr };
    HMENU sub { nullptr };
};

} // namespace

TEST_F(PopupMenuTest, TheKeyboardWalksIntoASubmenuAndReturnsTheCommand)
{
    // Down selects Open, Down again skips the separator to More, Right enters the submenu and
    // Return takes Deep, command 5.
    g_keys = { { VK_DOWN, U"" }, { VK_DOWN, U"" }, { VK_RIGHT, U"" }, { VK_RETURN, U"\r" } };
    EXPECT_EQ(Track(TPM_RETURNCMD), 5);
    EXPECT_TRUE(g_popupCommands.empty());
    ASSERT_FALSE(g_owner.empty());
    EXPECT_EQ(g_owner.front(), static_cast<UINT>(WM_ENTERMENULOOP));
    EXPECT_EQ(g_owner.back(), static_cast<UINT>(WM_EXITMENULOOP));
    EXPECT_EQ(Count(WM_INITMENU), 1u);
    EXPECT_EQ(Count(WM_INITMENUPOPUP), 2u); // the menu and its submenu
    EXPECT_GE(Count(WM_MENUSELECT), 3u);
    EXPECT_GE(Count(WM_MEASUREITEM), 1u);
    EXPECT_GE(Count(WM_DRAWITEM), 1u);
}

TEST_F(PopupMenuTest, MnemonicsChooseAndTheCommandIsPostedWithoutReturnCmd)
{
    g_keys = { { 'O', U"o" } };
    EXPECT_TRUE(Track(0));
    EXPECT_EQ(g_popupCommands, (std::vector<WPARAM> { 1 }));
}

TEST_F(PopupMenuTest, EscapeDisabledItemsAndNoNotify)
{
    g_keys = { { 'G', U"g" }, { VK_ESCAPE, U"\x1b" } }; // a disabled item cannot be chosen
    EXPECT_EQ(Track(TPM_RETURNCMD | TPM_NONOTIFY), 0);
    EXPECT_TRUE(g_popupCommands.empty());
    // Even without notifications the owner must size and draw its own item, so these two messages
    // remain.
    for (UINT msg : g_owner)
        EXPECT_TRUE(msg == WM_MEASUREITEM || msg == WM_DRAWITEM) << msg;
}

TEST_F(PopupMenuTest, AClickChoosesAnItemAndAPressOutsideDismisses)
{
    // The first row starts 3 pixels inside the popup's 1-pixel border.
    g_clicks = { { WM_LBUTTONDOWN, { 130, 108 } }, { WM_LBUTTONUP, { 130, 108 } } };
    // The popup opens at (100, 100), so its first row starts at y = 104 and y = 108 lies within
    // it.
    EXPECT_EQ(Track(TPM_RETURNCMD), 1);
    g_clicks = { { WM_LBUTTONDOWN, { 390, 290 } }, { WM_LBUTTONUP, { 390, 290 } } };
    EXPECT_EQ(Track(TPM_RETURNCMD), 0);
}

TEST_F(PopupMenuTest, TheOwnerAnswersForALetterNoItemHas)
{
    g_keys = { { 'Q', U"q" }, { 'X', U"x" } };
    EXPECT_EQ(Track(TPM_RETURNCMD), 7);
    EXPECT_EQ(Count(WM_MENUCHAR), 2u);
}
