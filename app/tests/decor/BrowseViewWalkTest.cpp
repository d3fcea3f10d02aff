// The browser and the view scene on the program's real main frame, walked as a
// person walks them: photos opened from two folders in turn, the view entered
// again from the decoration scene, and a menu dismissed by a quick tap on a
// photo before a folder of the tree is clicked.
#include "RealScenes.h"
#include "test_wait.h"

#include "appframe/SceneTable.h"
#include "browser/KeywordBarWnd.h"
#include "browser/KeywordChooserDlg.h"
#include "browser/LumarcSceneBrowse.h"
#include "browser/UIShellFolderCtrl.h"
#include "browser/UIThumbnailListWnd.h"
#include "browser/tests/BrowserTestSupport.h"
#include "browserview/LumarcSceneViewer.h"
#include "browserview/tests/UndecodableFiles.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphTag.h"
#include "editor_ui/DecorCore.h"
#include "editor_ui/DecorScene.h"
#include "editor_ui/EditController.h"
#include "editor_ui/SaveChangesDlg.h"
#include "env/PrivateMessages.h"
#include "env/tests/FullDisk.h"
#include "env/tests/TempDir.h"
#include "photodb/DbManager.h"
#include "render/DataCacheManager.h"
#include "render/DiskCache.h"
#include "render/RenderCell.h"
#include "render/WrapCore.h"
#include "render/WrapCoreList.h"
#include "resources/browser_ids.h"
#include "resources/viewer_ids.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIFlatToolbarMenu.h"
#include "uikit/tests/ModalSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

namespace {

namespace fs = std::filesystem;

class BrowseViewWalkTest : public realscenes::RealScenesTest {
protected:
    void SetUp() override
    {
        RealScenesTest::SetUp();
        MakeMainWindow(realscenes::ProgramScenes());
        GoTo(scenes::kBrowse);
    }
    void GoTo(const SceneRow& row)
    {
        Manager()->EnableScene(row.scene, TRUE, row.group);
        Manager()->ChangeScene(row);
        uitest::Pump();
        ASSERT_STREQ(Manager()->GetCurrentScene(), row.scene);
    }
    LumarcSceneBrowse& Browse() { return *static_cast<LumarcSceneBrowse*>(Manager()->GetCurrentSceneWnd()); }
    LumarcSceneViewer* Viewer() { return dynamic_cast<LumarcSceneViewer*>(Manager()->GetCurrentSceneWnd()); }
    void Show(const std::string& folder, int count)
    {
        Browse().Navigate(folder.c_str(), TRUE, nullptr);
        ASSERT_TRUE(browsertest::PumpUntil([&] { return Browse().GetThumbnailList()->Count() == count; }));
        browsertest::Settle(300);
    }
    // The cell of the photo's middle, in screen coordinates.
    POINT CellOf(const std::string& path)
    {
        UIThumbnailListWnd& list = *Browse().GetThumbnailList();
        for (RenderCell* cell : list.GetCells())
            if (cell->GetItem() && cell->GetItem()->GetPath() && path == cell->GetItem()->GetPath()) {
                const RECT& rect = *cell->GetHitRect();
                return browsertest::ToScreen(list.m_hWnd, { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
            }
        ADD_FAILURE() << "no cell shows " << path;
        return { -1, -1 };
    }
    void DoubleClick(POINT at)
    {
        lum::user::InjectMouse(WM_MOUSEMOVE, at);
        for (int i = 0; i < 2; ++i) {
            lum::user::InjectMouse(WM_LBUTTONDOWN, at);
            lum::user::InjectMouse(WM_LBUTTONUP, at);
        }
        uitest::Pump();
    }
    // The photo the view shows and the photos of its strip, once it is whole.
    std::string ShownPhoto()
    {
        LumarcSceneViewer* viewer = Viewer();
        if (!viewer)
            return "(not the view scene)";
        EXPECT_TRUE(browsertest::PumpUntil([&] { return viewer->GetFullImage() && !viewer->GetPreviewImage(); }));
        WrapCoreList* items = viewer->GetItems();
        const int at = viewer->GetCurrentIndex();
        if (!items || at < 0 || at >= items->Count() || !items->At(at)->GetPath())
            return "(none)";
        return items->At(at)->GetPath();
    }
    std::vector<std::string> StripPhotos()
    {
        std::vector<std::string> paths;
        if (LumarcSceneViewer* viewer = Viewer())
            for (RenderCell* cell : viewer->GetStrip().GetCells())
                paths.push_back(cell->GetItem() && cell->GetItem()->GetPath() ? cell->GetItem()->GetPath() : "");
        return paths;
    }
    void BackToBrowser()
    {
        ASSERT_NE(Viewer(), nullptr);
        Viewer()->SendMessage(WM_COMMAND, ID_VIEW_BACK_TO_BROWSER, 0);
        uitest::Pump();
        ASSERT_STREQ(Manager()->GetCurrentScene(), scenes::kBrowse.scene);
    }
};

// Each double-click opens the view on the photos of the folder shown then, at
// the photo clicked: never on the list of an earlier viewing.
TEST_F(BrowseViewWalkTest, EachViewingShowsThePhotosAndThePhotoHandedOver)
{
    const std::string first = ShadedPhotoFolder("first", "a", 3);
    const std::string second = ShadedPhotoFolder("second", "b", 2);
    Show(first, 3);
    DoubleClick(CellOf(first + "/a2.jpg"));
    EXPECT_EQ(ShownPhoto(), first + "/a2.jpg");
    EXPECT_EQ(StripPhotos().size(), 3u);
    BackToBrowser();

    Show(second, 2);
    DoubleClick(CellOf(second + "/b2.jpg"));
    EXPECT_EQ(ShownPhoto(), second + "/b2.jpg");
    EXPECT_EQ(StripPhotos(), (std::vector<std::string> { second + "/b1.jpg", second + "/b2.jpg" }));
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "view-second-folder").empty());
    // Deleting now would act on the photo shown, of the folder chosen.
    EXPECT_TRUE(Viewer()->GetItems()->GetCurrent() == nullptr
                || std::string(Viewer()->GetItems()->GetCurrent()->GetPath()) == second + "/b2.jpg");
    BackToBrowser();
}

// The browser is made anew on the way back from the view, on the keyword it
// showed; its keyword tree loads after that: the keyword window's buttons
// are as they were before the photo was opened.
TEST_F(BrowseViewWalkTest, TheKeywordButtonsAreAsBeforeAfterReturningFromTheView)
{
    const std::string photo = ShadedPhotoFolder("harbour", "h", 1) + "/h1.jpg";
    DbManager* library = DbManager::Instance();
    ASSERT_TRUE(library->AddPhotoFile(photo.c_str()));
    // Keyword 1 stands for all photos: a library without keywords gives it first.
    int keyword = library->CreateKeyword(0, "Harbour walk");
    if (keyword == 1)
        keyword = library->CreateKeyword(0, "Harbour walk again");
    ASSERT_GT(keyword, 1);
    std::string error;
    ASSERT_TRUE(library->AddKeywordToPhoto(photo.c_str(), keyword, error)) << error;
    const auto treeReady = [&] {
        KeywordBarWnd* tree = Browse().GetKeywordTree();
        return tree && !tree->IsLoading() && tree->FindById(keyword) != nullptr;
    };
    Browse().GetKeywordTree()->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    ASSERT_TRUE(browsertest::PumpUntil(treeReady));
    const auto buttons = [&] {
        KeywordWnd* window = Browse().GetKeywordWindow();
        const auto enabled = [](HWND button) {
            return static_cast<UIBitmapButton*>(CWnd::FromHandle(button))->IsEnabled() != FALSE;
        };
        return std::pair { enabled(window->GetNewButtonWindow()), enabled(window->GetDeleteButtonWindow()) };
    };
    Show("KEY://" + std::to_string(keyword), 1);
    const std::pair<bool, bool> before = buttons();
    ASSERT_EQ(before, std::pair(true, true)) << "a keyword of the user's takes sub-keywords and can be deleted";

    DoubleClick(CellOf(photo));
    ASSERT_EQ(ShownPhoto(), photo);
    BackToBrowser();
    ASSERT_TRUE(browsertest::PumpUntil(treeReady));
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Browse().GetCurrentUri(), "KEY://" + std::to_string(keyword));
    EXPECT_EQ(buttons(), before);
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "browse-keyword-after-view").empty());
}

