// Tracking a popup: its own loop, the keyboard, the mouse, submenus, placement
// at the screen's edges and what the owner window is told.
#include "uikit/FlatPopupMenu.h"
#include "uikit/MenuMessages.h"

#include "MenuTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using menutest::Click;
using menutest::Hover;
using menutest::Key;
using menutest::OwnerLog;

namespace {

constexpr int kLeft = 100;
constexpr int kTop = 100;

// The middle of row `index` of a popup at (kLeft, kTop) without separators.
POINT Row(int index) { return { kLeft + 40, kTop + 2 + 17 * index + 8 }; }

class PopupMenuTrackingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = menutest::MakeOwner();
        menutest::OnInitMenuPopup() = nullptr;
        popup.Init(nullptr);
    }
    void TearDown() override
    {
        menutest::Script::Current().Stop();
        if (popup.GetWindow())
            DestroyWindow(popup.GetWindow());
        DestroyWindow(owner);
        lum::user::PumpUntilIdle();
    }
    // Runs the steps inside the popup's loop; a popup still open after them is
    // closed and reported.
    UINT Run(std::vector<std::function<void()>> steps, BOOL selectFirst = FALSE, int x = kLeft, int y = kTop)
    {
        steps.push_back([this] {
            if (FlatPopupMenu* root = &popup; root->GetWindow()) {
                leftOpen = true;
                DestroyWindow(root->GetWindow());
            }
        });
        menutest::Script::Current().Start(std::move(steps));
        const UINT chosen = popup.Track(x, y, owner, TRUE, FALSE, selectFirst, FALSE);
        menutest::Script::Current().Stop();
        lum::user::PumpUntilIdle();
        return chosen;
    }
    static std::function<void()> Wait() { return [] {}; }
    // A submenu "More" of two items (ids 21 and 22) appended to the popup.
    FlatPopupMenu* AddDeepSubmenu()
    {
        deep = std::make_unique<FlatPopupMenu>();
        deep->Init(nullptr);
        deep->AppendItem(0, "Deep", 21, 0);
        deep->AppendItem(0, "Deeper", 22, 0);
        popup.AppendSubmenu(0, "More", deep.get());
        return deep.get();
    }
    // A step that notes where the open submenu stands, for DeepRow.
    std::function<void()> TakeDeepRect()
    {
        return [this] { GetWindowRect(deep->GetWindow(), &deepRect); };
    }
    // The middle of row `index` of the submenu.
    POINT DeepRow(int index) const { return { deepRect.left + 30, deepRect.top + 2 + 17 * index + 8 }; }

    HWND owner { nullptr };
    FlatPopupMenu popup;
    bool leftOpen { false };
    std::unique_ptr<FlatPopupMenu> deep;
    RECT deepRect {};
};

} // namespace

TEST_F(PopupMenuTrackingTest, EnterChoosesTheSelectedItemAndEscapeCancels)
{
    popup.AppendItem(0, "&Alpha", 1, 0);
    popup.AppendItem(0, "&Bravo", 2, 0);
    EXPECT_EQ(Run({ [] { Key(VK_DOWN); }, [] { Key(VK_DOWN); }, [] { Key(VK_RETURN); } }), 2u);
    EXPECT_FALSE(leftOpen);
    EXPECT_FALSE(popup.IsCancelled());
    EXPECT_EQ(popup.GetWindow(), nullptr);
    // Every closing popup tells its owner where the cursor is.
    EXPECT_EQ(menutest::CountOf(WM_MENUBAR_MOUSE_MOVE), 1u);

    EXPECT_EQ(Run({ [] { Key(VK_ESCAPE); } }, TRUE), 0u);
    EXPECT_TRUE(popup.IsCancelled());
    EXPECT_FALSE(leftOpen);
}

TEST_F(PopupMenuTrackingTest, UpAndDownPassSeparatorsWrapAndLeaveTheOnlyItem)
{
    popup.AppendItem(FlatPopupMenu::kSeparator, "", 0, 0);
    popup.AppendItem(0, "Only", 1, 0);
    popup.AppendItem(FlatPopupMenu::kSeparator, "", 0, 0);
    std::vector<int> seen;
    auto note = [&] { seen.push_back(popup.GetSelectedIndex()); };
    Run({ [] { Key(VK_DOWN); }, note, [] { Key(VK_DOWN); }, note, [] { Key(VK_DOWN); }, note, [] { Key(VK_UP); },
          note, [] { Key(VK_ESCAPE); } });
    EXPECT_EQ(seen, (std::vector<int> { 1, -1, 1, -1 }));
    EXPECT_FALSE(leftOpen);
}

