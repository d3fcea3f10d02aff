#include "browser/LumarcSceneBrowse.h"

#include "BrowseSceneFixture.h"
#include "BrowserTestSupport.h"
#include "uikit/tests/ModalSteps.h"
#include "browser/KeywordBarWnd.h"
#include "browser/UICategoryBar.h"
#include "browser/UILinkBar.h"
#include "browser/UIShellFolderCtrl.h"
#include "browser/UIThumbnailListWnd.h"
#include "browser/online/UITreeCtrlDirPeriBrowseFiles.h"
#include "env/AppEnv.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "render/RenderCell.h"
#include "render/WrapCoreFinder.h"
#include "resources/browser_ids.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIViewModeHeader.h"
#include "uikit/tests/UiTest.h"

#include "duzo_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class BrowseSceneTest : public browsertest::BrowseSceneFixture {
protected:
    BrowseSceneTest() : BrowseSceneFixture("browse") { }
    void MakePhotos(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string path = m_folder / ("photo" + std::to_string(i + 1) + ".jpg");
            ASSERT_TRUE(browsertest::WriteJpeg(path, 320, 240, static_cast<BYTE>(50 + 60 * i)));
            m_paths.push_back(path);
        }
    }
    void ShowFolder(int expected)
    {
        m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
        ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == expected; }));
        ASSERT_TRUE(browsertest::PumpUntil([&] {
            for (RenderCell* cell : List().GetCells())
                if (!cell->GetItem() || !cell->GetItem()->HasThumbnail())
                    return false;
            return true;
        }));
        browsertest::Settle(400);
    }
    void ClickCell(int index, WPARAM keys = 0)
    {
        const RECT& rect = *List().GetCells()[static_cast<size_t>(index)]->GetHitRect();
        browsertest::Click(List().m_hWnd, { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 }, keys);
    }
    void ClickCellOf(const std::string& path)
    {
        const std::vector<RenderCell*>& cells = List().GetCells();
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i]->GetItem() && cells[i]->GetItem()->GetPath() && path == cells[i]->GetItem()->GetPath())
                return ClickCell(static_cast<int>(i));
        ADD_FAILURE() << "no cell of " << path;
    }
    // A click on a tab of the category bar, once the tabs glided to their places.
    void ClickTab(int index)
    {
        browsertest::Settle(400);
        UICategoryBar* bar = m_scene->GetCategoryBar();
        const RECT& tab = bar->GetItem(index)->GetCurrentRect();
        browsertest::Click(bar->m_hWnd, { (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2 });
    }
    static std::string TrashFolder() { return std::string(getenv("XDG_DATA_HOME")) + "/Trash"; }
    // A right click at the point of the list (a cell, or the space beside
    // the cells) and the entry of the menu it opens chosen, as a person does.
    // `then`: steps taken after the entry, in whatever loop it opens.
    void ChooseFromMenuAt(POINT client, UINT command, std::vector<std::function<bool()>> then = {})
    {
        then.insert(then.begin(), modalsteps::ChooseMenuEntry(command));
        modalsteps::WhileModal modal(std::move(then));
        const POINT at = browsertest::ToScreen(List().m_hWnd, client);
        lum::user::InjectMouse(WM_MOUSEMOVE, at, 0);
        lum::user::InjectMouse(WM_RBUTTONDOWN, at, MK_RBUTTON);
        lum::user::InjectMouse(WM_RBUTTONUP, at, 0);
        lum::user::PumpUntilIdle();
        EXPECT_TRUE(browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 15000))
            << "the menu entry " << command << " was never chosen";
    }
    POINT MiddleOfCell(int index)
    {
        const RECT& rect = *List().GetCells()[static_cast<size_t>(index)]->GetHitRect();
        return { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    }
    // Below the cells: the list's own menu.
    POINT BesideTheCells()
    {
        RECT client {};
        List().GetClientRect(&client);
        return { client.right / 2, client.bottom - 12 };
    }

    std::vector<std::string> m_paths;
};

TEST_F(BrowseSceneTest, AFolderLocationShowsItsPhotosAndIsRemembered)
{
    MakePhotos(3);
    const int before = m_history.Count(); // the scene may have opened the Pictures folder
    ShowFolder(3);
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-folder");
    EXPECT_TRUE(m_scene->GetCategoryBar()->GetItem(2)->IsSelected()) << "a folder shows the folder pane";
    std::string selected;
    RegKey(RegKey::UserProgramVersion, nullptr).GetString("SelectedFolder", selected);
    EXPECT_EQ(selected, m_folder.path());
    EXPECT_EQ(m_history.Count(), before + 1);
    ClickCell(0);
    ClickCell(2, MK_SHIFT);
    browsertest::Settle(300);
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-all-selected");
    const BrowseCommandFacts facts = m_scene->GatherFacts();
    EXPECT_EQ(facts.selectedFiles, 3);
    EXPECT_EQ(facts.finderType, FinderType::Folder);
}

