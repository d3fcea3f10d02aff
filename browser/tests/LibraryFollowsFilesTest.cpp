// The library holds exactly the photos on disk after each file operation the
// browser performs in the library's folders, driven as a person does: copy,
// cut and paste from the menus, a drag onto the folder tree, a rename of a
// photo and of a folder, a delete. Moved photos keep their rows and keywords.
#include "browser/LumarcSceneBrowse.h"

#include "BrowseSceneFixture.h"
#include "BrowserTestSupport.h"
#include "browser/KeywordBarWnd.h"
#include "browser/UILinkBar.h"
#include "browser/UIShellFolderCtrl.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "photodb/FolderRecords.h"
#include "photodb/LinkRecords.h"
#include "photodb/PhotoRecords.h"
#include "photodb/RecordRef.h"
#include "render/RenderCell.h"
#include "render/WrapCore.h"
#include "render/WrapCoreList.h"
#include "resources/browser_ids.h"
#include "resources/browser_trees_ids.h"
#include "uikit/tests/ModalSteps.h"
#include "uikit/tests/UiTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using modalsteps::WhileModal;

class LibraryFollowsFiles : public browsertest::BrowseSceneFixture {
protected:
    LibraryFollowsFiles() : BrowseSceneFixture("library-follows") { }

    void SetUp() override
    {
        BrowseSceneFixture::SetUp();
        m_trip = m_folder / "Trip";
        m_beach = m_folder / "Beach";
        for (const std::string& folder : { m_trip, m_beach }) {
            fs::create_directories(folder);
            RecordRef registration(new CreateRegisterFolderRecor(nullptr, folder.c_str(), FALSE));
            ASSERT_TRUE(Library().Submit(registration.Get(), nullptr, TRUE));
        }
        m_keyword = Library().CreateKeyword(0, ("Trip " + m_folder.path()).c_str());
        m_left.Add(m_keyword);
        ASSERT_GT(m_keyword, 0);
        for (int i = 1; i <= 3; ++i) {
            const std::string path = m_trip + "/trip" + std::to_string(i) + ".jpg";
            ASSERT_TRUE(browsertest::WriteJpeg(path, 320, 240, static_cast<BYTE>(40 + 60 * i)));
            ASSERT_TRUE(Library().AddPhotoFile(path.c_str()));
            RecordRef link(new CreatePhotoKeyword(nullptr, path.c_str(), m_keyword));
            ASSERT_TRUE(Library().Submit(link.Get(), nullptr, TRUE));
            m_ids[path] = Library().GetPhotoID(path.c_str(), TRUE);
        }
    }

    static DbManager& Library() { return *DbManager::Instance(); }

