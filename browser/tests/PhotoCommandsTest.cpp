// The browse scene's commands that open the browser's dialogs, driven as a
// person does: a right click on a photo or a keyword, the entry chosen from
// the menu, the dialog typed into and confirmed; then the files, the library
// and the refreshed panes are looked at.
#include "browser/LumarcSceneBrowse.h"

#include "BrowserTestSupport.h"
#include "uikit/tests/ModalSteps.h"
#include "SceneWindow.h"
#include "appshared/NavigationHistory.h"
#include "browser/CalendarBarWnd.h"
#include "browser/KeywordBarWnd.h"
#include "browser/KeywordChooserDlg.h"
#include "browser/UILinkBar.h"
#include "browser/UIShellFolderCtrl.h"
#include "browser/UIThumbnailListWnd.h"
#include "photodb/DbManager.h"
#include "photodb/KeywordRecords.h"
#include "photodb/PhotoRecords.h"
#include "photodb/RecordRef.h"
#include "photodb/tests/PhotoFiles.h"
#include "render/RenderCell.h"
#include "render/WrapCore.h"
#include "resources/browser_ids.h"
#include "resources/browser_trees_ids.h"
#include "uikit/tests/ModalDialogRun.h"
#include "uikit/tests/UiTest.h"

#include "duzo_exif.h"
#include "env/PrivateMessages.h"
#include "env/tests/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using modalsteps::ChooseMenuEntry;
using modalsteps::InDialog;
using modalsteps::WhileModal;

std::string ControlText(HWND dialog, int id) { return uitest::WindowText(GetDlgItem(dialog, id)); }

// Focuses a control with its text selected and types over it; a combo box
// (which answers keys by choosing entries) gets its text set as a paste would.
void Retype(HWND dialog, int id, const std::string& text)
{
    // Focus comes first because the injected text is not addressed to a window; it goes to
    // whichever has the focus.
    HWND control = GetDlgItem(dialog, id);
    SetFocus(control);
    char name[32] = {};
    GetClassName(control, name, sizeof name);
    if (std::string(name) == "ComboBox") {
        SetWindowText(control, text.c_str());
        return;
    }
    // The range 0 to -1 selects the whole text, so what is typed replaces it instead of being
    // added to it.
    SendMessage(control, EM_SETSEL, 0, -1);
    // Each char becomes one code point, which is right for plain ASCII only; a UTF-8 name would be
    // split into its bytes.
    lum::user::InjectCommittedText(std::u32string(text.begin(), text.end()));
}

void PressTab()
{
    lum::user::InjectKey(VK_TAB, true);
    lum::user::InjectKey(VK_TAB, false);
}

// The steps of the photo menu's Shooting Date: the year retyped, every
// chosen photo shifted by the same time, and the list of new dates confirmed
// (its picture kept as `shot` when one is named).
std::vector<std::function<bool()>> ShiftShootingDatesToYear(const std::string& year, const char* shot = nullptr)
{
    // A step returns false while its window or control is not ready, and true once it has acted.
    // The steps run after this function has returned, so the year is captured by value; `shot` is
    // copied as a pointer and must outlive the run, as a literal does.
    return {
        ChooseMenuEntry(ID_SHOOTING_DATE),
        InDialog("Change the Shooting Date", [year](HWND dialog) {
            Retype(dialog, IDC_DATE_YEAR, year);
            PressTab(); // leaving the field takes it
        }),
        [] {
            HWND dialog = modalsteps::ShownWindow("Change the Shooting Date");
            // The button is pressed only once it is enabled, after the retyped year has been
            // taken; a click before that would be lost.
            if (!dialog || !IsWindowEnabled(GetDlgItem(dialog, IDC_DATE_SHIFT_ALL)))
                return false;
            uitest::ClickMiddle(GetDlgItem(dialog, IDC_DATE_SHIFT_ALL));
            return true;
        },
        [shot] {
            HWND dialog = modalsteps::ShownWindow("Change the Shooting Date");
            HWND ok = dialog ? GetDlgItem(dialog, IDC_DATE_LIST_OK) : nullptr;
            // Finding the list's OK button is not enough to go on: the step waits until the
            // confirmation list itself is visible.
            if (!ok || !IsWindowVisible(GetDlgItem(dialog, IDC_DATE_CONFIRM_LIST)))
                return false;
            // The picture has to come before the click, which confirms the dialog.
            if (shot)
                browsertest::SaveShot(dialog, shot);
            uitest::ClickMiddle(ok);
            return true;
        },
    };
}

