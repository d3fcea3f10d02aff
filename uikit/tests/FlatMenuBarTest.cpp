// The flat menu bar: titles from a menu, drop-downs opened by a press, by
// sliding across the titles and from the keyboard, commands to the main
// window, and the release of its popup trees.
#include "uikit/UIFlatToolbarMenu.h"

#include "uikit/FlatPopupMenu.h"
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/MenuMessages.h"
#include "uikit/UIFlatToolbarChildMenu.h"

#include "MenuTestUtil.h"

#include "afxwin.h"

#include <gtest/gtest.h>

using menutest::Hover;
using menutest::Key;
using menutest::OwnerLog;

namespace {

// The bar fed with a menu made in the test instead of a menu resource.
class TestBar : public UIFlatToolbarMenu {
public:
    using UIFlatToolbarMenu::AdoptMenu;
};

POINT Centre(HWND hwnd)
{
    RECT r {};
    GetWindowRect(hwnd, &r);
    return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

class FlatMenuBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = menutest::MakeOwner();
        mainWnd.Attach(main);
        app.m_pMainWnd = &mainWnd;
        ASSERT_TRUE(bar.Create(CRect(0, 0, 600, 20), &mainWnd, 100));

        HMENU menu = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenu(file, MF_STRING, 11, "&Open");
        AppendMenu(file, MF_STRING, 12, "&Save\tCtrl+S");
        HMENU edit = CreatePopupMenu();
        HMENU more = CreatePopupMenu();
        AppendMenu(more, MF_STRING, 31, "&Deep");
        AppendMenu(edit, MF_STRING, 21, "&Copy");
        AppendMenu(edit, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "&More");
        HMENU view = CreatePopupMenu();
        AppendMenu(view, MF_STRING, 41, "&Zoom");
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenu(menu, MF_STRING, 5, ""); // no text: no title
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
        bar.AdoptMenu(menu);
        lum::user::PumpUntilIdle();
        OwnerLog().clear();
    }
    void TearDown() override
    {
        menutest::Script::Current().Stop();
        if (bar.m_hWnd)
            bar.DestroyWindow();
        app.m_pMainWnd = nullptr;
        mainWnd.Detach();
        DestroyWindow(main);
        lum::user::PumpUntilIdle();
    }
    UIFlatToolbarChildMenu* Title(int i) { return DYNAMIC_DOWNCAST(UIFlatToolbarChildMenu, bar.GetChild(i)); }
    FlatPopupMenu* DropDown(int i) { return bar.GetChildEntry(i)->popup; }
    // Runs `steps` inside the drop-down loops that `start` opens; whatever is
    // still open afterwards is closed and reported.
    void Run(std::vector<std::function<void()>> steps, const std::function<void()>& start)
    {
        steps.push_back([this] {
            for (int i = 0; i < bar.GetChildCount(); ++i)
                if (DropDown(i) && DropDown(i)->GetWindow()) {
                    leftOpen = true;
                    DestroyWindow(DropDown(i)->GetWindow());
                }
        });
        menutest::Script::Current().Start(std::move(steps));
        start();
        lum::user::PumpUntilIdle();
        menutest::Script::Current().Stop();
    }
    // The chosen commands; a click released on a title itself comes as id 0
    // from the title's button and is no menu command.
    std::vector<WPARAM> Commands()
    {
        std::vector<WPARAM> commands;
        for (const auto& r : OwnerLog()) {
            if (r.message != WM_COMMAND || r.wParam == 0)
                continue;
            commands.push_back(r.wParam);
            EXPECT_EQ(r.lParam, reinterpret_cast<LPARAM>(main));
        }
        return commands;
    }

    CWinApp app { "MenuBarTests" };
    CWnd mainWnd;
    HWND main { nullptr };
    TestBar bar;
    bool leftOpen { false };
};

} // namespace