// The commands' rules ask whether none, one or several selected photos are
// there, and whether every photo is selected and there: the disk is asked
// about the selected photos only until that is known (a menu over 100,000
// selected photos read every file, and so did Select All's notice), and the
// commands are enabled as before.
TEST_F(BrowseSceneTest, TheCommandsAskTheDiskAboutTheSelectionOnlyUntilTheirRulesAreAnswered)
{
    MakePhotos(5);
    ShowFolder(5);
    auto enabled = [](const BrowseCommandFacts& facts, UINT id) {
        CommandState state;
        EXPECT_TRUE(GetBrowseCommandState(id, facts, state)) << id;
        return state.enabled;
    };
    ClickCell(0);
    ClickCell(3, MK_SHIFT);
    browsertest::Settle(200);
    BrowseCommandFacts facts = m_scene->GatherFacts();
    EXPECT_EQ(facts.selectedAll, 4);
    EXPECT_EQ(facts.selectedFiles, 2) << "every selected file was asked for";
    EXPECT_TRUE(enabled(facts, ID_BROWSE_SELECT_ALL));
    EXPECT_FALSE(enabled(facts, ID_EXIF_INFORMATION));
    EXPECT_TRUE(enabled(facts, ID_SELECT_NONE));

    // Every photo selected: each is asked for, since one gone (and not yet
    // dropped from the list) leaves Select All enabled.
    ClickCell(4, MK_SHIFT);
    browsertest::Settle(200);
    facts = m_scene->GatherFacts();
    EXPECT_EQ(facts.selectedItems, 5);
    EXPECT_FALSE(enabled(facts, ID_BROWSE_SELECT_ALL));
    // Only Select All's rule asks about every one: the facts of the other
    // rules (each notice of the selection, the toolbar) ask about two, and
    // enable the same commands.
    const BrowseCommandFacts twoAsked = m_scene->GatherFacts(false);
    EXPECT_EQ(twoAsked.selectedAll, 5);
    EXPECT_EQ(twoAsked.selectedItems, 2);
    EXPECT_EQ(twoAsked.selectedFiles, 2);
    for (UINT id : { ID_SELECT_NONE, ID_BROWSE_COPY, ID_DELETE_PHOTOS, ID_ROTATE_CLOCKWISE, ID_SEND_MAIL,
                     ID_FILE_INFORMATION, ID_EXIF_INFORMATION, ID_WALLPAPER, ID_OPEN_VIEWER })
        EXPECT_EQ(enabled(twoAsked, id), enabled(facts, id)) << id;
    ASSERT_TRUE(std::filesystem::remove(m_paths[2]));
    facts = m_scene->GatherFacts(); // before the watcher drops its cell
    ASSERT_EQ(facts.selectedAll, 5);
    EXPECT_TRUE(enabled(facts, ID_BROWSE_SELECT_ALL));
    EXPECT_TRUE(enabled(facts, ID_BROWSE_COPY));

    ClickCell(1);
    browsertest::Settle(200);
    facts = m_scene->GatherFacts();
    EXPECT_EQ(facts.selectedFiles, 1);
    EXPECT_TRUE(enabled(facts, ID_EXIF_INFORMATION));
}

// Each part of a listing, and each change the folder's watcher brings, tells
// the window the selection; the bar of links was made again for each, which
// copies the path of every selected photo (100,000 after Select All in a
// large folder, for every part). Unchanged, the selection leaves the bar as
// it is; changed, the bar follows it.
TEST_F(BrowseSceneTest, TheBarOfLinksIsMadeAgainOnlyWhenTheSelectionChanged)
{
    MakePhotos(3);
    ShowFolder(3);
    ClickCell(0);
    ClickCell(2, MK_SHIFT);
    browsertest::Settle(200);
    UILinkBar* bar = m_scene->GetLinkBar();
    ASSERT_GT(bar->GetItemCount(), 0);
    UILinkItem* first = bar->GetItem(0);

    ASSERT_TRUE(browsertest::WriteJpeg(m_folder / "photo9.jpg", 320, 240, 90));
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 4; }));
    browsertest::Settle(200);
    ASSERT_EQ(List().SelectedCount(), 3);
    EXPECT_EQ(bar->GetItem(0), first) << "a photo came and the bar was made again";

    ClickCell(1);
    browsertest::Settle(200);
    ASSERT_EQ(List().SelectedCount(), 1);
    EXPECT_NE(bar->GetItem(0), first) << "the bar shows the one photo chosen";
    const int oneShown = bar->GetItemCount();
    ASSERT_TRUE(std::filesystem::remove(m_paths[0]));
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 3; }));
    browsertest::Settle(200);
    EXPECT_EQ(bar->GetItemCount(), oneShown);
}

// The folder shown when the program closed was removed or renamed by another
// program before the next start: the scene opens on the Pictures folder, not
// on a folder that no longer exists.
TEST_F(BrowseSceneTest, AFolderGoneSinceTheLastStartIsNotOpenedAgain)
{
    const std::string gone = m_folder / "gone";
    std::filesystem::create_directories(gone);
    m_scene->Navigate(gone.c_str(), TRUE, nullptr);
    lum::user::PumpUntilIdle();
    std::string remembered;
    RegKey(RegKey::UserProgramVersion, nullptr).GetString("SelectedFolder", remembered);
    ASSERT_EQ(remembered, gone);
    m_scene->DestroyWindow();
    std::filesystem::remove(gone);

    // The next start.
    const char* pictures = AppEnv::Instance()->GetMyPicturesPath();
    ASSERT_TRUE(pictures && *pictures);
    std::filesystem::create_directories(pictures);
    m_scene = std::make_unique<LumarcSceneBrowse>(&m_history);
    ASSERT_TRUE(m_scene->CreateScene(nullptr, &m_frame, 125));
    lum::user::PumpUntilIdle();
    EXPECT_EQ(m_scene->GetCurrentUri(), std::string(pictures)) << "the Pictures folder";
}

// Delete in a folder asks the one question, the shell's: Cancel keeps
// everything; Move to Trash sends the photos there and then drops their rows.
// A whole folder chosen with Ctrl+A is asked for the same way.
TEST_F(BrowseSceneTest, DeleteAsksOnceThenSendsThePhotosToTheTrashAndDropsTheirRows)
{
    MakePhotos(4);
    DbManager* library = DbManager::Instance();
    for (const std::string& path : m_paths)
        ASSERT_TRUE(library->AddPhotoFile(path.c_str()));
    ShowFolder(4);
    ClickCell(0);
    ClickCell(1, MK_CONTROL);
    std::string asked;
    ChooseFromMenuAt(MiddleOfCell(1), ID_DELETE_PHOTOS, { modalsteps::AnswerBox("Move to Trash", IDCANCEL, &asked) });
    EXPECT_NE(asked.find("Do you want to move these 2 items to the trash?"), std::string::npos) << asked;
    browsertest::Settle(300);
    EXPECT_EQ(List().Count(), 4);
    for (const std::string& path : m_paths) {
        EXPECT_TRUE(std::filesystem::exists(path)) << path << " kept";
        EXPECT_GT(library->GetPhotoID(path.c_str(), TRUE), 0) << path;
    }

    ChooseFromMenuAt(MiddleOfCell(1), ID_DELETE_PHOTOS, { modalsteps::AnswerBox("Move to Trash", IDOK, &asked) });
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 2; }, 3000));
    for (int i = 0; i < 2; ++i) {
        const std::string name = "photo" + std::to_string(i + 1) + ".jpg";
        EXPECT_FALSE(std::filesystem::exists(m_paths[static_cast<size_t>(i)])) << name;
        EXPECT_TRUE(std::filesystem::exists(TrashFolder() + "/files/" + name)) << name;
        EXPECT_TRUE(std::filesystem::exists(TrashFolder() + "/info/" + name + ".trashinfo")) << name;
        EXPECT_EQ(library->GetPhotoID(m_paths[static_cast<size_t>(i)].c_str(), TRUE), 0) << name;
    }
    EXPECT_GT(library->GetPhotoID(m_paths[2].c_str(), TRUE), 0) << "the photo not selected stays";
    browsertest::Settle(300);
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-after-delete");

    // Ctrl+A in the list, then Delete.
    ClickCell(0);
    lum::user::InjectKey(VK_CONTROL, true);
    lum::user::InjectKey('A', true);
    lum::user::InjectKey('A', false);
    lum::user::InjectKey(VK_CONTROL, false);
    lum::user::PumpUntilIdle();
    ChooseFromMenuAt(MiddleOfCell(0), ID_DELETE_PHOTOS, { modalsteps::AnswerBox("Move to Trash", IDOK, &asked) });
    EXPECT_NE(asked.find("Do you want to move these 2 items to the trash?"), std::string::npos) << asked;
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 0; }, 3000));
    for (const std::string& path : m_paths)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