    std::map<std::string, int> Rows()
    {
        RecordRef<GetPhotosAtPath> query(new GetPhotosAtPath(m_folder.path()));
        EXPECT_TRUE(Library().Submit(query.Get(), nullptr, TRUE));
        std::map<std::string, int> rows;
        for (const GetPhotosAtPath::Row& row : query->GetRows())
            rows[row.FullPath] = row.PhotoID;
        return rows;
    }
    std::vector<std::string> Registered()
    {
        std::vector<RegisteredFolderRow> rows;
        Library().GetRegisteredFolders(rows);
        std::vector<std::string> paths;
        for (const RegisteredFolderRow& row : rows)
            if (row.FolderPath.rfind(m_folder.path(), 0) == 0)
                paths.push_back(row.FolderPath);
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    // Every photo of a registered folder has a row, every row a photo.
    void ExpectLibraryIsTheDisk(const char* after)
    {
        SCOPED_TRACE(after);
        const std::map<std::string, int> rows = Rows();
        std::set<std::string> onDisk;
        for (const std::string& folder : Registered())
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                if (entry.is_regular_file())
                    onDisk.insert(entry.path().string());
        std::set<std::string> inLibrary;
        for (const auto& [path, id] : rows)
            inLibrary.insert(path);
        EXPECT_EQ(inLibrary, onDisk);
    }
    // The photo's row, with its keyword, is the one it had at `was`.
    void ExpectMovedRow(const std::string& was, const std::string& now)
    {
        EXPECT_EQ(Library().GetPhotoID(now.c_str(), TRUE), m_ids[was]) << was << " -> " << now;
        EXPECT_EQ(Library().GetPhotoID(was.c_str(), TRUE), 0) << was;
        RecordRef<GetPhotoKeyword> keywords(new GetPhotoKeyword(now.c_str(), nullptr));
        ASSERT_TRUE(Library().Submit(keywords.Get(), nullptr, TRUE));
        ASSERT_NE(keywords->GetKeywords(), nullptr) << now;
        EXPECT_EQ(keywords->GetKeywords()->size(), 1u) << now;
    }

    void Show(const std::string& folder, int count)
    {
        m_scene->Navigate(folder.c_str(), TRUE, nullptr);
        ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == count; })) << folder;
        browsertest::Settle(300);
    }
    RenderCell* CellOf(const std::string& path)
    {
        for (RenderCell* cell : List().GetCells())
            if (cell->GetPath() && path == cell->GetPath())
                return cell;
        return nullptr;
    }
    POINT MiddleOf(const std::string& path)
    {
        RenderCell* cell = CellOf(path);
        EXPECT_NE(cell, nullptr) << path;
        if (!cell)
            return { 0, 0 };
        const RECT& rect = *cell->GetHitRect();
        return { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    }
    // A right click at the point of the list, and the steps (the menu's
    // entry first) taken in whatever loop follows.
    void FromMenuAt(POINT client, std::vector<std::function<bool()>> steps)
    {
        WhileModal modal(std::move(steps));
        const POINT at = browsertest::ToScreen(List().m_hWnd, client);
        lum::user::InjectMouse(WM_MOUSEMOVE, at, 0);
        lum::user::InjectMouse(WM_RBUTTONDOWN, at, MK_RBUTTON);
        lum::user::InjectMouse(WM_RBUTTONUP, at, 0);
        lum::user::PumpUntilIdle();
        EXPECT_TRUE(browsertest::PumpUntil([] { return WhileModal::Done(); }, 15000)) << "a step was never taken";
        lum::user::PumpUntilIdle();
    }
    void OnPhoto(const std::string& path, UINT command)
    {
        browsertest::Click(List().m_hWnd, MiddleOf(path));
        FromMenuAt(MiddleOf(path), { modalsteps::ChooseMenuEntry(command) });
    }
    POINT BesideTheCells()
    {
        RECT client {};
        List().GetClientRect(&client);
        return { client.right / 2, client.bottom - 12 };
    }
    // The rename dialog opened on the item, the name typed, OK; `then`:
    // steps taken after it.
    void Rename(const std::string& path, const char* name, std::vector<std::function<bool()>> then = {})
    {
        browsertest::Click(List().m_hWnd, MiddleOf(path));
        std::vector<std::function<bool()>> steps {
            modalsteps::ChooseMenuEntry(ID_RENAME_PHOTO),
            [&] {
                HWND dialog = GetActiveWindow();
                if (!dialog || !GetDlgItem(dialog, IDC_RENAME_NAME))
                    return false;
                SetFocus(GetDlgItem(dialog, IDC_RENAME_NAME));
                SendDlgItemMessage(dialog, IDC_RENAME_NAME, EM_SETSEL, 0, -1);
                const std::string typed = name;
                lum::user::InjectCommittedText(std::u32string(typed.begin(), typed.end()));
                return true;
            },
            [&] {
                HWND dialog = GetActiveWindow();
                if (!dialog || uitest::WindowText(GetDlgItem(dialog, IDC_RENAME_NAME)) != name)
                    return false;
                uitest::ClickMiddle(GetDlgItem(dialog, IDOK));
                return true;
            },
        };
        steps.insert(steps.end(), then.begin(), then.end());
        FromMenuAt(MiddleOf(path), std::move(steps));
    }
    // Presses on the photo, drags it past the drag distance and across onto
    // the folder's item in the folder tree, and lets go there.
    void DragOntoTreeFolder(const std::string& path, const std::string& folder)
    {
        UIShellFolderCtrl* tree = m_scene->GetShellTree();
        ASSERT_TRUE(tree && tree->IsWindowVisible()) << "the folder pane shows";
        HTREEITEM item = tree->FindPath(folder.c_str());
        ASSERT_NE(item, nullptr) << folder;
        tree->EnsureVisible(item);
        lum::user::PumpUntilIdle();
        CRect label;
        ASSERT_TRUE(tree->GetItemRect(item, &label, TRUE));
        const POINT target = browsertest::ToScreen(tree->m_hWnd, { label.left + 6, (label.top + label.bottom) / 2 });
        const POINT start = browsertest::ToScreen(List().m_hWnd, MiddleOf(path));
        WhileModal drag({
            [&] { lum::user::InjectMouse(WM_MOUSEMOVE, { (start.x + target.x) / 2, (start.y + target.y) / 2 }, MK_LBUTTON); return true; },
            [&] { lum::user::InjectMouse(WM_MOUSEMOVE, { target.x + 2, target.y }, MK_LBUTTON); return true; },
            [&] { lum::user::InjectMouse(WM_MOUSEMOVE, target, MK_LBUTTON); return true; },
            [&] { browsertest::SaveShot(m_frame.m_hWnd, "library-follows-drag"); return true; },
            [&] { lum::user::InjectMouse(WM_LBUTTONUP, target, 0); return true; },
        });
        lum::user::InjectMouse(WM_MOUSEMOVE, start, 0);
        lum::user::InjectMouse(WM_LBUTTONDOWN, start, MK_LBUTTON);
        lum::user::PumpUntilIdle();
        lum::user::InjectMouse(WM_MOUSEMOVE, { start.x + 14, start.y + 14 }, MK_LBUTTON);
        EXPECT_TRUE(browsertest::PumpUntil([] { return WhileModal::Done(); }, 10000)) << "the drag never ended";
        lum::user::PumpUntilIdle();
    }

    // The names of the cells in the list's order.
    std::vector<std::string> Order()
    {
        std::vector<std::string> names;
        for (RenderCell* cell : List().GetCells())
            names.push_back(fs::path(cell->GetPath() ? cell->GetPath() : "").filename().string());
        return names;
    }

    std::string m_trip;
    std::string m_beach;
    int m_keyword { 0 };
    browsertest::KeywordsGoAgain m_left;
    std::map<std::string, int> m_ids;
};

} // namespace

