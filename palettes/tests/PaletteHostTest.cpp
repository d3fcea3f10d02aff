// The palette host over a stand-in drawing window: the tool choice, the
// selection table, and the floating tool selector and select palette.
#include "palettes/SelectToolPalette.h"
#include "palettes/ToolSelectorDlg.h"

#include "uikit/UIBitmapButton.h"

#include "env/RegKey.h"

#include "PaletteTestSupport.h"

namespace palette_test {
namespace {

class PaletteHostTest : public HostedPaletteTest {
protected:
    // Asks the window system and not the host, so a select palette that exists but is hidden
    // counts as not shown.
    bool SelectPaletteShown() const { return ::IsWindowVisible(m_host.GetSelectPalette()->GetSafeHwnd()) != FALSE; }
    // Opened through the fixture's private registry, so what the tests read and write here stays
    // out of the user's own settings.
    static RegKey SharedKey() { return RegKey(RegKey::UserSuite, "2.0"); }
};

TEST_F(PaletteHostTest, TheSelectionChoosesTheChangePalette)
{
    MakeHost();
    Document& doc = *m_document;
    struct Case {
        const char* name;
        std::vector<Glyph*> glyphs;
        int changeType;
        bool selectPalette;
    };
    // The glyphs are made once, while the table is filled, and stay on the page; a case only
    // changes which of them are selected. A change type of 0 means no Change palette. Three texts
    // get both palettes, while a text with a shape has no common type and gets the select palette
    // alone.
    const std::vector<Case> cases = {
        { "a year calendar", { doc.AddCalendar(3) }, 0, false },
        { "a month calendar", { doc.AddCalendar(4) }, 0, false },
        { "a grid calendar", { doc.AddCalendar(0) }, 7, false },
        { "one group", { doc.AddGroup(2) }, 0, true },
        { "three texts", { doc.AddText(), doc.AddText("GETX"), doc.AddText("GTRK") }, 2, true },
        { "a text and a shape", { doc.AddText(), doc.AddShape() }, 0, true },
        { "one shape", { doc.AddShape() }, 3, false },
        { "one text", { doc.AddText() }, 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the case from an empty selection, so that its palettes cannot be left over from
        // the case before.
        Document::Select({});
        Document::Select(c.glyphs);
        EXPECT_EQ(m_host.GetChangeType(), c.changeType);
        EXPECT_EQ(m_host.GetPaletteType(), c.changeType);
        EXPECT_EQ(SelectPaletteShown(), c.selectPalette);
        EXPECT_EQ(m_host.GetToolMode(), 3);
    }
    // Clearing the selection in select mode hides the select palette.
    Document::Select({ doc.AddText(), doc.AddText() });
    EXPECT_TRUE(SelectPaletteShown());
    Document::Select({});
    EXPECT_FALSE(SelectPaletteShown());
    EXPECT_EQ(m_host.GetPaletteType(), 0);
}

TEST_F(PaletteHostTest, ANoticeOfASelectionGoneSinceLeavesTheNewPaletteAlone)
{
    // The text tool frames a new text with a passing selection while its
    // typing box opens: both notices arrive after the selection is empty.
    MakeHost();
    m_host.SelectTool(2);
    ASSERT_EQ(m_host.GetPaletteType(), 2);
    // A Change palette for a text reports type 2 as well, so the type alone could not show a
    // replacement. The pointer is kept to prove that the same palette is still there.
    PaletteWnd* newText = m_host.GetPropertyPalette();
    // Document::Select is avoided because it pumps: the first notice would then be handled while
    // the text is still selected. Here both calls are made before the one Pump below.
    lum::editor::SelectedGlyph::Instance().SelectOne(m_document->AddText(), false);
    lum::editor::SelectedGlyph::Instance().SelectOne(nullptr, false);
    Pump();
    EXPECT_EQ(m_host.GetPropertyPalette(), newText);
    EXPECT_EQ(m_host.GetPaletteType(), 2);
    EXPECT_EQ(m_host.GetToolMode(), 2);
    EXPECT_FALSE(SelectPaletteShown());
}

TEST_F(PaletteHostTest, ANewToolPutsAwayTheSelectPaletteThatWouldCoverItsColours)
{
    MakeHost();
    for (int tool : { 1, 2, 3, 4 }) {
        SCOPED_TRACE(tool);
        // The round before left a creation tool on, so the host goes back to select first.
        m_host.SelectTool(0);
        // Two shapes are needed, as one shape alone does not bring up the select palette.
        Document::Select({ m_document->AddShape(), m_document->AddShape() });
        ASSERT_TRUE(SelectPaletteShown());
        m_host.SelectTool(tool);
        Pump();
        EXPECT_FALSE(SelectPaletteShown()) << "the panel at the host's corner lies over the New palette";
        if (tool == 2)
            KeepPicture(Frame(), "editor-new-text-after-two-selected");
    }
}

TEST_F(PaletteHostTest, APenPathLeavesThePenToolOn)
{
    MakeHost();
    m_host.SelectTool(1);
    EXPECT_EQ(m_host.GetToolMode(), 4);
    EXPECT_EQ(m_draw.current, 4);
    // Drops what choosing the pen sent, so that the log holds only what the selection causes.
    m_draw.modes.clear();
    Document::Select({ m_document->AddPenPath() });
    EXPECT_EQ(m_host.GetChangeType(), 1);
    EXPECT_EQ(m_host.GetToolMode(), 4);
    EXPECT_TRUE(m_draw.modes.empty()) << "the drawing window is not switched to select";
    // A shape does switch it.
    Document::Select({ m_document->AddShape() });
    ASSERT_FALSE(m_draw.modes.empty());
    EXPECT_EQ(m_draw.modes.back(), 3);
}

TEST_F(PaletteHostTest, TheStampToolLeavesTheToolMessageToItsPalette)
{
    MakeHost();
    m_draw.modes.clear();
    m_host.SelectTool(4);
    // The host sends nothing itself; the stamp palette asks for creation with what it shows.
    for (int mode : m_draw.modes)
        EXPECT_EQ(mode, 2);
    // The stamp tool shares mode 2 with the text tool; only the palette type, 4 against 2, tells
    // them apart.
    EXPECT_EQ(m_host.GetToolMode(), 2);
    EXPECT_EQ(m_host.GetPaletteType(), 4);
    EXPECT_TRUE(m_host.GetToolSelector()->ButtonOf(4)->IsOn());
    // The postmark tool presses the same button.
    m_host.PressToolButton(0);
    // Button 4 was already on from SelectTool(4), so button 0 is pressed in between. Only then
    // does button 4 being on prove that tool 5 maps to it.
    m_host.PressToolButton(5);
    EXPECT_TRUE(m_host.GetToolSelector()->ButtonOf(4)->IsOn());
    EXPECT_FALSE(m_host.GetToolSelector()->ButtonOf(0)->IsOn());
    // Choosing select from another mode removes the New palette.
    m_host.SelectTool(0);
    EXPECT_EQ(m_host.GetToolMode(), 3);
    EXPECT_EQ(m_host.GetPaletteType(), 0);
}

TEST_F(PaletteHostTest, ASelectorClickChoosesTheToolAndLeavesTheFocusInTheHost)
{
    MakeHost();
    ToolSelectorDlg* selector = m_host.GetToolSelector();
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(::IsWindowVisible(selector->GetSafeHwnd()));
    EXPECT_TRUE(selector->ButtonOf(0)->IsOn()) << "select at start";
    m_draw.modes.clear();
    Click(selector->ButtonOf(1)->GetSafeHwnd(), POINT { 15, 17 });
    EXPECT_EQ(m_host.GetToolMode(), 4);
    ASSERT_FALSE(m_draw.modes.empty());
    EXPECT_EQ(m_draw.modes.back(), 4);
    EXPECT_TRUE(selector->ButtonOf(1)->IsOn());
    EXPECT_FALSE(selector->ButtonOf(0)->IsOn());
    EXPECT_EQ(::GetFocus(), m_host.GetSafeHwnd());
    KeepPicture(selector->GetSafeHwnd(), "tool-selector");
}

// The floating palettes are given the rounded shape of their pictures, so
// that a click on the selector's cut corner reaches what lies below.
TEST_F(PaletteHostTest, TheFloatingPalettesAreRoundedAsTheirPictures)
{
    MakeHost();
    const HWND selector = m_host.GetToolSelector()->GetSafeHwnd();
    for (HWND palette : { selector, m_host.GetSelectPalette()->GetSafeHwnd() }) {
        // GetWindowRgn copies into a region that must already exist, hence the empty one made
        // here. The copy belongs to the caller, who deletes it.
        HRGN shape = ::CreateRectRgn(0, 0, 0, 0);
        EXPECT_NE(::GetWindowRgn(palette, shape), ERROR) << "a shape is given";
        ::DeleteObject(shape);
    }
    HRGN shape = ::CreateRectRgn(0, 0, 0, 0);
    // COMPLEXREGION means more than one rectangle; a plain uncut window shape would give
    // SIMPLEREGION. The points tested below count from the window's own upper left corner, not the
    // screen's.
    ASSERT_EQ(::GetWindowRgn(selector, shape), COMPLEXREGION);
    EXPECT_FALSE(::PtInRegion(shape, 0, 0)) << "the corner is cut";
    EXPECT_TRUE(::PtInRegion(shape, 3, 0));
    EXPECT_TRUE(::PtInRegion(shape, 0, 3));
    // The right and bottom edges lie outside a region, so the last pixel is the size less one. The
    // lower right corner is not cut.
    EXPECT_TRUE(::PtInRegion(shape, ToolSelectorDlg::kSize.cx - 1, ToolSelectorDlg::kSize.cy - 1));
    ::DeleteObject(shape);
    RECT placed {};
    ::GetWindowRect(selector, &placed);
    // WindowFromPoint takes screen coordinates and respects the window's shape, so the cut corner
    // must answer with some other window.
    EXPECT_NE(::WindowFromPoint(POINT { placed.left, placed.top }), selector);
    EXPECT_EQ(::WindowFromPoint(POINT { placed.left + 2, placed.top + 8 }), selector);
}

TEST_F(PaletteHostTest, TheSelectorCannotBeClosedByTheUser)
{
    MakeHost();
    const HWND selector = m_host.GetToolSelector()->GetSafeHwnd();
    ::SendMessage(selector, WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
    EXPECT_TRUE(::IsWindow(selector));
    ::SetActiveWindow(selector);
    ::SetFocus(selector);
    Pump();
    // Alt is injected by hand because Key releases what it presses, and Alt has to stay down while
    // F4 is struck.
    lum::user::InjectKey(VK_MENU, true);
    Key(VK_F4);
    lum::user::InjectKey(VK_MENU, false);
    Pump();
    EXPECT_TRUE(::IsWindow(selector)) << "Alt+F4";
    ::SetFocus(selector);
    Key(VK_RETURN);
    EXPECT_TRUE(::IsWindow(selector)) << "Enter";
    ::SetFocus(selector);
    Key(VK_ESCAPE);
    EXPECT_TRUE(::IsWindow(selector)) << "Esc";
    // A dialog turns Enter and Esc into IDOK and IDCANCEL, and the default handling of these only
    // hides a modeless dialog. IsWindow would still hold then, so the visibility is checked too.
    EXPECT_TRUE(::IsWindowVisible(selector));
}

TEST_F(PaletteHostTest, TheSelectorPositionIsSharedAndKeptOnTheScreen)
{
    // No saved place: the parent's corner plus (8, 140).
    MakeHost();
    RECT frame {}, placed {};
    ::GetWindowRect(Frame(), &frame);
    ::GetWindowRect(m_host.GetToolSelector()->GetSafeHwnd(), &placed);
    // With the fixture's frame at (40, 40) this is (48, 180).
    EXPECT_EQ(placed.left, frame.left + 8);
    EXPECT_EQ(placed.top, frame.top + 140);
    EXPECT_EQ(placed.right - placed.left, 39);
    EXPECT_EQ(placed.bottom - placed.top, 248);
    m_host.GetToolSelector()->SetWindowPos(nullptr, 300, 210, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Destroying the host is what saves the selector's place, so the registry is read only
    // afterwards.
    m_host.DestroyWindow();
    DWORD x = 0, y = 0;
    EXPECT_TRUE(SharedKey().GetDWORD("EditTool_Init_X", &x));
    EXPECT_TRUE(SharedKey().GetDWORD("EditTool_Init_Y", &y));
    EXPECT_EQ(x, 300u);
    EXPECT_EQ(y, 210u);

    // Another program of the suite left it where this screen has no room.
    ASSERT_TRUE(SharedKey().SetDWORD("EditTool_Init_X", 5000));
    // Only x is out of range: 5000 must be pulled back to the screen width less the selector's 39,
    // while 90 is usable and must come through unchanged.
    ASSERT_TRUE(SharedKey().SetDWORD("EditTool_Init_Y", 90));
    // MakeHost cannot serve a second time, as it would create the drawing window again; the host
    // alone is made anew with the same rectangle.
    ASSERT_TRUE(m_host.Create(RECT { 0, 0, 265, 550 }, &m_draw, FrameWnd(), 0));
    Pump();
    ::GetWindowRect(m_host.GetToolSelector()->GetSafeHwnd(), &placed);
    EXPECT_EQ(placed.right, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(placed.top, 90);
}

TEST_F(PaletteHostTest, TheFloatingPalettesStayOnAScreenThatShrinks)
{
    MakeHost();
    const HWND selector = m_host.GetToolSelector()->GetSafeHwnd();
    ::SetWindowPos(selector, nullptr, 1200, 700, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The selector stands at (1200, 700), wholly outside this screen. To end flush with the lower
    // right corner it must move to (761, 352), which is 800 - 39 and 600 - 248.
    const RECT smaller { 0, 0, 800, 600 };
    lum::user::SetTestScreen(&smaller);
    Pump();
    RECT placed {};
    ::GetWindowRect(selector, &placed);
    // The place has been measured by now, so the normal screen is put back before the checks and
    // does not stay small for later tests.
    lum::user::SetTestScreen(nullptr);
    Pump();
    EXPECT_EQ(placed.right, 800);
    EXPECT_EQ(placed.bottom, 600);
    EXPECT_EQ(placed.right - placed.left, 39) << "moved, not shrunk";
}

// A main window made lower than the selector's place needs: the selector
// moves up inside it rather than hang below it, and goes back to its place
// when the window grows again, however quickly the size changes.
TEST_F(PaletteHostTest, TheSelectorStaysInsideAMainWindowTooLowForIt)
{
    MakeHost();
    const HWND selector = m_host.GetToolSelector()->GetSafeHwnd();
    RECT frame {}, before {};
    ::GetWindowRect(Frame(), &frame);
    ::GetWindowRect(selector, &before);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // The selector's place is 140 below the frame's top and it is 248 high, so it needs 388 and
    // none of these heights is enough. At 300 and 330 it still fits once moved up, at 200 it does
    // not fit at all. The step from 200 to 330 tries a partial growth.
    for (int low : { 300, 200, 330 }) {
        ::SetWindowPos(Frame(), nullptr, 0, 0, width, low, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
        // GetClientRect answers from (0, 0); mapping both corners to the screen makes them
        // comparable with what GetWindowRect gives.
        RECT client {}, placed {};
        ::GetClientRect(Frame(), &client);
        ::MapWindowPoints(Frame(), nullptr, reinterpret_cast<POINT*>(&client), 2);
        ::GetWindowRect(selector, &placed);
        EXPECT_EQ(placed.bottom - placed.top, 248) << "moved, not shrunk";
        if (client.bottom - client.top >= 248) {
            EXPECT_LE(placed.bottom, client.bottom) << "hangs below a window " << low << " high";
        } else {
            EXPECT_EQ(placed.top, client.top) << "its top and buttons stay in the window " << low << " high";
        }
        EXPECT_GE(placed.top, client.top);
        EXPECT_EQ(placed.left, before.left) << "only moved up";
    }
    ::SetWindowPos(Frame(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    RECT after {};
    ::GetWindowRect(selector, &after);
    EXPECT_EQ(after.top, before.top) << "back at its place";
    EXPECT_EQ(after.left, before.left);

    // One placed beside the main window stays there.
    ::SetWindowPos(selector, nullptr, frame.right + 20, frame.top + 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Its lower edge is now 448 below the frame's top, well past the 300 the frame shrinks to
    // next. It must still stay, because it lies wholly to the right of the frame.
    Pump();
    ::SetWindowPos(Frame(), nullptr, 0, 0, width, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    ::GetWindowRect(selector, &after);
    EXPECT_EQ(after.left, frame.right + 20);
    EXPECT_EQ(after.top, frame.top + 200);
    ::SetWindowPos(Frame(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
}

TEST_F(PaletteHostTest, TheSelectPaletteEnablesWhatFitsTheSelection)
{
    MakeHost();
    SelectToolPalette* palette = m_host.GetSelectPalette();
    Document& doc = *m_document;
    auto enabled = [&](SelectToolPalette::Button b) { return palette->GetButton(b)->IsEnabled() != FALSE; };
    // One shape leaves the select palette hidden, yet its buttons exist and their state is kept up
    // to date.
    Document::Select({ doc.AddShape() });
    EXPECT_FALSE(enabled(SelectToolPalette::kGroup));
    EXPECT_FALSE(enabled(SelectToolPalette::kAlignLeft));
    EXPECT_FALSE(enabled(SelectToolPalette::kEqualH));
    EXPECT_FALSE(enabled(SelectToolPalette::kUngroup));
    // Two glyphs can be grouped and aligned, but equal spacing needs a third one to lie between
    // the outer two.
    Document::Select({ doc.AddShape(), doc.AddText() });
    EXPECT_TRUE(enabled(SelectToolPalette::kGroup));
    EXPECT_TRUE(enabled(SelectToolPalette::kAlignBottom));
    EXPECT_FALSE(enabled(SelectToolPalette::kEqualV));
    Document::Select({ doc.AddShape(), doc.AddText(), doc.AddShape() });
    EXPECT_TRUE(enabled(SelectToolPalette::kEqualV));
    EXPECT_TRUE(enabled(SelectToolPalette::kAlignHCenter));
    KeepPicture(palette->GetSafeHwnd(), "select-palette");

    // Group the three: one undoable step, the group selected, the focus in the drawing window.
    const HWND group = palette->GetButton(SelectToolPalette::kGroup)->GetSafeHwnd();
    Click(group, POINT { 17, 11 });
    const lum::editor::GlyphList& selection = lum::editor::SelectedGlyph::Instance().GetList();
    ASSERT_EQ(selection.GetCount(), 1u);
    EXPECT_EQ(selection.GetFirst()->GetType(), GlyphTag("gGRP"));
    EXPECT_EQ(::GetFocus(), m_draw.GetSafeHwnd());
    EXPECT_FALSE(enabled(SelectToolPalette::kUngroup)) << "the group without its members";
}

} // namespace
} // namespace palette_test