TEST_F(PopupMenuTrackingTest, ASharedMnemonicMovesBetweenItsItemsAndAUniqueOneChooses)
{
    popup.AppendItem(0, "&Save", 1, 0);
    popup.AppendItem(0, "&Send", 2, 0);
    popup.AppendItem(0, "&Copy", 3, 0);
    popup.AppendItem(FlatPopupMenu::kGrayed, "&Grey", 4, 0);
    std::vector<int> seen;
    auto note = [&] { seen.push_back(popup.GetSelectedIndex()); };
    EXPECT_EQ(Run({ [] { Key('S'); }, note, [] { Key('S'); }, note, [] { Key('S'); }, note, [] { Key('G'); }, note,
                    [] { Key('C'); } }),
              3u);
    // A greyed item is selected by its letter but not chosen.
    EXPECT_EQ(seen, (std::vector<int> { 0, 1, 0, 3 }));
}

TEST_F(PopupMenuTrackingTest, SubmenusOpenFromTheKeyboardAndEscapeClosesOnlyTheSubmenu)
{
    auto sub = std::make_unique<FlatPopupMenu>();
    sub->Init(nullptr);
    sub->AppendItem(0, "&Deep", 21, 0);
    sub->AppendItem(0, "&Also", 22, 0);
    popup.AppendItem(0, "&File", 1, 0);
    popup.AppendSubmenu(0, "&More", sub.get());
    std::vector<int> subSelection;
    std::vector<bool> subOpen;
    auto note = [&] {
        subOpen.push_back(sub->GetWindow() != nullptr);
        subSelection.push_back(sub->GetSelectedIndex());
    };
    const UINT chosen = Run({ [] { Key(VK_DOWN); }, [] { Key(VK_DOWN); }, [] { Key(VK_RIGHT); }, note,
                              [] { Key(VK_ESCAPE); }, note, [] { Key('M'); }, note, [] { Key(VK_DOWN); },
                              [] { Key(VK_DOWN); }, [] { Key(VK_RETURN); } });
    EXPECT_EQ(chosen, 22u);
    EXPECT_EQ(subOpen, (std::vector<bool> { true, false, true }));
    EXPECT_EQ(subSelection[0], 0);  // Right preselects the first item
    EXPECT_EQ(subSelection[2], -1); // a mnemonic does not
    EXPECT_FALSE(popup.IsCancelled());
    EXPECT_EQ(sub->GetWindow(), nullptr);
}

TEST_F(PopupMenuTrackingTest, TheMouseTakesTheCaptureIntoASubmenuAndChoosesThere)
{
    FlatPopupMenu* sub = AddDeepSubmenu();
    // A press on the submenu item opens it at once, without the delay.
    const UINT chosen = Run({ [] { Hover(Row(0)); }, [] { lum::user::InjectMouse(WM_LBUTTONDOWN, Row(0)); },
                              TakeDeepRect(),
                              [] { lum::user::InjectMouse(WM_LBUTTONUP, Row(0)); },
                              [this] { Hover(DeepRow(1)); }, [this] { Hover(DeepRow(1)); },
                              [this] { Click(DeepRow(1)); } });
    EXPECT_EQ(chosen, 22u);
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(sub->GetWindow(), nullptr);
}

// A hand that jumps from the open submenu's item onto an item of the submenu
// and taps at once: the move, the press and the release all reach the parent
// menu, which still holds the mouse. The tap chooses the submenu's item; it
// does not close the menus and land on the window below them.
TEST_F(PopupMenuTrackingTest, ATapOnASubmenuItemThatCameBeforeTheCaptureMovedChoosesIt)
{
    AddDeepSubmenu();
    OwnerLog().clear();
    const UINT chosen = Run({ [] { Hover(Row(0)); }, [] { Click(Row(0)); },
                              TakeDeepRect(),
                              [this] {
                                  lum::user::InjectMouse(WM_MOUSEMOVE, DeepRow(1));
                                  Click(DeepRow(1));
                              } });
    EXPECT_EQ(chosen, 22u);
    EXPECT_FALSE(leftOpen);
    for (const auto& r : OwnerLog())
        EXPECT_NE(r.message, static_cast<UINT>(WM_LBUTTONDOWN)) << "the tap went through to the window below";
}