TEST_F(LibraryFollowsFiles, EachFileOperationOfTheBrowserLeavesTheLibraryAsTheDisk)
{
    const std::string trip1 = m_trip + "/trip1.jpg";
    const std::string trip2 = m_trip + "/trip2.jpg";
    const std::string trip3 = m_trip + "/trip3.jpg";
    ExpectLibraryIsTheDisk("nothing done");

    // Copy and paste: the copy in a folder of the library is a photo of it.
    Show(m_trip, 3);
    OnPhoto(trip1, ID_BROWSE_COPY);
    Show(m_beach, 0);
    FromMenuAt(BesideTheCells(), { modalsteps::ChooseMenuEntry(ID_BROWSE_PASTE) });
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1; }, 5000));
    EXPECT_GT(Library().GetPhotoID((m_beach + "/trip1.jpg").c_str(), TRUE), 0) << "the copy has a row";
    EXPECT_EQ(Library().GetPhotoID(trip1.c_str(), TRUE), m_ids[trip1]) << "the original keeps its own";
    ExpectLibraryIsTheDisk("copy and paste");

    // Cut and paste: the photo's row goes with it.
    Show(m_trip, 3);
    OnPhoto(trip2, ID_BROWSE_CUT);
    Show(m_beach, 1);
    FromMenuAt(BesideTheCells(), { modalsteps::ChooseMenuEntry(ID_BROWSE_PASTE) });
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 2; }, 5000));
    ASSERT_FALSE(fs::exists(trip2));
    ExpectMovedRow(trip2, m_beach + "/trip2.jpg");
    ExpectLibraryIsTheDisk("cut and paste");

    // A drag onto a folder of the folder tree moves the photo, and its row.
    Show(m_trip, 2);
    DragOntoTreeFolder(trip3, m_beach);
    ASSERT_TRUE(fs::exists(m_beach + "/trip3.jpg")) << "the drag moved the photo";
    ExpectMovedRow(trip3, m_beach + "/trip3.jpg");
    ExpectLibraryIsTheDisk("a drag onto the folder tree");

    // A photo renamed.
    Show(m_beach, 3);
    Rename(m_beach + "/trip2.jpg", "Sea");
    ASSERT_TRUE(fs::exists(m_beach + "/Sea.jpg"));
    ExpectMovedRow(trip2, m_beach + "/Sea.jpg");
    ExpectLibraryIsTheDisk("a photo renamed");

    // The library's folder renamed: its registration follows it (at every row
    // that registers it), and so do its photos' rows.
    Show(m_folder.path(), 2);
    Rename(m_beach, "Shore");
    const std::string shore = m_folder / "Shore";
    ASSERT_TRUE(fs::is_directory(shore));
    EXPECT_EQ(Registered(), (std::vector<std::string> { shore, m_trip }));
    ExpectMovedRow(trip2, shore + "/Sea.jpg");
    ExpectMovedRow(trip3, shore + "/trip3.jpg");
    ExpectLibraryIsTheDisk("a folder renamed");

    // Deleted.
    Show(shore, 3);
    browsertest::Click(List().m_hWnd, MiddleOf(shore + "/trip3.jpg"));
    FromMenuAt(MiddleOf(shore + "/trip3.jpg"),
               { modalsteps::ChooseMenuEntry(ID_DELETE_PHOTOS), modalsteps::AnswerBox("Move to Trash", IDOK) });
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 2; }, 5000));
    EXPECT_EQ(Library().GetPhotoID((shore + "/trip3.jpg").c_str(), TRUE), 0);
    ExpectLibraryIsTheDisk("a photo deleted");
    browsertest::Settle(400);
    browsertest::SaveShot(m_frame.m_hWnd, "library-follows-after");
}

TEST_F(LibraryFollowsFiles, RenamedAndPastedPhotosTakeTheirPlaceInTheOrder)
{
    // Sorted by name, as the browser starts.
    Show(m_trip, 3);
    ASSERT_EQ(Order(), (std::vector<std::string> { "trip1.jpg", "trip2.jpg", "trip3.jpg" }));
    Rename(m_trip + "/trip3.jpg", "trip0");
    EXPECT_TRUE(browsertest::PumpUntil([&] {
        return Order() == std::vector<std::string> { "trip0.jpg", "trip1.jpg", "trip2.jpg" };
    }, 5000)) << "the renamed photo stays at the end: " << ::testing::PrintToString(Order());
    browsertest::Settle(500);
    browsertest::SaveShot(m_frame.m_hWnd, "library-follows-renamed-in-order");

    for (const char* name : { "b.jpg", "d.jpg" })
        ASSERT_TRUE(browsertest::WriteJpeg(m_beach + "/" + name, 320, 240, 200));
    Show(m_trip, 3);
    OnPhoto(m_trip + "/trip1.jpg", ID_BROWSE_COPY);
    Show(m_beach, 2);
    FromMenuAt(BesideTheCells(), { modalsteps::ChooseMenuEntry(ID_BROWSE_PASTE) });
    EXPECT_TRUE(browsertest::PumpUntil([&] {
        return Order() == std::vector<std::string> { "b.jpg", "d.jpg", "trip1.jpg" } && List().Count() == 3;
    }, 5000)) << ::testing::PrintToString(Order());
    // A name that sorts between the two.
    const std::string c = m_trip + "/c.jpg";
    ASSERT_TRUE(browsertest::WriteJpeg(c, 320, 240, 120));
    Show(m_trip, 4);
    OnPhoto(c, ID_BROWSE_CUT);
    Show(m_beach, 3);
    FromMenuAt(BesideTheCells(), { modalsteps::ChooseMenuEntry(ID_BROWSE_PASTE) });
    EXPECT_TRUE(browsertest::PumpUntil([&] {
        return Order() == std::vector<std::string> { "b.jpg", "c.jpg", "d.jpg", "trip1.jpg" };
    }, 5000)) << "the pasted photo stays at the end: " << ::testing::PrintToString(Order());
    browsertest::Settle(500);
    browsertest::SaveShot(m_frame.m_hWnd, "library-follows-pasted-in-order");
}

