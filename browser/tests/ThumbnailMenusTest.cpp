// The thumbnail list's two menus, opened with a right click as a person opens
// them: the photos' menu on a cell and the location's menu beside the cells.
// Each entry shows its text; a picture of each is left in the test output.
#include "BrowseSceneFixture.h"
#include "BrowserTestSupport.h"

#include "browser/LumarcSceneBrowse.h"
#include "browser/UIThumbnailListWnd.h"
#include "render/RenderCell.h"
#include "render/WrapCore.h"
#include "uikit/tests/MenuWalk.h"

#include <gtest/gtest.h>

#include <filesystem>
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


// The photos' menu greys the photo commands that the clicked items give
// nothing to: on a folder alone, mail and the converter (whose commands find
// no photo and do nothing) are shown greyed, as the menu bar shows them; on a
// photo they are offered.
TEST_F(ThumbnailMenusTest, MailAndConverterAreGreyedForAFolderAlone)
{
    ASSERT_TRUE(browsertest::WriteJpeg(m_folder / "photo.jpg", 320, 240, 90));
    std::filesystem::create_directory(m_folder / "inner");
    m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 2; }));
    browsertest::Settle(300);

    const struct {
        bool folder;
        bool offered;
    } cases[] = { { true, false }, { false, true } };
    for (const auto& c : cases) {
        RenderCell* clicked = nullptr;
        for (RenderCell* cell : List().GetCells())
            if (cell->GetItem() && ((cell->GetItem()->GetItemType() & ItemType::ContainerBit) != 0) == c.folder)
                clicked = cell;
        ASSERT_NE(clicked, nullptr);
        const RECT& hit = *clicked->GetHitRect();
        const std::string name = c.folder ? "thumbnail-menu-folder" : "thumbnail-menu-photo";
        const menuwalk::Look look = RightClick({ (hit.left + hit.right) / 2, (hit.top + hit.bottom) / 2 }, name);
        ASSERT_TRUE(look.opened) << name;
        int seen = 0;
        for (const auto& [label, flags] : look.items) {
            if (label.find("Mail") == std::string::npos && label.find("Convert") == std::string::npos)
                continue;
            ++seen;
            EXPECT_EQ((flags & (MF_GRAYED | MF_DISABLED)) == 0, c.offered) << name << ": " << label;
        }
        EXPECT_EQ(seen, 2) << name;
    }
}

} // namespace
