/*
 * Drives a toolbar strip and its buttons with injected mouse input and checks their layout, look
 * and messages. The windows are nested: a host holds a recording parent, the parent holds the
 * strip, and the strip holds the buttons. A click travels from the button through the strip to a
 * separate recording window, and the tests read the recorded messages back. Messages are pumped
 * after each injected event, because a state or a recorded message can be relied on only once the
 * event has been handled.
 */
#include "uikit/UIFlatToolbar.h"
#include "uikit/UIFlatToolbarChild.h"

#include "DialogsTestUtil.h"
#include "uikit/MenuMessages.h"

#include <gtest/gtest.h>

#include <memory>

using namespace dialogs_test;
using lum::user::InjectMouse;
using lum::user::PumpUntilIdle;

namespace {

// The order of the members matters: they are destroyed from last to first, so the buttons go
// before the strip, the strip before its parent and the parent before the host.
class FlatToolbarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The strip lies inside a recording parent, as the menu bar lies in the view.
        m_parent = std::make_unique<MessageRecorder>(&m_host);
        m_parent->MoveWindow(0, 0, 400, 40);
        m_parent->ShowWindow(SW_SHOW);
        // The width of 100 is just a start; the strip resizes itself to its children as they are
        // added.
        ASSERT_TRUE(m_strip.Create(RECT { 0, 0, 100, 24 }, m_parent.get(), 1));
        // With a notify window set, clicks go there and not to the strip's parent.
        m_strip.SetNotifyWindow(m_notify.m_hWnd);
    }

    // The strip gets a plain pointer and the fixture keeps ownership. Each button has its own heap
    // object, so the returned reference stays good when the vector grows with later buttons.
    UIFlatToolbarChild& AddButton(int width, int height)
    {
        auto button = std::make_unique<UIFlatToolbarChild>();
        button->Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, RECT { 0, 0, width, height }, &m_strip, 0);
        m_strip.AddChild(button.get());
        m_buttons.push_back(std::move(button));
        PumpUntilIdle();
        return *m_buttons.back();
    }

    // Input is routed when it arrives: each event is handled before the next.
    static void Mouse(UINT message, const CWnd& button, int x, int y)
    {
        // x and y count from the button's own corner and may lie outside it, which the drag test
        // uses.
        InjectMouse(message, HostWindow::ScreenPoint(button, x, y));
        PumpUntilIdle();
    }

    HostWindow m_host { 500, 200 };
    MessageRecorder m_notify;
    std::unique_ptr<MessageRecorder> m_parent;
    UIFlatToolbar m_strip;
    std::vector<std::unique_ptr<UIFlatToolbarChild>> m_buttons;
};

} // namespace

TEST_F(FlatToolbarTest, ChildrenAreLaidOutLeftToRightAndCentredInTheStrip)
{
    UIFlatToolbarChild& a = AddButton(40, 20);
    UIFlatToolbarChild& b = AddButton(50, 24);
    UIFlatToolbarChild& c = AddButton(30, 10);

    // A fixed 4 pixels, and for each child its width and 2 more: 4 + 42 + 52 + 32 = 130.
    EXPECT_EQ(m_strip.GetTotalWidth(), 4 + 42 + 52 + 32);
    // The bar is as high as its tallest child, here b.
    EXPECT_EQ(m_strip.GetBarHeight(), 24);
    // The first child starts at x 2, and 2 pixels separate neighbours: a ends at 42 and b starts
    // at 44. Vertically the spare height is halved, so a lies at (24 - 20) / 2 = 2 and c at (24 -
    // 10) / 2 = 7.
    EXPECT_EQ(EdgesOf(RectInParent(a)), (Edges { 2, 2, 42, 22 }));
    EXPECT_EQ(EdgesOf(RectInParent(b)), (Edges { 44, 0, 94, 24 }));
    EXPECT_EQ(EdgesOf(RectInParent(c)), (Edges { 96, 7, 126, 17 }));
    EXPECT_EQ(EdgesOf(m_strip.GetChildEntry(2)->rect), (Edges { 96, 7, 126, 17 }));
    EXPECT_EQ(m_strip.GetChild(1), &b);
    // An index past the end or below zero gives null.
    EXPECT_EQ(m_strip.GetChild(3), nullptr);
    EXPECT_EQ(m_strip.GetChildEntry(-1), nullptr);

    // The strip lies at its parent's origin, as wide as its children need.
    EXPECT_EQ(EdgesOf(RectInParent(m_strip)), (Edges { 0, 0, 130, 24 }));
    EXPECT_FALSE(m_strip.AddChild(nullptr));
}