// A photo renamed from the list is still the one chosen afterwards, and in
// sight where its new name sorts it, whether the folder's watcher or a new
// listing (a keyword's) brings it back.
TEST_F(LibraryFollowsFiles, ARenamedPhotoStaysSelectedAndInSight)
{
    // Enough photos after the trip's that the end of the list is out of view.
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "x%02d.jpg", i);
        ASSERT_TRUE(browsertest::WriteJpeg(m_trip + "/" + name, 320, 240, static_cast<BYTE>(5 * i)));
    }
    const struct {
        const char* where;
        std::string location;
        int count;
        const char* before;
        const char* name;
    } cases[] = {
        { "folder", m_trip, 43, "trip2.jpg", "zz" },
        { "keyword", "KEY://0/" + std::to_string(m_keyword), 3, "trip1.jpg", "trip9" },
    };
    for (const auto& place : cases) {
        SCOPED_TRACE(place.where);
        Show(place.location, place.count);
        const std::string renamed = m_trip + "/" + place.name + ".jpg";
        Rename(m_trip + "/" + place.before, place.name);
        const auto selectedOnly = [&] {
            WrapCoreList selected;
            List().GetSelectedItems(&selected);
            return selected.Count() == 1 && selected.At(0)->GetPath() && renamed == selected.At(0)->GetPath();
        };
        EXPECT_TRUE(browsertest::PumpUntil([&] { return CellOf(renamed) && selectedOnly(); }, 5000))
            << "the renamed photo is the one chosen";
        browsertest::Settle(300);
        EXPECT_TRUE(selectedOnly());
        RenderCell* cell = CellOf(renamed);
        ASSERT_NE(cell, nullptr);
        RECT client {};
        List().GetClientRect(&client);
        const CPoint scroll = List().GetScrollPosition();
        const RECT& at = *cell->GetItemRect();
        EXPECT_GE(at.top - scroll.y, client.top) << "in sight";
        EXPECT_LE(at.bottom - scroll.y, client.bottom) << "in sight";
        browsertest::SaveShot(m_frame.m_hWnd, std::string("library-follows-renamed-selected-") + place.where);
    }
}

TEST_F(LibraryFollowsFiles, AFolderRenamedFromTheListLeavesTheTreeOnTheListsFolder)
{
    Show(m_folder.path(), 2);
    UIShellFolderCtrl* tree = m_scene->GetShellTree();
    ASSERT_TRUE(tree && tree->IsWindowVisible()) << "the folder pane shows";
    const auto selected = [tree] { return tree->GetItemPath(tree->GetSelectedItem()); };
    ASSERT_EQ(selected(), m_folder.path()) << "the tree shows the list's folder";
    // Its folders are open in the tree, as a person opened them.
    tree->Expand(tree->GetSelectedItem(), TVE_EXPAND);
    ASSERT_NE(tree->FindItemByPath(m_trip.c_str()), nullptr);
    Rename(m_trip, "Holiday");
    ASSERT_TRUE(fs::is_directory(m_folder / "Holiday"));
    browsertest::Settle(300);
    EXPECT_EQ(selected(), m_folder.path()) << "the tree went elsewhere than the list";
    HTREEITEM renamed = tree->FindItemByPath((m_folder / "Holiday").c_str());
    ASSERT_NE(renamed, nullptr) << "the tree lists the renamed folder";
    EXPECT_EQ(tree->GetParentItem(renamed), tree->GetSelectedItem()) << "under the list's folder, still open";
    EXPECT_EQ(tree->FindItemByPath(m_trip.c_str()), nullptr) << "the old name is gone";
    browsertest::SaveShot(m_frame.m_hWnd, "library-follows-folder-renamed");
}

// What a file operation of the browser could not do is told, naming the photo
// and why, and the library stays as the disk: a rename onto a name that is
// taken, a paste into a folder that refuses writing; a paste onto a name that
// is taken is asked, and the answer kept.
TEST_F(LibraryFollowsFiles, WhatAFileOperationCouldNotDoIsToldAndTheLibraryStaysAsTheDisk)
{
    const std::string trip1 = m_trip + "/trip1.jpg";
    const std::string trip2 = m_trip + "/trip2.jpg";
    Show(m_trip, 3);
    std::string told;
    Rename(trip2, "trip1", { modalsteps::AnswerBox("Rename", IDOK, &told) });
    EXPECT_NE(told.find("\"trip2.jpg\" was not renamed: an item named \"trip1.jpg\" is already there."), std::string::npos)
        << told;
    EXPECT_EQ(Library().GetPhotoID(trip1.c_str(), TRUE), m_ids[trip1]);
    EXPECT_EQ(Library().GetPhotoID(trip2.c_str(), TRUE), m_ids[trip2]);
    ExpectLibraryIsTheDisk("a rename refused");

    OnPhoto(trip1, ID_BROWSE_COPY);
    Show(m_beach, 0);
    told.clear();
    {
        browsertest::ReadOnlyFolder readOnly(m_beach);
        if (!readOnly.Why().empty())
            GTEST_FAIL() << "no folder refuses writing without " << readOnly.Why();
        FromMenuAt(BesideTheCells(), { modalsteps::ChooseMenuEntry(ID_BROWSE_PASTE), modalsteps::AnswerBox("Copy", IDOK, &told) });
    }
    EXPECT_NE(told.find("\"trip1.jpg\" was not copied: the folder \"" + m_beach + "\" cannot be written."), std::string::npos)
        << told;
    EXPECT_FALSE(fs::exists(m_beach + "/trip1.jpg"));
    ExpectLibraryIsTheDisk("a paste refused");

    // Another photo of that name is there: kept, then replaced.
    const std::string there = m_beach + "/trip1.jpg";
    ASSERT_TRUE(browsertest::WriteJpeg(there, 200, 100, 10));
    ASSERT_TRUE(Library().AddPhotoFile(there.c_str()));
    const auto size = fs::file_size(there);
    ASSERT_NE(size, fs::file_size(trip1));
    Show(m_beach, 1);
    std::string asked;
    FromMenuAt(BesideTheCells(),
               { modalsteps::ChooseMenuEntry(ID_BROWSE_PASTE), modalsteps::AnswerBox("Replace File", IDNO, &asked) });
    EXPECT_NE(asked.find("already holds a file named \"trip1.jpg\""), std::string::npos) << asked;
    EXPECT_EQ(fs::file_size(there), size) << "skipped: the photo there stays";
    FromMenuAt(BesideTheCells(),
               { modalsteps::ChooseMenuEntry(ID_BROWSE_PASTE), modalsteps::AnswerBox("Replace File", IDYES, &asked) });
    EXPECT_EQ(fs::file_size(there), fs::file_size(trip1)) << "replaced by the copy";
    EXPECT_TRUE(fs::exists(trip1));
    EXPECT_GT(Library().GetPhotoID(there.c_str(), TRUE), 0);
    ExpectLibraryIsTheDisk("a paste replacing a photo");
}