TEST_F(FlatMenuBarTest, TitlesAreMadeForTheItemsWithText)
{
    ASSERT_EQ(bar.GetChildCount(), 3);
    CString text;
    Title(1)->GetWindowText(text);
    EXPECT_EQ(text, CString("&Edit"));
    ASSERT_TRUE(DropDown(0));
    EXPECT_EQ(DropDown(0)->GetItemCount(), 2);
    EXPECT_EQ(bar.GetMenuItemText(31), CString("&Deep"));
    EXPECT_TRUE(bar.SetMenuItemText(41, "&Fit"));
    EXPECT_STREQ(DropDown(2)->GetItemLabel(0), "&Fit");
    EXPECT_FALSE(bar.SetMenuItemText(99, "x"));

    // A title is at least its text's size plus 8 across and 4 down.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bar.GetTitleFont()->m_hObject);
    RECT text_r {};
    DrawText(dc, "&File", -1, &text_r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    SelectObject(dc, old);
    DeleteDC(dc);
    RECT title {};
    Title(0)->GetClientRect(&title);
    EXPECT_EQ(title.right, text_r.right + 8);
    EXPECT_EQ(title.bottom, text_r.bottom + 4);
}

TEST_F(FlatMenuBarTest, APressDropsTheMenuBelowItsTitleAndASecondPressClosesIt)
{
    RECT titleRect {}, dropRect {};
    GetWindowRect(Title(0)->m_hWnd, &titleRect);
    UINT flagsWhileOpen = 0;
    bool popupMode = false;
    const POINT title = Centre(Title(0)->m_hWnd);
    Run({ [&] {
             GetWindowRect(DropDown(0)->GetWindow(), &dropRect);
             flagsWhileOpen = Title(0)->GetFlags();
             popupMode = bar.IsPopupMode();
         },
          [&] { lum::user::InjectMouse(WM_LBUTTONDOWN, title); } },
        [&] { lum::user::InjectMouse(WM_LBUTTONDOWN, title); });
    lum::user::InjectMouse(WM_LBUTTONUP, title);
    lum::user::PumpUntilIdle();

    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(dropRect.left, titleRect.left);
    EXPECT_EQ(dropRect.top, titleRect.bottom);
    EXPECT_TRUE(popupMode);
    EXPECT_TRUE(flagsWhileOpen & UIFlatToolbarChild::kFlagPopupOpen);
    EXPECT_TRUE(flagsWhileOpen & UIFlatToolbarChild::kFlagLatched);
    EXPECT_EQ(DropDown(0)->GetWindow(), nullptr);
    EXPECT_FALSE(Title(0)->IsPopupOpen());
    EXPECT_FALSE(bar.IsPopupMode());
    EXPECT_TRUE(Commands().empty());
    // The main window's command-update handlers saw the drop-down's source menu first.
    ASSERT_EQ(menutest::CountOf(WM_INITMENUPOPUP), 1u);
    for (const auto& r : OwnerLog()) {
        if (r.message == WM_INITMENUPOPUP) {
            EXPECT_EQ(r.wParam, reinterpret_cast<WPARAM>(DropDown(0)->GetSourceMenu()));
        }
    }
}

TEST_F(FlatMenuBarTest, SlidingToTheNextTitleSwitchesDropDownsAndAChosenCommandReachesTheMainWindow)
{
    bool firstOpen = true, secondOpen = false;
    int secondSelection = 0;
    const POINT file = Centre(Title(0)->m_hWnd);
    Run({ [&] { Hover(Centre(Title(1)->m_hWnd)); },
          [&] {
              firstOpen = DropDown(0)->GetWindow() != nullptr;
              secondOpen = DropDown(1)->GetWindow() != nullptr;
              secondSelection = DropDown(1)->GetSelectedIndex();
          },
          [] { Key(VK_DOWN); }, [] { Key(VK_RETURN); } },
        [&] {
            lum::user::InjectMouse(WM_LBUTTONDOWN, file);
            lum::user::InjectMouse(WM_LBUTTONUP, file);
        });
    EXPECT_FALSE(leftOpen);
    EXPECT_FALSE(firstOpen);
    EXPECT_TRUE(secondOpen);
    EXPECT_EQ(secondSelection, -1); // no preselection when the mouse opens it
    EXPECT_EQ(Commands(), (std::vector<WPARAM> { 21 }));
    // The cursor still rests on the title: the menu stays closed.
    EXPECT_FALSE(bar.IsPopupMode());
    EXPECT_EQ(DropDown(1)->GetWindow(), nullptr);
    EXPECT_EQ(bar.GetCurrentIndex(), -1);
}

// A touchpad's tap on a title queues the press and the release before the
// drop-down opens: the release went to the title, so the drop-down's first
// click chooses. A press held while it opens has its release ignored (over an
// item it only highlights it), and the click after it chooses.
TEST_F(FlatMenuBarTest, AfterATapOnATitleTheFirstClickChoosesAfterAHeldPressTheReleaseIsIgnored)
{
    const POINT file = Centre(Title(0)->m_hWnd);
    // The middle of the second row (Save) of the File drop-down.
    auto save = [this] {
        RECT drop {};
        GetWindowRect(DropDown(0)->GetWindow(), &drop);
        return POINT { drop.left + 30, drop.top + 2 + 17 + 8 };
    };
    struct Case {
        const char* name;
        bool held;
    } cases[] = { { "a tap", false }, { "a held press", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerLog().clear();
        leftOpen = false;
        std::vector<int> selectedAfterRelease;
        std::vector<std::function<void()>> steps { [&] { Hover(save()); } };
        if (c.held) {
            steps.push_back([&] { lum::user::InjectMouse(WM_LBUTTONUP, save()); });
            steps.push_back([&] {
                selectedAfterRelease.push_back(DropDown(0)->GetWindow() ? DropDown(0)->GetSelectedIndex() : -2);
            });
        }
        steps.push_back([&] { menutest::Click(save()); });
        Run(std::move(steps), [&] {
            lum::user::InjectMouse(WM_LBUTTONDOWN, file);
            if (!c.held)
                lum::user::InjectMouse(WM_LBUTTONUP, file);
        });
        EXPECT_FALSE(leftOpen);
        EXPECT_EQ(Commands(), (std::vector<WPARAM> { 12 }));
        if (c.held) {
            EXPECT_EQ(selectedAfterRelease, std::vector<int> { 1 }) << "the release of the opening press chooses nothing";
        }
        // The pointer moves away, so that the bar does not reopen under a resting cursor.
        lum::user::InjectMouse(WM_MOUSEMOVE, { 500, 400 });
        lum::user::PumpUntilIdle();
    }
}

TEST_F(FlatMenuBarTest, RightArrowOpensTheNextDropDownWithItsFirstItemAndWraps)
{
    std::vector<int> open;
    auto note = [&] {
        for (int i = 0; i < 3; ++i)
            if (DropDown(i)->GetWindow())
                open.push_back(i * 10 + DropDown(i)->GetSelectedIndex());
    };
    Run({ [] { Key(VK_RIGHT); }, note, [] { Key(VK_RIGHT); }, note, [] { Key(VK_ESCAPE); } },
        [&] { bar.HandleKey('V', TRUE); });
    // View (2) opens first; Right wraps to File (0) with its first item selected.
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0], 0);  // File, item 0
    EXPECT_EQ(open[1], 10); // Edit, item 0
    EXPECT_FALSE(leftOpen);
}