// The tests put photos on disk and into the library first, then show a location in the scene, run
// a menu command with its dialogs as a list of steps, and finally compare files, library and
// panes. Each test has a scene window and a temporary folder of its own. Keyword tests add the
// process id to their names or delete what they made, so that keywords of other runs are not
// mistaken for theirs.
class PhotoCommands : public ::testing::Test {
protected:
    // The window is made with the fixture's members, before SetUp; a failure here keeps the test's
    // body from running without one.
    void SetUp() override { ASSERT_TRUE(m_window.made); }
    // A photo of the library; with an Exif date when one is given.
    std::string AddPhoto(const fs::path& folder, const std::string& name, const std::string& exifDate = "")
    {
        const std::string path = (folder / name).string();
        if (exifDate.empty())
            EXPECT_TRUE(browsertest::WriteJpeg(path, 160, 120, 90));
        else
            phototest::WriteBytes(path, phototest::ExifJpeg(exifDate, exifDate, exifDate));
        EXPECT_TRUE(DbManager::Instance()->AddPhotoFile(path.c_str())) << path;
        return path;
    }
    // A keyword of that name under the parent, never the first of a new library (which
    // stands for all photos); 0 or less when none could be made.
    static int MakeKeyword(int parent, const std::string& name)
    {
        DbManager* library = DbManager::Instance();
        const int keyword = library->CreateKeyword(parent, name.c_str());
        // When the id is 1, a second keyword is made with " again" added to its name, and the
        // first stays in the library. A test that needs the stored name must not assume that it
        // equals `name`.
        return keyword == 1 ? library->CreateKeyword(parent, (name + " again").c_str()) : keyword;
    }
    void ShowFolder(const fs::path& folder, int count) { ASSERT_TRUE(m_window.ShowFolder(folder.string(), count)); }
    UIThumbnailListWnd& List() { return m_window.List(); }
    RenderCell* CellOf(const std::string& path) { return m_window.CellOf(path); }
    void ClickPhoto(const std::string& path, WPARAM keys = 0)
    {
        // MK_CONTROL in `keys` adds the photo to those already chosen; without it the click
        // chooses this photo alone.
        browsertest::Click(List().m_hWnd, m_window.MiddleOf(path), keys);
    }
    // A right click; the menu it opens and what follows run inside it.
    static void RightClick(HWND window, POINT client)
    {
        const POINT at = browsertest::ToScreen(window, client);
        // The pointer is moved onto the spot before the button goes down, as with a real mouse.
        lum::user::InjectMouse(WM_MOUSEMOVE, at, 0);
        lum::user::InjectMouse(WM_RBUTTONDOWN, at, MK_RBUTTON);
        lum::user::InjectMouse(WM_RBUTTONUP, at, 0);
        lum::user::PumpUntilIdle();
    }
    // Right-clicks the photo and runs the steps (the menu's choice first)
    // until every one was taken.
    void RunFromPhotoMenu(const std::string& path, std::vector<std::function<bool()>> steps)
    {
        // Leaves only this helper when the photo has no cell; the checks after the call still run.
        ASSERT_NE(CellOf(path), nullptr) << path;
        // The steps must be in place before the right click: the menu and the dialogs hold the
        // call in loops of their own, and only the steps can end those.
        WhileModal modal(std::move(steps));
        m_window.RightClickCell(path);
        // Steps may still be open when the right click returns, so the wait goes on for up to 15
        // seconds; a step that keeps returning false ends up here.
        EXPECT_TRUE(browsertest::PumpUntil([] { return WhileModal::Done(); }, 15000)) << "a step was never taken";
    }
    static SYSTEMTIME LibraryDate(const std::string& path)
    {
        // The date is read from the record directly after Submit, with no pumping in between, so
        // the query has to be finished within that call. The reference keeps the record alive
        // until then.
        RecordRef query(new GetPhotoPhotoDate(path.c_str(), nullptr));
        DbManager::Instance()->Submit(query.Get(), nullptr, TRUE);
        return static_cast<GetPhotoPhotoDate*>(query.Get())->GetDate();
    }

    // The order matters: m_folder is built from m_temp, and m_scene and m_frame point into
    // m_window, so each must come after what it uses.
    uitest::PrivateRegistry m_registry;
    TempDir m_temp { "photo-commands" };
    const fs::path m_folder { m_temp.path() };
    browsertest::SceneWindow m_window;
    LumarcSceneBrowse* const m_scene { &m_window.scene };
    browsertest::RecordingFrame& m_frame { m_window.frame };
};