// A photo cut and pasted where a folder of its name stands does not take the
// folder's place: the folder, and the photos in it, would be deleted for the
// one photo. Refused without a question, and told; nothing moves.
TEST_F(LibraryFollowsFiles, APastedPhotoNeverTakesThePlaceOfAFolderOfItsName)
{
    const std::string trip1 = m_trip + "/trip1.jpg";
    const std::string folder = m_beach + "/trip1.jpg";
    const std::string inside = folder + "/beach1.jpg";
    fs::create_directories(folder);
    ASSERT_TRUE(browsertest::WriteJpeg(inside, 320, 240, 90));
    Show(m_trip, 3);
    OnPhoto(trip1, ID_BROWSE_CUT);
    Show(m_beach, 1);
    bool replaceAsked = false;
    std::string told;
    FromMenuAt(BesideTheCells(),
               { modalsteps::ChooseMenuEntry(ID_BROWSE_PASTE), [&] {
                    HWND box = GetActiveWindow();
                    if (!box || !IsWindowVisible(box))
                        return false;
                    const std::string title = uitest::WindowText(box);
                    if (title == "Replace File") {
                        // Taken up as a person who took the folder for a photo.
                        replaceAsked = true;
                        PostMessage(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
                        return true;
                    }
                    if (title != "Move")
                        return false;
                    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                        told += uitest::WindowText(child) + "|";
                    PostMessage(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                    return true;
                } });
    browsertest::Settle(300);
    browsertest::SaveShot(m_frame.m_hWnd, "library-follows-photo-onto-folder");
    EXPECT_FALSE(replaceAsked) << "a folder was offered to be replaced by a photo";
    EXPECT_TRUE(fs::exists(inside)) << "the folder and its photo stay";
    EXPECT_TRUE(fs::exists(trip1)) << "the photo stays where it was";
    EXPECT_NE(told.find("\"trip1.jpg\" was not moved: \"" + m_beach + "\" already holds an item of that name."),
              std::string::npos)
        << told;
    EXPECT_EQ(Library().GetPhotoID(trip1.c_str(), TRUE), m_ids[trip1]);
    ExpectLibraryIsTheDisk("a photo refused onto a folder");
}

// A cut whose paste moved nothing (cancelled where its name is taken) is
// still on the clipboard to be pasted elsewhere; the paste that moves it
// ends the cut.
TEST_F(LibraryFollowsFiles, ACutThatAPasteDidNotMoveCanBePastedElsewhere)
{
    const std::string trip1 = m_trip + "/trip1.jpg";
    ASSERT_TRUE(browsertest::WriteJpeg(m_beach + "/trip1.jpg", 200, 100, 10));
    const std::string other = m_folder / "Other";
    fs::create_directories(other);
    Show(m_trip, 3);
    OnPhoto(trip1, ID_BROWSE_CUT);
    Show(m_beach, 1);
    FromMenuAt(BesideTheCells(),
               { modalsteps::ChooseMenuEntry(ID_BROWSE_PASTE), modalsteps::AnswerBox("Replace File", IDCANCEL) });
    ASSERT_TRUE(fs::exists(trip1)) << "cancelled: nothing moved";

    Show(other, 0);
    ASSERT_TRUE(List().GetFinder()->CanPaste()) << "the cut was forgotten after the cancelled paste";
    FromMenuAt(BesideTheCells(), { modalsteps::ChooseMenuEntry(ID_BROWSE_PASTE) });
    EXPECT_TRUE(browsertest::PumpUntil([&] { return fs::exists(other + "/trip1.jpg"); }, 5000));
    EXPECT_FALSE(fs::exists(trip1));
    ExpectMovedRow(trip1, other + "/trip1.jpg");
    EXPECT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1; }, 5000));
    browsertest::SaveShot(m_frame.m_hWnd, "library-follows-cut-pasted-elsewhere");
    EXPECT_FALSE(List().GetFinder()->CanPaste()) << "the paste that moved it ends the cut";
}

// The folder that holds the library, open while the program runs, is not
// renamed from the list: the library would be left behind where the program
// no longer finds it, and the next start would begin with an empty one. The
// user is told why; the library goes on as before.
TEST_F(LibraryFollowsFiles, TheFolderHoldingTheLibraryIsNotRenamedFromTheList)
{
    std::string library = Library().FileChangesFolder();
    ASSERT_GT(library.size(), 8u);
    library.resize(library.size() - std::string("-changes").size());
    const std::string folder = fs::path(library).parent_path().string();
    const std::string above = fs::path(folder).parent_path().string();
    const std::string renamed = above + "/Moved";
    // Should the rename happen, the library goes back for the tests after this one.
    struct PutBack {
        std::string from, to;
        ~PutBack()
        {
            std::error_code error;
            if (!fs::exists(to) && fs::exists(from))
                fs::rename(from, to, error);
        }
    } putBack { renamed, folder };

    m_scene->Navigate(above.c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return CellOf(folder) != nullptr; })) << folder;
    browsertest::Settle(300);
    std::string told;
    Rename(folder, "Moved", { modalsteps::AnswerBox("Rename", IDOK, &told) });
    const std::string name = fs::path(folder).filename().string();
    EXPECT_NE(told.find("\"" + name + "\" was not renamed: a file in it is in use."), std::string::npos) << told;
    EXPECT_TRUE(fs::exists(library)) << "the library stays where the program keeps it";
    EXPECT_FALSE(fs::exists(renamed));
    browsertest::SaveShot(m_frame.m_hWnd, "library-follows-library-folder");
    // The library takes changes as before.
    const std::string trip1 = m_trip + "/trip1.jpg";
    EXPECT_EQ(Library().GetPhotoID(trip1.c_str(), TRUE), m_ids[trip1]);
    ExpectLibraryIsTheDisk("the library's folder kept");
}