TEST_F(FlatToolbarTest, AChildOfAnotherParentIsAdopted)
{
    UIFlatToolbarChild stray;
    stray.Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, RECT { 0, 0, 20, 20 }, &m_host, 0);
    // The size handed to AddChild wins over the window's own 20 x 20. The child spans x 2 to 35
    // and is centred from y (24 - 12) / 2 = 6.
    RECT size { 0, 0, 33, 12 };
    ASSERT_TRUE(m_strip.AddChild(&stray, &size));
    EXPECT_EQ(::GetParent(stray.m_hWnd), m_strip.m_hWnd);
    EXPECT_EQ(EdgesOf(RectInParent(stray)), (Edges { 2, 6, 35, 18 }));
}

TEST_F(FlatToolbarTest, AClickReachesTheNotifyWindowThroughTheStrip)
{
    UIFlatToolbarChild& button = AddButton(40, 20);
    Mouse(WM_MOUSEMOVE, button, 10, 10);
    PumpUntilIdle();
    EXPECT_EQ(button.GetState(), UIFlatToolbarChild::kHot);
    Mouse(WM_LBUTTONDOWN, button, 10, 10);
    PumpUntilIdle();
    EXPECT_EQ(button.GetState(), UIFlatToolbarChild::kPressed);
    Mouse(WM_LBUTTONUP, button, 10, 10);
    PumpUntilIdle();
    // The pointer is still over the button after the release, so it returns to hot and not to
    // normal.
    EXPECT_EQ(button.GetState(), UIFlatToolbarChild::kHot);

    auto commands = m_notify.Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    // The button was created with control id 0, so wParam says nothing about which one was
    // clicked. The receiver has to go by the window handle in lParam.
    EXPECT_EQ(commands[0].wParam, 0u);
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(button.m_hWnd));
}

TEST_F(FlatToolbarTest, ReleasingOutsideSendsNothingAndALatchedButtonStaysPressed)
{
    UIFlatToolbarChild& button = AddButton(40, 20);
    for (BOOL latched : { FALSE, TRUE }) {
        // Switching hot tracking off is what makes the button latch.
        button.SetHotTracking(!latched);
        Mouse(WM_LBUTTONDOWN, button, 10, 10);
        // y 60 is below the 20-pixel button. The button still hears the move and the release
        // because it captured the mouse on the press.
        Mouse(WM_MOUSEMOVE, button, 10, 60);
        PumpUntilIdle();
        // While the mouse is dragged outside, an ordinary button drops from pressed to hot, and
        // the release out there then makes it normal. A latched one stays pressed through both.
        EXPECT_EQ(button.GetState(), latched ? UIFlatToolbarChild::kPressed : UIFlatToolbarChild::kHot);
        Mouse(WM_LBUTTONUP, button, 10, 60);
        PumpUntilIdle();
        EXPECT_EQ(button.GetState(), latched ? UIFlatToolbarChild::kPressed : UIFlatToolbarChild::kNormal)
            << "latched " << latched;
        // The capture must be given up after a cancelled click too, or later mouse input would
        // keep going to this button.
        EXPECT_EQ(::GetCapture(), nullptr);
    }
    EXPECT_TRUE(m_notify.Of(WM_COMMAND).empty());
}

TEST_F(FlatToolbarTest, ADisabledButtonIgnoresTheMouse)
{
    UIFlatToolbarChild& button = AddButton(40, 20);
    button.Enable(FALSE);
    EXPECT_EQ(button.GetState(), UIFlatToolbarChild::kDisabled);
    EXPECT_FALSE(button.IsEnabled());
    Mouse(WM_MOUSEMOVE, button, 10, 10);
    Mouse(WM_LBUTTONDOWN, button, 10, 10);
    Mouse(WM_LBUTTONUP, button, 10, 10);
    PumpUntilIdle();
    EXPECT_EQ(button.GetState(), UIFlatToolbarChild::kDisabled);
    EXPECT_TRUE(m_notify.Of(WM_COMMAND).empty());

    button.Enable(TRUE);
    EXPECT_EQ(button.GetState(), UIFlatToolbarChild::kNormal);
    // Disabled takes precedence over checked, which would otherwise show as pressed.
    button.SetFlags(UIFlatToolbarChild::kFlagDisabled | UIFlatToolbarChild::kFlagChecked);
    EXPECT_EQ(button.GetState(), UIFlatToolbarChild::kDisabled);
    button.SetKeyboardHighlight(TRUE);
    // The keyboard highlight is remembered while the button is disabled, but does not change its
    // look.
    EXPECT_EQ(button.GetState(), UIFlatToolbarChild::kDisabled);
    EXPECT_TRUE(button.IsKeyboardHighlight());
}