TEST_F(PhotoCommands, RenameFromTheMenuRenamesTheFileItsLibraryRowAndTheList)
{
    const std::string old = AddPhoto(m_folder, "IMG_0001.JPG");
    AddPhoto(m_folder, "other.jpg");
    // Kept to show afterwards that the row was moved to the new path, not deleted and made again
    // under another id.
    const int id = DbManager::Instance()->GetPhotoID(old.c_str(), TRUE);
    ASSERT_GT(id, 0);
    ShowFolder(m_folder, 2);
    ClickPhoto(old);
    RunFromPhotoMenu(old, {
        ChooseMenuEntry(ID_RENAME_PHOTO),
        InDialog("Rename the File", [](HWND dialog) {
            // The dialog offers the name without its extension. Nothing selects the text here, so
            // the dialog must open with it selected; otherwise typing would give more than
            // "Beach".
            EXPECT_EQ(ControlText(dialog, IDC_RENAME_NAME), "IMG_0001");
            lum::user::InjectCommittedText(U"Beach");
        }),
        [] {
            HWND dialog = modalsteps::ShownWindow("Rename the File");
            // Waits until the typed text has arrived in the field; OK pressed earlier would
            // confirm the old name.
            if (!dialog || ControlText(dialog, IDC_RENAME_NAME) != "Beach")
                return false;
            browsertest::SaveShot(dialog, "command-rename-dialog");
            uitest::ClickMiddle(GetDlgItem(dialog, IDOK));
            return true;
        },
    });
    // Only "Beach" was typed: the extension is kept, capitals included.
    const std::string renamed = (m_folder / "Beach.JPG").string();
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(DbManager::Instance()->GetPhotoID(renamed.c_str(), TRUE), id) << "the same row at the new path";
    // 0 is the answer for a path without a row.
    EXPECT_EQ(DbManager::Instance()->GetPhotoID(old.c_str(), TRUE), 0);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return CellOf(renamed) != nullptr; }, 5000))
        << "the folder's list shows the new name";
    // Still two: the new name took the old one's place and was not added beside it.
    EXPECT_EQ(List().Count(), 2);
    browsertest::Settle(300);
    browsertest::SaveShot(m_frame.m_hWnd, "command-rename-list");
}

TEST_F(PhotoCommands, AFolderRenamedFromTheListTakesItsPhotosLibraryRowsAlong)
{
    const fs::path trip = m_folder / "Trip";
    // A folder within the folder shows that rows further down follow too, not only those directly
    // inside.
    fs::create_directories(trip / "day 2");
    const std::string first = AddPhoto(trip, "a.jpg");
    const std::string second = AddPhoto(trip / "day 2", "b.jpg");
    const int firstId = DbManager::Instance()->GetPhotoID(first.c_str(), TRUE);
    const int secondId = DbManager::Instance()->GetPhotoID(second.c_str(), TRUE);
    ASSERT_GT(firstId, 0);
    ASSERT_GT(secondId, 0);
    // One cell, the folder "Trip"; the photos inside it are not listed at this level.
    ShowFolder(m_folder, 1);
    ClickPhoto(trip.string());
    std::string title;
    RunFromPhotoMenu(trip.string(), {
        ChooseMenuEntry(ID_RENAME_PHOTO),
        [&] {
            // The dialog is recognised by its name field and not by its title, because the title
            // is what this test wants to find out. It is kept and compared with the folder's own
            // resource text once the menu is done.
            HWND dialog = GetActiveWindow();
            if (!dialog || dialog == m_frame.m_hWnd || !GetDlgItem(dialog, IDC_RENAME_NAME))
                return false;
            title = uitest::WindowText(dialog);
            Retype(dialog, IDC_RENAME_NAME, "Holiday");
            return true;
        },
        [] {
            HWND dialog = GetActiveWindow();
            if (!dialog || ControlText(dialog, IDC_RENAME_NAME) != "Holiday")
                return false;
            uitest::ClickMiddle(GetDlgItem(dialog, IDOK));
            return true;
        },
    });
    CString folderTitle;
    folderTitle.LoadString(IDS_RENAME_FOLDER_TITLE);
    EXPECT_EQ(title, static_cast<LPCSTR>(folderTitle));
    const fs::path holiday = m_folder / "Holiday";
    ASSERT_TRUE(fs::is_directory(holiday));
    EXPECT_EQ(DbManager::Instance()->GetPhotoID((holiday / "a.jpg").c_str(), TRUE), firstId);
    EXPECT_EQ(DbManager::Instance()->GetPhotoID((holiday / "day 2" / "b.jpg").c_str(), TRUE), secondId);
    EXPECT_EQ(DbManager::Instance()->GetPhotoID(first.c_str(), TRUE), 0);
}