// The trash cannot take photos from a folder that refuses writing: they stay,
// with their rows, and the user is told which and why, once.
TEST_F(BrowseSceneTest, WhenTheTrashRefusesTheUserIsToldAndNothingLeavesTheLibrary)
{
    MakePhotos(2);
    DbManager* library = DbManager::Instance();
    for (const std::string& path : m_paths)
        ASSERT_TRUE(library->AddPhotoFile(path.c_str()));
    ShowFolder(2);
    ClickCell(0);
    ClickCell(1, MK_CONTROL);
    std::string told;
    {
        // A folder whose entries cannot be removed: the move to the trash fails.
        browsertest::ReadOnlyFolder readOnly(m_folder.path());
        if (!readOnly.Why().empty())
            GTEST_FAIL() << "the trash cannot be refused without " << readOnly.Why();
        std::string asked;
        ChooseFromMenuAt(MiddleOfCell(1), ID_DELETE_PHOTOS,
                         { modalsteps::AnswerBox("Move to Trash", IDOK, &asked),
                           [&] {
                               HWND box = GetActiveWindow();
                               if (box && uitest::WindowText(box) == "Move to Trash")
                                   lum::user::SaveTestPicture(lum::user::GrabWindowPixels(box), "browse-scene-trash-refused");
                               return true;
                           },
                           modalsteps::AnswerBox("Move to Trash", IDOK, &told) });
        lum::user::PumpUntilIdle();
    }
    EXPECT_NE(told.find("2 of 2 items were not moved to the trash.\n\nThe folder \"" + m_folder.path()
                        + "\" cannot be written:\n\"photo1.jpg\", \"photo2.jpg\"."),
              std::string::npos)
        << told;
    for (const std::string& path : m_paths) {
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_GT(library->GetPhotoID(path.c_str(), TRUE), 0) << path;
    }
    EXPECT_EQ(List().Count(), 2);
}

TEST_F(BrowseSceneTest, CopiedAndCutPhotosArePastedIntoAnotherFolderFromTheMenus)
{
    MakePhotos(3);
    TempDir other("browse-paste");
    const auto show = [&](const std::string& folder, int count) {
        m_scene->Navigate(folder.c_str(), TRUE, nullptr);
        ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == count; })) << folder;
        browsertest::Settle(300);
    };
    show(m_folder.path(), 3);
    ClickCell(0);
    ClickCell(2, MK_CONTROL);
    ChooseFromMenuAt(MiddleOfCell(2), ID_BROWSE_COPY);
    show(other.path(), 0);
    ChooseFromMenuAt(BesideTheCells(), ID_BROWSE_PASTE);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 2; }, 5000)) << "the list shows the copies";
    for (const char* name : { "photo1.jpg", "photo3.jpg" }) {
        EXPECT_TRUE(std::filesystem::exists(other / name)) << name;
        EXPECT_TRUE(std::filesystem::exists(m_folder / name)) << name << " stays where it was";
    }
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-pasted");

    // A cut photo moves.
    show(m_folder.path(), 3);
    ClickCell(1);
    ChooseFromMenuAt(MiddleOfCell(1), ID_BROWSE_CUT);
    show(other.path(), 2);
    ChooseFromMenuAt(BesideTheCells(), ID_BROWSE_PASTE);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 3; }, 5000));
    EXPECT_TRUE(std::filesystem::exists(other / "photo2.jpg"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "photo2.jpg")) << "moved, not copied";
}

// A click in the folder tree leaves the focus there; the wheel turned with
// the pointer over the photos scrolls the photos, not the tree.
TEST_F(BrowseSceneTest, TheWheelScrollsThePhotosUnderThePointerWhileTheTreeHasTheFocus)
{
    MakePhotos(60);
    // More photos than the list shows: those out of view get no thumbnail yet.
    m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 60; }));
    browsertest::Settle(400);
    UIShellFolderCtrl* tree = m_scene->GetShellTree();
    ASSERT_TRUE(tree && tree->IsWindowVisible());
    RECT item {};
    ASSERT_TRUE(tree->GetItemRect(tree->GetSelectedItem(), &item, TRUE));
    // On the folder's icon, left of its name: no rename starts.
    browsertest::Click(tree->m_hWnd, { item.left - 8, (item.top + item.bottom) / 2 });
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 60; }));
    browsertest::Settle(300);
    ASSERT_EQ(::GetFocus(), tree->m_hWnd);
    const HTREEITEM treeTop = tree->GetFirstVisibleItem();
    ASSERT_EQ(List().GetScrollPosition().y, 0);

    CRect client;
    List().GetClientRect(&client);
    const POINT over = browsertest::ToScreen(List().m_hWnd, client.CenterPoint());
    lum::user::InjectMouse(WM_MOUSEMOVE, over);
    for (int notch = 0; notch < 3; ++notch) {
        lum::user::InjectWheel(over, -WHEEL_DELTA);
        lum::user::PumpUntilIdle();
    }
    EXPECT_GT(List().GetScrollPosition().y, 0) << "the photos under the pointer scroll";
    EXPECT_EQ(tree->GetFirstVisibleItem(), treeTop) << "the focused tree stays";
    EXPECT_EQ(::GetFocus(), tree->m_hWnd);
}