// The decoration scene's way back enters the view with the photos the value
// bag holds then (an import review leaves its photos there), at the one
// decorated.
TEST_F(BrowseViewWalkTest, BackFromTheDecorationSceneShowsThePhotosHandedOverThen)
{
    const std::string first = ShadedPhotoFolder("first", "a", 2);
    Show(first, 2);
    DoubleClick(CellOf(first + "/a1.jpg"));
    ASSERT_EQ(ShownPhoto(), first + "/a1.jpg");
    BackToBrowser();

    const std::string imported = ShadedPhotoFolder("imported", "c", 3);
    auto items = std::make_shared<WrapCoreList>();
    for (int i = 1; i <= 3; ++i) {
        auto* item = new WrapCoreForImportFile((imported + "/c" + std::to_string(i) + ".jpg").c_str(), nullptr,
                                               GetDataCacheManager(), TRUE);
        GetDataCacheManager()->AddItem(item);
        items->Add(item);
    }
    items->SetCurrent(items->At(2));
    Manager()->GetValues().SetCurrentItems(items);
    Manager()->GetValues().SetString(lum::editor::LumarcSceneDecor::kImagePathKey, (imported + "/c3.jpg").c_str());
    GoTo(scenes::kDecor);
    auto* decor = dynamic_cast<lum::editor::LumarcSceneDecor*>(Manager()->GetCurrentSceneWnd());
    ASSERT_NE(decor, nullptr);
    decor->GoBack();
    uitest::Pump();
    ASSERT_STREQ(Manager()->GetCurrentScene(), scenes::kView.scene);
    EXPECT_EQ(ShownPhoto(), imported + "/c3.jpg");
    EXPECT_EQ(StripPhotos().size(), 3u);
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "view-after-decoration").empty());
}

// The View menu of the menu bar is dismissed by a quick tap on a photo, whose
// release comes before the menu has seen the press; then a folder of the tree
// is clicked. The tap selects the photo and the click opens the folder: the
// photo stays where it was.
TEST_F(BrowseViewWalkTest, ATapThatClosesAMenuMovesNoPhotoWhenAFolderIsClickedAfter)
{
    const std::string first = ShadedPhotoFolder("first", "a", 2);
    const std::string second = ShadedPhotoFolder("second", "b", 1);
    Show(first, 2);
    UIShellFolderCtrl& tree = *Browse().GetShellTree();
    HTREEITEM target = tree.FindPath(second.c_str());
    ASSERT_NE(target, nullptr);
    tree.EnsureVisible(target);
    uitest::Pump();
    CRect label;
    ASSERT_TRUE(tree.GetItemRect(target, &label, TRUE));
    const POINT folder = browsertest::ToScreen(tree.m_hWnd, { label.left + 4, label.CenterPoint().y });
    const POINT photo = CellOf(first + "/a1.jpg");

    UIFlatToolbarMenu* bar = View()->GetMenuBar();
    CWnd* title = bar->GetChild(2);
    CString text;
    title->GetWindowText(text);
    ASSERT_EQ(std::string(static_cast<LPCSTR>(text)), "&View");
    bool tapped = false;
    shelltest::WhenReady([] { return ::FindWindow("fpmMenuClass", nullptr) != nullptr; },
                         [&] {
                             SaveScreenShot({ 0, 0, 1000, 700 }, "view-menu-before-tap");
                             lum::user::InjectMouse(WM_MOUSEMOVE, photo);
                             lum::user::InjectMouse(WM_LBUTTONDOWN, photo);
                             lum::user::InjectMouse(WM_LBUTTONUP, photo);
                             tapped = true;
                         });
    shelltest::QueueClickAtMiddle(title->GetSafeHwnd());
    ASSERT_TRUE(browsertest::PumpUntil([&] { return tapped && !::FindWindow("fpmMenuClass", nullptr); }));
    uitest::Pump();
    UIThumbnailListWnd& list = *Browse().GetThumbnailList();
    EXPECT_NE(GetCapture(), list.m_hWnd) << "the tap is over: the list holds no press";
    ASSERT_EQ(list.GetCells().size(), 2u);
    EXPECT_TRUE(list.GetCells()[0]->IsSelected()) << "the tap selected the photo";

    lum::user::InjectMouse(WM_MOUSEMOVE, { photo.x + 40, photo.y + 30 });
    lum::user::InjectMouse(WM_MOUSEMOVE, folder);
    lum::user::InjectMouse(WM_LBUTTONDOWN, folder);
    lum::user::InjectMouse(WM_LBUTTONUP, folder);
    browsertest::Settle(700);
    EXPECT_TRUE(fs::exists(first + "/a1.jpg")) << "the tapped photo stays in its folder";
    EXPECT_FALSE(fs::exists(second + "/a1.jpg")) << "nothing was dropped on the folder clicked";
    EXPECT_EQ(Browse().GetCurrentUri(), second) << "the click on the folder opens it";
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "browse-after-tap-and-folder-click").empty());
}