// The folder tree follows what the list's commands do to folders: a folder
// deleted, one made, and one another program made, once the location is
// refreshed. The user had opened the shown folder's branch in the tree.
TEST_F(PhotoCommands, TheFolderTreeFollowsFoldersDeletedMadeAndRefreshed)
{
    AddPhoto(m_folder, "a.jpg");
    const fs::path old = m_folder / "Old";
    fs::create_directories(old);
    // Two cells: the photo and the folder "Old".
    ShowFolder(m_folder, 2);
    UIShellFolderCtrl* tree = m_scene->GetShellTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->IsWindowVisible()) << "a folder location shows the folder tree";
    // What the user sees below the shown folder when they open its branch.
    const auto childShown = [&](const fs::path& child) {
        // The item is looked up anew for each question, since the tree may have been rebuilt.
        // Expanding it first makes the answer what a user would see; a shown folder missing from
        // the tree counts as not shown.
        HTREEITEM item = tree->FindPath(m_folder.c_str());
        if (!item)
            return false;
        tree->Expand(item, TVE_EXPAND);
        return tree->FindItemByPath(child.c_str()) != nullptr;
    };
    // Shows that the lookup can succeed at all; without this, the false expected after the delete
    // would prove nothing.
    ASSERT_TRUE(childShown(old));
    const auto fromBackgroundMenu = [&](std::vector<std::function<bool()>> steps) {
        WhileModal modal(std::move(steps));
        RECT client {};
        List().GetClientRect(&client);
        // The middle of the list just above its lower edge is clear of the few cells at the top,
        // so the background's menu opens and not a photo's.
        RightClick(List().m_hWnd, { client.right / 2, client.bottom - 12 });
        EXPECT_TRUE(browsertest::PumpUntil([] { return WhileModal::Done(); }, 15000)) << "a step was never taken";
    };

    ClickPhoto(old.string());
    std::string asked;
    RunFromPhotoMenu(old.string(), { ChooseMenuEntry(ID_DELETE_PHOTOS), modalsteps::AnswerBox("Move to Trash", IDOK, &asked) });
    EXPECT_NE(asked.find("Do you want to move the folder \"Old\" and everything in it to the trash?"), std::string::npos)
        << asked;
    ASSERT_FALSE(fs::exists(old));
    EXPECT_FALSE(childShown(old)) << "the deleted folder left the tree";

    const fs::path made = m_folder / "New Folder";
    fromBackgroundMenu({
        ChooseMenuEntry(ID_NEW_FOLDER),
        InDialog("New Folder", [](HWND dialog) {
            // The proposed name is accepted as it stands, so the folder made is "New Folder".
            EXPECT_EQ(ControlText(dialog, IDC_FOLDER_NAME), "New Folder");
            uitest::ClickMiddle(GetDlgItem(dialog, IDOK));
        }),
    });
    ASSERT_TRUE(fs::is_directory(made));
    EXPECT_TRUE(childShown(made)) << "the new folder is in the tree";

    const fs::path elsewhere = m_folder / "Made elsewhere";
    // Made on disk behind the scene's back, so the refresh below is what has to bring it into the
    // tree.
    fs::create_directories(elsewhere);
    fromBackgroundMenu({ ChooseMenuEntry(ID_REFRESH_LOCATION) });
    // Has to come before childShown, which expands the branch itself and would hide that the
    // refresh had closed it.
    EXPECT_NE(tree->FindItemByPath(elsewhere.c_str()), nullptr) << "the branch the user opened stays open";
    EXPECT_TRUE(childShown(elsewhere)) << "refreshing reads the tree again";
    EXPECT_EQ(m_scene->GetCurrentUri(), m_folder.string()) << "the location stays";
    browsertest::SaveShot(m_frame.m_hWnd, "command-folder-tree-follows");
}

// Another program removed the shown folder while the user typed the new
// folder's name: nothing is made (the removed folder is not made again
// around the new one) and the user is told.
TEST_F(PhotoCommands, ANewFolderIsNotMadeInAFolderRemovedWhileItsNameWasTyped)
{
    const fs::path trip = m_folder / "Trip";
    fs::create_directories(trip);
    AddPhoto(trip, "a.jpg");
    ShowFolder(trip, 1);
    std::string told;
    WhileModal modal({
        ChooseMenuEntry(ID_NEW_FOLDER),
        InDialog("New Folder", [&](HWND dialog) {
            // The folder disappears while the dialog is open, after the command has started and
            // before OK is pressed.
            fs::remove_all(trip);
            uitest::ClickMiddle(GetDlgItem(dialog, IDOK));
        }),
        [&] {
            HWND box = GetActiveWindow();
            // The message box is found by exclusion: an active, visible window that is neither the
            // main window nor the New Folder dialog, which may still be active for a moment after
            // its OK.
            if (!box || box == m_frame.m_hWnd || !IsWindowVisible(box) || box == modalsteps::ShownWindow("New Folder"))
                return false;
            // Joins the texts of all child windows, button captions included, so the message is
            // found whichever control holds it.
            for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                told += uitest::WindowText(child) + "|";
            // Posted, not sent: the step returns first and the box closes from its own loop.
            PostMessage(box, WM_COMMAND, IDOK, 0);
            return true;
        },
    });
    RECT client {};
    List().GetClientRect(&client);
    RightClick(List().m_hWnd, { client.right / 2, client.bottom - 12 });
    EXPECT_TRUE(browsertest::PumpUntil([] { return WhileModal::Done(); }, 15000)) << "a step was never taken";
    EXPECT_FALSE(fs::exists(trip)) << "the removed folder was made again";
    EXPECT_NE(told.find("cannot find the path"), std::string::npos) << told;
}