TEST_F(FlatToolbarTest, ADropDownButtonAsksItsParentToOpenOrCloseItsDropDown)
{
    // The button alone in a recording parent, which stands for the menu bar.
    UIFlatToolbarChild button;
    button.Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, RECT { 200, 0, 240, 20 }, m_parent.get(), 0);
    button.SetDropDown(TRUE);
    PumpUntilIdle();
    // Drops what was recorded while the button was created, so that the counts below cover the two
    // clicks alone.
    m_parent->Clear();

    for (BOOL open : { FALSE, TRUE }) {
        // The button goes by this flag and does not look for a popup itself: a click while it is
        // FALSE asks to open, a click while it is TRUE asks to close.
        button.SetPopupOpen(open);
        Mouse(WM_LBUTTONDOWN, button, 10, 10);
        Mouse(WM_LBUTTONUP, button, 10, 10);
        PumpUntilIdle();
    }
    auto opens = m_parent->Of(WM_MENUBAR_OPEN_POPUP);
    auto closes = m_parent->Of(WM_MENUBAR_CLOSE_POPUP);
    ASSERT_EQ(opens.size(), 1u);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(opens[0].wParam, 1u);
    // Here lParam is the address of the button object, unlike WM_COMMAND, which carries the window
    // handle.
    EXPECT_EQ(opens[0].lParam, reinterpret_cast<LPARAM>(&button));
    EXPECT_EQ(closes[0].wParam, 0u);
    EXPECT_EQ(closes[0].lParam, reinterpret_cast<LPARAM>(&button));
    EXPECT_EQ(m_parent->Of(WM_COMMAND).size(), 2u) << "without a notify window the parent hears the clicks";
}

TEST_F(FlatToolbarTest, CheckingShowsPressedAndUncheckingNormal)
{
    UIFlatToolbarChild& button = AddButton(40, 20);
    button.SetChecked(TRUE);
    EXPECT_EQ(button.GetState(), UIFlatToolbarChild::kPressed);
    EXPECT_TRUE(button.IsChecked());
    button.SetChecked(FALSE);
    EXPECT_EQ(button.GetState(), UIFlatToolbarChild::kNormal);

    // Never created, so it has no window. The checked flag is stored all the same, and the button
    // counts as not enabled.
    UIFlatToolbarChild unmade;
    unmade.SetChecked(TRUE);
    EXPECT_TRUE(unmade.IsChecked());
    EXPECT_EQ(unmade.GetState(), UIFlatToolbarChild::kNormal) << "without a window the look does not change";
    EXPECT_FALSE(unmade.IsEnabled());
}

TEST_F(FlatToolbarTest, TheStripTurnsTheInputMethodOffWhileItHasTheFocus)
{
    // A second window that can take the focus. It lies in the host beside the strip's parent, so
    // moving the focus between them leaves and enters the strip.
    CWnd* edit = new CWnd;
    edit->Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, RECT { 0, 100, 50, 120 }, &m_host, 7);
    edit->SetFocus();
    // The context is fetched once and kept for the whole test. It is set to open and native first,
    // so that both the switch-off and the return can be seen.
    HIMC context = ::ImmGetContext(m_strip.m_hWnd);
    ASSERT_NE(context, nullptr);
    ::ImmSetOpenStatus(context, TRUE);
    ::ImmSetConversionStatus(context, IME_CMODE_NATIVE, IME_SMODE_NONE);

    m_strip.SetFocus();
    // On gaining the focus the strip notes the window that had it before.
    EXPECT_EQ(m_strip.GetSavedFocus(), edit->m_hWnd);
    EXPECT_FALSE(::ImmGetOpenStatus(context));
    DWORD conversion = 0, sentence = 0;
    ::ImmGetConversionStatus(context, &conversion, &sentence);
    EXPECT_EQ(conversion, static_cast<DWORD>(IME_CMODE_NOCONVERSION));

    edit->SetFocus();
    // Losing the focus clears the noted window and puts back the open state and the conversion
    // mode found on entry.
    EXPECT_EQ(m_strip.GetSavedFocus(), nullptr);
    EXPECT_TRUE(::ImmGetOpenStatus(context));
    ::ImmGetConversionStatus(context, &conversion, &sentence);
    EXPECT_EQ(conversion, static_cast<DWORD>(IME_CMODE_NATIVE));
    ::ImmReleaseContext(m_strip.m_hWnd, context);
    // The window has to go before the object that wraps it.
    edit->DestroyWindow();
    delete edit;
}
