/*
 * Drives a button that opens a popup menu with mouse and key input and checks the messages that
 * reach its parent panel, the last command it reports and the look it returns to. A press can sit
 * inside the popup's own loop until the menu closes, so the input for the menu is handed to a
 * timer script before the button is pressed. The script ends with a step that destroys a popup
 * still open, and the recorded messages are read only after the queue has been pumped.
 */
#include "uikit/FlatPopupMenu.h"
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/UIMenuButton.h"

#include "ControlsTestUtil.h"
#include "MenuTestUtil.h"
#include "env/PrivateMessages.h"

using namespace controls_test;
using namespace uitest;

namespace {

// Each test starts with a button on a recording panel and a two-item popup: index 0 is command
// 101, index 1 is command 102.
class MenuButtonTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_panel.m_watched = { WM_COMMAND, WM_MENU_BUTTON_OPENING };
        ASSERT_TRUE(m_panel.Make(&m_frame));
        const RECT rect { 10, 10, 60, 30 };
        ASSERT_TRUE(m_button.Create(&rect, &m_panel, 3));
        ::SetForegroundWindow(Frame());
        ::SetFocus(Frame());
        FlatPopupMenu* popup = FlatPopupMenuManager::Instance()->CreatePopup();
        popup->AppendItem(0, "&Alpha", 101, 0);
        popup->AppendItem(0, "&Bravo", 102, 0);
        m_button.SetMenu(popup, m_panel.m_hWnd);
        Pump();
    }
    void TearDown() override
    {
        // The script is a static that outlives the fixture, and its steps capture this, so it must
        // stop before the fixture goes away.
        menutest::Script::Current().Stop();
        UiTest::TearDown();
    }
    // Presses the button; the keys are typed inside the popup's own loop.
    void PressWith(std::vector<UINT> keys)
    {
        std::vector<std::function<void()>> steps;
        for (UINT key : keys)
            steps.push_back([key] { menutest::Key(key); });
        // Whatever happens, the popup does not stay open.
        steps.push_back([this] {
            // The window is looked up when the step runs: it is null if a key has already closed
            // the popup, and then nothing is destroyed.
            if (HWND open = m_button.GetMenu()->GetWindow())
                ::DestroyWindow(open);
        });
        // Armed before the press, because the timer fires only once a loop dispatches it, which
        // here is the popup's.
        menutest::Script::Current().Start(std::move(steps));
        MouseMove(m_button.m_hWnd, { 5, 5 });
        MouseDown(m_button.m_hWnd, { 5, 5 });
        MouseUp(m_button.m_hWnd, { 5, 5 });
        menutest::Script::Current().Stop();
        Pump();
    }

    Panel m_panel;
    UIMenuButton m_button;
};

} // namespace

TEST_F(MenuButtonTest, TheChosenCommandGoesToTheNotifyWindow)
{
    m_button.m_openingNotice = TRUE;
    // The first Down selects Alpha (index 0), the second Bravo (index 1), and Return chooses it,
    // giving 102.
    PressWith({ VK_DOWN, VK_DOWN, VK_RETURN });
    EXPECT_EQ(m_button.GetLastCommand(), 102);
    const std::vector<Received> opening = m_panel.Of(WM_MENU_BUTTON_OPENING);
    ASSERT_EQ(opening.size(), 1u);
    EXPECT_EQ(opening[0].wParam, reinterpret_cast<WPARAM>(m_button.m_hWnd));
    const std::vector<Received> commands = m_panel.Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u) << "the menu's choice only, no plain click";
    EXPECT_EQ(commands[0].wParam, 102u);
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(m_button.m_hWnd));
    EXPECT_EQ(m_button.GetDisplayState(), UIBitmapButton::Normal);
}

TEST_F(MenuButtonTest, ADismissedPopupPostsNothingAndTheButtonReturnsToItsLook)
{
    PressWith({ VK_ESCAPE });
    EXPECT_LE(m_button.GetLastCommand(), 0);
    EXPECT_TRUE(m_panel.Of(WM_COMMAND).empty());
    EXPECT_TRUE(m_panel.Of(WM_MENU_BUTTON_OPENING).empty()) << "no notice unless asked for";
    EXPECT_EQ(m_button.GetDisplayState(), UIBitmapButton::Normal);
}