TEST_F(PhotoCommands, TheShootingDateReachesTheFilesTheLibraryAndTheCalendarBar)
{
    const std::string first = AddPhoto(m_folder, "a.jpg", "2004:05:01 10:00:00");
    const std::string second = AddPhoto(m_folder, "b.jpg", "2004:05:01 12:15:00");
    const std::string untouched = AddPhoto(m_folder, "c.jpg", "2004:05:02 09:00:00");
    ShowFolder(m_folder, 3);
    ClickPhoto(first);
    // With Control held the first photo stays chosen, so the command works on both; c.jpg is left
    // out on purpose.
    ClickPhoto(second, MK_CONTROL);
    // A year no other test's photo has, so that the bar's new year is this change's.
    const int year = 2090 + static_cast<int>(getpid() % 9);
    RunFromPhotoMenu(first, ShiftShootingDatesToYear(std::to_string(year), "command-date-confirmation"));
    const std::string yearText = std::to_string(year);
    // One shift applies to both photos, so they stay 2 hours 15 minutes apart: 10:00 and 12:15
    // keep their time, month and day, and only the year differs.
    EXPECT_EQ(std::string(TExifFile(first.c_str()).GetDateTime().GetString()), yearText + ":05:01 10:00:00");
    EXPECT_EQ(std::string(TExifFile(second.c_str()).GetDateTime().GetString()), yearText + ":05:01 12:15:00");
    EXPECT_EQ(std::string(TExifFile(untouched.c_str()).GetDateTime().GetString()), "2004:05:02 09:00:00");
    EXPECT_EQ(LibraryDate(first).wYear, year);
    EXPECT_EQ(LibraryDate(second).wYear, year);
    EXPECT_EQ(LibraryDate(untouched).wYear, 2004);

    // The library's new latest year reaches the calendar bar by the broadcast.
    CalendarBarWnd* bar = m_scene->GetCalendarBar();
    ASSERT_NE(bar, nullptr);
    // The bar follows after the command has ended, so the year is waited for and not read once.
    EXPECT_TRUE(browsertest::PumpUntil([&] {
        for (const auto& item : bar->GetItems())
            if (static_cast<CalendarBarItem*>(item.get())->GetYear() == year)
                return true;
        return false;
    })) << "the calendar bar lists " << year;
    m_scene->ShowCalendarPane();
    browsertest::Settle(300);
    browsertest::SaveShot(m_frame.m_hWnd, "command-date-calendar-bar");
}

// In a keyword location nothing of the list changes with the photo's date:
// the link bar still leads to the photo's new day once the date is changed.
TEST_F(PhotoCommands, TheLinkBarOfAKeywordLocationShowsTheChangedDate)
{
    const std::string photo = AddPhoto(m_folder, "harbour.jpg", "2004:05:01 10:00:00");
    DbManager* library = DbManager::Instance();
    const std::string name = "Link date " + std::to_string(getpid());
    // Keyword 1 stands for all photos: a library without keywords gives it first.
    int keyword = library->CreateKeyword(0, name.c_str());
    if (keyword == 1)
        keyword = library->CreateKeyword(0, (name + " again").c_str());
    // Stops before the navigation below: keyword 1 would list all photos and not just this one.
    ASSERT_GT(keyword, 1);
    std::string error;
    ASSERT_TRUE(library->AddKeywordToPhoto(photo.c_str(), keyword, error)) << error;
    m_scene->Navigate(("KEY://" + std::to_string(keyword)).c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1; }));
    browsertest::Settle(300);
    const auto dateLinks = [&] {
        std::string links;
        UILinkBar* bar = m_scene->GetLinkBar();
        for (int i = 0; bar && i < bar->GetItemCount(); ++i)
            if (bar->GetItem(i)->GetKind() == UILinkItem::kDate)
                links += bar->GetItem(i)->GetUri() + " ";
        return links;
    };
    ClickPhoto(photo);
    // The old date has to be there first, or the later wait for 2031 would not show a change.
    ASSERT_TRUE(browsertest::PumpUntil([&] { return dateLinks() == "CAL://2004/5/1 "; })) << dateLinks();

    RunFromPhotoMenu(photo, ShiftShootingDatesToYear("2031"));
    // The library is checked before the bar, so a failure tells whether the date was not stored or
    // the bar did not follow it.
    ASSERT_EQ(LibraryDate(photo).wYear, 2031);
    EXPECT_TRUE(browsertest::PumpUntil([&] { return dateLinks() == "CAL://2031/5/1 "; })) << dateLinks();
    browsertest::Settle(300);
    browsertest::SaveShot(m_frame.m_hWnd, "command-date-keyword-link-bar");
}