// The visible child of the window whose caption reads `text`, as a person
// finds a button; null when none does.
CWnd* ChildReading(CWnd* parent, const char* text)
{
    for (HWND child = ::GetWindow(parent->GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        char caption[64] = {};
        ::GetWindowText(child, caption, sizeof caption);
        if (::IsWindowVisible(child) && std::string(caption) == text)
            return CWnd::FromHandle(child);
    }
    return nullptr;
}

void ClickMiddleOf(CWnd* window)
{
    ASSERT_NE(window, nullptr);
    RECT r {};
    window->GetWindowRect(&r);
    const POINT at { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    lum::user::InjectMouse(WM_MOUSEMOVE, at);
    lum::user::InjectMouse(WM_LBUTTONDOWN, at);
    lum::user::InjectMouse(WM_LBUTTONUP, at);
    uitest::Pump();
}

// The buttons of the view's header, left to right, by caption, in the scene's coordinates.
std::vector<std::pair<std::string, CRect>> HeaderRow(CWnd* scene)
{
    std::vector<std::pair<std::string, CRect>> row;
    for (HWND child = ::GetWindow(scene->GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        char caption[64] = {};
        ::GetWindowText(child, caption, sizeof caption);
        CRect rect;
        ::GetWindowRect(child, &rect);
        scene->ScreenToClient(&rect);
        if (::IsWindowVisible(child) && caption[0] && rect.top < LumarcSceneViewer::kToolPanelHeight)
            row.emplace_back(caption, rect);
    }
    std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.second.left < b.second.left; });
    return row;
}

// A photo picked in the browser, View on the toolbar, then Decorate in the
// view's tool row: the decoration scene opens on that photo. The view's row
// shows whole, each button apart, in a large and in an 800 x 600 window.
TEST_F(BrowseViewWalkTest, ViewThenDecorateOpensTheBrowsedPhotoForDecoration)
{
    const std::string first = ShadedPhotoFolder("first", "a", 2);
    Show(first, 2);
    const POINT photo = CellOf(first + "/a2.jpg");
    lum::user::InjectMouse(WM_MOUSEMOVE, photo);
    lum::user::InjectMouse(WM_LBUTTONDOWN, photo);
    lum::user::InjectMouse(WM_LBUTTONUP, photo);
    browsertest::Settle(300);
    ClickMiddleOf(Browse().GetToolbarButton(ID_OPEN_VIEWER));
    ASSERT_EQ(ShownPhoto(), first + "/a2.jpg");

    CWnd* scene = Manager()->GetCurrentSceneWnd();
    for (const SIZE size : { SIZE { 1280, 1000 }, SIZE { 800, 600 } }) {
        Frame()->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        uitest::Pump();
        CRect client;
        scene->GetClientRect(&client);
        const auto row = HeaderRow(scene);
        std::vector<std::string> captions;
        for (const auto& [caption, rect] : row)
            captions.push_back(caption);
        EXPECT_EQ(captions, (std::vector<std::string> { "Photo List", "Save", "Delete", "Zoom", "Undo", "Rotate",
                                                        "Adjust", "Decorate", "Trim" }))
            << size.cx << " x " << size.cy;
        for (size_t i = 0; i < row.size(); ++i) {
            EXPECT_LE(row[i].second.right, client.right) << row[i].first << " is cut off";
            for (size_t j = i + 1; j < row.size(); ++j) {
                CRect both;
                EXPECT_FALSE(both.IntersectRect(&row[i].second, &row[j].second))
                    << row[i].first << " lies over " << row[j].first;
            }
        }
        EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "view-" + std::to_string(size.cx) + "x"
                                                          + std::to_string(size.cy)).empty());
    }

    // Back and Next lie on the tool panel heading the strip.
    HWND panel = ::FindWindowEx(scene->GetSafeHwnd(), nullptr, nullptr, "Sub Tool Wnd");
    ASSERT_NE(panel, nullptr) << "no tool panel by its name";
    CRect panelRect, stripRect;
    ::GetWindowRect(panel, &panelRect);
    Viewer()->GetStrip().GetWindowRect(&stripRect);
    EXPECT_LE(panelRect.bottom, stripRect.top);
    for (const char* step : { "Back", "Next" }) {
        CWnd* button = ChildReading(scene, step);
        ASSERT_NE(button, nullptr) << step;
        CRect rect, both;
        button->GetWindowRect(&rect);
        EXPECT_TRUE(both.IntersectRect(&rect, &panelRect) && both == rect) << step << " lies off its panel";
    }

    CWnd* decorate = ChildReading(scene, "Decorate");
    ASSERT_NE(decorate, nullptr) << "the view offers no Decorate button";
    ClickMiddleOf(decorate);
    ASSERT_STREQ(Manager()->GetCurrentScene(), scenes::kDecor.scene);
    std::string decorated;
    EXPECT_TRUE(Manager()->GetValues().GetString(lum::editor::LumarcSceneDecor::kImagePathKey, decorated));
    EXPECT_EQ(decorated, first + "/a2.jpg");
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "decor-from-view").empty());
}


// A step choosing the entry of the open popup menu that reads `label` (its
// mnemonic's & left out), by mouse.
std::function<bool()> ClickEntryReading(const std::string& label)
{
    return [label, chosen = std::function<bool()>()]() mutable {
        if (!chosen) {
            HWND window = ::FindWindow("fpmMenuClass", nullptr);
            auto* menu = window ? reinterpret_cast<FlatPopupMenu*>(::GetWindowLongPtr(window, GWLP_USERDATA)) : nullptr;
            if (!menu || !::IsWindowVisible(window))
                return false;
            for (int i = 0; i < menu->GetItemCount(); ++i) {
                std::string text = menu->GetItemLabel(i) ? menu->GetItemLabel(i) : "";
                std::erase(text, '&');
                if (text == label)
                    chosen = modalsteps::ClickMenuEntry(menu->GetItemId(i));
            }
            if (!chosen) {
                ADD_FAILURE() << "no entry reads " << label;
                lum::user::InjectKey(VK_ESCAPE, true);
                lum::user::InjectKey(VK_ESCAPE, false);
                return true;
            }
        }
        return chosen();
    };
}