TEST_F(FlatMenuBarTest, TheKeyboardWalksTheTitlesAndEscapeStepsBack)
{
    bar.SelectItem(0, FALSE); // Alt alone
    EXPECT_TRUE(bar.IsKeyboardMode());
    EXPECT_TRUE(Title(0)->IsKeyboardHighlight());
    EXPECT_EQ(GetFocus(), bar.m_hWnd);
    EXPECT_TRUE(bar.HandleKey(VK_RIGHT, FALSE));
    EXPECT_EQ(bar.GetCurrentIndex(), 1);
    EXPECT_FALSE(Title(0)->IsKeyboardHighlight());
    EXPECT_TRUE(Title(1)->IsKeyboardHighlight());

    // Another key takes the highlight off but keeps the place.
    EXPECT_FALSE(bar.HandleKey(VK_RETURN, FALSE));
    EXPECT_FALSE(Title(1)->IsKeyboardHighlight());
    EXPECT_EQ(bar.GetCurrentIndex(), 1);

    // Down opens the drop-down with its first item; Escape there returns to the title.
    int selection = -2;
    Run({ [&] { selection = DropDown(1)->GetSelectedIndex(); }, [] { Key(VK_ESCAPE); } },
        [&] { Key(VK_DOWN); });
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(selection, 0);
    EXPECT_TRUE(bar.IsKeyboardMode());
    EXPECT_TRUE(Title(1)->IsKeyboardHighlight());

    // Escape again gives the focus back.
    Key(VK_ESCAPE);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(bar.GetCurrentIndex(), -1);
    EXPECT_EQ(GetFocus(), main);
}