TEST_F(PhotoCommands, ThePropertiesDialogsShowTheClickedPhoto)
{
    const std::string path = AddPhoto(m_folder, "shot.jpg", "2004:05:01 10:00:00");
    AddPhoto(m_folder, "other.jpg");
    ShowFolder(m_folder, 2);
    ClickPhoto(path);
    std::string name;
    RunFromPhotoMenu(path, {
        ChooseMenuEntry(ID_FILE_INFORMATION),
        InDialog("File Properties", [&](HWND dialog) {
            // Read while the dialog is open, because its controls are gone once OK has closed it;
            // the comparison follows after the run.
            name = ControlText(dialog, IDC_INFO_NAME);
            browsertest::SaveShot(dialog, "command-file-properties");
            uitest::ClickMiddle(GetDlgItem(dialog, IDOK));
        }),
    });
    EXPECT_EQ(name, "shot.jpg");
    // Set inside the step, so it tells that the dialog with this title really came up.
    bool shown = false;
    RunFromPhotoMenu(path, {
        ChooseMenuEntry(ID_EXIF_INFORMATION),
        InDialog("Shooting Information", [&](HWND dialog) {
            shown = true;
            browsertest::SaveShot(dialog, "command-exif-properties");
            uitest::ClickMiddle(GetDlgItem(dialog, IDOK));
        }),
    });
    EXPECT_TRUE(shown);
}

TEST_F(PhotoCommands, AKeywordIsRenamedAndDeletedFromItsMenu)
{
    const std::string name = "Jetty " + std::to_string(getpid()); // a name no other test gives
    DbManager* library = DbManager::Instance();
    const int keyword = MakeKeyword(0, name);
    ASSERT_GT(keyword, 1);
    BrowserKeywordTree* tree = m_scene->GetKeywordTree();
    // The keyword was made directly in the library, so the tree is told of a change to make it
    // read the keywords again.
    tree->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return tree->FindById(keyword) != nullptr; }));
    const std::string uri = "KEY://" + std::to_string(keyword);
    m_scene->Navigate(uri.c_str(), TRUE, nullptr);
    ASSERT_EQ(tree->GetCurrentUri(), uri);

    CommandState state;
    // The facts come from the scene as it stands, so the keyword has to be the current location
    // before this is asked.
    ASSERT_TRUE(GetBrowseCommandState(ID_RENAME_KEYWORD, m_scene->GatherFacts(), state));
    EXPECT_TRUE(state.enabled) << "the menu bar offers the rename on the shown keyword";

    // Worked out anew at each use, since a changed library may move the row. Item rectangles are
    // in the tree's unscrolled coordinates: a row with its top at 200 in a tree scrolled by 50 is
    // clicked at 200 + 15 - 50 = 165. The keyword must be in the tree, as the item is used without
    // a check.
    auto rowOf = [&](int id) {
        TreeWndItem* item = tree->FindById(id);
        const CPoint scroll = tree->GetScrollPosition();
        return POINT { item->Rect().left + 60 - scroll.x, item->Rect().top + 15 - scroll.y };
    };
    const std::string renamed = "Port " + std::to_string(getpid());
    {
        // The braces end this run of steps before the next one begins.
        WhileModal modal({
            ChooseMenuEntry(ID_RENAME_KEYWORD),
            InDialog("Rename the Keyword", [&](HWND dialog) { Retype(dialog, IDC_RENAME_KEYWORD_NAME, renamed); }),
            [&] {
                HWND dialog = modalsteps::ShownWindow("Rename the Keyword");
                if (!dialog || ControlText(dialog, IDC_RENAME_KEYWORD_NAME) != renamed)
                    return false;
                uitest::ClickMiddle(GetDlgItem(dialog, IDOK));
                return true;
            },
        });
        RightClick(tree->m_hWnd, rowOf(keyword));
        ASSERT_TRUE(browsertest::PumpUntil([] { return WhileModal::Done(); }, 15000));
    }
    std::string stored;
    ASSERT_TRUE(library->GetKeywordName(keyword, stored, TRUE));
    EXPECT_EQ(stored, renamed);
    // The location names the keyword by its id, so renaming leaves it as it was.
    EXPECT_EQ(m_scene->GetCurrentUri(), uri);
    // The item is looked up on every try and may be missing for a while, as the tree can be read
    // again in the meantime.
    ASSERT_TRUE(browsertest::PumpUntil([&] {
        auto* item = tree->FindById(keyword);
        return item && std::string(item->GetName()) == renamed;
    })) << "the tree shows the new name";
    browsertest::Settle(300);
    browsertest::SaveShot(m_frame.m_hWnd, "command-keyword-renamed");

    // The keyword window's new button makes a keyword below the shown one and tells so.
    const std::string child = "Quay " + std::to_string(getpid());
    // The list of seen messages is shared by all uses, so it is emptied to let the count below
    // stand for this command only.
    modalsteps::MessageBoxWatch::Seen().clear();
    {
        WhileModal modal({
            InDialog("New Keyword", [&](HWND dialog) { Retype(dialog, IDC_KEYWORD_NAME, child); }),
            [&] {
                HWND dialog = modalsteps::ShownWindow("New Keyword");
                if (!dialog || ControlText(dialog, IDC_KEYWORD_NAME) != child)
                    return false;
                uitest::ClickMiddle(GetDlgItem(dialog, IDOK));
                return true;
            },
            [&] {
                HWND box = GetActiveWindow();
                // As long as the New Keyword dialog is up, the active window may be the dialog
                // itself; only after it has gone is another active window taken for the notice.
                if (!box || modalsteps::ShownWindow("New Keyword") || box == m_frame.m_hWnd)
                    return false;
                std::string text;
                for (HWND part = GetWindow(box, GW_CHILD); part; part = GetWindow(part, GW_HWNDNEXT))
                    text += uitest::WindowText(part) + "|";
                // No MessageBoxWatch exists in this block, so the step answers the box and records
                // its text itself.
                modalsteps::MessageBoxWatch::Seen().push_back(text);
                PostMessage(box, WM_COMMAND, IDOK, 0);
                return true;
            },
        });
        browsertest::Click(tree->m_hWnd, rowOf(keyword)); // the keyword the new one goes below
        ASSERT_EQ(tree->GetCurrentUri(), uri);
        browsertest::Click(m_scene->GetKeywordWindow()->GetNewButtonWindow(), POINT { 30, 16 });
        ASSERT_TRUE(browsertest::PumpUntil([] { return WhileModal::Done(); }, 15000));
    }
    ASSERT_EQ(modalsteps::MessageBoxWatch::Seen().size(), 1u);
    EXPECT_NE(modalsteps::MessageBoxWatch::Seen()[0].find(child), std::string::npos)
        << modalsteps::MessageBoxWatch::Seen()[0];
    // The new keyword's id is not known here, so it is searched by name, and only among the direct
    // children of the shown one. A parent without a child list yet means waiting on.
    ASSERT_TRUE(browsertest::PumpUntil([&] {
        KeywordBarItem* parent = tree->FindById(keyword);
        const TreeWndItem::ChildList* children = parent ? parent->GetChildren() : nullptr;
        if (!children)
            return false;
        for (const auto& item : *children)
            if (std::string(static_cast<KeywordBarItem*>(item.get())->GetName()) == child)
                return true;
        return false;
    })) << "the new keyword sits below the shown one";
    // Making the child may have changed the location; this puts it back on the keyword that is
    // deleted next.
    m_scene->Navigate(uri.c_str(), TRUE, nullptr);

    // Delete asks, then tells; the keyword is gone and the location moves on.
    modalsteps::MessageBoxWatch::Seen().clear();
    {
        // Answers the boxes that the delete opens and records them: first the question, which must
        // name the keyword, then the notice.
        modalsteps::MessageBoxWatch answers;
        WhileModal modal({ ChooseMenuEntry(ID_DELETE_KEYWORD) });
        RightClick(tree->m_hWnd, rowOf(keyword));
        ASSERT_TRUE(browsertest::PumpUntil([] { return modalsteps::MessageBoxWatch::Seen().size() >= 2; }));
    }
    EXPECT_NE(modalsteps::MessageBoxWatch::Seen()[0].find(renamed), std::string::npos)
        << modalsteps::MessageBoxWatch::Seen()[0];
    // The keyword counts as gone if the lookup fails or if it succeeds with an empty name.
    EXPECT_FALSE(library->GetKeywordName(keyword, stored, TRUE) && !stored.empty());
    EXPECT_NE(m_scene->GetCurrentUri(), uri);
    EXPECT_TRUE(browsertest::PumpUntil([&] { return tree->FindById(keyword) == nullptr; }));
}