// Opens the drop-down of `opener` (a tool button or a title of the menu bar)
// with a click and chooses the entry reading `label`.
void ChooseFrom(CWnd* opener, const std::string& label)
{
    ASSERT_NE(opener, nullptr);
    RECT r {};
    opener->GetWindowRect(&r);
    const POINT at { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    bool chosen = false;
    modalsteps::WhileModal modal({
        // The press opens the menu; its release comes once the menu shows.
        [at] {
            lum::user::InjectMouse(WM_LBUTTONUP, at);
            return true;
        },
        [&chosen, step = ClickEntryReading(label)]() mutable { return chosen = step(); },
        [] {
            HWND open = ::FindWindow("fpmMenuClass", nullptr);
            if (!open || !::IsWindowVisible(open))
                return true;
            lum::user::InjectKey(VK_ESCAPE, true);
            lum::user::InjectKey(VK_ESCAPE, false);
            return false;
        },
    });
    lum::user::InjectMouse(WM_MOUSEMOVE, at);
    lum::user::InjectMouse(WM_LBUTTONDOWN, at);
    lum::test::WaitFor(
        [] {
            uitest::Pump();
            return modalsteps::WhileModal::Done();
        },
        4000, "the menu entry to be chosen");
    EXPECT_TRUE(chosen) << label << " was not chosen";
    uitest::Pump();
}

// Answers the decoration scene's questions as a person would here: Save As
// chooses the copy's name, leaving drops the changes.
class CopyThenDontSave : public lum::editor::DecorPrompts {
public:
    explicit CopyThenDontSave(std::string copy) : m_copy(std::move(copy)) { lum::editor::SetDecorPrompts(this); }
    ~CopyThenDontSave() override { lum::editor::SetDecorPrompts(nullptr); }
    int AskSaveChanges(CWnd*) override { return SaveChangesDlg::kDontSave; }
    bool ChooseSavePath(CWnd*, const std::string&, const std::string&, std::string& chosen) override
    {
        chosen = m_copy;
        return true;
    }
    int Show(CWnd*, const std::string&, UINT) override { return IDOK; }

private:
    std::string m_copy;
};

// A decoration saved as a copy beside the photo, then left without saving
// the photo itself: back in the view, the strip lists the copy beside it.
TEST_F(BrowseViewWalkTest, ACopySavedFromTheDecorationSceneJoinsTheViewsStrip)
{
    const std::string first = ShadedPhotoFolder("first", "a", 2);
    Show(first, 2);
    DoubleClick(CellOf(first + "/a1.jpg"));
    ASSERT_EQ(ShownPhoto(), first + "/a1.jpg");
    CWnd* decorate = ChildReading(Manager()->GetCurrentSceneWnd(), "Decorate");
    ASSERT_NE(decorate, nullptr);
    ClickMiddleOf(decorate);
    auto* decor = dynamic_cast<lum::editor::LumarcSceneDecor*>(Manager()->GetCurrentSceneWnd());
    ASSERT_NE(decor, nullptr);
    std::unique_ptr<lum::editor::Glyph> shape = lum::editor::CreateShapeGlyph(
        lum::editor::GlyphTag("STRC"), 8000, 6000, 6000, 4000, 0, 0, 40, 0xFF000000, 2, 0xFF3060E0);
    ASSERT_TRUE(lum::editor::EditController::Instance().InsertGlyph(
        AsContainer(lum::editor::DecorCore::Instance().GetDecorationLayer(0)), shape.release()));
    uitest::Pump();

    const std::string copy = first + "/a1 card.jpg";
    CopyThenDontSave prompts(copy);
    ChooseFrom(decor->GetSaveButton(), "Save As...");
    ASSERT_TRUE(fs::exists(copy)) << "the copy was not written";
    ClickMiddleOf(decor->GetBackButton());
    ASSERT_STREQ(Manager()->GetCurrentScene(), scenes::kView.scene);
    EXPECT_EQ(ShownPhoto(), first + "/a1.jpg");
    EXPECT_EQ(StripPhotos(), (std::vector<std::string> { first + "/a1.jpg", copy, first + "/a2.jpg" }));
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "view-after-saving-a-copy").empty());
}

// Which way the viewed photo stands: the test photos grow green downwards and
// red rightwards, so the top-left corner tells an upright photo, one turned
// right (the bottom-left corner came up: green) and one turned left (red).
std::string Standing(const TImage* image)
{
    if (!image)
        return "(no photo)";
    const BYTE* corner = image->GetLine(0);
    if (corner[1] > 160 && corner[2] < 90)
        return "turned right";
    if (corner[2] > 160 && corner[1] < 90)
        return "turned left";
    if (corner[1] < 90 && corner[2] < 90)
        return "upright";
    return "(unclear)";
}

// The view's drop-down tools act on the photo: Rotate turns it the way its
// entry says, as the menu bar's Turn entries do; Undo brings it back; Zoom
// enlarges it.
TEST_F(BrowseViewWalkTest, TheViewsToolMenusTurnAndZoomThePhotoAsTheirEntriesSay)
{
    const std::string first = ShadedPhotoFolder("first", "a", 2);
    Show(first, 2);
    DoubleClick(CellOf(first + "/a1.jpg"));
    ASSERT_EQ(ShownPhoto(), first + "/a1.jpg");
    LumarcSceneViewer& viewer = *Viewer();
    ASSERT_EQ(Standing(viewer.GetFullImage()), "upright");
    CWnd* undo = ChildReading(&viewer, "Undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(static_cast<UIBitmapButton*>(undo)->IsEnabled()) << "nothing to undo yet";

    ChooseFrom(ChildReading(&viewer, "Rotate"), "Rotate Right");
    EXPECT_EQ(Standing(viewer.GetFullImage()), "turned right");
    EXPECT_TRUE(static_cast<UIBitmapButton*>(undo)->IsEnabled());
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "view-turned-right").empty());
    ClickMiddleOf(undo);
    // The photo is read again from its file.
    EXPECT_TRUE(browsertest::PumpUntil([&] { return Standing(viewer.GetFullImage()) == "upright"; }));
    EXPECT_FALSE(viewer.IsModified());

    UIFlatToolbarMenu* bar = View()->GetMenuBar();
    CWnd* edit = nullptr;
    for (int i = 0; bar && bar->GetChild(i); ++i) {
        CString text;
        bar->GetChild(i)->GetWindowText(text);
        if (text == "&Edit")
            edit = bar->GetChild(i);
    }
    ChooseFrom(edit, "Turn Left");
    EXPECT_EQ(Standing(viewer.GetFullImage()), "turned left");
    for (int i = 0; i < 3 && bar->GetCurrentIndex() >= 0; ++i) {
        lum::user::InjectKey(VK_ESCAPE, true);
        lum::user::InjectKey(VK_ESCAPE, false);
        uitest::Pump();
    }

    const int zoom = viewer.GetView().GetZoom();
    ChooseFrom(ChildReading(&viewer, "Zoom"), "Zoom In");
    EXPECT_FALSE(viewer.GetView().GetFitMode());
    EXPECT_GT(viewer.GetView().GetZoom(), zoom);
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "view-zoomed").empty());
}

// A step that answers the message box up with Enter (its first button: Yes,
// OK), keeping its texts.
std::function<bool()> PressEnterInBox(HWND frame, std::vector<std::string>* seen)
{
    return [frame, seen] {
        HWND box = ::GetActiveWindow();
        if (!box || box == frame || !::IsWindowVisible(box))
            return false;
        std::string text;
        for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            text += uitest::WindowText(child) + "|";
        seen->push_back(text);
        lum::user::InjectKey(VK_RETURN, true);
        lum::user::InjectKey(VK_RETURN, false);
        return true;
    };
}