TEST_F(PopupMenuTrackingTest, LeftAndRightAtTheTreesEdgesAreTheOwnersToHandle)
{
    popup.AppendItem(0, "Plain", 1, 0);
    Run({ [] { Key(VK_LEFT); }, [] { Key(VK_RIGHT); }, [] { Key(VK_ESCAPE); } }, TRUE);
    std::vector<std::pair<UINT, WPARAM>> arrows;
    for (const auto& r : OwnerLog())
        if (r.message != WM_MENUBAR_MOUSE_MOVE)
            arrows.push_back({ r.message, r.wParam });
    EXPECT_EQ(arrows, (std::vector<std::pair<UINT, WPARAM>> { { WM_MENUBAR_PREVIOUS, 0 },
                                                              { WM_MENU_ARROW_KEY, VK_LEFT },
                                                              { WM_MENUBAR_NEXT, 0 },
                                                              { WM_MENU_ARROW_KEY, VK_RIGHT } }));
}

TEST_F(PopupMenuTrackingTest, TheReleaseOfTheOpeningPressIsIgnoredAndTheNextClickChooses)
{
    popup.AppendItem(0, "One", 1, 0);
    popup.AppendItem(0, "Two", 2, 0);
    // The menu opens while the left button is down.
    lum::user::InjectMouse(WM_LBUTTONDOWN, { 500, 400 });
    lum::user::PumpUntilIdle();
    std::vector<int> seen;
    const UINT chosen = Run({ [] { Hover(Row(1)); },
                              [] { lum::user::InjectMouse(WM_LBUTTONUP, Row(1)); },
                              [&] { seen.push_back(popup.GetWindow() ? popup.GetSelectedIndex() : -2); },
                              [] { Hover(Row(0)); }, [] { Click(Row(0)); } });
    EXPECT_EQ(seen, (std::vector<int> { 1 }));
    EXPECT_EQ(chosen, 1u);
    EXPECT_FALSE(leftOpen);
}

// A tap on a menu title opens the menu with its press and is released at
// once, on the title, before the menu takes the mouse: the menu never sees
// that release, and the first click on an item must still choose it.
TEST_F(PopupMenuTrackingTest, AfterATapOpenedTheMenuTheFirstClickOnAnItemChooses)
{
    popup.AppendItem(0, "One", 1, 0);
    popup.AppendItem(0, "Two", 2, 0);
    lum::user::InjectMouse(WM_LBUTTONDOWN, { 500, 400 });
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Run({ [] { Hover(Row(1)); }, [] { Click(Row(1)); } }), 2u);
    EXPECT_FALSE(leftOpen);
    // With the right button as well.
    lum::user::InjectMouse(WM_RBUTTONDOWN, { 500, 400 });
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Run({ [] { Hover(Row(0)); }, [] { Click(Row(0), WM_RBUTTONDOWN, WM_RBUTTONUP); } }), 1u);
    EXPECT_FALSE(leftOpen);
}

// A tap lands on an item with no move before it (a touch screen, a tablet, a
// pointer warped there): the item under the press and release is chosen, as
// is the one a release lands on after the press moved to it.
TEST_F(PopupMenuTrackingTest, ATapOnAnItemWithNoMoveBeforeItChoosesThatItem)
{
    popup.AppendItem(0, "One", 1, 0);
    popup.AppendItem(0, "Two", 2, 0);
    popup.AppendItem(0, "Three", 3, 0);
    EXPECT_EQ(Run({ [] { Click(Row(1)); } }), 2u);
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(Run({ [] { Hover(Row(0)); },
                    [] { Click(Row(2)); } }),
              3u);
    EXPECT_EQ(Run({ [] { lum::user::InjectMouse(WM_LBUTTONDOWN, Row(0)); },
                    [] { lum::user::InjectMouse(WM_LBUTTONUP, Row(2)); } }),
              3u);
}

