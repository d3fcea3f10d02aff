// The browser's pictures: each one the scene, its bars and trees name is in
// the resource library with the frames its strip needs, and the scene shows
// them when the suite's picture folder is missing (as in the test home): by
// folder with a photo selected, by date and by keyword.
#include "browser/LumarcSceneBrowse.h"

#include "BrowserTestSupport.h"
#include "BrowseSceneFixture.h"
#include "browser/CalendarBarWnd.h"
#include "browser/KeywordBarWnd.h"
#include "browser/KeywordChooserDlg.h"
#include "browser/UILinkBar.h"
#include "browser/UIThumbnailListWnd.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "photodb/KeywordRecords.h"
#include "photodb/PhotoRow.h"
#include "photodb/RecordRef.h"
#include "render/RenderCell.h"
#include "resources/browser_ids.h"
#include "uikit/SkinImage.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIImageStrip.h"
#include "uikit/UIViewModeHeader.h"
#include "uikit/tests/UiTest.h"

#include "duzo_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// The number of colours inside `area` of the window's picture: a button's
// fallback face is one colour inside its rings.
size_t ColoursIn(HWND window, const RECT& area)
{
    const lum::user::WindowPixels shot = lum::user::GrabWindowPixels(window);
    std::set<COLORREF> colours;
    for (int y = std::max<int>(0, area.top); y < std::min<int>(shot.height, area.bottom); ++y)
        for (int x = std::max<int>(0, area.left); x < std::min<int>(shot.width, area.right); ++x)
            colours.insert(shot.ColorAt(x, y));
    return colours.size();
}

TEST(BrowserPicturesTest, EveryPictureIsInTheResourceLibraryWithItsFrames)
{
    struct Picture {
        const char* name;
        int width;
        int frameHeight;
        int frames;
    };
    const Picture pictures[] = {
        // Buttons: normal, hot, pressed, on, on-pressed, disabled.
        { "FolderPrev.bmp", 55, 29, 6 },
        { "FolderNext.bmp", 55, 29, 6 },
        { "FolderUp.bmp", 55, 29, 6 },
        { "Import.bmp", 68, 48, 6 },
        { "Rotation.bmp", 68, 48, 6 },
        { "SingleView.bmp", 68, 48, 6 },
        { "SlideShow.bmp", 68, 48, 6 },
        { "Print.bmp", 68, 48, 6 },
        { "MadeByPhoto.bmp", 68, 48, 6 },
        { "Mail.bmp", 68, 48, 6 },
        // The view scene's tools.
        { "Save.bmp", 60, 48, 6 },
        { "Delete.bmp", 60, 48, 6 },
        { "ZoomIn.bmp", 60, 48, 6 },
        { "Undo.bmp", 60, 48, 6 },
        { "Revise.bmp", 60, 48, 6 },
        { "Picture_Edit.bmp", 60, 48, 6 },
        { "Trim.bmp", 60, 48, 6 },
        { "ViewMultiple1.bmp", 19, 19, 6 },
        { "ViewMultiple2.bmp", 19, 19, 6 },
        { "ViewMultiple3.bmp", 19, 19, 6 },
        { "ViewDetail.bmp", 19, 19, 6 },
        { "RegistKeyword.bmp", 74, 32, 6 },
        { "UnRegistKeyword.bmp", 74, 32, 6 },
        // The self-drawing trees: the calendar's normal, hot and selected; the
        // keywords' a fourth besides; the expander collapsed and expanded.
        { "CalenderTree_Year_22x22.bmp", 22, 22, 3 },
        { "CalenderTree_Month_22x22.bmp", 22, 22, 3 },
        { "CalenderTree_Day_15x15.bmp", 15, 15, 3 },
        { "ShellTreeCategory_Large_24x24.bmp", 24, 24, 4 },
        { "ShellTreeCategory_Large_WithPhoto_24x24.bmp", 24, 24, 4 },
        { "ShellTreeCategory_Middle_24x24.bmp", 24, 24, 4 },
        { "ShellTreeCategory_Middle_WithPhoto_24x24.bmp", 24, 24, 4 },
        { "ShellTreeCategory_Small_24x24.bmp", 24, 24, 4 },
        { "ShellTreeCategory_Small_WithPhoto_24x24.bmp", 24, 24, 4 },
        { "ShellTreeCategory_All_24x24.bmp", 24, 24, 4 },
        { "ShellTreeCategory_All_WithPhoto_24x24.bmp", 24, 24, 4 },
        { "ShellTreeCategory_Imported_24x24.bmp", 24, 24, 4 },
        { "ShellTreeCategory_Imported_WithPhoto_24x24.bmp", 24, 24, 4 },
        { "ExpandIcon.bmp", 9, 14, 2 },
        // Link icons: normal, hovered, hovered and pressed, pressed.
        { "LinkCalenderIcon_20x17.bmp", 20, 17, 4 },
        { "LinkFolderIcon_20x17.bmp", 20, 17, 4 },
        { "LinkCategoryIcon_20x17.bmp", 20, 17, 4 },
        { "LinkAddCategoryIcon_24x19.bmp", 24, 19, 4 },
        // Rows of the owner-drawn trees: normal, hot, pressed, selected.
        { "PhotoFolderNromal.bmp", 32, 32, 4 },
        { "PhotoFolderp2.bmp", 32, 32, 4 },
        { "PhotoFolderp3.bmp", 32, 32, 4 },
        { "PhotoFolderp3_.bmp", 32, 32, 4 },
        { "PhotoFolderUEtc.bmp", 32, 32, 4 },
        { "PhotoCategoryNormal.bmp", 185, 42, 4 },
        { "PhotoCategoryExpand.bmp", 185, 42, 4 },
        { "PhotoCategoryGP.bmp", 185, 26, 4 },
        { "PhotoCategoryNetwork.bmp", 185, 26, 4 },
        // The category tabs: on the tab's face and on the selected tab's.
        { "Shell_Category_Category_20x17.bmp", 20, 17, 2 },
        { "Shell_Category_Calender_20x17.bmp", 20, 17, 2 },
        { "Shell_Category_Explorer_20x17.bmp", 20, 17, 2 },
        { "Shell_Category_Peripheral_20x17.bmp", 20, 17, 2 },
    };
    for (const Picture& picture : pictures) {
        TImageBMP image;
        if (!LoadBitmapResourceImage(image, picture.name)) {
            ADD_FAILURE() << picture.name << " is missing";
            continue;
        }
        EXPECT_EQ(image.GetWidth(), picture.width) << picture.name;
        EXPECT_EQ(image.GetHeight(), picture.frameHeight * picture.frames) << picture.name;
    }
}