// A quick tap on the button (a touchpad's: press and release both queued
// before the popup opens) leaves the popup choosing with its first click; a
// press held while it opens has its release ignored, then a click chooses.
TEST_F(MenuButtonTest, AfterATapTheFirstClickChoosesAfterAHeldPressTheReleaseIsIgnored)
{
    const POINT button = uitest::ToScreen(m_button.m_hWnd, { 5, 5 });
    // The middle of the second row of the popup below the button.
    auto bravo = [this] {
        // Call this only from a step, while the popup has a window to measure.
        RECT popup {};
        ::GetWindowRect(m_button.GetMenu()->GetWindow(), &popup);
        // 2 + 17 passes what lies above the second row and 8 goes about halfway into it, so a
        // popup with its top at 100 gives y = 127.
        return POINT { popup.left + 30, popup.top + 2 + 17 + 8 };
    };
    struct Case {
        const char* name;
        bool held;
    } cases[] = { { "a tap", false }, { "a held press", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would also count the first one's WM_COMMAND.
        m_panel.Clear();
        std::vector<int> selectedAfterRelease;
        // The steps hold this round's locals by reference, so the script has to be stopped before
        // the round ends.
        std::vector<std::function<void()>> steps { [&] { menutest::Hover(bravo()); } };
        if (c.held) {
            steps.push_back([&] { lum::user::InjectMouse(WM_LBUTTONUP, bravo()); });
            steps.push_back([&] {
                const FlatPopupMenu* menu = m_button.GetMenu();
                // -2 records a popup that has already closed, which keeps it apart from the
                // expected 1, Bravo hovered but not yet chosen.
                selectedAfterRelease.push_back(menu->GetWindow() ? menu->GetSelectedIndex() : -2);
            });
        }
        steps.push_back([&] { menutest::Click(bravo()); });
        steps.push_back([this] {
            if (HWND open = m_button.GetMenu()->GetWindow())
                ::DestroyWindow(open);
        });
        menutest::Script::Current().Start(std::move(steps));
        lum::user::InjectMouse(WM_MOUSEMOVE, button);
        lum::user::InjectMouse(WM_LBUTTONDOWN, button, MK_LBUTTON);
        // For a tap the release is queued behind the press before anything is pumped; for a held
        // press it comes from the script, over Bravo.
        if (!c.held)
            lum::user::InjectMouse(WM_LBUTTONUP, button);
        Pump();
        menutest::Script::Current().Stop();
        Pump();
        EXPECT_EQ(m_button.GetLastCommand(), 102);
        const std::vector<Received> commands = m_panel.Of(WM_COMMAND);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].wParam, 102u);
        if (c.held) {
            EXPECT_EQ(selectedAfterRelease, std::vector<int> { 1 }) << "the release of the opening press chooses nothing";
        }
    }
}

TEST_F(MenuButtonTest, ItemsAreEnabledAndFlaggedThroughTheButton)
{
    m_button.EnableMenuItem(101, FALSE);
    EXPECT_EQ(m_button.GetMenu()->GetItemFlags(0), 10u);
    m_button.EnableMenuItem(101, TRUE);
    EXPECT_EQ(m_button.GetMenu()->GetItemFlags(0), 0u);
    // Takes an item's index, whereas EnableMenuItem above takes its command id.
    m_button.SetMenuItemFlags(1, FlatPopupMenu::kChecked, TRUE);
    EXPECT_EQ(m_button.GetMenu()->GetItemFlags(1), FlatPopupMenu::kChecked);
}

TEST_F(MenuButtonTest, WithoutAPopupItIsAPlainButton)
{
    m_button.SetMenu(nullptr, m_panel.m_hWnd);
    Click(m_button.m_hWnd, { 5, 5 });
    const std::vector<Received> commands = m_panel.Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    // The command carries 0, not the 3 given to Create.
    EXPECT_EQ(commands[0].wParam, 0u);
    m_button.EnableMenuItem(101, FALSE); // nothing to act on
}