using shelltest::PumpAsTheProgram;

// A folder of good photos beside files that do not decode, walked with the
// Right key from a photo opened by a double-click: each step shows the photo
// selected in the strip, a good one whole and one that does not decode as a
// notice with its name, never the picture or facts of the photo before, and
// with nothing to turn, adjust or save.
TEST_F(BrowseViewWalkTest, StepsOverPhotosThatDoNotDecodeShowEachSelectedFile)
{
    const std::string folder = ShadedPhotoFolder("mixed", "good", 2);
    const std::vector<std::string> bad = undecodable::Write(folder, folder + "/good1.jpg");
    Browse().Navigate(folder.c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return Browse().GetThumbnailList()->Count() >= 2; }));
    browsertest::Settle(300);
    DoubleClick(CellOf(folder + "/good1.jpg"));
    ASSERT_EQ(ShownPhoto(), folder + "/good1.jpg");
    LumarcSceneViewer& viewer = *Viewer();
    const int count = viewer.GetItems()->Count();
    std::set<std::string> badSeen;
    const int start = viewer.GetCurrentIndex();
    for (int step = 0; step < count; ++step) {
        lum::user::InjectKey(VK_RIGHT, true);
        lum::user::InjectKey(VK_RIGHT, false);
        PumpAsTheProgram();
        const int at = viewer.GetCurrentIndex();
        EXPECT_EQ(at, (start + step + 1) % count) << "the key steps on";
        const std::string path = viewer.GetItems()->At(at)->GetPath();
        SCOPED_TRACE(path);
        EXPECT_EQ(viewer.GetStrip().GetSelectedItem(), viewer.GetItems()->At(at));
        const bool good = std::find(bad.begin(), bad.end(), path) == bad.end();
        EXPECT_TRUE(browsertest::PumpUntil(
            [&] { return viewer.IsCannotShow() || (viewer.GetFullImage() && !viewer.GetPreviewImage()); }));
        if (good) {
            EXPECT_FALSE(viewer.IsCannotShow());
            ASSERT_NE(viewer.GetFullImage(), nullptr);
            EXPECT_EQ(viewer.GetView().GetImage(), viewer.GetFullImage());
            EXPECT_STREQ(viewer.GetFullImage()->GetFileName(), path.c_str());
            continue;
        }
        badSeen.insert(path);
        EXPECT_TRUE(viewer.IsCannotShow());
        EXPECT_EQ(viewer.GetView().GetImage(), nullptr) << "no picture of another photo";
        EXPECT_EQ(viewer.GetView().GetDateLine() + viewer.GetView().GetSizeLine(), "") << "no facts of another photo";
        EXPECT_EQ(viewer.GetView().GetNoticeName(), fs::path(path).filename().string());
        for (const char* tool : { "Save", "Zoom", "Undo", "Rotate", "Adjust", "Decorate", "Trim" }) {
            auto* button = static_cast<UIBitmapButton*>(ChildReading(&viewer, tool));
            ASSERT_NE(button, nullptr) << tool;
            EXPECT_FALSE(button->IsEnabled()) << tool;
        }
        for (const UINT command : { UINT(ID_VIEW_DELETE), UINT(ID_VIEW_PREVIOUS), UINT(ID_VIEW_NEXT), UINT(ID_VIEW_BACK_TO_BROWSER) }) {
            auto* button = static_cast<UIBitmapButton*>(viewer.GetToolButton(command));
            ASSERT_NE(button, nullptr) << command;
            EXPECT_TRUE(button->IsEnabled()) << command;
        }
        // The menu bar's turn reaches the scene as a command, which does nothing here.
        viewer.SendMessage(WM_COMMAND, ID_VIEW_ROTATE_RIGHT, 0);
        EXPECT_FALSE(viewer.IsModified());
        if (path == folder + "/empty.jpg") {
            EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "view-cannot-show").empty());
        }
    }
    EXPECT_TRUE(badSeen.count(folder + "/empty.jpg") && badSeen.count(folder + "/random.jpg")
                && badSeen.count(folder + "/truncated.jpg"))
        << badSeen.size() << " of the files that do not decode were listed";
    BackToBrowser();
}

// A change saved on the way back to the photo list, to a disk that is full:
// the failure is told and the user stays in the view with the change, to save
// it elsewhere or leave without it.
TEST_F(BrowseViewWalkTest, LeavingTheViewWhenTheSaveFailsKeepsTheUserThereWithTheChange)
{
    const std::string disk = (m_folder.Path() / "disk").string();
    lum::test::FullDisk small(disk);
    if (!small.Why().empty())
        GTEST_SKIP() << "no full disk to write on: " << small.Why();
    for (int i = 1; i <= 2; ++i)
        ASSERT_TRUE(browsertest::WriteJpeg(disk + "/d" + std::to_string(i) + ".jpg", 320, 240, 90));
    const std::string photo = disk + "/d1.jpg";
    const std::string original = TempDir::Read(photo);
    Show(disk, 2);
    DoubleClick(CellOf(photo));
    ASSERT_EQ(ShownPhoto(), photo);
    LumarcSceneViewer& viewer = *Viewer();
    ChooseFrom(ChildReading(&viewer, "Rotate"), "Rotate Right");
    ASSERT_TRUE(viewer.IsModified());
    small.Fill();

    std::vector<std::string> seen;
    {
        modalsteps::WhileModal answer({ PressEnterInBox(Frame()->GetSafeHwnd(), &seen),
                                        PressEnterInBox(Frame()->GetSafeHwnd(), &seen) });
        ClickMiddleOf(viewer.GetToolButton(ID_VIEW_BACK_TO_BROWSER));
        browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 5000);
        uitest::Pump();
    }
    ASSERT_EQ(seen.size(), 2u) << "asked to save, then told it failed";
    EXPECT_NE(seen[0].find("Save the changes"), std::string::npos) << seen[0];
    EXPECT_NE(seen[1].find("could not be saved"), std::string::npos) << seen[1];
    EXPECT_STREQ(Manager()->GetCurrentScene(), scenes::kView.scene) << "the user stays with the change";
    ASSERT_EQ(Viewer(), &viewer);
    EXPECT_TRUE(viewer.IsModified());
    EXPECT_EQ(Standing(viewer.GetFullImage()), "turned right");
    EXPECT_EQ(TempDir::Read(photo), original);
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "view-save-failed-on-leaving").empty());
}

