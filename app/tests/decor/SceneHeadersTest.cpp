// The header of every scene names that scene, on the program's real main
// frame: the title a scene sets is not the one the scene before it left. The
// header's pictures come from the resource library when the suite's folders
// have none (as in the test home).
#include "RealScenes.h"

#include "appframe/SceneTable.h"
#include "uikit/SkinImage.h"

#include "duzo_image.h"

#include <gtest/gtest.h>

namespace {

class SceneHeadersTest : public realscenes::RealScenesTest {
protected:
    std::string Title() const { return Frame()->GetSkinPainter().GetTitleText(); }
};

TEST_F(SceneHeadersTest, EachSceneTitlesItsHeaderWithItsOwnName)
{
    MakeMainWindow(realscenes::ProgramScenes());
    ShareOnePhoto("Lake.jpg");

    const struct {
        SceneRow row;
        const char* title;
        const char* titlePicture;
        const char* shot;
    } cases[] = {
        { scenes::kView, "View", "ApplicationName.png", "header-view" },
        { scenes::kDecor, "Decorate", "ApplicationName.png", "header-decor" },
        { scenes::kPrintSelectPhotos, "Print", "green_title_copy.png", "header-print" },
        { scenes::kImportSelectDevice, "Import", "green_title_taking.png", "header-import" },
        { scenes::kImportEdit, "Import", "ApplicationName.png", "header-import-review" },
        { scenes::kBrowse, "Browse", "ApplicationName.png", "header-browse" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.scene);
        Manager()->EnableScene(c.row.scene, TRUE, c.row.group);
        Manager()->ChangeScene(c.row);
        uitest::Pump();
        ASSERT_STREQ(Manager()->GetCurrentScene(), c.row.scene);
        EXPECT_EQ(Title(), c.title);
        const SkinPainter& skin = Frame()->GetSkinPainter();
        EXPECT_TRUE(skin.GetHeaderImage().IsValid()) << "the scene's badge is shown";
        // The title is the picture, not the text drawn in its place.
        TImage picture;
        ASSERT_TRUE(LoadPngResourceImage(picture, c.titlePicture));
        EXPECT_EQ(skin.GetTitleImage().GetWidth(), picture.GetWidth());
        EXPECT_EQ(skin.GetTitleImage().GetHeight(), picture.GetHeight());
        // No button of the scene covers the badge at the header's left edge.
        CWnd* scene = Manager()->GetCurrentSceneWnd();
        ASSERT_NE(scene, nullptr);
        const CRect badge(CPoint(6, 0), CSize(skin.GetHeaderImage().GetWidth(), skin.GetHeaderImage().GetHeight()));
        for (CWnd* child = scene->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            CRect rect;
            child->GetWindowRect(&rect);
            scene->ScreenToClient(&rect);
            CRect overlap;
            EXPECT_FALSE(child->IsWindowVisible() && overlap.IntersectRect(&rect, &badge))
                << "a child at " << rect.left << "," << rect.top << " covers the badge";
        }
        EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), c.shot).empty());
    }
}

} // namespace