// Deleting a keyword shows the keyword after it, a top keyword's as a
// sub-keyword's: the tree chooses it and the list shows its photos, although
// the library's change rebuilds the tree while the delete runs.
TEST_F(PhotoCommands, DeletingAKeywordShowsTheNextOneWithItsPhotos)
{
    DbManager* library = DbManager::Instance();
    const std::string tag = std::to_string(getpid());
    const int harbour = MakeKeyword(0, "Harbour " + tag);
    ASSERT_GT(harbour, 1);
    const std::string photo = AddPhoto(m_folder, "pier.jpg");
    BrowserKeywordTree* tree = m_scene->GetKeywordTree();
    std::vector<int> made;
    // The first round works on top keywords, the second on two below "Harbour", whose locations
    // carry the parent's id in front.
    for (const int parent : { 0, harbour }) {
        SCOPED_TRACE(parent ? "sub-keywords" : "top keywords");
        const std::string side = parent ? " below " : " on top ";
        // Pier A comes before Pier B both by name and by time of making, so B is the one after A
        // in either order.
        const int pierA = library->CreateKeyword(parent, ("Pier A" + side + tag).c_str());
        const int pierB = library->CreateKeyword(parent, ("Pier B" + side + tag).c_str());
        ASSERT_GT(pierB, 0);
        made.insert(made.end(), { pierA, pierB });
        std::string error;
        // Only Pier B gets the photo, so a list with one photo shows that B's list has replaced
        // A's empty one.
        ASSERT_TRUE(library->AddKeywordToPhoto(photo.c_str(), pierB, error)) << error;
        tree->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
        ASSERT_TRUE(browsertest::PumpUntil([&] { return tree->FindById(pierB) != nullptr; }));
        const std::string above = parent ? "KEY://" + std::to_string(parent) + "/" : "KEY://";
        const std::string uriA = above + std::to_string(pierA), uriB = above + std::to_string(pierB);
        m_scene->Navigate(uriA.c_str(), TRUE, nullptr);
        ASSERT_EQ(tree->GetCurrentUri(), uriA);
        browsertest::Settle(300);

        modalsteps::MessageBoxWatch::Seen().clear();
        {
            modalsteps::MessageBoxWatch answers; // the question, then the notice
            browsertest::Click(m_scene->GetKeywordWindow()->GetDeleteButtonWindow(), POINT { 30, 16 });
            ASSERT_TRUE(browsertest::PumpUntil([] { return modalsteps::MessageBoxWatch::Seen().size() >= 2; }));
        }
        // Both conditions are needed: a tree that is still loading may lack Pier A only because it
        // has not been read that far.
        ASSERT_TRUE(browsertest::PumpUntil([&] { return !tree->IsLoading() && tree->FindById(pierA) == nullptr; }));
        browsertest::Settle(300);
        EXPECT_EQ(m_scene->GetCurrentUri(), uriB);
        auto* chosen = static_cast<KeywordBarItem*>(tree->GetSelectedItem());
        EXPECT_NE(chosen, nullptr) << "the tree chooses the keyword shown";
        // The check before does not end the test, so a missing choice has to be caught here and
        // counts as keyword 0.
        EXPECT_EQ(chosen ? chosen->GetKeywordId() : 0, pierB);
        EXPECT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1; })) << "Pier B's photo is listed";
        browsertest::SaveShot(m_frame.m_hWnd, parent ? "command-keyword-deleted-next-below" : "command-keyword-deleted-next");
    }
    // Added last, so that the keywords below it are removed before their parent.
    made.push_back(harbour);
    for (const int id : made) {
        // Removes through the library what the test made. Pier A is in the list too, so that it is
        // removed even if the command left it behind.
        RecordRef<ADODBAccessor> gone(new DeleteKeywordListRecordByKeywordID(nullptr, id));
        library->Submit(gone.Get(), nullptr, TRUE);
    }
}