// Back from the view, the photo list chooses the photo the view showed last
// (the one the user stepped to, not the one opened) and scrolls to it.
TEST_F(BrowseViewWalkTest, BackFromTheViewChoosesThePhotoShownLastAndScrollsToIt)
{
    const std::string folder = ShadedPhotoFolder("many", "m", 40);
    Show(folder, 40);
    DoubleClick(CellOf(folder + "/m1.jpg"));
    ASSERT_EQ(ShownPhoto(), folder + "/m1.jpg");
    // Before the first photo: the last of the list, far below the first.
    lum::user::InjectKey(VK_LEFT, true);
    lum::user::InjectKey(VK_LEFT, false);
    PumpAsTheProgram();
    ASSERT_TRUE(browsertest::PumpUntil([&] { return Viewer()->GetCurrentIndex() == 39; })) << "the key steps back";
    const std::string last = ShownPhoto();
    ASSERT_NE(last, folder + "/m1.jpg");
    ClickMiddleOf(Viewer()->GetToolButton(ID_VIEW_BACK_TO_BROWSER));
    ASSERT_STREQ(Manager()->GetCurrentScene(), scenes::kBrowse.scene);

    UIThumbnailListWnd& list = *Browse().GetThumbnailList();
    const auto chosen = [&] {
        std::vector<std::string> paths;
        for (RenderCell* cell : list.GetCells())
            if (cell->IsSelected() && cell->GetItem() && cell->GetItem()->GetPath())
                paths.push_back(cell->GetItem()->GetPath());
        return paths;
    };
    EXPECT_TRUE(browsertest::PumpUntil([&] { return list.Count() == 40 && !chosen().empty(); }));
    lum::user::PumpUntilIdle();
    EXPECT_EQ(chosen(), std::vector<std::string> { last });
    RECT client {};
    list.GetClientRect(&client);
    const LONG scrolled = list.GetScrollPosition().y;
    for (RenderCell* cell : list.GetCells())
        if (cell->IsSelected()) {
            const RECT& rect = *cell->GetHitRect(); // in the list's whole height
            EXPECT_TRUE(rect.top - scrolled >= client.top && rect.bottom - scrolled <= client.bottom)
                << "the photo is in sight: " << rect.top << ".." << rect.bottom << " scrolled by " << scrolled
                << " in " << client.bottom;
        }
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "browse-after-view-chooses-last-shown").empty());
}

// The browser's keys act on the photos as soon as the browser shows, with no
// click first: when it is entered, and back from the view, where the photo
// the view showed is chosen and in sight and Delete or Ctrl+C is what a user
// presses next. Ctrl+A chooses every photo of the list.
TEST_F(BrowseViewWalkTest, TheBrowsersKeysActOnThePhotosWithoutAClickFirst)
{
    const std::string folder = ShadedPhotoFolder("keys", "k", 3);
    Show(folder, 3);
    const auto chosen = [&] {
        int count = 0;
        for (RenderCell* cell : Browse().GetThumbnailList()->GetCells())
            count += cell->IsSelected() ? 1 : 0;
        return count;
    };
    const auto chooseAll = [] {
        lum::user::InjectKey(VK_CONTROL, true);
        lum::user::InjectKey('A', true);
        lum::user::InjectKey('A', false);
        lum::user::InjectKey(VK_CONTROL, false);
        PumpAsTheProgram();
    };
    const auto focused = [&] {
        return ::GetFocus() == Browse().GetThumbnailList()->m_hWnd ? std::string("the photos")
                                                                    : uitest::WindowText(::GetFocus());
    };
    chooseAll();
    EXPECT_EQ(chosen(), 3) << "entered, Ctrl+A chooses every photo; focus on " << focused();

    DoubleClick(CellOf(folder + "/k2.jpg"));
    ASSERT_EQ(ShownPhoto(), folder + "/k2.jpg");
    ClickMiddleOf(Viewer()->GetToolButton(ID_VIEW_BACK_TO_BROWSER));
    ASSERT_STREQ(Manager()->GetCurrentScene(), scenes::kBrowse.scene);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return Browse().GetThumbnailList()->Count() == 3 && chosen() == 1; }));
    chooseAll();
    EXPECT_EQ(chosen(), 3) << "back from the view, Ctrl+A chooses every photo; focus on " << focused();
}

// Another program puts another picture under a photo's name while the view
// shows its folder, within the second (the photo's times kept as they were):
// stepped to, the photo's cell in the strip shows it as it is now, not the
// thumbnail of the picture before; and so does the list once back there
// (the cache file of the picture before went with it).
TEST_F(BrowseViewWalkTest, APhotoReplacedByAnotherProgramGetsANewThumbnail)
{
    const std::string folder = ShadedPhotoFolder("replaced", "p", 3);
    Show(folder, 3);
    const std::string second = folder + "/p2.jpg";
    DiskCache& cache = GetDataCacheManager()->GetDiskCache();
    ASSERT_TRUE(browsertest::PumpUntil([&] { return cache.HasValidCache(second.c_str()); }))
        << "the list's thumbnails are in the disk cache";
    const auto standing = [](WrapCore* item) {
        const std::shared_ptr<const TImage> thumbnail = item ? item->GetThumbnail() : nullptr;
        return thumbnail && thumbnail->GetHeight() > thumbnail->GetWidth();
    };
    DoubleClick(CellOf(folder + "/p1.jpg"));
    ASSERT_EQ(ShownPhoto(), folder + "/p1.jpg");
    LumarcSceneViewer& viewer = *Viewer();
    WrapCore* secondItem = viewer.GetItems()->At(1);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return secondItem->HasThumbnail(); })) << "the strip's thumbnails";
    ASSERT_FALSE(standing(secondItem));
    // Written beside the photo and renamed over it, with the photo's times.
    const fs::file_time_type written = fs::last_write_time(second);
    const std::string beside = folder + "/.replacing";
    ASSERT_TRUE(browsertest::WriteJpeg(beside, 200, 300, 200));
    fs::last_write_time(beside, written);
    fs::rename(beside, second);

    lum::user::InjectKey(VK_RIGHT, true);
    lum::user::InjectKey(VK_RIGHT, false);
    PumpAsTheProgram();
    ASSERT_EQ(ShownPhoto(), second);
    EXPECT_TRUE(browsertest::PumpUntil([&] { return standing(secondItem); }, 10000))
        << "the strip's cell shows the photo as it is now";
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "view-strip-after-replace").empty());

    BackToBrowser();
    UIThumbnailListWnd& list = *Browse().GetThumbnailList();
    WrapCore* listed = nullptr;
    EXPECT_TRUE(browsertest::PumpUntil([&] {
        listed = nullptr;
        for (RenderCell* cell : list.GetCells())
            if (cell->GetItem() && cell->GetItem()->GetPath() && second == cell->GetItem()->GetPath())
                listed = cell->GetItem();
        return list.Count() == 3 && listed && listed->HasThumbnail();
    }));
    EXPECT_TRUE(standing(listed)) << "the list's thumbnail is not the cache file of the picture before";
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "browse-after-replace").empty());
}