// In a keyword's location the scene's own dialog asks, and its "delete the
// files as well" box is the answer: the shell asks nothing more.
TEST_F(LibraryFollowsFiles, DeletingFilesFromAKeywordAsksOnlyTheScenesQuestion)
{
    const std::string trip1 = m_trip + "/trip1.jpg";
    m_scene->Navigate(("KEY://0/" + std::to_string(m_keyword)).c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 3; }));
    browsertest::Settle(300);
    UILinkBar& bar = *m_scene->GetLinkBar();
    const auto kinds = [&] {
        std::vector<int> out;
        for (int i = 0; i < bar.GetItemCount(); ++i)
            out.push_back(bar.GetItem(i)->GetKind());
        return out;
    };
    const std::vector<int> nothingChosen = kinds();
    bool askedAgain = false;
    browsertest::Click(List().m_hWnd, MiddleOf(trip1));
    ASSERT_TRUE(browsertest::PumpUntil([&] { return kinds() != nothingChosen; })) << "the bar tells of the photo chosen";
    FromMenuAt(MiddleOf(trip1),
               { modalsteps::ChooseMenuEntry(ID_DELETE_PHOTOS),
                 modalsteps::InDialog("Delete",
                                      [](HWND dialog) {
                                          uitest::ClickMiddle(GetDlgItem(dialog, IDC_CHECK_DELETE_FILES));
                                          uitest::ClickMiddle(GetDlgItem(dialog, IDOK));
                                      }),
                 // A while for a second question to come up; one that does is refused.
                 [&, ticks = 0]() mutable {
                     HWND box = GetActiveWindow();
                     if (box && uitest::WindowText(box) == "Move to Trash") {
                         askedAgain = true;
                         PostMessage(box, WM_COMMAND, IDCANCEL, 0);
                     }
                     return ++ticks > 20;
                 } });
    EXPECT_FALSE(askedAgain) << "the shell asked a second time";
    EXPECT_FALSE(fs::exists(trip1)) << "the file went to the trash";
    EXPECT_TRUE(browsertest::PumpUntil([&] { return kinds() == nothingChosen; }))
        << "the bar no longer tells of the photo deleted";
    EXPECT_EQ(Library().GetPhotoID(trip1.c_str(), TRUE), 0);
    ExpectLibraryIsTheDisk("a photo deleted from a keyword");
}

// Photos taken off a keyword (their files and library rows kept) leave the
// keyword's list at once: no watcher tells of it, the files not having
// changed. Cancel leaves the list and the photos chosen as they were.
TEST_F(LibraryFollowsFiles, PhotosTakenOffAKeywordLeaveItsList)
{
    const std::string trip1 = m_trip + "/trip1.jpg";
    const std::string trip2 = m_trip + "/trip2.jpg";
    // A keyword of its own: the first one a library makes stands for all photos.
    const int keyword = Library().CreateKeyword(0, ("Taken off " + m_folder.path()).c_str());
    m_left.Add(keyword);
    ASSERT_GT(keyword, 1);
    for (int i = 1; i <= 3; ++i) {
        RecordRef link(new CreatePhotoKeyword(nullptr, (m_trip + "/trip" + std::to_string(i) + ".jpg").c_str(), keyword));
        ASSERT_TRUE(Library().Submit(link.Get(), nullptr, TRUE));
    }
    m_scene->Navigate(("KEY://0/" + std::to_string(keyword)).c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 3; }));
    browsertest::Settle(300);
    const auto chosen = [&] {
        WrapCoreList all;
        List().GetSelectedAll(&all);
        return all.Count();
    };
    browsertest::Click(List().m_hWnd, MiddleOf(trip1));
    browsertest::Click(List().m_hWnd, MiddleOf(trip2), MK_CONTROL);
    lum::user::PumpUntilIdle();
    ASSERT_EQ(chosen(), 2);
    const auto answer = [&](int button) {
        FromMenuAt(MiddleOf(trip2), { modalsteps::ChooseMenuEntry(ID_DELETE_PHOTOS),
                                      modalsteps::InDialog("Delete", [button](HWND dialog) {
                                          uitest::ClickMiddle(GetDlgItem(dialog, button));
                                      }) });
    };
    answer(IDCANCEL);
    browsertest::Settle(300);
    EXPECT_EQ(List().Count(), 3);
    EXPECT_EQ(chosen(), 2) << "Cancel keeps the photos chosen";

    answer(IDOK);
    EXPECT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1; })) << "the two leave the keyword's list";
    browsertest::Settle(300);
    browsertest::SaveShot(m_frame.m_hWnd, "library-follows-taken-off-a-keyword");
    EXPECT_NE(CellOf(m_trip + "/trip3.jpg"), nullptr);
    for (const std::string& path : { trip1, trip2 }) {
        EXPECT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(Library().GetPhotoID(path.c_str(), TRUE), m_ids[path]) << path << " stays in the library";
    }
    RecordRef<GetPhotos> left(new GetPhotos(keyword, nullptr));
    ASSERT_TRUE(Library().Submit(left.Get(), nullptr, TRUE));
    EXPECT_EQ(left->GetPaths(), std::vector<std::string> { m_trip + "/trip3.jpg" });
    ExpectLibraryIsTheDisk("photos taken off a keyword");
}