TEST_F(BrowseSceneTest, ACategoryTabSwitchesThePaneWithoutNavigating)
{
    MakePhotos(1);
    ShowFolder(1);
    UICategoryBar* bar = m_scene->GetCategoryBar();
    const RECT& tab = bar->GetItem(0)->GetCurrentRect();
    browsertest::Click(bar->m_hWnd, { (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2 });
    EXPECT_TRUE(bar->GetItem(0)->IsSelected());
    EXPECT_EQ(List().Count(), 1) << "the location stays";
}

TEST_F(BrowseSceneTest, BackForwardAndUpFollowTheHistory)
{
    MakePhotos(1);
    const std::string inner = m_folder / "inner";
    std::filesystem::create_directory(inner);
    ASSERT_TRUE(browsertest::WriteJpeg(inner + "/a.jpg", 320, 240, 90));
    m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 2; })) << "the photo and the sub-folder";
    const int folderEntry = m_history.GetCurrentIndex();
    m_scene->Navigate(inner.c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1; }));
    auto* back = static_cast<UIBitmapButton*>(m_scene->GetToolbarButton(ID_HISTORY_BACK));
    auto* up = static_cast<UIBitmapButton*>(m_scene->GetToolbarButton(ID_FOLDER_UP));
    ASSERT_TRUE(back && up);
    EXPECT_TRUE(back->IsEnabled());
    EXPECT_TRUE(up->IsEnabled());
    browsertest::Click(back->m_hWnd, { 30, 15 });
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 2; }));
    EXPECT_EQ(m_history.GetCurrentIndex(), folderEntry);
    auto* forward = static_cast<UIBitmapButton*>(m_scene->GetToolbarButton(ID_HISTORY_FORWARD));
    EXPECT_TRUE(forward->IsEnabled());
    browsertest::Click(up->m_hWnd, { 30, 15 });
    lum::user::PumpUntilIdle();
    ASSERT_NE(List().GetFinder(), nullptr);
    const std::string parent = m_folder.path().substr(0, m_folder.path().rfind('/'));
    EXPECT_EQ(std::string(List().GetFinder()->GetPath()).substr(0, parent.size()), parent);
}

// Photos chosen in the folder pane get the links of what they are: the
// shooting day, the keywords and "add a keyword". The folder they lie in, which
// the pane shows, gets none.
TEST_F(BrowseSceneTest, APhotoChosenInTheFolderPaneLinksItsDayAndKeywords)
{
    MakePhotos(2);
    DbManager* library = DbManager::Instance();
    ASSERT_TRUE(library->AddPhotoRows({ browsertest::DatedRow(m_paths[0], 2004, 2, 29, 10) }, FALSE));
    const int keyword = library->CreateKeyword(0, "Leap day walk");
    const browsertest::KeywordsGoAgain left { keyword };
    ASSERT_GT(keyword, 0);
    std::string error;
    ASSERT_TRUE(library->AddKeywordToPhoto(m_paths[0].c_str(), keyword, error)) << error;
    ShowFolder(2);
    ASSERT_TRUE(m_scene->GetShellTree()->IsWindowVisible());
    ClickCellOf(m_paths[0]);
    UILinkBar& bar = *m_scene->GetLinkBar();
    const auto kinds = [&] {
        std::vector<int> out;
        for (int i = 0; i < bar.GetItemCount(); ++i)
            out.push_back(bar.GetItem(i)->GetKind());
        return out;
    };
    ASSERT_TRUE(browsertest::PumpUntil([&] { return bar.GetPendingRequestCount() == 0; }));
    ASSERT_EQ(kinds(), (std::vector<int> { UILinkItem::kText, UILinkItem::kAddCategory, UILinkItem::kText,
                                           UILinkItem::kHandle, UILinkItem::kDate, UILinkItem::kCategory }));
    EXPECT_EQ(bar.GetItem(4)->GetUri(), "CAL://2004/2/29");
    browsertest::Settle(600); // the links rise into place
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-folder-pane-links");

    // The keyword's link leads to the keyword, the photo chosen there.
    UILinkItem* link = bar.GetItem(5);
    ASSERT_EQ(link->GetText(), "Leap day walk");
    CRect rect;
    link->GetClientRect(&rect);
    browsertest::Click(link->m_hWnd, rect.CenterPoint());
    EXPECT_EQ(m_scene->GetCurrentUri(), "KEY://" + std::to_string(keyword));
    EXPECT_TRUE(m_scene->GetKeywordTree()->IsWindowVisible());
}

// The library told of a change (a keyword given here or in another program
// of the suite) while a photo is chosen: the bar of links shows its keywords
// as they are now. A keyword location whose keyword is gone names none.
TEST_F(BrowseSceneTest, TheBarOfLinksFollowsTheLibrarysNotice)
{
    MakePhotos(1);
    DbManager* library = DbManager::Instance();
    ASSERT_TRUE(library->AddPhotoRows({ browsertest::DatedRow(m_paths[0], 2011, 4, 2, 10) }, FALSE));
    const int keyword = library->CreateKeyword(0, "Told later");
    const browsertest::KeywordsGoAgain left { keyword };
    ASSERT_GT(keyword, 0);
    ShowFolder(1);
    ClickCellOf(m_paths[0]);
    UILinkBar& bar = *m_scene->GetLinkBar();
    const auto categories = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < bar.GetItemCount(); ++i)
            if (bar.GetItem(i)->GetKind() == UILinkItem::kCategory)
                out.push_back(bar.GetItem(i)->GetText());
        return out;
    };
    ASSERT_TRUE(browsertest::PumpUntil([&] { return bar.GetPendingRequestCount() == 0; }));
    EXPECT_TRUE(categories().empty());

    std::string error;
    ASSERT_TRUE(library->AddKeywordToPhoto(m_paths[0].c_str(), keyword, error)) << error;
    m_scene->PostMessage(WM_PHOTO_INDEX_CHANGED, 0, 0); // as the suite's notice comes
    ASSERT_TRUE(browsertest::PumpUntil([&] { return categories().size() == 1; }));
    EXPECT_EQ(categories(), std::vector<std::string> { "Told later" });

    const std::string gone = "KEY://" + std::to_string(keyword + 100000);
    m_scene->Navigate(gone.c_str(), TRUE, nullptr);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(m_scene->GetViewModeHeader()->GetText(0), "");
}