// Zoomed from the menu bar or the Zoom button, the view still steps with the
// keys: a click on a menu entry leaves the focus where it was (on the photo),
// so Right after a zoom shows the next photo.
TEST_F(BrowseViewWalkTest, TheKeysStillStepAfterAZoomChosenFromAMenu)
{
    const std::string folder = ShadedPhotoFolder("zoomed", "z", 5);
    Show(folder, 5);
    DoubleClick(CellOf(folder + "/z1.jpg"));
    ASSERT_EQ(ShownPhoto(), folder + "/z1.jpg");
    LumarcSceneViewer& viewer = *Viewer();
    ClickMiddleOf(&viewer.GetView());
    UIFlatToolbarMenu* bar = View()->GetMenuBar();
    CWnd* viewMenu = nullptr;
    for (int i = 0; bar && bar->GetChild(i); ++i) {
        CString text;
        bar->GetChild(i)->GetWindowText(text);
        if (text == "&View")
            viewMenu = bar->GetChild(i);
    }
    const auto pressRight = [] {
        lum::user::InjectKey(VK_RIGHT, true);
        lum::user::InjectKey(VK_RIGHT, false);
        PumpAsTheProgram();
    };
    const auto focused = [&] {
        return ::GetFocus() == viewer.GetView().m_hWnd ? std::string("the photo") : uitest::WindowText(::GetFocus());
    };
    pressRight();
    ASSERT_TRUE(browsertest::PumpUntil([&] { return viewer.GetCurrentIndex() == 1; })) << "Right steps";
    ChooseFrom(viewMenu, "Zoom In");
    ASSERT_FALSE(viewer.GetView().GetFitMode());
    pressRight();
    EXPECT_TRUE(browsertest::PumpUntil([&] { return viewer.GetCurrentIndex() == 2; }))
        << "Right after View > Zoom In steps to the next photo; focus on " << focused();
    ChooseFrom(ChildReading(&viewer, "Zoom"), "Zoom In");
    pressRight();
    EXPECT_TRUE(browsertest::PumpUntil([&] { return viewer.GetCurrentIndex() == 3; }))
        << "Right after the Zoom button's Zoom In steps to the next photo; focus on " << focused();
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "view-stepped-after-zoom").empty());
}

// The save question answered, the keys step the photos again: the box gave
// the activation back to the main window, which kept the focus for itself, and
// Right did nothing until the user clicked the photo.
TEST_F(BrowseViewWalkTest, TheKeysStillStepAfterTheSaveQuestionIsAnswered)
{
    const std::string folder = ShadedPhotoFolder("asked", "q", 4);
    Show(folder, 4);
    DoubleClick(CellOf(folder + "/q1.jpg"));
    ASSERT_EQ(ShownPhoto(), folder + "/q1.jpg");
    LumarcSceneViewer& viewer = *Viewer();
    ChooseFrom(ChildReading(&viewer, "Rotate"), "Rotate Right");
    ASSERT_TRUE(viewer.IsModified());
    const auto pressRight = [] {
        lum::user::InjectKey(VK_RIGHT, true);
        lum::user::InjectKey(VK_RIGHT, false);
        PumpAsTheProgram();
    };
    const auto focused = [&] {
        return ::GetFocus() == viewer.m_hWnd ? std::string("the view scene") : uitest::WindowText(::GetFocus());
    };
    std::vector<std::string> seen;
    {
        modalsteps::WhileModal answer({ PressEnterInBox(Frame()->GetSafeHwnd(), &seen) });
        pressRight();
        browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 5000);
        uitest::Pump();
    }
    ASSERT_EQ(seen.size(), 1u) << "asked to save the turn";
    EXPECT_NE(seen[0].find("Save the changes"), std::string::npos) << seen[0];
    ASSERT_TRUE(browsertest::PumpUntil([&] { return viewer.GetCurrentIndex() == 1; })) << "saved, then stepped";
    ASSERT_EQ(ShownPhoto(), folder + "/q2.jpg");
    pressRight();
    EXPECT_TRUE(browsertest::PumpUntil([&] { return viewer.GetCurrentIndex() == 2; }))
        << "Right after the question steps to the next photo; focus on " << focused();
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "view-stepped-after-question").empty());
}

// The View menu's entry for the information box says what it will do: hide
// the box while it shows, show it while it is hidden, also when the box was
// hidden at the last viewing.
TEST_F(BrowseViewWalkTest, TheInformationEntryOffersToShowTheBoxWhileItIsHidden)
{
    const std::string folder = ShadedPhotoFolder("info", "i", 2);
    Show(folder, 2);
    const auto viewMenu = [&]() -> CWnd* {
        UIFlatToolbarMenu* bar = View()->GetMenuBar();
        for (int i = 0; bar && bar->GetChild(i); ++i) {
            CString text;
            bar->GetChild(i)->GetWindowText(text);
            if (text == "&View")
                return bar->GetChild(i);
        }
        return nullptr;
    };
    DoubleClick(CellOf(folder + "/i1.jpg"));
    ASSERT_EQ(ShownPhoto(), folder + "/i1.jpg");
    ASSERT_TRUE(Viewer()->GetView().IsInfoShown());
    ChooseFrom(viewMenu(), "Hide Information");
    EXPECT_FALSE(Viewer()->GetView().IsInfoShown());
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "view-information-hidden").empty());

    BackToBrowser();
    Show(folder, 2);
    DoubleClick(CellOf(folder + "/i2.jpg"));
    ASSERT_EQ(ShownPhoto(), folder + "/i2.jpg");
    EXPECT_FALSE(Viewer()->GetView().IsInfoShown()) << "hidden as the user left it";
    ChooseFrom(viewMenu(), "Show Information");
    EXPECT_TRUE(Viewer()->GetView().IsInfoShown());
    ChooseFrom(viewMenu(), "Hide Information");
    EXPECT_FALSE(Viewer()->GetView().IsInfoShown());
}

// Pixels of the frame's top `rows` rows (all when 0) unlike what a full
// repaint of the frame then draws.
int UnlikeAFullRepaint(HWND frame, int rows, const std::string& shot)
{
    lum::user::PumpUntilIdle();
    const lum::user::WindowPixels shown = lum::user::GrabWindowPixels(frame);
    ::RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    lum::user::PumpUntilIdle();
    const lum::user::WindowPixels repainted = lum::user::GrabWindowPixels(frame);
    if (shown.width != repainted.width || shown.height != repainted.height)
        return -1;
    int unlike = 0;
    for (int y = 0; y < (rows ? std::min(shown.height, rows) : shown.height); ++y)
        for (int x = 0; x < shown.width; ++x)
            unlike += shown.At(x, y) != repainted.At(x, y);
    lum::user::SaveTestPicture(shown, shot);
    return unlike;
}

