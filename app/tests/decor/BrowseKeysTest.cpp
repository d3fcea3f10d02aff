// The browser's keys on the program's real main frame, pressed as a person
// presses them (Ctrl held, the letter tapped, all of it queued before the
// program takes any): Ctrl+X, Ctrl+C and Ctrl+V move and copy photos between
// folders, Delete sends the chosen photos to the trash after the usual
// question, and the menus name the keys. The files on disk are checked. The
// menu bar's entries are chosen with the mouse and their letters.
#include "RealScenes.h"
#include "test_wait.h"

#include "appframe/SceneTable.h"
#include "browser/CalendarViewWnd.h"
#include "browser/LumarcSceneBrowse.h"
#include "browser/UIShellFolderCtrl.h"
#include "browser/UIThumbnailListWnd.h"
#include "browser/tests/BrowserTestSupport.h"
#include "photodb/DbManager.h"
#include "render/RenderCell.h"
#include "resources/browser_ids.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIFlatToolbarMenu.h"
#include "uikit/UIViewModeHeader.h"
#include "uikit/tests/MenuWalk.h"
#include "uikit/tests/ModalSteps.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

// A namespace of its own: the folder's tests are compiled as one unit.
namespace browsekeys {

namespace fs = std::filesystem;

using shelltest::PumpAsTheProgram;

bool PumpAsTheProgramUntil(const std::function<bool()>& done, DWORD milliseconds = 10000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        PumpAsTheProgram();
        if (done())
            return true;
        if (GetTickCount() - start >= milliseconds)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An entry of an open menu as a person reads it: the label without its
// mnemonic, the key's text, and whether it is greyed.
struct Entry {
    std::string label;
    std::string key;
    bool grey { false };
};

class BrowseKeysTest : public realscenes::RealScenesTest {
protected:
    void SetUp() override
    {
        RealScenesTest::SetUp();
        MakeMainWindow(realscenes::ProgramScenes());
        Frame()->SetForegroundWindow();
        Manager()->EnableScene(scenes::kBrowse.scene, TRUE, scenes::kBrowse.group);
        Manager()->ChangeScene(scenes::kBrowse);
        uitest::Pump();
        ASSERT_STREQ(Manager()->GetCurrentScene(), scenes::kBrowse.scene);
    }
    LumarcSceneBrowse& Browse() { return *static_cast<LumarcSceneBrowse*>(Manager()->GetCurrentSceneWnd()); }
    UIThumbnailListWnd& List() { return *Browse().GetThumbnailList(); }

    void Show(const std::string& uri, int count)
    {
        Browse().Navigate(uri.c_str(), TRUE, nullptr);
        ASSERT_TRUE(PumpAsTheProgramUntil([&] { return List().Count() == count; })) << uri;
        browsertest::Settle(300);
    }
    void ClickAt(POINT screen, WPARAM keys = 0)
    {
        lum::user::InjectMouse(WM_MOUSEMOVE, screen, keys);
        lum::user::InjectMouse(WM_LBUTTONDOWN, screen, keys | MK_LBUTTON);
        lum::user::InjectMouse(WM_LBUTTONUP, screen, keys);
        PumpAsTheProgram();
    }
    // A click on the photo's cell; with MK_CONTROL it joins the selection.
    void ClickPhoto(const std::string& path, WPARAM keys = 0)
    {
        for (RenderCell* cell : List().GetCells())
            if (cell->GetItem() && cell->GetItem()->GetPath() && path == cell->GetItem()->GetPath()) {
                const RECT& rect = *cell->GetHitRect();
                if (keys & MK_CONTROL)
                    lum::user::InjectKey(VK_CONTROL, true);
                ClickAt(browsertest::ToScreen(List().m_hWnd, { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 }),
                        keys);
                if (keys & MK_CONTROL) {
                    lum::user::InjectKey(VK_CONTROL, false);
                    PumpAsTheProgram();
                }
                return;
            }
        ADD_FAILURE() << "no cell shows " << path;
    }
    // A click in the list beside the cells: the list takes the keys, nothing chosen.
    void ClickBesideThePhotos()
    {
        RECT client {};
        List().GetClientRect(&client);
        ClickAt(browsertest::ToScreen(List().m_hWnd, { client.right / 2, client.bottom - 12 }));
    }
    // The key tapped, with Ctrl held when asked: every event is queued
    // before the program takes the first.
    static void Tap(UINT key, bool ctrl = false)
    {
        if (ctrl)
            lum::user::InjectKey(VK_CONTROL, true);
        lum::user::InjectKey(key, true);
        lum::user::InjectKey(key, false);
        if (ctrl)
            lum::user::InjectKey(VK_CONTROL, false);
        PumpAsTheProgram();
    }
    // Delete tapped, and the question that follows answered with `button`;
    // its text, or "(nothing asked)".
    std::string DeleteAnswering(int button)
    {
        std::string asked = "(nothing asked)";
        {
            modalsteps::WhileModal modal({ modalsteps::AnswerBox("Move to Trash", button, &asked) });
            Tap(VK_DELETE);
            PumpAsTheProgramUntil([] { return modalsteps::WhileModal::Done(); }, 4000);
        }
        PumpAsTheProgram();
        return asked;
    }
    // The menu bar's title `title`, or null (a failure) when the bar has none.
    CWnd* TitleWindow(const std::string& title)
    {
        UIFlatToolbarMenu* bar = View()->GetMenuBar();
        for (int i = 0; i < bar->GetChildCount(); ++i) {
            CString text;
            bar->GetChild(i)->GetWindowText(text);
            if (menuwalk::Readable(static_cast<const char*>(text)) == title)
                return bar->GetChild(i);
        }
        ADD_FAILURE() << "the menu bar has no " << title;
        return nullptr;
    }
    // The entry of the drop-down titled `title` whose letter is `letter`,
    // chosen as a person does: the title clicked, the letter typed. A menu
    // that stays open (no entry has the letter) is closed with Escape, and
    // the test fails.
    void ChooseFromMenu(const std::string& title, char letter)
    {
        CWnd* titleWindow = TitleWindow(title);
        if (!titleWindow)
            return;
        {
            modalsteps::WhileModal modal({
                [letter] {
                    if (menuwalk::OpenPopups().empty())
                        return false;
                    menuwalk::PressKey(static_cast<UINT>(std::toupper(static_cast<unsigned char>(letter))),
                                       std::u32string(1, static_cast<char32_t>(std::tolower(static_cast<unsigned char>(letter)))));
                    return true;
                },
                [title, letter, waited = 0]() mutable {
                    if (menuwalk::OpenPopups().empty())
                        return true;
                    // About a second of the step timer.
                    if (++waited < 30)
                        return false;
                    if (waited == 30)
                        ADD_FAILURE() << title << " has no entry with the letter " << letter;
                    menuwalk::PressKey(VK_ESCAPE);
                    return false;
                },
            });
            shelltest::QueueClickAtMiddle(titleWindow->GetSafeHwnd());
            lum::test::WaitFor(
                [] {
                    uitest::Pump();
                    return modalsteps::WhileModal::Done();
                },
                8000, "the menu's entry");
        }
        PumpAsTheProgramUntil([] { return menuwalk::OpenPopups().empty(); }, 3000);
        PumpAsTheProgram();
    }
    // The entries of the menu bar's drop-down titled `title`, opened with the mouse.
    std::map<std::string, Entry> MenuEntries(const std::string& title)
    {
        std::map<std::string, Entry> entries;
        UIFlatToolbarMenu* bar = View()->GetMenuBar();
        CWnd* titleWindow = TitleWindow(title);
        if (!titleWindow)
            return entries;
        {
            modalsteps::WhileModal modal({
                [&] {
                    const std::vector<FlatPopupMenu*> open = menuwalk::OpenPopups();
                    if (open.empty())
                        return false;
                    FlatPopupMenu* menu = open.front();
                    for (int i = 0; i < menu->GetItemCount(); ++i) {
                        Entry entry { menuwalk::Readable(menu->GetItemLabel(i)), menu->GetItemAccelerator(i),
                                      (menu->GetItemFlags(i) & FlatPopupMenu::kGrayed) != 0 };
                        entries[entry.label] = entry;
                    }
                    menuwalk::PressKey(VK_ESCAPE);
                    return true;
                },
            });
            shelltest::QueueClickAtMiddle(titleWindow->GetSafeHwnd());
            lum::test::WaitFor(
                [] {
                    uitest::Pump();
                    return modalsteps::WhileModal::Done();
                },
                8000, "the menu's entries");
        }
        uitest::Pump();
        for (int i = 0; i < 3 && bar->GetCurrentIndex() >= 0; ++i) {
            menuwalk::PressKey(VK_ESCAPE);
            uitest::Pump();
        }
        return entries;
    }
    static std::string TrashFolder() { return std::string(getenv("XDG_DATA_HOME")) + "/Trash"; }
};

// Ctrl+C then Ctrl+V in another folder copies the chosen photos; Ctrl+X then
// Ctrl+V moves one. Each list shows what its folder holds afterwards. Ctrl+A
// and Ctrl+Shift+A choose all and none.
TEST_F(BrowseKeysTest, CopyCutAndPasteKeysCopyAndMovePhotosBetweenFolders)
{
    const std::string from = ShadedPhotoFolder("from", "p", 3);
    const std::string to = ShadedPhotoFolder("to", "q", 0);
    Show(from, 3);
    ClickPhoto(from + "/p1.jpg");
    ClickPhoto(from + "/p3.jpg", MK_CONTROL);
    Tap('C', true);
    Show(to, 0);
    ClickBesideThePhotos();
    Tap('V', true);
    ASSERT_TRUE(PumpAsTheProgramUntil([&] { return List().Count() == 2; }, 5000)) << "the list shows the copies";
    for (const char* name : { "p1.jpg", "p3.jpg" }) {
        EXPECT_EQ(Contents(to + "/" + name), Contents(from + "/" + name)) << name << " copied whole";
        EXPECT_TRUE(fs::exists(from + "/" + name)) << name << " stays where it was";
    }
    EXPECT_FALSE(fs::exists(to + "/p2.jpg")) << "the photo not chosen is not copied";

    const std::string moved = Contents(from + "/p2.jpg");
    Show(from, 3);
    ClickPhoto(from + "/p2.jpg");
    Tap('X', true);
    EXPECT_TRUE(fs::exists(from + "/p2.jpg")) << "a cut photo stays until it is pasted";
    Show(to, 2);
    ClickBesideThePhotos();
    Tap('V', true);
    ASSERT_TRUE(PumpAsTheProgramUntil([&] { return List().Count() == 3; }, 5000));
    EXPECT_EQ(Contents(to + "/p2.jpg"), moved);
    EXPECT_FALSE(fs::exists(from + "/p2.jpg")) << "moved, not copied";
    SaveShot(Frame()->GetSafeHwnd(), "browse-keys-pasted");

    // Ctrl+A chooses every photo, Ctrl+Shift+A none.
    ClickPhoto(to + "/p1.jpg");
    Tap('A', true);
    EXPECT_EQ(Browse().GatherFacts().selectedAll, 3);
    lum::user::InjectKey(VK_SHIFT, true);
    Tap('A', true);
    lum::user::InjectKey(VK_SHIFT, false);
    PumpAsTheProgram();
    EXPECT_EQ(Browse().GatherFacts().selectedAll, 0);

    // The cut is used up: a second Ctrl+V brings nothing more.
    Show(from, 2);
    ClickBesideThePhotos();
    Tap('V', true);
    browsertest::Settle(300);
    EXPECT_EQ(List().Count(), 2);
    EXPECT_FALSE(fs::exists(from + "/p2.jpg"));
}

// Delete asks the usual question: Cancel keeps the photos, Move to Trash
// sends them to the desktop trash. A photo just pasted is deleted as any other.
TEST_F(BrowseKeysTest, DeleteKeyAsksThenSendsTheChosenPhotosToTheTrash)
{
    const std::string folder = ShadedPhotoFolder("album", "d", 3);
    const std::string other = ShadedPhotoFolder("other", "e", 1);
    Show(folder, 3);
    ClickPhoto(folder + "/d1.jpg");
    ClickPhoto(folder + "/d2.jpg", MK_CONTROL);
    const std::string cancelled = DeleteAnswering(IDCANCEL);
    EXPECT_NE(cancelled.find("Do you want to move these 2 items to the trash?"), std::string::npos) << cancelled;
    browsertest::Settle(200);
    for (const char* name : { "d1.jpg", "d2.jpg", "d3.jpg" })
        EXPECT_TRUE(fs::exists(folder + "/" + name)) << name << " kept after Cancel";

    const std::string confirmed = DeleteAnswering(IDOK);
    ASSERT_TRUE(PumpAsTheProgramUntil([&] { return List().Count() == 1; }, 5000))
        << confirmed << " count " << List().Count() << " d1 " << fs::exists(folder + "/d1.jpg") << " selected "
        << Browse().GatherFacts().selectedAll;
    for (const char* name : { "d1.jpg", "d2.jpg" }) {
        EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;
        EXPECT_TRUE(fs::exists(TrashFolder() + "/files/" + name)) << name << " is in the trash";
    }
    EXPECT_TRUE(fs::exists(folder + "/d3.jpg")) << "the photo not chosen stays";

    // A photo pasted here, chosen and deleted with the key.
    Show(other, 1);
    ClickPhoto(other + "/e1.jpg");
    Tap('C', true);
    Show(folder, 1);
    ClickBesideThePhotos();
    Tap('V', true);
    ASSERT_TRUE(PumpAsTheProgramUntil([&] { return List().Count() == 2; }, 5000));
    browsertest::Settle(300);
    ClickPhoto(folder + "/e1.jpg");
    const std::string asked = DeleteAnswering(IDOK);
    EXPECT_NE(asked.find("e1.jpg"), std::string::npos) << asked;
    ASSERT_TRUE(PumpAsTheProgramUntil([&] { return List().Count() == 1; }, 5000));
    EXPECT_FALSE(fs::exists(folder + "/e1.jpg"));
    EXPECT_TRUE(fs::exists(TrashFolder() + "/files/e1.jpg"));
    EXPECT_TRUE(fs::exists(other + "/e1.jpg")) << "the original stays";
    EXPECT_TRUE(fs::exists(folder + "/d3.jpg"));
}

// A paste over a photo of the same name asks first, and No keeps both; a cut
// photo that vanished before the paste brings nothing and harms nothing.
TEST_F(BrowseKeysTest, APasteLosesNothingWhenTheTargetExistsOrTheSourceVanished)
{
    const std::string from = ShadedPhotoFolder("from", "s", 2);
    const std::string to = (m_folder.Path() / "to").string();
    fs::create_directories(to);
    ASSERT_TRUE(browsertest::WriteJpeg(to + "/s1.jpg", 200, 150, 230));
    const std::string source = Contents(from + "/s1.jpg");
    const std::string target = Contents(to + "/s1.jpg");
    ASSERT_NE(source, target);

    Show(from, 2);
    ClickPhoto(from + "/s1.jpg");
    Tap('X', true);
    Show(to, 1);
    ClickBesideThePhotos();
    std::string asked = "(nothing asked)";
    {
        modalsteps::WhileModal modal({ modalsteps::AnswerBox("Replace File", IDNO, &asked) });
        Tap('V', true);
        PumpAsTheProgramUntil([] { return modalsteps::WhileModal::Done(); }, 5000);
    }
    browsertest::Settle(300);
    EXPECT_NE(asked.find("s1.jpg"), std::string::npos) << asked;
    EXPECT_EQ(Contents(to + "/s1.jpg"), target) << "the photo in the folder is not replaced";
    EXPECT_EQ(Contents(from + "/s1.jpg"), source) << "the cut photo stays where it was";

    // The cut photo is removed by someone else before the paste.
    Show(from, 2);
    ClickPhoto(from + "/s2.jpg");
    Tap('X', true);
    fs::remove(from + "/s2.jpg");
    Show(to, 1);
    ClickBesideThePhotos();
    {
        // Whatever the program says of the missing photo is answered.
        modalsteps::WhileModal modal({ [] {
            HWND box = GetActiveWindow();
            if (box && box != AfxGetMainWnd()->GetSafeHwnd() && IsWindowVisible(box))
                PostMessage(box, WM_COMMAND, IDOK, 0);
            return false;
        } });
        Tap('V', true);
        browsertest::Settle(500);
        PumpAsTheProgram();
    }
    browsertest::Settle(200);
    EXPECT_FALSE(fs::exists(to + "/s2.jpg"));
    EXPECT_EQ(Contents(to + "/s1.jpg"), target);
    EXPECT_EQ(Contents(from + "/s1.jpg"), source);
    EXPECT_EQ(List().Count(), 1);
}

// The keys act on the photos only while the photos have the focus: Delete
// in the folder tree asks nothing and deletes nothing.
TEST_F(BrowseKeysTest, KeysInTheFolderTreeLeaveThePhotosAlone)
{
    const std::string folder = ShadedPhotoFolder("tree", "t", 2);
    Show(folder, 2);
    ClickPhoto(folder + "/t1.jpg");
    UIShellFolderCtrl* tree = Browse().GetShellTree();
    ASSERT_TRUE(tree && tree->IsWindowVisible());
    // The focus goes to the tree, as after Tab or a click on one of its folders.
    tree->SetFocus();
    PumpAsTheProgram();
    ASSERT_EQ(GetFocus(), tree->m_hWnd);
    EXPECT_EQ(DeleteAnswering(IDOK), "(nothing asked)");
    browsertest::Settle(300);
    EXPECT_TRUE(fs::exists(folder + "/t1.jpg"));
    EXPECT_TRUE(fs::exists(folder + "/t2.jpg"));
}

// The Edit and File menus name the keys of their entries, and Cut is offered
// only where photos can be moved: in a folder, not in a keyword, where Ctrl+X
// does nothing either.
TEST_F(BrowseKeysTest, TheMenusNameTheKeysAndCutIsOfferedOnlyInAFolder)
{
    const std::string folder = ShadedPhotoFolder("keys", "k", 2);
    Show(folder, 2);
    ClickPhoto(folder + "/k1.jpg");
    std::map<std::string, Entry> edit = MenuEntries("Edit");
    const struct {
        const char* label;
        const char* key;
    } keys[] = {
        { "Cut", "Ctrl+X" }, { "Copy", "Ctrl+C" }, { "Paste", "Ctrl+V" },
        { "Select All", "Ctrl+A" }, { "Select None", "Ctrl+Shift+A" },
    };
    for (const auto& k : keys) {
        ASSERT_TRUE(edit.count(k.label)) << k.label;
        EXPECT_EQ(edit[k.label].key, k.key) << k.label;
    }
    EXPECT_FALSE(edit["Cut"].grey);
    EXPECT_FALSE(edit["Copy"].grey);
    std::map<std::string, Entry> file = MenuEntries("File");
    ASSERT_TRUE(file.count("Delete"));
    EXPECT_EQ(file["Delete"].key, "Del");

    // A keyword's photos: copied, never cut.
    const int keyword = DbManager::Instance()->CreateKeyword(0, "Lake");
    ASSERT_GT(keyword, 0);
    std::string message;
    ASSERT_TRUE(DbManager::Instance()->AddKeywordToPhoto((folder + "/k2.jpg").c_str(), keyword, message)) << message;
    Show("KEY://" + std::to_string(keyword), 1);
    ClickPhoto(folder + "/k2.jpg");
    edit = MenuEntries("Edit");
    EXPECT_TRUE(edit["Cut"].grey) << "Cut is offered in a keyword";
    EXPECT_FALSE(edit["Copy"].grey);
    // Ctrl+X here, then Ctrl+V in another folder: nothing moves.
    const std::string to = ShadedPhotoFolder("elsewhere", "z", 0);
    Tap('X', true);
    Show(to, 0);
    ClickBesideThePhotos();
    Tap('V', true);
    browsertest::Settle(400);
    EXPECT_TRUE(fs::exists(folder + "/k2.jpg")) << "a keyword's photo was moved by Ctrl+X";
    EXPECT_FALSE(fs::exists(to + "/k2.jpg"));
}

// The View menu's Larger and Smaller Thumbnails step the list between the
// small, medium and large thumbnails, and the header's buttons follow; from
// the details nothing steps. The Photo menu's Print Labels is offered once a
// photo is chosen and hands it to the print program, which it names when that
// is not installed.
TEST_F(BrowseKeysTest, TheMenuBarStepsTheThumbnailSizesAndOffersLabels)
{
    const std::string folder = ShadedPhotoFolder("sizes", "t", 3);
    Show(folder, 3);
    const auto shown = [&](int mode) {
        UIBitmapButton* button = Browse().GetViewModeHeader()->GetViewButton(mode);
        const int state = button ? button->GetDisplayState() : -1;
        return Browse().GetDisplayMode() == mode && List().GetDisplayMode() == mode
            && Browse().GetCalendarView()->GetDisplayMode() == mode
            && (state == UIBitmapButton::On || state == UIBitmapButton::OnHot);
    };
    const auto cellWidth = [&] {
        const RECT& rect = *List().GetCells().front()->GetHitRect();
        return rect.right - rect.left;
    };
    ChooseFromMenu("View", 'S'); // Small Thumbnails
    ASSERT_TRUE(shown(0));
    int width = cellWidth();
    for (int mode : { 1, 2 }) {
        ChooseFromMenu("View", 'G'); // Larger Thumbnails
        ASSERT_TRUE(shown(mode)) << "after Larger Thumbnails: mode " << Browse().GetDisplayMode();
        EXPECT_GT(cellWidth(), width) << mode;
        width = cellWidth();
    }
    ChooseFromMenu("View", 'G');
    EXPECT_TRUE(shown(2)) << "the large thumbnails are the largest";
    ChooseFromMenu("View", 'T'); // Smaller Thumbnails
    EXPECT_TRUE(shown(1));
    EXPECT_LT(cellWidth(), width);
    SaveShot(Frame()->GetSafeHwnd(), "browse-menu-smaller");
    ChooseFromMenu("View", 'D');
    ASSERT_TRUE(shown(3));
    ChooseFromMenu("View", 'G');
    ChooseFromMenu("View", 'T');
    EXPECT_TRUE(shown(3)) << "the details step nowhere";

    std::map<std::string, Entry> photo = MenuEntries("Photo");
    ASSERT_TRUE(photo.count("Print Labels...")) << "the Photo menu offers no labels";
    EXPECT_TRUE(photo["Print Labels..."].grey) << "labels are offered with no photo chosen";
    ASSERT_TRUE(photo.count("Slide Show Program"));
    EXPECT_FALSE(photo["Slide Show Program"].grey);
    ClickPhoto(folder + "/t2.jpg");
    photo = MenuEntries("Photo");
    EXPECT_FALSE(photo["Print Labels..."].grey);
    modalsteps::MessageBoxWatch::Seen().clear();
    {
        modalsteps::MessageBoxWatch watch(Frame()); // the main window is no question
        ChooseFromMenu("Photo", 'P');
        PumpAsTheProgramUntil([] { return !modalsteps::MessageBoxWatch::Seen().empty(); }, 4000);
    }
    const std::vector<std::string>& said = modalsteps::MessageBoxWatch::Seen();
    std::string all;
    for (const std::string& text : said)
        all += text + "\n";
    ASSERT_EQ(said.size(), 1u) << "Print Labels said: " << all;
    EXPECT_NE(said[0].find("Inkroom"), std::string::npos) << said[0];
}

} // namespace browsekeys