// A window that finds no location to show (nothing remembered and no
// Pictures folder, or an automatic import that imported nothing) offers no
// command on photos from its buttons.
TEST_F(BrowseSceneTest, WithoutALocationThePhotoButtonsStartDisabled)
{
    const std::string pictures = AppEnv::Instance()->GetMyPicturesPath();
    const std::string away = pictures + ".away";
    ASSERT_FALSE(pictures.empty());
    ASSERT_EQ(::rename(pictures.c_str(), away.c_str()), 0);
    m_scene->DestroyWindow();
    m_scene = std::make_unique<LumarcSceneBrowse>(&m_history);
    const bool made = m_scene->CreateScene(nullptr, &m_frame, 125);
    lum::user::PumpUntilIdle();
    ::rename(away.c_str(), pictures.c_str());
    ASSERT_TRUE(made);
    EXPECT_EQ(m_scene->GetCurrentUri(), "");
    for (UINT command : { ID_OPEN_VIEWER, ID_SLIDE_SHOW, ID_PRINT, ID_SEND_MAIL, ID_LEAFBOOK, ID_ROTATE_CLOCKWISE }) {
        auto* button = static_cast<UIBitmapButton*>(m_scene->GetToolbarButton(command));
        ASSERT_NE(button, nullptr) << command;
        EXPECT_FALSE(button->IsEnabled()) << command;
    }
    auto* import = static_cast<UIBitmapButton*>(m_scene->GetToolbarButton(ID_IMPORT));
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->IsEnabled());
}

// What a side tree tells the scene with WM_TREE_ITEM_CHOSEN, by its kind: a
// root opened, or a rebuild that lost the choice, leaves the location; signing
// out of the online albums leaves none; a keyword or a media server's folder
// is the enabled pane's own location, never the message's text. The folder
// pane's choices come their own way.
TEST_F(BrowseSceneTest, ASideTreesChoiceIsTakenByItsKind)
{
    const int keyword = DbManager::Instance()->CreateKeyword(0, "Harbour");
    const browsertest::KeywordsGoAgain left { keyword };
    ASSERT_GT(keyword, 0);
    const std::string harbour = "KEY://" + std::to_string(keyword);
    BrowserKeywordTree* keywords = m_scene->GetKeywordTree();
    // Told as another program tells it when it made a keyword.
    keywords->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    m_scene->Navigate(harbour.c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return keywords->GetCurrentUri() == harbour; }))
        << "the keyword tree chooses the keyword shown";
    const std::string folder = m_folder.path();
    const char* text = "Harbour";
    enum Pane { kFolders = -1, kKeywords = 0, kDevices = 3 };
    const struct Case {
        Pane pane;
        int kind;
        const char* text;
        std::string location;
    } cases[] = {
        { kFolders, -1, nullptr, folder },
        { kKeywords, 1, nullptr, folder },
        { kKeywords, 4, nullptr, folder },
        { kKeywords, 5, nullptr, folder },
        { kKeywords, 0, nullptr, folder },
        // A folder's choice shows a photo folder; the keyword tree has no folder.
        { kKeywords, 0, text, folder },
        { kKeywords, -1, nullptr, "" },
        { kKeywords, 6, "Somewhere else", harbour },
        { kKeywords, 3, text, harbour },
        { kDevices, 5, nullptr, folder },
        { kDevices, 0, nullptr, folder },
        { kDevices, -1, nullptr, "" },
        // A media server gone: a location on no media server stays.
        { kDevices, UITreeCtrlDirPeriBrowseFiles::kServerGone, nullptr, folder },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pane " + std::to_string(c.pane) + ", kind " + std::to_string(c.kind));
        m_scene->Navigate(folder.c_str(), TRUE, nullptr);
        lum::user::PumpUntilIdle();
        if (c.pane != kFolders)
            ClickTab(c.pane);
        m_scene->SendMessage(WM_TREE_ITEM_CHOSEN, static_cast<WPARAM>(c.kind), reinterpret_cast<LPARAM>(c.text));
        lum::user::PumpUntilIdle();
        EXPECT_EQ(m_scene->GetCurrentUri(), c.location);
        EXPECT_TRUE(List().IsWindowVisible()) << "the thumbnail list shows";
    }
}

namespace fs = std::filesystem;

// The names of the folders the folder pane lists under an item.
std::vector<std::string> TreeChildren(UIShellFolderCtrl& tree, HTREEITEM item)
{
    std::vector<std::string> names;
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
        names.emplace_back(static_cast<LPCSTR>(tree.GetItemText(child)));
    return names;
}

// A click on the button that opens or closes an item of the folder pane.
void ClickExpander(UIShellFolderCtrl& tree, HTREEITEM item)
{
    CRect label;
    ASSERT_TRUE(tree.GetItemRect(item, &label, TRUE));
    int iconWidth = 0;
    int iconHeight = 0;
    ImageList_GetIconSize(tree.GetImageList(TVSIL_NORMAL)->GetSafeHandle(), &iconWidth, &iconHeight);
    const int indent = static_cast<int>(tree.GetIndent());
    browsertest::Click(tree.m_hWnd, { label.left - iconWidth - 3 - indent / 2, label.CenterPoint().y });
}

// Folders made, renamed and removed in the folder shown, here by another
// program, show in the folder pane as they are without a refresh, also in a
// folder that had no folder before (its item had nothing to open).
TEST_F(BrowseSceneTest, TheFolderPaneShowsFoldersMadeRenamedAndRemovedInTheFolderShown)
{
    MakePhotos(1);
    ShowFolder(1);
    UIShellFolderCtrl& tree = *m_scene->GetShellTree();
    ASSERT_EQ(tree.GetItemPath(tree.GetSelectedItem()), m_folder.path());
    ASSERT_FALSE(tree.ItemHasChildren(tree.GetSelectedItem())) << "nothing to open";

    fs::create_directory(m_folder / "Trip");
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 2; })) << "the list shows the new folder";
    lum::user::PumpUntilIdle();
    HTREEITEM shown = tree.GetSelectedItem();
    ASSERT_EQ(tree.GetItemPath(shown), m_folder.path()) << "the folder shown stays chosen";
    ASSERT_TRUE(tree.ItemHasChildren(shown)) << "the folder can be opened";
    ClickExpander(tree, shown);
    EXPECT_EQ(TreeChildren(tree, shown), std::vector<std::string> { "Trip" });
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-folder-pane-new-folder");

    fs::rename(m_folder / "Trip", m_folder / "Trip 2004");
    ASSERT_TRUE(browsertest::PumpUntil([&] {
        return TreeChildren(tree, tree.GetSelectedItem()) == std::vector<std::string> { "Trip 2004" };
    })) << "the renamed folder";
    EXPECT_TRUE(tree.GetItemState(tree.GetSelectedItem(), TVIS_EXPANDED) & TVIS_EXPANDED) << "the folder stays open";
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-folder-pane-renamed-folder");

    fs::remove(m_folder / "Trip 2004");
    ASSERT_TRUE(browsertest::PumpUntil([&] { return TreeChildren(tree, tree.GetSelectedItem()).empty(); }))
        << "the removed folder";
    EXPECT_EQ(tree.GetItemPath(tree.GetSelectedItem()), m_folder.path());
}