// The window made narrow and wide again shows what a full repaint shows: the
// header's shading spans the whole width, so what was painted at the other
// width must not stay. The browser (its header: the list's cells may still
// glide below) widened, then the view with a zoomed photo and both scroll
// bars made smaller (every pixel).
TEST_F(BrowseViewWalkTest, AWindowResizedShowsWhatAFullRepaintShows)
{
    const std::string folder = ShadedPhotoFolder("resized", "r", 3);
    Show(folder, 3);
    HWND frame = Frame()->GetSafeHwnd();
    CRect was;
    ::GetWindowRect(frame, &was);
    ::MoveWindow(frame, was.left, was.top, 900, 650, TRUE);
    lum::user::PumpUntilIdle();
    ::MoveWindow(frame, was.left, was.top, 1200, 750, TRUE);
    EXPECT_EQ(UnlikeAFullRepaint(frame, 110, "browse-widened"), 0) << "the browser's header after widening";

    DoubleClick(CellOf(folder + "/r1.jpg"));
    ASSERT_EQ(ShownPhoto(), folder + "/r1.jpg");
    for (int i = 0; i < 3; ++i)
        Viewer()->SendMessage(WM_COMMAND, ID_VIEW_ZOOM_IN, 0);
    lum::user::PumpUntilIdle();
    ::MoveWindow(frame, was.left, was.top, 900, 650, TRUE);
    EXPECT_EQ(UnlikeAFullRepaint(frame, 0, "view-narrowed"), 0) << "the view after it was made smaller";
}

// The corner between the view's two scroll bars belongs to no bar: when a
// zoom brings the bars, it shows what a full repaint shows there, not what
// the view drew there before (the photo's pixels, the white around it); so
// after a step while zoomed, a window made smaller, and a zoom back out.
TEST_F(BrowseViewWalkTest, TheCornerBetweenTheViewsScrollBarsKeepsNothingOfThePhoto)
{
    const std::string folder = (m_folder.Path() / "corner").string();
    fs::create_directories(folder);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(browsertest::WriteJpeg(folder + "/c" + std::to_string(i + 1) + ".jpg", 1500 + 300 * i, 1000,
                                           static_cast<BYTE>(60 + 80 * i)));
    Show(folder, 2);
    HWND frame = Frame()->GetSafeHwnd();
    DoubleClick(CellOf(folder + "/c1.jpg"));
    ASSERT_EQ(ShownPhoto(), folder + "/c1.jpg");
    CRect was;
    ::GetWindowRect(frame, &was);
    const struct {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        { "zoomed in", [&] { Viewer()->SendMessage(WM_COMMAND, ID_VIEW_ZOOM_IN, 0); } },
        { "stepped on", [&] { Viewer()->SendMessage(WM_COMMAND, ID_VIEW_NEXT, 0); } },
        { "made smaller", [&] { ::MoveWindow(frame, was.left, was.top, 760, 560, TRUE); } },
        { "zoomed out", [&] { Viewer()->SendMessage(WM_COMMAND, ID_VIEW_ZOOM_OUT, 0); } },
    };
    // Zoomed in past the size the photo was decoded at for the fitted view,
    // or stepped on at that zoom, the view asks the loader for it at its own
    // size and shows that when it comes: compare once it is on show, not the
    // picture before it (with the render thread still busy after earlier
    // walks, it comes later).
    const auto sharpOnShow = [&] {
        LumarcSceneViewer* viewer = Viewer();
        const TImage* full = viewer ? viewer->GetFullImage() : nullptr;
        if (!full || viewer->GetPreviewImage())
            return false;
        const long own = viewer->GetCurrentIndex() == 0 ? 1500 : 1800;
        return full->GetWidth() >= own || own * viewer->GetView().GetZoom() / 100 <= long(full->GetWidth());
    };
    for (const auto& step : steps) {
        step.act();
        lum::user::PumpUntilIdle();
        ShownPhoto();
        if (&step == &steps[0] || &step == &steps[1]) {
            EXPECT_TRUE(browsertest::PumpUntil(sharpOnShow)) << step.what;
        }
        EXPECT_EQ(UnlikeAFullRepaint(frame, 0, std::string("view-corner-") + step.what), 0) << step.what;
    }
}

} // namespace

// A photo tapped, then a notice answered (Slideshow, whose program is not
// installed here): the keys act on the photos again. The box gave the
// activation back to the main window, which kept the focus for itself, and
// Ctrl+A did nothing until the user clicked a photo again.
TEST_F(BrowseViewWalkTest, TheBrowsersKeysStillActAfterANoticeIsAnswered)
{
    const std::string folder = ShadedPhotoFolder("noticed", "n", 3);
    Show(folder, 3);
    UIThumbnailListWnd& list = *Browse().GetThumbnailList();
    const auto chosen = [&] {
        int count = 0;
        for (RenderCell* cell : list.GetCells())
            count += cell->IsSelected() ? 1 : 0;
        return count;
    };
    const POINT first = CellOf(folder + "/n1.jpg");
    lum::user::InjectMouse(WM_MOUSEMOVE, first);
    lum::user::InjectMouse(WM_LBUTTONDOWN, first);
    lum::user::InjectMouse(WM_LBUTTONUP, first);
    PumpAsTheProgram();
    ASSERT_EQ(chosen(), 1);
    ASSERT_EQ(::GetFocus(), list.m_hWnd) << "a tapped photo takes the keys";

    std::vector<std::string> seen;
    {
        modalsteps::WhileModal answer({ PressEnterInBox(Frame()->GetSafeHwnd(), &seen) });
        ClickMiddleOf(Browse().GetToolbarButton(ID_SLIDE_SHOW));
        browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 5000);
        uitest::Pump();
    }
    ASSERT_EQ(seen.size(), 1u) << "Slideshow says its program is not installed";
    EXPECT_NE(seen[0].find("not installed"), std::string::npos) << seen[0];

    lum::user::InjectKey(VK_CONTROL, true);
    lum::user::InjectKey('A', true);
    lum::user::InjectKey('A', false);
    lum::user::InjectKey(VK_CONTROL, false);
    PumpAsTheProgram();
    EXPECT_EQ(chosen(), 3) << "Ctrl+A after the notice chooses every photo; focus on "
                           << (::GetFocus() == list.m_hWnd ? std::string("the photos") : uitest::WindowText(::GetFocus()));
    browsertest::Settle(300); // the cells chosen are painted before the picture is taken
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "browse-keys-after-notice").empty());
}