// A keyword the library cannot delete (its disk is full: the process may write
// no file beyond a few bytes) is not told as deleted: the user hears that it
// stays, and it stays shown with its photo.
TEST_F(PhotoCommands, AKeywordTheLibraryCannotDeleteIsToldAndStaysShown)
{
    DbManager* library = DbManager::Instance();
    const std::string tag = std::to_string(getpid());
    const int keyword = MakeKeyword(0, "Lighthouse " + tag);
    ASSERT_GT(keyword, 1);
    const std::string photo = AddPhoto(m_folder, "lamp.jpg");
    std::string error;
    ASSERT_TRUE(library->AddKeywordToPhoto(photo.c_str(), keyword, error)) << error;
    BrowserKeywordTree* tree = m_scene->GetKeywordTree();
    tree->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return tree->FindById(keyword) != nullptr; }));
    const std::string uri = "KEY://" + std::to_string(keyword);
    m_scene->Navigate(uri.c_str(), TRUE, nullptr);
    ASSERT_EQ(tree->GetCurrentUri(), uri);
    // The photo is listed before the attempt, so finding it afterwards means that it stayed.
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1; }));

    modalsteps::MessageBoxWatch::Seen().clear();
    {
        // Holds only within these braces, so the pictures, lookups and clean-up after them can
        // write again. It is made before the watch and therefore outlasts it, covering both boxes.
        lum::test::FileSizeLimit full(64);
        modalsteps::MessageBoxWatch answers; // the question, then the outcome
        browsertest::Click(m_scene->GetKeywordWindow()->GetDeleteButtonWindow(), POINT { 30, 16 });
        ASSERT_TRUE(browsertest::PumpUntil([] { return modalsteps::MessageBoxWatch::Seen().size() >= 2; }, 60000));
    }
    // Entry 0 is the question and entry 1 the outcome; the wait above made sure that both are
    // there.
    const std::string told = modalsteps::MessageBoxWatch::Seen()[1];
    // The two checks do not get in each other's way: "could not be deleted" does not contain "was
    // deleted".
    EXPECT_EQ(told.find("was deleted"), std::string::npos) << told;
    EXPECT_NE(told.find("could not be deleted"), std::string::npos) << told;
    std::string stored;
    EXPECT_TRUE(library->GetKeywordName(keyword, stored, TRUE) && !stored.empty()) << "the keyword is kept";
    browsertest::Settle(300);
    EXPECT_EQ(m_scene->GetCurrentUri(), uri) << "the keyword stays shown";
    EXPECT_NE(tree->FindById(keyword), nullptr);
    EXPECT_EQ(List().Count(), 1) << "with its photo";

    // With the limit lifted the keyword can be removed, so it does not stay behind for other
    // tests.
    RecordRef<ADODBAccessor> gone(new DeleteKeywordListRecordByKeywordID(nullptr, keyword));
    library->Submit(gone.Get(), nullptr, TRUE);
}

} // namespace