// A folder made after the folder pane read its parent, shown from elsewhere
// (the history, a link), has no item in the pane: once a folder changes in
// it, the pane is read again and chooses it.
TEST_F(BrowseSceneTest, AFolderNewerThanTheFolderPaneIsFoundOnceAFolderChangesInIt)
{
    MakePhotos(1);
    fs::create_directory(m_folder / "a");
    m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 2; })) << "the photo and the folder";
    UIShellFolderCtrl& tree = *m_scene->GetShellTree();
    ClickExpander(tree, tree.GetSelectedItem());
    ASSERT_EQ(TreeChildren(tree, tree.GetSelectedItem()), std::vector<std::string> { "a" });

    TempDir other("browse-other");
    m_scene->Navigate(other.path().c_str(), TRUE, nullptr);
    lum::user::PumpUntilIdle();
    const std::string late = m_folder / "late";
    fs::create_directory(late);
    m_scene->Navigate(late.c_str(), TRUE, nullptr);
    browsertest::Settle(300); // the folder watcher turns to the folder
    ASSERT_NE(tree.GetItemPath(tree.GetSelectedItem()), late) << "the pane does not know the folder yet";

    fs::create_directory(late + "/inner");
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1; })) << "the list shows the new folder";
    EXPECT_TRUE(browsertest::PumpUntil([&] { return tree.GetItemPath(tree.GetSelectedItem()) == late; }))
        << "the pane chooses the folder shown";
    EXPECT_EQ(TreeChildren(tree, tree.GetParentItem(tree.GetSelectedItem())), (std::vector<std::string> { "a", "late" }));
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-folder-pane-found-again");
}

// Another program removes the folder shown (with the folder it is in) or
// renames it or a folder above it: the list and the folder pane go to the
// nearest folder still there, which the pane shows without the folder that
// went.
TEST_F(BrowseSceneTest, AFolderThatAnotherProgramTakesAwayLeavesTheTreeAndListToItsParent)
{
    MakePhotos(1);
    const std::string removed = m_folder / "Removed";
    const std::string renamed = m_folder / "Renamed";
    const std::string moved = m_folder / "Moved";
    const struct {
        std::string shown;
        std::function<void()> act;
        std::string leftTo;
        int cells;
    } cases[] = {
        { removed + "/Day 1", [&] { fs::remove_all(removed); }, m_folder.path(), 3 }, // the photo, "Renamed", "Moved"
        { renamed + "/Day 1", [&] { fs::rename(renamed + "/Day 1", renamed + "/Day one"); }, renamed, 1 },
        // Two folders above the one shown: nothing changes in the folder itself.
        { moved + "/Trip/Day 1", [&] { fs::rename(moved, m_folder / "Moved away"); }, m_folder.path(), 3 },
    };
    // Made before the folder pane reads their parent, which it knows then.
    for (const auto& c : cases) {
        fs::create_directories(c.shown);
        ASSERT_TRUE(browsertest::WriteJpeg(c.shown + "/a.jpg", 320, 240, 90));
    }
    UIShellFolderCtrl& tree = *m_scene->GetShellTree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        m_scene->Navigate(c.shown.c_str(), TRUE, nullptr);
        ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1; }));
        browsertest::Settle(300); // the folder watcher turns to the folder
        ASSERT_EQ(tree.GetItemPath(tree.GetSelectedItem()), c.shown);

        c.act();
        EXPECT_TRUE(browsertest::PumpUntil([&] { return m_scene->GetCurrentUri() == c.leftTo; }))
            << m_scene->GetCurrentUri();
        ASSERT_NE(List().GetFinder(), nullptr);
        EXPECT_EQ(std::string(List().GetFinder()->GetPath()), c.leftTo);
        EXPECT_TRUE(browsertest::PumpUntil([&] { return List().Count() == c.cells; })) << List().Count();
        EXPECT_EQ(tree.GetItemPath(tree.GetSelectedItem()), c.leftTo);
        EXPECT_EQ(tree.FindItemByPath(c.shown.c_str()), nullptr);
        browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-folder-taken-away");
    }
    EXPECT_EQ(tree.FindItemByPath(removed.c_str()), nullptr);
    EXPECT_EQ(tree.FindItemByPath(moved.c_str()), nullptr);
}

// The item of one of the desktop's places (the home folder, Pictures,
// Documents) at the top of the folder pane, beside the computer.
HTREEITEM PlaceItem(UIShellFolderCtrl& tree, const std::string& path)
{
    for (HTREEITEM child = tree.GetChildItem(tree.GetRootItem()); child; child = tree.GetNextSiblingItem(child))
        if (tree.GetItemPath(child) == path)
            return child;
    return nullptr;
}

// The Pictures folder shown, renamed away by another program: the list and
// the folder pane go to the home folder, and the pane's Pictures place goes.
// When the folder comes back (renamed back, or a link to a folder put in its
// place), so does the place, whatever folder is shown by then, and what the
// pane has chosen stays chosen.
// The Pictures place of this test is a folder of its own: the run's home and
// its Pictures folder are shared by every test running beside it, which make
// files there (and the folder again) while it is renamed away.
class BrowseScenePrivatePicturesTest : public BrowseSceneTest {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_PICTURES_DIR");
        m_oldPictures = old ? std::optional<std::string>(old) : std::nullopt;
        const char* home = std::getenv("HOME");
        ASSERT_TRUE(home && *home);
        m_own = fs::path(home) / ("browse-pictures-" + std::to_string(::getpid()));
        m_pictures = (m_own / "Pictures").string();
        fs::create_directories(m_pictures);
        ::setenv("XDG_PICTURES_DIR", m_pictures.c_str(), 1);
        BrowseSceneTest::SetUp();
    }
    void TearDown() override
    {
        BrowseSceneTest::TearDown();
        if (m_oldPictures)
            ::setenv("XDG_PICTURES_DIR", m_oldPictures->c_str(), 1);
        else
            ::unsetenv("XDG_PICTURES_DIR");
        std::error_code ignored;
        fs::remove_all(m_own, ignored);
    }
    fs::path m_own;
    std::string m_pictures;
    std::optional<std::string> m_oldPictures;
};