class BrowserPicturesSceneTest : public browsertest::BrowseSceneFixture {
protected:
    BrowserPicturesSceneTest() : BrowseSceneFixture("pictures") { }
    void TearDown() override
    {
        if (m_keyword > 1) {
            RecordRef<ADODBAccessor> gone(new DeleteKeywordListRecordByKeywordID(nullptr, m_keyword));
            DbManager::Instance()->Submit(gone.Get(), nullptr, TRUE);
        }
        BrowseSceneFixture::TearDown();
    }
    // A photo of 3 May 1982 in the test's folder, in the library under a
    // keyword of its own.
    void AddKeywordedPhoto()
    {
        m_photo = m_folder / "harbour.jpg";
        ASSERT_TRUE(browsertest::WriteJpeg(m_photo, 320, 240, 90));
        const PhotoRow row = browsertest::DatedRow(m_photo, 1982, 5, 3, 11);
        DbManager* library = DbManager::Instance();
        ASSERT_TRUE(library->AddPhotoRows({ row }, FALSE));
        const std::string name = "Pictures " + std::to_string(getpid());
        // Keyword 1 stands for all photos: a library without keywords gives it first.
        m_keyword = library->CreateKeyword(0, name.c_str());
        if (m_keyword == 1)
            m_keyword = library->CreateKeyword(0, (name + " again").c_str());
        ASSERT_GT(m_keyword, 1);
        std::string error;
        ASSERT_TRUE(library->AddKeywordToPhoto(m_photo.c_str(), m_keyword, error)) << error;
    }
    // Waits until the list shows the photo's thumbnail.
    void ShowsThePhoto()
    {
        UIThumbnailListWnd& list = List();
        ASSERT_TRUE(browsertest::PumpUntil([&] {
            return list.Count() == 1 && list.GetCells()[0]->GetItem() && list.GetCells()[0]->GetItem()->HasThumbnail();
        }));
        browsertest::Settle(400);
    }
    // Every icon strip of a self-drawing tree, the expander among them, loaded.
    static void ExpectStripsLoaded(TreeWndBase& tree, int count, const char* which)
    {
        for (int index = 1; index <= count; ++index) {
            const UIImageStrip* strip = tree.GetImage(index);
            ASSERT_NE(strip, nullptr) << which << " strip " << index;
            EXPECT_TRUE(strip->IsLoaded()) << which << " strip " << index;
        }
        EXPECT_EQ(tree.GetImage(count + 1), nullptr) << which << " has no more strips";
    }
    // The button shows its picture: more than the fallback face's one colour
    // where its icon is.
    static void ExpectPicture(CWnd* window, const RECT& icon, const char* which)
    {
        auto* button = dynamic_cast<UIBitmapButton*>(window);
        ASSERT_NE(button, nullptr) << which;
        EXPECT_TRUE(button->HasImage()) << which;
        EXPECT_GE(ColoursIn(button->m_hWnd, icon), 2u) << which << " shows a picture, not the fallback face";
    }

