// The thumbnail list's two menus, opened with a right click as a person opens
// them: the photos' menu on a cell and the location's menu beside the cells.
// Each entry shows its text; a picture of each is left in the test output.
#include "BrowseSceneFixture.h"
#include "BrowserTestSupport.h"

#include "browser/LumarcSceneBrowse.h"
#include "browser/UIThumbnailListWnd.h"
#include "render/RenderCell.h"
#include "uikit/tests/MenuWalk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ThumbnailMenusTest : public browsertest::BrowseSceneFixture {
protected:
    ThumbnailMenusTest() : BrowseSceneFixture("menus") { }

    menuwalk::Look RightClick(POINT client, const std::string& name)
    {
        menuwalk::Look look;
        look.name = name;
        RECT list {};
        List().GetWindowRect(&list);
        {
            modalsteps::WhileModal modal(menuwalk::LookAtNextMenu(look, name, list));
            const POINT at = browsertest::ToScreen(List().m_hWnd, client);
            lum::user::InjectMouse(WM_MOUSEMOVE, at);
            lum::user::InjectMouse(WM_RBUTTONDOWN, at, MK_RBUTTON);
            lum::user::InjectMouse(WM_RBUTTONUP, at);
            EXPECT_TRUE(browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 15000))
                << name << " did not open and close";
        }
        lum::user::PumpUntilIdle();
        return look;
    }
};

TEST_F(ThumbnailMenusTest, ThePhotosAndTheLocationMenusShowTheirEntriesTexts)
{
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(browsertest::WriteJpeg(m_folder / ("photo" + std::to_string(i) + ".jpg"), 320, 240, 90));
    m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 2; }));
    browsertest::Settle(300);

    const RECT& cell = *List().GetCells()[0]->GetHitRect();
    RECT client {};
    List().GetClientRect(&client);
    const struct {
        POINT at;
        const char* name;
    } cases[] = {
        { { (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 }, "thumbnail-menu-photos" },
        { { client.right / 2, client.bottom - 12 }, "thumbnail-menu-location" },
    };
    for (const auto& c : cases) {
        const menuwalk::Look look = RightClick(c.at, c.name);
        EXPECT_TRUE(look.opened) << c.name;
        EXPECT_GT(look.entries, 2) << c.name;
        for (const std::string& problem : look.problems)
            ADD_FAILURE() << problem;
    }
}

} // namespace