TEST_F(BrowseScenePrivatePicturesTest, ThePicturesPlaceComesBackToTheFolderPaneWithItsFolder)
{
    const std::string pictures = m_pictures;
    const std::string home = fs::path(pictures).parent_path().string();
    const std::string away = pictures + " (renamed)";
    ASSERT_TRUE(fs::is_directory(pictures));
    struct PutBack {
        std::string from, to;
        ~PutBack()
        {
            std::error_code ignored;
            if (fs::is_symlink(to))
                fs::remove(to, ignored);
            if (fs::exists(from) && !fs::exists(to))
                fs::rename(from, to, ignored);
        }
    } putBack { away, pictures };
    UIShellFolderCtrl& tree = *m_scene->GetShellTree();
    const struct {
        const char* how;
        bool elsewhere; // another folder shown when it comes back
        bool link;
    } cases[] = {
        { "renamed back while the home folder shows", false, false },
        { "renamed back while another folder shows", true, false },
        { "a link in its place", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        m_scene->Navigate(pictures.c_str(), TRUE, nullptr);
        ASSERT_TRUE(browsertest::PumpUntil([&] { return tree.GetItemPath(tree.GetSelectedItem()) == pictures; }));
        browsertest::Settle(300); // the folder watcher turns to the folder
        ASSERT_NE(PlaceItem(tree, pictures), nullptr);

        fs::rename(pictures, away);
        ASSERT_TRUE(browsertest::PumpUntil([&] { return m_scene->GetCurrentUri() == home; }))
            << m_scene->GetCurrentUri();
        ASSERT_TRUE(browsertest::PumpUntil([&] { return PlaceItem(tree, pictures) == nullptr; })) << "the place goes";
        const std::string shown = c.elsewhere ? m_folder.path() : home;
        if (c.elsewhere) {
            m_scene->Navigate(shown.c_str(), TRUE, nullptr);
            ASSERT_TRUE(browsertest::PumpUntil([&] { return tree.GetItemPath(tree.GetSelectedItem()) == shown; }));
        }
        // Long enough for the pane to have looked once and found it missing:
        // what follows is told by the watch alone.
        browsertest::Settle(1200);

        if (c.link)
            fs::create_directory_symlink(away, pictures);
        else
            fs::rename(away, pictures);
        EXPECT_TRUE(browsertest::PumpUntil([&] { return PlaceItem(tree, pictures) != nullptr; }, 5000))
            << "the place comes back";
        browsertest::Settle(300);
        EXPECT_EQ(tree.GetItemPath(tree.GetSelectedItem()), shown) << "the folder chosen stays chosen";
        EXPECT_EQ(m_scene->GetCurrentUri(), shown) << "nothing was chosen anew";
        browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-pictures-place-back");
    }
}

// Back (or Forward) to a folder removed since it was shown goes to the
// nearest folder still there, not to an empty list of a folder that is gone.
TEST_F(BrowseSceneTest, BackToAFolderRemovedMeanwhileGoesToItsNearestParent)
{
    MakePhotos(1);
    const std::string trip = m_folder / "Trip";
    const std::string day = trip + "/Day 1";
    fs::create_directories(day);
    ASSERT_TRUE(browsertest::WriteJpeg(day + "/a.jpg", 320, 240, 90));
    UIShellFolderCtrl& tree = *m_scene->GetShellTree();
    m_scene->Navigate(day.c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1; }));
    m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 2; })) << "the photo and Trip";
    browsertest::Settle(300); // the folder watcher turns to the folder

    fs::remove_all(trip);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1; })) << "Trip goes from the list";
    m_scene->RunCommand(ID_HISTORY_BACK);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(m_scene->GetCurrentUri(), m_folder.path());
    ASSERT_NE(List().GetFinder(), nullptr);
    EXPECT_EQ(std::string(List().GetFinder()->GetPath()), m_folder.path());
    EXPECT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1; })) << List().Count();
    EXPECT_EQ(tree.GetItemPath(tree.GetSelectedItem()), m_folder.path());
    EXPECT_EQ(tree.FindItemByPath(trip.c_str()), nullptr);
}

// Back to a keyword deleted since it was shown: the list shows what the
// keyword tree marks (the nearest keyword above it, or none), never the gone
// keyword's empty list beside another keyword marked in the tree.
TEST_F(BrowseSceneTest, BackToAKeywordDeletedMeanwhileShowsWhatTheTreeMarks)
{
    DbManager* library = DbManager::Instance();
    const int coast = library->CreateKeyword(0, "Coast");
    const int pier = library->CreateKeyword(coast, "Pier");
    const int forest = library->CreateKeyword(0, "Forest");
    const browsertest::KeywordsGoAgain left { pier, coast, forest };
    ASSERT_GT(coast, 0);
    ASSERT_GT(pier, 0);
    ASSERT_GT(forest, 0);
    const std::string coastUri = "KEY://" + std::to_string(coast);
    const std::string pierUri = coastUri + "/" + std::to_string(pier);
    const std::string forestUri = "KEY://" + std::to_string(forest);
    BrowserKeywordTree* keywords = m_scene->GetKeywordTree();
    keywords->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    const auto deleteKeyword = [&](int keyword) {
        RecordRef<ADODBAccessor> gone(new DeleteKeywordListRecordByKeywordID(nullptr, keyword));
        ASSERT_TRUE(library->Submit(gone.Get(), nullptr, TRUE));
        keywords->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0); // as another program tells it
        ASSERT_TRUE(browsertest::PumpUntil([&] { return !keywords->IsLoading() && !keywords->FindById(keyword); }))
            << "the tree lets the keyword go";
    };
    const auto visit = [&](const std::string& uri) {
        m_scene->Navigate(uri.c_str(), TRUE, nullptr);
        return browsertest::PumpUntil([&] { return keywords->GetCurrentUri() == uri; });
    };

    ASSERT_TRUE(visit(pierUri));
    ASSERT_TRUE(visit(forestUri));
    deleteKeyword(pier);
    m_scene->RunCommand(ID_HISTORY_BACK);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(keywords->GetCurrentUri(), coastUri) << "the tree marks the keyword above the gone one";
    EXPECT_EQ(m_scene->GetCurrentUri(), coastUri) << "and the list shows it";

    ASSERT_TRUE(visit(forestUri));
    ASSERT_TRUE(visit(coastUri));
    deleteKeyword(forest);
    m_scene->RunCommand(ID_HISTORY_BACK);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(keywords->GetCurrentUri(), "") << "a gone top keyword leaves none marked, not Coast";
    EXPECT_EQ(m_scene->GetCurrentUri(), "") << "and the list shows no keyword";
}