    std::string m_photo;
    int m_keyword { 0 };
};

TEST_F(BrowserPicturesSceneTest, TheSceneShowsItsPicturesByFolderDateAndKeyword)
{
    AddKeywordedPhoto();

    // By folder: the toolbar and the view modes.
    m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
    ShowsThePhoto();
    browsertest::SaveShot(m_frame.m_hWnd, "pictures-by-folder");
    const struct {
        UINT command;
        bool small;
    } toolbar[] = { { ID_HISTORY_BACK, true }, { ID_HISTORY_FORWARD, true }, { ID_FOLDER_UP, true },
                    { ID_IMPORT, false },      { ID_ROTATE_CLOCKWISE, false }, { ID_OPEN_VIEWER, false },
                    { ID_SLIDE_SHOW, false },  { ID_PRINT, false },          { ID_LEAFBOOK, false },
                    { ID_SEND_MAIL, false } };
    for (const auto& button : toolbar) {
        // The small buttons' icons stand left of their labels, the large
        // ones' above them.
        const RECT icon = button.small ? RECT { 3, 6, 19, 23 } : RECT { 20, 2, 48, 30 };
        ExpectPicture(m_scene->GetToolbarButton(button.command), icon, std::to_string(button.command).c_str());
    }
    for (int mode = 0; mode < 4; ++mode)
        ExpectPicture(m_scene->GetViewModeHeader()->GetViewButton(mode), RECT { 3, 3, 14, 14 },
                      ("view mode " + std::to_string(mode)).c_str());

    // By date: the calendar bar's years, months and days, read again from
    // the library.
    CalendarBarWnd* calendar = m_scene->GetCalendarBar();
    calendar->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return !calendar->GetItems().empty(); }));
    m_scene->Navigate("CAL://1982/5/3", TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return calendar->GetSelectedItem() != nullptr; }));
    browsertest::Settle(600);
    browsertest::SaveShot(m_frame.m_hWnd, "pictures-by-date");
    ExpectStripsLoaded(*calendar, 4, "calendar bar");

    // By keyword, the photo selected: the keyword tree, the keyword window's
    // buttons and the link bar's links.
    BrowserKeywordTree* keywords = m_scene->GetKeywordTree();
    keywords->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return keywords->FindById(m_keyword) != nullptr; }));
    m_scene->Navigate(("KEY://" + std::to_string(m_keyword)).c_str(), TRUE, nullptr);
    ShowsThePhoto();
    const RECT& cell = *List().GetCells()[0]->GetHitRect();
    browsertest::Click(List().m_hWnd, { (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 });
    UILinkBar* links = m_scene->GetLinkBar();
    ASSERT_TRUE(browsertest::PumpUntil([&] {
        for (int i = 0; i < links->GetItemCount(); ++i)
            if (links->GetItem(i)->GetKind() == UILinkItem::kCategory)
                return true;
        return false;
    })) << "the link bar offers the photo's keyword";
    browsertest::Settle(600);
    browsertest::SaveShot(m_frame.m_hWnd, "pictures-by-keyword");
    ExpectStripsLoaded(*keywords, 11, "keyword tree");
    KeywordWnd* window = m_scene->GetKeywordWindow();
    const RECT tagIcon { 4, 3, 28, 28 };
    ExpectPicture(CWnd::FromHandle(window->GetNewButtonWindow()), tagIcon, "new keyword");
    ExpectPicture(CWnd::FromHandle(window->GetDeleteButtonWindow()), tagIcon, "delete keyword");
    std::set<int> kinds;
    for (int i = 0; i < links->GetItemCount(); ++i) {
        const UILinkItem* item = links->GetItem(i);
        const int kind = item->GetKind();
        if (kind != UILinkItem::kFolder && kind != UILinkItem::kCategory && kind != UILinkItem::kDate
            && kind != UILinkItem::kAddCategory)
            continue;
        ASSERT_NE(item->GetIcon(), nullptr) << "link " << i;
        EXPECT_TRUE(item->GetIcon()->IsLoaded()) << "link " << i;
        EXPECT_EQ(item->GetIcon()->GetWidth(), kind == UILinkItem::kAddCategory ? 24 : 20) << "link " << i;
        kinds.insert(kind);
    }
    EXPECT_EQ(kinds.size(), 4u) << "add-keyword, folder, keyword and date links";

    // The devices pane.
    m_scene->ShowPeripheralPane();
    browsertest::Settle(300);
    browsertest::SaveShot(m_frame.m_hWnd, "pictures-devices");
}

} // namespace