// Another program put a folder (with a file of its own) in the place of a
// photo the keyword shows: deleting the photo with its file leaves that
// folder where it is, and the user is told.
TEST_F(LibraryFollowsFiles, DeletingFilesFromAKeywordLeavesAFolderPutInAPhotosPlace)
{
    const std::string trip1 = m_trip + "/trip1.jpg";
    m_scene->Navigate(("KEY://0/" + std::to_string(m_keyword)).c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 3; }));
    browsertest::Settle(300);
    const POINT photo = MiddleOf(trip1);
    fs::remove(trip1);
    fs::create_directory(trip1);
    std::ofstream(trip1 + "/notes.txt") << "kept";
    std::string told;
    browsertest::Click(List().m_hWnd, photo);
    FromMenuAt(photo, { modalsteps::ChooseMenuEntry(ID_DELETE_PHOTOS),
                        modalsteps::InDialog("Delete",
                                             [](HWND dialog) {
                                                 uitest::ClickMiddle(GetDlgItem(dialog, IDC_CHECK_DELETE_FILES));
                                                 uitest::ClickMiddle(GetDlgItem(dialog, IDOK));
                                             }),
                        [&, ticks = 0]() mutable {
                            HWND box = GetActiveWindow();
                            if (box && box != m_frame.m_hWnd && !GetDlgItem(box, IDC_CHECK_DELETE_FILES)) {
                                for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                                    told += uitest::WindowText(child) + "|";
                                PostMessage(box, WM_COMMAND, IDOK, 0);
                                return true;
                            }
                            return ++ticks > 40;
                        } });
    std::string kept;
    std::getline(std::ifstream(trip1 + "/notes.txt"), kept);
    EXPECT_EQ(kept, "kept") << "the folder and its file stay where they were";
    EXPECT_NE(told.find("no longer photos"), std::string::npos) << told;
    EXPECT_NE(told.find(trip1), std::string::npos) << told;
}

// A photo of the library that another program moved away still stands in its
// keyword, shown as missing (not as an empty cell), and keeps its row and
// keywords: moved back, it shows as the photo again.
TEST_F(LibraryFollowsFiles, APhotoMovedAwayByAnotherProgramShowsAsMissingUntilItIsBack)
{
    const std::string trip2 = m_trip + "/trip2.jpg";
    const std::string away = m_folder / "away.jpg";
    fs::rename(trip2, away);
    m_scene->Navigate(("KEY://0/" + std::to_string(m_keyword)).c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 3; })) << "still one of the keyword's photos";
    const auto picture = [&] { // the cell's picture once it is made, else null
        RenderCell* cell = CellOf(trip2);
        return cell && cell->GetItem() ? cell->GetItem()->GetThumbnail() : nullptr;
    };
    ASSERT_TRUE(browsertest::PumpUntil([&] { return picture() != nullptr; })) << "the cell shows something";
    browsertest::Settle(300);
    browsertest::SaveShot(m_frame.m_hWnd, "library-photo-missing");
    {
        const std::shared_ptr<const TImage> shown = picture();
        // Not the white of an empty cell: a grey plate with words on it.
        std::set<int> shades;
        for (LONG y = 0; y < shown->GetHeight(); ++y)
            for (LONG x = 0; x < shown->GetWidth(); ++x) {
                const BYTE* p = shown->GetLine(y) + x * 3;
                shades.insert((p[0] + p[1] + p[2]) / 3);
            }
        EXPECT_EQ(shades.count(255), 0u) << "no white left";
        EXPECT_GT(shades.size(), 3u) << "more than a plain plate";
        EXPECT_LT(*shades.begin(), 128) << "dark words";
    }
    EXPECT_EQ(Library().GetPhotoID(trip2.c_str(), TRUE), m_ids[trip2]) << "its row stays";

    fs::rename(away, trip2);
    m_scene->RunCommand(ID_REFRESH_LOCATION);
    ASSERT_TRUE(browsertest::PumpUntil([&] {
        const std::shared_ptr<const TImage> shown = picture();
        if (!shown)
            return false;
        // The photo's own colour in the middle: blue 160 over half-way gradients.
        const BYTE* p = shown->GetLine(shown->GetHeight() / 2) + shown->GetWidth() / 2 * 3;
        return std::abs(p[0] - 160) < 30 && std::abs(p[1] - 128) < 30 && std::abs(p[2] - 128) < 30;
    })) << "the photo shows again";
    RecordRef<GetPhotos> photos(new GetPhotos(m_keyword, nullptr));
    ASSERT_TRUE(Library().Submit(photos.Get(), nullptr, TRUE));
    EXPECT_EQ(std::count(photos->GetPaths().begin(), photos->GetPaths().end(), trip2), 1) << "with its keyword";
}

// A folder of the library renamed by another program (a file manager, `mv`)
// while the program runs: its keyword, opened next, shows the photos from
// the folder's new name, not as missing, and the rows keep their keywords
// and registration under it.
TEST_F(LibraryFollowsFiles, AFolderRenamedByAnotherProgramKeepsItsPhotosUnderItsKeyword)
{
    Show("KEY://0/" + std::to_string(m_keyword), 3);
    const std::string renamed = m_folder / "Trip \xE2\x86\x92 2024";
    fs::rename(m_trip, renamed);
    m_scene->RunCommand(ID_REFRESH_LOCATION);
    ASSERT_TRUE(browsertest::PumpUntil([&] {
        return List().Count() == 3 && CellOf(renamed + "/trip1.jpg") && CellOf(renamed + "/trip3.jpg");
    })) << "the keyword's photos under the folder's new name";
    browsertest::Settle(300);
    browsertest::SaveShot(m_frame.m_hWnd, "library-folder-renamed-elsewhere");
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "/trip" + std::to_string(i) + ".jpg";
        ExpectMovedRow(m_trip + name, renamed + name);
    }
    EXPECT_EQ(Registered(), (std::vector<std::string> { m_beach, renamed }));
}