// A keyword listed and then deleted by another window or program: the tree,
// loaded again, marks the keyword beside it, else its parent, else none, as
// after a deletion here, and the list follows it instead of staying on the
// gone keyword, empty.
TEST_F(BrowseSceneTest, AKeywordDeletedElsewhereWhileListedLeavesTheListAsADeletionHere)
{
    DbManager* library = DbManager::Instance();
    const int coast = library->CreateKeyword(0, "Coast");
    const int pier = library->CreateKeyword(coast, "Pier");
    const int dock = library->CreateKeyword(coast, "Dock");
    const browsertest::KeywordsGoAgain left { dock, pier, coast };
    ASSERT_GT(pier, 0);
    ASSERT_GT(dock, 0);
    const std::string coastUri = "KEY://" + std::to_string(coast);
    const std::string pierUri = coastUri + "/" + std::to_string(pier);
    const std::string dockUri = coastUri + "/" + std::to_string(dock);
    BrowserKeywordTree* keywords = m_scene->GetKeywordTree();
    keywords->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return !keywords->IsLoading() && keywords->FindById(dock); }));
    const auto visit = [&](const std::string& uri) {
        m_scene->Navigate(uri.c_str(), TRUE, nullptr);
        return browsertest::PumpUntil([&] { return keywords->GetCurrentUri() == uri && m_scene->GetCurrentUri() == uri; });
    };
    const auto deleteElsewhere = [&](int keyword) {
        RecordRef<ADODBAccessor> gone(new DeleteKeywordListRecordByKeywordID(nullptr, keyword));
        ASSERT_TRUE(library->Submit(gone.Get(), nullptr, TRUE));
        keywords->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0); // as another program tells it
        ASSERT_TRUE(browsertest::PumpUntil([&] { return !keywords->IsLoading() && !keywords->FindById(keyword); }));
        lum::user::PumpUntilIdle();
    };
    // Whichever keyword follows Coast at the top, if any.
    std::string afterCoast;
    const auto& tops = keywords->GetItems();
    for (size_t i = 0; i + 1 < tops.size(); ++i)
        if (static_cast<KeywordBarItem*>(tops[i].get())->GetKeywordId() == coast)
            afterCoast = static_cast<KeywordBarItem*>(tops[i + 1].get())->GetUri().GetString();

    ASSERT_TRUE(visit(pierUri));
    const bool dockFollows = keywords->FindById(pier)->GetNextSibling() == keywords->FindById(dock);
    deleteElsewhere(pier);
    const std::string expectPier = dockFollows ? dockUri : coastUri;
    EXPECT_EQ(keywords->GetCurrentUri(), expectPier) << "the tree steps aside";
    EXPECT_EQ(m_scene->GetCurrentUri(), expectPier) << "and the list follows it";

    ASSERT_TRUE(visit(dockUri));
    deleteElsewhere(dock);
    EXPECT_EQ(keywords->GetCurrentUri(), coastUri) << "the last child's parent";
    EXPECT_EQ(m_scene->GetCurrentUri(), coastUri);

    ASSERT_TRUE(visit(coastUri));
    deleteElsewhere(coast);
    EXPECT_EQ(keywords->GetCurrentUri(), afterCoast) << "the next top keyword, or none";
    EXPECT_EQ(m_scene->GetCurrentUri(), afterCoast);

    // A change that deletes nothing listed leaves the list where it is.
    if (!afterCoast.empty()) {
        keywords->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
        ASSERT_TRUE(browsertest::PumpUntil([&] { return !keywords->IsLoading(); }));
        lum::user::PumpUntilIdle();
        EXPECT_EQ(m_scene->GetCurrentUri(), afterCoast);
    }
}

// Folders whose names begin with a dot (other programs' caches and settings)
// are not listed, as the folder pane does not show them; opened by name, such
// a folder shows what it holds.
TEST_F(BrowseSceneTest, DotFoldersAreHiddenUnlessOpenedByName)
{
    MakePhotos(1);
    const std::string dotted = m_folder / ".thumbnails";
    fs::create_directories(dotted + "/.inner");
    fs::create_directories(dotted + "/large");
    fs::create_directories(m_folder / "Trip");
    ASSERT_TRUE(browsertest::WriteJpeg(dotted + "/cached.jpg", 320, 240, 90));
    const auto listed = [&] {
        std::vector<std::string> names;
        for (RenderCell* cell : List().GetCells())
            names.push_back(fs::path(cell->GetItem()->GetPath()).filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() >= 2; }));
    browsertest::Settle(300);
    EXPECT_EQ(listed(), (std::vector<std::string> { "Trip", "photo1.jpg" }));

    m_scene->Navigate(dotted.c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() >= 2; }));
    browsertest::Settle(300);
    EXPECT_EQ(listed(), (std::vector<std::string> { "cached.jpg", "large" }));
}

// A double click on a folder opens it; the photo that comes to lie under
// the pointer is not chosen by the click's second half, whether the button
// is let go before the folder opened or after.
TEST_F(BrowseSceneTest, AFolderOpenedByADoubleClickShowsNothingSelected)
{
    const std::string inner = m_folder / "inner";
    std::filesystem::create_directory(inner);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(browsertest::WriteJpeg(inner + "/p" + std::to_string(i) + ".jpg", 320, 240, BYTE(60 + 40 * i)));
    for (bool slowRelease : { false, true }) {
        SCOPED_TRACE(slowRelease ? "let go after the folder opened" : "a quick double click");
        m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
        ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1; })) << "the sub-folder";
        browsertest::Settle(300);
        const POINT at = browsertest::ToScreen(List().m_hWnd, MiddleOfCell(0));
        lum::user::InjectMouse(WM_MOUSEMOVE, at, 0);
        lum::user::InjectMouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
        lum::user::InjectMouse(WM_LBUTTONUP, at, 0);
        lum::user::InjectMouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
        if (slowRelease) {
            ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 4; })) << "the folder opened";
            browsertest::Settle(300);
        }
        lum::user::InjectMouse(WM_LBUTTONUP, at, 0);
        ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 4; })) << "the folder opened";
        browsertest::Settle(600);
        ASSERT_NE(List().GetFinder(), nullptr);
        EXPECT_EQ(std::string(List().GetFinder()->GetPath()), inner);
        EXPECT_EQ(List().SelectedCount(), 0);
        browsertest::SaveShot(m_frame.m_hWnd, slowRelease ? "folder-opened-slow" : "folder-opened-quick");
    }
}

} // namespace
