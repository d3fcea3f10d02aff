// The wallpaper dialog: where the preview draws the photo, the desktop colour,
// the program's own wallpaper file and the stored placement.
#include "apphandover/WallpaperDlg.h"

#include "resources/handover_ids.h"

#include "env/AppEnv.h"
#include "env/RegKey.h"
#include "env/tests/TempDir.h"
#include "uikit/tests/ModalDialogRun.h"
#include "uikit/tests/ModalSteps.h"
#include "uikit/tests/UiTest.h"

#include "HandoverTestSupport.h"

#include <gtest/gtest.h>

using namespace handovertest;

namespace {

// RECT is a plain C struct without equality of its own. The comparison allows no tolerance, so a
// preview rectangle that rounds one pixel differently fails.
bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(WallpaperPreview, ThePhotoIsPlacedAsOnTheScreen)
{
    // Screen and preview differ by 8 in both directions (1600 / 200 = 1200 / 150), so a centred or
    // tiled photo is drawn at an eighth of its size: 800 x 600 becomes 100 x 75.
    const SIZE screen { 1600, 1200 };
    const SIZE preview { 200, 150 };
    // The odd expected edges come from halves rounded down. The small centred photo has (150 - 75)
    // / 2 = 37.5, so its top is 37. The fitted 300 x 1000 photo is 150 high and 45 wide, and (200
    // - 45) / 2 = 77.5 puts it from 77 to 122. A photo larger than the screen gets negative edges:
    // (200 - 400) / 2 = -100.
    struct Case {
        const char* name;
        WallpaperDlg::Placement placement;
        SIZE real;
        // In drawing order, compared index by index: tiles run left to right, then down.
        std::vector<RECT> expected;
    } cases[] = {
        { "a large photo centred shows its middle", WallpaperDlg::Centre, { 3200, 2400 }, { { -100, -75, 300, 225 } } },
        { "a large photo tiles once", WallpaperDlg::Tile, { 3200, 2400 }, { { 0, 0, 400, 300 } } },
        { "half the screen tiles 2 x 2", WallpaperDlg::Tile, { 800, 600 },
          { { 0, 0, 100, 75 }, { 100, 0, 200, 75 }, { 0, 75, 100, 150 }, { 100, 75, 200, 150 } } },
        { "a small photo centred", WallpaperDlg::Centre, { 800, 600 }, { { 50, 37, 150, 112 } } },
        { "stretched over the whole preview", WallpaperDlg::Stretch, { 300, 1000 }, { { 0, 0, 200, 150 } } },
        { "fitted keeping proportions, centred", WallpaperDlg::Fit, { 300, 1000 }, { { 77, 0, 122, 150 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RECT> rects = WallpaperDlg::PreviewRects(c.placement, c.real, screen, preview);
        // Has to stop the test here, since the loop below indexes both lists by the length of the
        // first.
        ASSERT_EQ(rects.size(), c.expected.size());
        for (size_t i = 0; i < rects.size(); ++i)
            EXPECT_TRUE(rects[i] == c.expected[i]) << i << ": " << rects[i].left << "," << rects[i].top << " "
                                                   << rects[i].right << "," << rects[i].bottom;
    }
}

// A desktop without a wallpaper portal or settings service (no session bus,
// settings kept only in memory) cannot take the wallpaper: OK says so, and
// the bitmap written for it goes again. An earlier wallpaper of the program's
// own, which the desktop may still show, stays as it was; the placement is
// stored either way.
TEST(WallpaperDialog, WhereTheDesktopCannotTakeItOkSaysSoAndLeavesNoPictureBehind)
{
    uitest::PrivateRegistry registry;
    TempDir dir { "handover-wallpaper" };
    // No desktop of the machine is touched: no session bus, settings in memory.
    ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedVariable settings("GSETTINGS_BACKEND", "memory");
    ASSERT_TRUE(RegKey(HKEY_CURRENT_USER, "Control Panel\\Colors").SetString("Background", "0 128 255"));
    WritePhoto(dir / "photo.jpg", 800, 600);
    WrapCoreList items;
    items.Add(PhotoItem(dir / "photo.jpg"));
    const std::string wallpaper = WallpaperDlg::WallpaperPath();
    ASSERT_FALSE(wallpaper.empty());
    // A picture under another name, which has to come through both runs with its content
    // unchanged.
    const std::string others = dir / "someone else's wallpaper.bmp";
    TempDir::Write(others, "kept");
    const struct {
        const char* name;
        const char* earlier; // the program's wallpaper file before; null: none
    } cases[] = { { "no earlier wallpaper", nullptr }, { "an earlier wallpaper of the program's", "earlier picture" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is the dialog's own choice and outlives a run, so each case first clears it and
        // then sets up exactly the state it names.
        std::filesystem::remove(wallpaper);
        if (c.earlier)
            TempDir::Write(wallpaper, c.earlier);
        WallpaperDlg dialog;
        dialog.SetItems(&items);
        std::string picture;
        // The list of seen messages is shared by all watches; without clearing it, the second case
        // would also count the first one's message.
        modalsteps::MessageBoxWatch::Seen().clear();
        // Made before the modal run, because the message box appears while that call is still
        // blocking.
        modalsteps::MessageBoxWatch answers(&dialog, "wallpaper-not-set-message");
        const INT_PTR result = uitest::RunModal(dialog, {
            [&] {
                uitest::ClickItem(dialog, IDC_WALLPAPER_TILE);
                return true;
            },
            [&] {
                // The picture has to be taken before OK is clicked, while the dialog is still up.
                picture = uitest::SaveDialogPicture(dialog, "wallpaper-tiled");
                uitest::ClickItem(dialog, IDOK);
                return true;
            },
        });
        // The dialog closes with IDOK even though the wallpaper could not be set.
        EXPECT_EQ(result, IDOK);
        EXPECT_FALSE(picture.empty());
        ASSERT_EQ(modalsteps::MessageBoxWatch::Seen().size(), 1u) << "the user is told";
        EXPECT_NE(modalsteps::MessageBoxWatch::Seen()[0].find("could not be set as the desktop wallpaper"), std::string::npos)
            << modalsteps::MessageBoxWatch::Seen()[0];
        // Starts at a value other than the expected 1, so a read that leaves it alone fails the
        // check below.
        DWORD type = 0;
        RegKey(RegKey::UserProgramVersion, WallpaperDlg::kSettingsKey).GetDWORD("type", &type);
        EXPECT_EQ(type, 1u);
        if (c.earlier)
            EXPECT_EQ(TempDir::Read(wallpaper), c.earlier);
        else
            EXPECT_FALSE(std::filesystem::exists(wallpaper)) << "the bitmap made for the desktop is gone";
        const std::string folder = std::filesystem::path(wallpaper).parent_path().string();
        // Looks for names that continue with a dot after the wallpaper's file name, such as a
        // temporary file written beside it. The earlier wallpaper may stay in this folder.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(entry.path().string().find(WallpaperDlg::kFileName + std::string(".")), std::string::npos)
                << "left behind: " << entry.path();
        EXPECT_EQ(TempDir::Read(others), "kept");
    }
    // The second case ends with the earlier picture still in place.
    std::filesystem::remove(wallpaper);
}

// The photo deleted while the dialog shows its preview: OK names the photo
// that could not be read rather than blaming the desktop, writes no bitmap,
// and still stores the placement.
TEST(WallpaperDialog, APhotoGoneWhileTheDialogIsOpenIsNamedOnOk)
{
    uitest::PrivateRegistry registry;
    TempDir dir { "handover-wallpaper" };
    ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedVariable settings("GSETTINGS_BACKEND", "memory");
    // The accents and the space check that the name reaches the message unaltered.
    const std::string photo = dir / "Été 12.jpg";
    WritePhoto(photo, 800, 600);
    WrapCoreList items;
    items.Add(PhotoItem(photo));
    const std::string wallpaper = WallpaperDlg::WallpaperPath();
    // Lets the later check that no file exists speak for this run alone.
    std::filesystem::remove(wallpaper);
    WallpaperDlg dialog;
    dialog.SetItems(&items);
    modalsteps::MessageBoxWatch::Seen().clear();
    modalsteps::MessageBoxWatch answers(&dialog, "wallpaper-photo-gone-message");
    // The desktop cannot take a wallpaper here either, so the message shows that the unreadable
    // photo is reported in preference to that.
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            // Deleted only once the dialog is running, and before Stretch is chosen, so the change
            // of placement also happens without the file.
            std::filesystem::remove(photo);
            uitest::ClickItem(dialog, IDC_WALLPAPER_STRETCH);
            return true;
        },
        [&] {
            uitest::ClickItem(dialog, IDOK);
            return true;
        },
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(modalsteps::MessageBoxWatch::Seen().size(), 1u) << "the user is told";
    const std::string& told = modalsteps::MessageBoxWatch::Seen()[0];
    EXPECT_NE(told.find("\"Été 12.jpg\" could not be read"), std::string::npos) << told;
    EXPECT_EQ(told.find("desktop may offer"), std::string::npos) << told;
    EXPECT_FALSE(std::filesystem::exists(wallpaper));
    DWORD type = 0;
    RegKey(RegKey::UserProgramVersion, WallpaperDlg::kSettingsKey).GetDWORD("type", &type);
    // Stretch is stored as 2, where Tile is 1.
    EXPECT_EQ(type, 2u);
}

// Calls the writer directly, without a dialog. Fit takes the smaller of 1600 / 400 = 4 and 1200 /
// 100 = 12, so the 400 x 100 photo becomes 1600 x 400; the bitmap holds just the photo and is not
// padded to the screen's height.
TEST(WallpaperDialog, TheFitPlacementWritesThePhotoFittedToTheScreen)
{
    TempDir dir { "handover-wallpaper" };
    WritePhoto(dir / "photo.jpg", 400, 100);
    TImage picture;
    std::unique_ptr<TImage> decoded(TImageGenerator::CreateInstance((dir / "photo.jpg").c_str(), -1));
    // Opening and decoding come first, as the writer is handed the decoded photo rather than a
    // path; negative results mean failure.
    ASSERT_GE(decoded->Open((dir / "photo.jpg").c_str(), DUZO_OPEN_PATH, -1, 0), 0);
    ASSERT_GE(decoded->GetImage(0), 0);
    ASSERT_TRUE(WallpaperDlg::WriteWallpaper(*decoded, WallpaperDlg::Fit, { 1600, 1200 }, dir / "w.bmp"));
    EXPECT_EQ(SizeOfPhoto(dir / "w.bmp").cx, 1600);
    EXPECT_EQ(SizeOfPhoto(dir / "w.bmp").cy, 400);
    // Written over the fitted bitmap at the same path. Centre keeps the photo's own width, so 400
    // also proves that the earlier file was replaced.
    ASSERT_TRUE(WallpaperDlg::WriteWallpaper(*decoded, WallpaperDlg::Centre, { 1600, 1200 }, dir / "w.bmp"));
    EXPECT_EQ(SizeOfPhoto(dir / "w.bmp").cx, 400);
    EXPECT_FALSE(std::filesystem::exists(dir / "w.bmp.new"));
}

TEST(WallpaperDialog, TheDesktopColourComesFromItsSetting)
{
    uitest::PrivateRegistry registry;
    // With no Background value stored, the colour is white.
    EXPECT_EQ(WallpaperDlg::DesktopColour(), RGB(255, 255, 255));
    // Three different numbers, so red, green and blue taken in the wrong order would show.
    RegKey(HKEY_CURRENT_USER, "Control Panel\\Colors").SetString("Background", "10 20 30");
    EXPECT_EQ(WallpaperDlg::DesktopColour(), RGB(10, 20, 30));
}

} // namespace