// Photos dragged over a side tree mark the item under the pointer as the
// place they would go, painted while the drag runs, and the mark goes with
// the drag: over a keyword of the keyword tree and over a folder of the
// folder tree (the drag is called off with Escape there).
TEST_F(LibraryFollowsFiles, PhotosDraggedOverTheSideTreesMarkTheItemUnderThePointer)
{
    const int other = Library().CreateKeyword(0, ("Harbour " + m_folder.path()).c_str());
    const browsertest::KeywordsGoAgain left { other };
    ASSERT_GT(other, 0);
    BrowserKeywordTree* keywords = m_scene->GetKeywordTree();
    keywords->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    m_scene->Navigate(("KEY://" + std::to_string(m_keyword)).c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 3 && keywords->FindById(other); }));
    ASSERT_TRUE(keywords->IsWindowVisible());
    browsertest::Settle(300);

    struct Tree {
        const char* name;
        HWND window;
        std::function<RECT()> row; // the target's row, client coordinates
        std::function<bool()> marked;
    };
    UIShellFolderCtrl* folders = m_scene->GetShellTree();
    HTREEITEM beach = nullptr;
    const Tree keywordTree {
        "keyword tree", keywords->m_hWnd,
        [&] {
            TreeWndItem* item = keywords->FindById(other);
            const CPoint scroll = keywords->GetScrollPosition();
            RECT row = item->Rect();
            OffsetRect(&row, -scroll.x, -scroll.y);
            return row;
        },
        [&] { return keywords->GetHotItem() == keywords->FindById(other); },
    };
    const Tree folderTree {
        "folder tree", folders->m_hWnd,
        [&] {
            CRect label;
            folders->GetItemRect(beach, &label, TRUE);
            return RECT(label);
        },
        [&] { return beach && folders->GetDropHilightItem() == beach; },
    };

    for (const Tree* tree : { &keywordTree, &folderTree }) {
        SCOPED_TRACE(tree->name);
        if (tree == &folderTree) {
            Show(m_trip, 3);
            ASSERT_TRUE(folders->IsWindowVisible());
            beach = folders->FindPath(m_beach.c_str());
            ASSERT_NE(beach, nullptr);
            folders->EnsureVisible(beach);
            browsertest::Settle(200);
        }
        const RECT row = tree->row();
        const POINT inRow { row.left + std::min<LONG>(40, (row.right - row.left) / 2), (row.top + row.bottom) / 2 };
        const lum::user::WindowPixels before = lum::user::GrabWindowPixels(tree->window);
        const auto rowChanged = [&] {
            const lum::user::WindowPixels now = lum::user::GrabWindowPixels(tree->window);
            int changed = 0;
            for (int y = std::max(0, int(row.top)); y < std::min(int(row.bottom), now.height); ++y)
                for (int x = std::max(0, int(row.left)); x < std::min(int(row.right), now.width); ++x)
                    changed += now.At(x, y) != before.At(x, y);
            return changed;
        };
        bool markedDuringDrag = false;
        int paintedDuringDrag = 0;
        const POINT start = browsertest::ToScreen(List().m_hWnd, MiddleOf(m_trip + "/trip1.jpg"));
        const POINT target = browsertest::ToScreen(tree->window, inRow);
        WhileModal drag({
            [&] { lum::user::InjectMouse(WM_MOUSEMOVE, { (start.x + target.x) / 2, (start.y + target.y) / 2 }, MK_LBUTTON); return true; },
            [&] { lum::user::InjectMouse(WM_MOUSEMOVE, { target.x + 2, target.y }, MK_LBUTTON); return true; },
            [&] { lum::user::InjectMouse(WM_MOUSEMOVE, target, MK_LBUTTON); return true; },
            [rested = 0]() mutable { return ++rested > 3; },
            [&] {
                // Looked at after the pointer rested a moment, as a person looks.
                markedDuringDrag = tree->marked();
                paintedDuringDrag = rowChanged();
                browsertest::SaveShot(m_frame.m_hWnd, std::string("drag-over-") + (tree == &folderTree ? "folders" : "keywords"));
                return true;
            },
            [&] {
                lum::user::InjectKey(VK_ESCAPE, true);
                lum::user::InjectKey(VK_ESCAPE, false);
                return true;
            },
        });
        lum::user::InjectMouse(WM_MOUSEMOVE, start, 0);
        lum::user::InjectMouse(WM_LBUTTONDOWN, start, MK_LBUTTON);
        lum::user::PumpUntilIdle();
        lum::user::InjectMouse(WM_MOUSEMOVE, { start.x + 14, start.y + 14 }, MK_LBUTTON);
        ASSERT_TRUE(browsertest::PumpUntil([] { return WhileModal::Done(); }, 10000)) << "the drag never ended";
        lum::user::InjectMouse(WM_LBUTTONUP, target, 0);
        lum::user::PumpUntilIdle();
        EXPECT_TRUE(markedDuringDrag) << "the item under the pointer is not the drag's mark";
        EXPECT_GT(paintedDuringDrag, (row.right - row.left) * 2) << "the mark was not painted while the drag ran";
        EXPECT_FALSE(tree->marked()) << "the mark stays after the drag";
        EXPECT_TRUE(fs::exists(m_trip + "/trip1.jpg")) << "a drag called off moves nothing";
    }
}