// The window below gets the press that closed the menu and then its release,
// also when a quick click (a tap) was released before the menu saw the press:
// a window that never sees the release takes the button for held, and its
// next move for a drag.
TEST_F(PopupMenuTrackingTest, APressOutsideClosesTheMenuAndLandsOnTheWindowBelowWithItsRelease)
{
    popup.AppendItem(0, "One", 1, 0);
    const struct {
        const char* name;
        UINT down;
        UINT up;
        bool held; // released only after the menu closed
    } cases[] = {
        { "a quick left click", WM_LBUTTONDOWN, WM_LBUTTONUP, false },
        { "a quick right click", WM_RBUTTONDOWN, WM_RBUTTONUP, false },
        { "a left press held while the menu closes", WM_LBUTTONDOWN, WM_LBUTTONUP, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerLog().clear();
        const UINT chosen = Run({ [] { Hover(Row(0)); },
                                  [&] {
                                      lum::user::InjectMouse(c.down, { 500, 400 });
                                      if (!c.held)
                                          lum::user::InjectMouse(c.up, { 500, 400 });
                                  } });
        if (c.held) {
            lum::user::InjectMouse(c.up, { 500, 400 });
            lum::user::PumpUntilIdle();
        }
        EXPECT_EQ(chosen, 0u);
        EXPECT_FALSE(leftOpen);
        std::vector<UINT> buttons;
        for (const auto& r : OwnerLog())
            if (r.message == c.down || r.message == c.up) {
                buttons.push_back(r.message);
                EXPECT_EQ(r.lParam, MAKELPARAM(500, 400));
            }
        EXPECT_EQ(buttons, (std::vector<UINT> { c.down, c.up }));
        EXPECT_GE(GetKeyState(c.down == WM_LBUTTONDOWN ? VK_LBUTTON : VK_RBUTTON), 0) << "the thread sees the button up";
    }
}

TEST_F(PopupMenuTrackingTest, HoveringASubmenuItemOpensItAfterTheDelayUnlessTheMouseMovesOn)
{
    auto sub = std::make_unique<FlatPopupMenu>();
    sub->Init(nullptr);
    sub->AppendItem(0, "Deep", 21, 0);
    popup.AppendSubmenu(0, "More", sub.get());
    popup.AppendItem(0, "Other", 2, 0);
    std::vector<bool> open;
    auto note = [&] { open.push_back(sub->GetWindow() != nullptr); };
    std::vector<std::function<void()>> steps { [] { Hover(Row(0)); } };
    for (int i = 0; i < 5; ++i)
        steps.push_back(Wait()); // about 150 ms
    steps.push_back(note);
    for (int i = 0; i < 12; ++i)
        steps.push_back(Wait()); // past 400 ms
    steps.push_back(note);
    // Onto the other item: the submenu closes; back and off again before the delay.
    steps.push_back([] { lum::user::InjectMouse(WM_MOUSEMOVE, { Row(1).x - 20, Row(1).y }); });
    steps.push_back([] { Hover(Row(1)); });
    steps.push_back(note);
    steps.push_back([] { Hover(Row(0)); });
    steps.push_back([] { Hover(Row(1)); });
    for (int i = 0; i < 17; ++i)
        steps.push_back(Wait());
    steps.push_back(note);
    steps.push_back([] { Key(VK_ESCAPE); });
    Run(std::move(steps));
    EXPECT_EQ(open, (std::vector<bool> { false, true, false, false }));
    EXPECT_FALSE(leftOpen);
}

TEST_F(PopupMenuTrackingTest, PopupsAtTheScreensEdgesOpenLeftAndUpwards)
{
    MONITORINFO info {};
    info.cbSize = sizeof info;
    GetMonitorInfo(MonitorFromPoint({ 0, 0 }, MONITOR_DEFAULTTOPRIMARY), &info);
    const RECT work = info.rcWork;

    auto sub = std::make_unique<FlatPopupMenu>();
    sub->Init(nullptr);
    sub->AppendItem(0, "A rather long submenu item", 21, 0);
    popup.AppendSubmenu(0, "&More", sub.get());
    popup.AppendItem(0, "Other", 2, 0);
    popup.SetAnchorSize(50, 20);
    const int x = work.right - 10;
    const int y = work.bottom - 10;
    RECT rootRect {}, subRect {};
    Run({ [&] { GetWindowRect(popup.GetWindow(), &rootRect); }, [] { Key(VK_RIGHT); },
          [&] { GetWindowRect(sub->GetWindow(), &subRect); }, [] { Key(VK_ESCAPE); }, [] { Key(VK_ESCAPE); } },
        TRUE, x, y);
    EXPECT_EQ(rootRect.right, x + 50);                        // aligned with the anchor's right edge
    EXPECT_EQ(rootRect.top, y - 20 - popup.GetHeight());      // above the anchor
    EXPECT_EQ(subRect.left, rootRect.left + 5 - sub->GetWidth()); // left of its parent, overlapping by 5
    EXPECT_FALSE(leftOpen);
}

TEST_F(PopupMenuTrackingTest, RefreshAsksTheOwnerAndCopiesTheSourceMenusStates)
{
    HMENU source = CreatePopupMenu();
    AppendMenu(source, MF_STRING, 1, "&One");
    AppendMenu(source, MF_STRING, 2, "&Two");
    popup.BuildFromMenu(nullptr, source, 16);
    menutest::OnInitMenuPopup() = [&](HMENU menu) {
        EnableMenuItem(menu, 2, MF_BYCOMMAND | MF_GRAYED);
        CheckMenuItem(menu, 1, MF_BYCOMMAND | MF_CHECKED);
    };
    menutest::Script::Current().Start(
        { [] { Key(VK_DOWN); }, [] { Key(VK_DOWN); }, [] { Key(VK_RETURN); }, [] { Key(VK_ESCAPE); } });
    const UINT chosen = popup.TrackAndRefresh(kLeft, kTop, owner, TRUE, FALSE, FALSE, FALSE);
    menutest::Script::Current().Stop();
    EXPECT_EQ(chosen, 0u); // Two was disabled by the owner
    EXPECT_EQ(menutest::CountOf(WM_INITMENUPOPUP), 1u);
    EXPECT_EQ(popup.GetItemFlags(0), FlatPopupMenu::kChecked);
    EXPECT_EQ(popup.GetItemFlags(1), FlatPopupMenu::kDisabled);
    DestroyMenu(source);
}

TEST_F(PopupMenuTrackingTest, WithoutItsOwnLoopTheChoiceIsPostedToTheOwner)
{
    popup.AppendItem(0, "One", 7, 0);
    EXPECT_EQ(popup.Track(kLeft, kTop, owner, FALSE, FALSE, FALSE, FALSE), 0u);
    ASSERT_TRUE(popup.GetWindow());
    Hover(Row(0));
    Click(Row(0));
    lum::user::PumpUntilIdle();
    EXPECT_EQ(popup.GetWindow(), nullptr);
    ASSERT_EQ(menutest::CountOf(WM_COMMAND), 1u);
    for (const auto& r : OwnerLog()) {
        if (r.message == WM_COMMAND) {
            EXPECT_EQ(r.wParam, 7u);
        }
    }
}

TEST_F(PopupMenuTrackingTest, LeavingTheApplicationOrQuittingClosesTheTree)
{
    popup.AppendItem(0, "One", 1, 0);
    EXPECT_EQ(Run({ [this] { SendMessage(popup.GetWindow(), WM_ACTIVATEAPP, FALSE, 0); } }, TRUE), 0u);
    EXPECT_FALSE(leftOpen);

    // A quit request ends the menu and stays queued for the application's loop.
    menutest::Script::Current().Start({ [] { PostQuitMessage(5); } });
    EXPECT_EQ(popup.Track(kLeft, kTop, owner, TRUE, FALSE, TRUE, FALSE), 0u);
    EXPECT_EQ(popup.GetWindow(), nullptr);
    MSG msg {};
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(PopupMenuTrackingTest, AnEmptyPopupShowsNothing)
{
    EXPECT_EQ(popup.Track(kLeft, kTop, owner, TRUE, FALSE, FALSE, FALSE), 0u);
    EXPECT_EQ(popup.GetWindow(), nullptr);
}

TEST_F(PopupMenuTrackingTest, OnlyTheNotSelectableFlagBlocksChoosingByEnter)
{
    const struct {
        UINT flags;
        UINT chosen;
    } cases[] = { { FlatPopupMenu::kGrayed, 1 }, { FlatPopupMenu::kNotSelectable, 0 }, { FlatPopupMenu::kDisabled, 0 } };
    for (const auto& c : cases) {
        popup.Init(nullptr);
        popup.AppendItem(c.flags, "Item", 1, 0);
        EXPECT_EQ(Run({ [] { Key(VK_RETURN); }, [] { Key(VK_ESCAPE); } }, TRUE), c.chosen) << c.flags;
        EXPECT_FALSE(leftOpen);
    }
}
