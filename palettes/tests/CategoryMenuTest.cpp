// The category menus of the New Pen, New Text and Stamp palettes, driven as a
// person drives them: the category button is pressed and an entry of its
// menu chosen with the mouse or with the arrow keys and Enter.
#include "palettes/PenPalettes.h"
#include "palettes/PostmarkPalettes.h"
#include "palettes/TextPalettes.h"

#include "resources/palette_ids.h"
#include "uikit/tests/ModalSteps.h"

#include "PaletteTestSupport.h"

namespace palette_test {
namespace {

// Where every category button lies in its palette.
constexpr POINT kCategoryButton { 150, 28 };

enum class Choose { ByMouse, ByKeyboard };

class CategoryMenuTest : public HostedPaletteTest {
protected:
    // Presses the palette's category button and chooses `command` in the menu
    // it drops; whatever is left open is closed with Escape.
    static void ChooseCategory(CWnd* palette, UINT command, Choose how)
    {
        const POINT button = ToScreen(palette->GetSafeHwnd(), kCategoryButton);
        modalsteps::WhileModal modal({
            // The press opens the menu; its release comes once the menu shows.
            [button] {
                lum::user::InjectMouse(WM_LBUTTONUP, button);
                return true;
            },
            how == Choose::ByMouse ? modalsteps::ClickMenuEntry(command) : modalsteps::ChooseMenuEntry(command),
            [] {
                HWND open = FindWindow("fpmMenuClass", nullptr);
                if (!open || !IsWindowVisible(open))
                    return true;
                lum::user::InjectKey(VK_ESCAPE, true);
                lum::user::InjectKey(VK_ESCAPE, false);
                return false;
            },
        });
        Press(palette->GetSafeHwnd(), kCategoryButton);
        for (int i = 0; i < 100 && !modalsteps::WhileModal::Done(); ++i) {
            Pump();
            ::Sleep(20);
        }
        Pump();
    }
};

TEST_F(CategoryMenuTest, EveryPaletteTakesTheCategoryChosenInItsMenu)
{
    FavouriteFilesTurn turn;
    TestTextureFolder();
    MakeHost();
    struct Case {
        const char* name;
        int tool;
        UINT command;
        Choose how;
        int category; // the pen or text category, or the stamp palette's mode
        const char* picture;
    } const cases[] = {
        { "pen, markers by mouse", 1, 30217, Choose::ByMouse, 6, "pen-markers" },
        { "pen, edged pens by keyboard", 1, 30215, Choose::ByKeyboard, 2, "pen-edged" },
        { "pen, paper pens by mouse", 1, 30221, Choose::ByMouse, NewPenPalette::CategoryOfCommand(30221), "pen-paper" },
        { "text, edged by mouse", 2, ID_TEXT_CATEGORY_FIRST + 2, Choose::ByMouse, 2, "text-edged" },
        { "text, shadowed by keyboard", 2, ID_TEXT_CATEGORY_FIRST + 3, Choose::ByKeyboard, 3, "text-shadowed" },
        { "text, texture by mouse", 2, ID_TEXT_CATEGORY_FIRST + 5, Choose::ByMouse, 5, "text-texture" },
        { "text, gradation by keyboard", 2, ID_TEXT_CATEGORY_FIRST + 4, Choose::ByKeyboard, 4, "text-gradation" },
        { "stamp, postmarks by mouse", 4, ID_STAMP_MODE_POSTMARK, Choose::ByMouse, 5, "stamp-postmarks" },
        { "stamp, illustrations by keyboard", 4, ID_STAMP_MODE_ILLUST, Choose::ByKeyboard, 4, "stamp-illustrations" },
        { "stamp, postmarks by keyboard", 4, ID_STAMP_MODE_POSTMARK, Choose::ByKeyboard, 5, "stamp-postmarks-again" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.SelectTool(c.tool);
        Pump();
        CWnd* palette = m_host.GetPropertyPalette();
        ASSERT_NE(palette, nullptr);
        ChooseCategory(palette, c.command, c.how);
        if (auto* stamps = dynamic_cast<NewIllustStampPalette*>(palette)) {
            EXPECT_EQ(stamps->GetMode(), c.category);
        } else {
            auto* favourites = dynamic_cast<FavouritesPaletteWnd*>(palette);
            ASSERT_NE(favourites, nullptr);
            EXPECT_EQ(favourites->GetCategory(), c.category);
        }
        KeepPicture(Frame(), std::string("editor-category-menu-") + c.picture);
    }
}

} // namespace
} // namespace palette_test