TEST_F(FlatMenuBarTest, AltWithALetterOpensThatTitleAndTheBarReleasesItsTrees)
{
    int openTitle = -1;
    Run({ [&] {
             for (int i = 0; i < 3; ++i)
                 if (DropDown(i)->GetWindow())
                     openTitle = i;
         },
          [] { Key(VK_RETURN); } },
        [&] { bar.HandleKey('v', TRUE); }); // the first item is preselected
    EXPECT_EQ(openTitle, 2);
    EXPECT_EQ(Commands(), (std::vector<WPARAM> { 41 }));
    EXPECT_FALSE(leftOpen);

    FlatPopupMenu* file = DropDown(0);
    bar.DestroyWindow();
    EXPECT_FALSE(FlatPopupMenuManager::Instance()->DestroyPopup(file));
}

TEST_F(FlatMenuBarTest, TitlesPaintInTheBarsColoursAndTheKeyboardHighlightInTheHotOnes)
{
    const COLORREF text[4] = { RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 255, 255), RGB(128, 128, 128) };
    const COLORREF back[4] = { RGB(240, 240, 250), RGB(20, 120, 20), RGB(20, 20, 120), RGB(240, 240, 250) };
    bar.SetColors(text, back, RGB(0, 0, 0), RGB(197, 250, 0), 0, RGB(200, 0, 0));
    bar.SelectItem(0, FALSE);
    lum::user::PumpUntilIdle();

    const auto shot = lum::user::GrabWindowPixels(bar.m_hWnd);
    ASSERT_FALSE(shot.pixels.empty());
    RECT first {}, second {};
    Title(0)->GetWindowRect(&first);
    Title(1)->GetWindowRect(&second);
    EXPECT_EQ(shot.ColorAt(first.left + 1, first.top + 1), back[1]);
    EXPECT_EQ(shot.ColorAt(second.left + 1, second.top + 1), back[0]);
    EXPECT_EQ(shot.ColorAt(590, 5), back[0]);
    EXPECT_EQ(shot.ColorAt(590, 19), RGB(200, 0, 0)); // the bottom line
}

TEST_F(FlatMenuBarTest, AMenuResourceAddsItsTitlesAfterThoseOnTheBar)
{
    menutest::TestResources resources;
    ASSERT_TRUE(resources.Loaded());
    bar.LoadMenu(7001u);
    ASSERT_EQ(bar.GetChildCount(), 5);
    CString text;
    Title(3)->GetWindowText(text);
    EXPECT_EQ(text, CString("&File"));
    ASSERT_TRUE(DropDown(4));
    EXPECT_EQ(DropDown(4)->GetItemId(0), 21u);
    bar.LoadMenu(65000u); // does not load: nothing is added
    EXPECT_EQ(bar.GetChildCount(), 5);
}
