// The device and network tree as the user meets it: the online albums' root
// with its sign-in, albums and menus (against the tests' own client core),
// and a real minidlna server in a network of the test's own appearing under
// the network root, its folders listed on a click and its leaving removing
// it; dropped files on a media-server folder.
#include "BrowserTestSupport.h"
#include "uikit/tests/ModalSteps.h"
#include "SceneWindow.h"

#include "online/tests/FakeGPCore.h"
#include "online/tests/OnlineTestSupport.h"
#include "uikit/tests/MenuTestUtil.h"
#include "uikit/tests/DialogLayoutCheck.h"
#include "uikit/tests/DialogsTestUtil.h"
#include "uikit/tests/UiTest.h"

#include "appframe/LumarchiveSceneManager.h"
#include "appshared/NavigationHistory.h"
#include "browserview/LumarcSceneViewer.h"
#include "browser/LumarcSceneBrowse.h"
#include "browser/UICategoryBar.h"
#include "browser/UIThumbnailListWnd.h"
#include "render/DataCacheManager.h"
#include "render/RenderCell.h"
#include "render/WrapCore.h"
#include "browser/online/MediaFolderDialogs.h"
#include "browser/online/UITreeCtrlDirPeriBrowseFiles.h"
#include "online/MediaNodes.h"
#include "resources/browser_ids.h"
#include "online/AlbumUploadDlg.h"
#include "online/GlimmerpostService.h"
#include "online/VespraManager.h"
#include "media_servers.h"
#include "render/ShellDropBlocks.h"
#include "resources/online_ids.h"
#include "resources/resource.h"
#include "resources/viewer_ids.h"

#include "afxole.h"
#include "env/AppEnv.h"
#include "test_wait.h"
#include "env/Mutex.h"
#include "env/PrivateMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace {

class TreeApp : public CWinApp {
public:
    int DoMessageBox(LPCSTR prompt, UINT type, UINT help) override
    {
        shown.push_back(prompt);
        if (auto once = std::exchange(whileShown, nullptr))
            once();
        return realBoxes ? CWinApp::DoMessageBox(prompt, type, help) : answer;
    }
    std::vector<std::string> shown;
    // Runs while the next message is shown, before the user answers it.
    std::function<void()> whileShown;
    int answer { IDYES };
    // Messages shown as the user sees them (a test step answers them).
    bool realBoxes { false };
};

class TreeAccount : public GlimmerpostAccountComponent {
public:
    int GetAccount(std::string& memberId, std::string& password, int) override
    {
        memberId = "member";
        password = "secret";
        return 0;
    }
    void Confirm() override { }
};

// The tree's parent: keeps what the tree tells it, texts copied at once.
class TreeHost : public CWnd {
public:
    struct Entry {
        UINT message;
        WPARAM wParam;
        std::string text;
    };
    ~TreeHost() override
    {
        if (GetSafeHwnd())
            DestroyWindow();
    }
    BOOL Make()
    {
        return CreateEx(0, nullptr, "device tree", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 260, 360, nullptr,
                        nullptr);
    }
    std::vector<Entry> Of(UINT message) const
    {
        std::vector<Entry> found;
        for (const Entry& e : entries)
            if (e.message == message)
                found.push_back(e);
        return found;
    }
    std::vector<Entry> entries;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TREE_ITEM_CHOSEN || message == WM_TREE_SELCHANGED)
            entries.push_back({ message, wParam,
                                message == WM_TREE_ITEM_CHOSEN && lParam
                                    ? std::string(reinterpret_cast<const char*>(lParam))
                                    : std::string() });
        if (message == WM_NAVIGATE_URI)
            entries.push_back({ message, wParam, wParam ? reinterpret_cast<const char*>(wParam) : "" });
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

std::vector<int> TopLevelTypes(UITreeCtrl& tree)
{
    std::vector<int> types;
    for (UITreeItem* item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
        types.push_back(item->GetType());
    return types;
}

std::vector<std::string> ChildTexts(UITreeCtrl& tree, UITreeItem* parent)
{
    std::vector<std::string> texts;
    for (UITreeItem* item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
        texts.push_back(item->GetText() ? item->GetText() : "");
    return texts;
}

// The middle of an item's row in client coordinates.
POINT RowMiddle(UITreeCtrl& tree, UITreeItem* item, int fromTop = -1)
{
    tree.Relayout();
    CRect row = item->GetItemRect();
    const int y = fromTop < 0 ? row.top + row.Height() / 2 : row.top + fromTop;
    return { row.left + 80, y };
}

void RightClick(HWND window, POINT client)
{
    const POINT at = browsertest::ToScreen(window, client);
    lum::user::InjectMouse(WM_MOUSEMOVE, at, 0);
    lum::user::InjectMouse(WM_RBUTTONDOWN, at, MK_RBUTTON);
    lum::user::InjectMouse(WM_RBUTTONUP, at, 0);
    lum::user::PumpUntilIdle();
}

using browsertest::DroppedFiles;

// The row under `parent` whose text is `text`, or null.
template <typename Tree>
UITreeItem* TreeChildNamed(Tree& tree, UITreeItem* parent, const std::string& text)
{
    for (UITreeItem* item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
        if (item->GetText() && text == item->GetText())
            return item;
    return nullptr;
}

// Clicks `from` and then each row of `names` under it once it is listed, as
// a user opens a server's folders; answers the last row, or null (the test
// has failed) when one was not listed in time (`firstWait` for the first: a
// server announcing itself).
template <typename Tree>
UITreeItem* OpenRows(Tree& tree, UITreeItem* from, std::initializer_list<const char*> names, DWORD firstWait = 30000)
{
    UITreeItem* item = from;
    for (const char* next : names) {
        browsertest::Click(tree.m_hWnd, RowMiddle(tree, item));
        UITreeItem* parent = item;
        const DWORD wait = parent == from ? firstWait : 30000;
        if (!browsertest::PumpUntil([&] { return (item = TreeChildNamed(tree, parent, next)) != nullptr; }, wait)) {
            ADD_FAILURE() << next << " was not listed";
            return nullptr;
        }
    }
    return item;
}

class DeviceTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        onlinetest::StartDisplayOnce();
        ASSERT_TRUE(host.Make());
    }
    void TearDown() override
    {
        menutest::Script::Current().Stop();
        if (tree.GetSafeHwnd())
            tree.DestroyWindow();
        host.DestroyWindow();
        GlimmerpostService::Shutdown();
        GlimmerpostService::AllowRestart();
        GlimmerpostSetAccountComponent(nullptr);
        core.reset();
        VespraManager::DestroyInstance();
    }
    void MakeTree()
    {
        ASSERT_TRUE(tree.Create(CRect(0, 0, 260, 360), &host, 0, UITreeCtrlDirPeriBrowseFiles::kTreeStyle));
        tree.Init(0);
        lum::user::PumpUntilIdle();
    }

    TreeApp app;
    std::unique_ptr<FakeGPCore> core;
    TreeAccount account;
    TreeHost host;
    UITreeCtrlDirPeriBrowseFiles tree;
};

TEST_F(DeviceTree, WithoutTheOnlineServiceTheSeparatorLeadsAndTheNetworkRootFollows)
{
    MakeTree();
    EXPECT_EQ(TopLevelTypes(tree), (std::vector<int> { kTreeSeparator, kTreeNetworkRoot }));
    EXPECT_STREQ(tree.FindItemByType(kTreeNetworkRoot)->GetText(), "Media Servers");
    EXPECT_EQ(tree.PlanContextMenu(tree.FindItemByType(kTreeNetworkRoot)).menu, 0u);
    EXPECT_FALSE(tree.SelectByLocation("QV://nobody\\0"));
}

TEST_F(DeviceTree, OnlineAlbumsAreListedAfterSigningInAndGoneAfterSigningOut)
{
    core = std::make_unique<FakeGPCore>();
    core->SetAlbums({ { "abc", "Summer" }, { "x2", "Winter" } });
    GlimmerpostSetAccountComponent(&account);
    MakeTree();
    ASSERT_EQ(TopLevelTypes(tree), (std::vector<int> { kTreeSeparator, kTreeOnlineRoot, kTreeNetworkRoot }));
    UITreeItem* root = tree.FindItemByType(kTreeOnlineRoot);

    // Nobody is signed in: only "Sign In" can be chosen.
    const auto plan = tree.PlanContextMenu(root);
    EXPECT_EQ(plan.menu, static_cast<UINT>(IDR_TREE_ONLINE_ROOT));
    for (const auto& [id, enabled] : plan.entries)
        EXPECT_EQ(enabled, id == ID_TREE_LOGIN ? TRUE : FALSE) << id;

    // A right click selects the root without a report, tells kind 4 and
    // opens the menu (closed here with Escape after a look).
    CRect area;
    host.GetWindowRect(&area);
    area.right += 200;
    menutest::Script::Current().Start({ [] {}, [] {},
                                        [&] {
#ifdef LUM_TEST_OUTPUT_DIR
                                            setenv("LUM_TEST_OUTPUT", LUM_TEST_OUTPUT_DIR, 0);
#endif
                                            lum::user::SaveTestPicture(lum::user::GrabScreenPixels(area),
                                                                       "device_tree_online_menu");
                                        },
                                        [] { menutest::Key(VK_ESCAPE); } });
    RightClick(tree.m_hWnd, RowMiddle(tree, root));
    menutest::Script::Current().Stop();
    EXPECT_EQ(tree.GetSelectedItem(), root);
    EXPECT_TRUE(host.Of(WM_TREE_SELCHANGED).empty());
    ASSERT_EQ(host.Of(WM_TREE_ITEM_CHOSEN).size(), 1u);
    EXPECT_EQ(static_cast<int>(host.Of(WM_TREE_ITEM_CHOSEN)[0].wParam), 4);
    EXPECT_TRUE(app.shown.empty()) << "a right click does not offer to sign in";

    // A click offers to sign in; Yes lists the albums under the root.
    host.entries.clear();
    browsertest::Click(tree.m_hWnd, RowMiddle(tree, root));
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(ChildTexts(tree, root), (std::vector<std::string> { "Summer", "Winter" }));
    UITreeItem* summer = tree.GetChildItem(root);
    EXPECT_STREQ(summer->GetURI(), "YRK://abc");
    browsertest::SaveShot(host.m_hWnd, "device_tree_albums");

    // An album is a location of its own: the browser is told to go there.
    host.entries.clear();
    browsertest::Click(tree.m_hWnd, RowMiddle(tree, summer));
    ASSERT_EQ(host.Of(WM_NAVIGATE_URI).size(), 1u);
    EXPECT_EQ(host.Of(WM_NAVIGATE_URI)[0].text, "YRK://abc");
    EXPECT_TRUE(host.Of(WM_TREE_ITEM_CHOSEN).empty());
    EXPECT_EQ(tree.GetCurrentLocation(), "YRK://abc");
    EXPECT_TRUE(tree.SelectByLocation("yrk://X2"));
    EXPECT_EQ(tree.GetCurrentLocation(), "YRK://x2");

    // Signed in, the menu offers the other entries; signing out empties the root.
    for (const auto& [id, enabled] : tree.PlanContextMenu(root).entries)
        EXPECT_EQ(enabled, id == ID_TREE_LOGIN ? FALSE : TRUE) << id;
    host.entries.clear();
    tree.RunMenuCommand(root, ID_TREE_LOGOUT);
    EXPECT_TRUE(ChildTexts(tree, root).empty());
    ASSERT_EQ(host.Of(WM_TREE_ITEM_CHOSEN).size(), 1u);
    EXPECT_EQ(static_cast<int>(host.Of(WM_TREE_ITEM_CHOSEN)[0].wParam), -1);
}

TEST_F(DeviceTree, SigningInCanBeDeclined)
{
    core = std::make_unique<FakeGPCore>();
    core->SetAlbums({ { "abc", "Summer" } });
    GlimmerpostSetAccountComponent(&account);
    MakeTree();
    UITreeItem* root = tree.FindItemByType(kTreeOnlineRoot);
    app.answer = IDNO;
    EXPECT_FALSE(tree.LoginToGlimmerpost(root));
    EXPECT_TRUE(ChildTexts(tree, root).empty());
    EXPECT_FALSE(GlimmerpostService::Instance()->IsLoggedIn());
}

// A browse scene in a window of its own, with a click on a category tab.
using browsertest::SceneWindow;

TEST(DeviceTreePane, TheDevicesTabShowsTheTreeAndItsSignOutLeavesNoLocation)
{
    uitest::PrivateRegistry registry;
    TempDir folder("devicepane");
    SceneWindow window;
    ASSERT_TRUE(window.made);
    LumarcSceneBrowse& scene = window.scene;
    UITreeCtrlDirPeriBrowseFiles* tree = scene.GetDeviceTree();
    ASSERT_NE(tree, nullptr);
    const auto clickTab = [&](int index) { window.ClickTab(index); };
    scene.Navigate(folder.path().c_str(), TRUE, nullptr);
    EXPECT_FALSE(tree->IsWindowVisible());
    clickTab(3);
    EXPECT_TRUE(tree->IsWindowVisible());
    EXPECT_TRUE(tree->IsWindowEnabled());
    EXPECT_EQ(scene.GetCurrentUri(), folder.path()) << "a tab alone does not navigate";
    browsertest::Settle(400); // the category bar glides to its new tab
    browsertest::SaveShot(window.frame.m_hWnd, "browse_scene_devices");
    // Signing out of the online albums (kind -1) leaves no location.
    scene.SendMessage(WM_TREE_ITEM_CHOSEN, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(scene.GetCurrentUri(), "");
    clickTab(0);
    EXPECT_FALSE(tree->IsWindowVisible());
    scene.Navigate(folder.path().c_str(), TRUE, nullptr);
    scene.SendMessage(WM_TREE_ITEM_CHOSEN, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(scene.GetCurrentUri(), folder.path()) << "the hidden tree's choices are not the scene's";
}

TEST_F(DeviceTree, PhotosUploadedFromTheBrowserMenuGoIntoTheChosenAlbumAfterSigningIn)
{
    core = std::make_unique<FakeGPCore>();
    core->SetAlbums({ { "abc", "Summer" }, { "x2", "Winter" } });
    GlimmerpostSetAccountComponent(&account);
    uitest::PrivateRegistry registry;
    TempDir folder("albumupload");
    for (const char* name : { "Beach.jpg", "Hut.jpg" })
        ASSERT_TRUE(browsertest::WriteJpeg(folder / name, 64, 48, 150));
    SceneWindow window;
    ASSERT_TRUE(window.made);
    ASSERT_TRUE(window.ShowFolder(folder.path(), 2));
    window.scene.RunCommand(ID_BROWSE_SELECT_ALL);
    {
        modalsteps::WhileModal steps({
            modalsteps::ChooseMenuEntry(ID_UPLOAD_ALBUM),
            // The offer to sign in is answered yes by the application.
            [&] {
                HWND shown = modalsteps::ShownWindow("Upload to an Online Album");
                auto* dialog = shown ? static_cast<AlbumUploadDlg*>(CWnd::FromHandlePermanent(shown)) : nullptr;
                UITreeItem* winter = dialog && dialog->GetTree() ? dialog->GetTree()->FindItemByText("Winter", FALSE) : nullptr;
                if (!winter)
                    return false;
                browsertest::Click(dialog->GetTree()->m_hWnd, RowMiddle(*dialog->GetTree(), winter));
                browsertest::SaveShot(shown, "browser_album_upload");
                EXPECT_EQ(dialogcheck::Problems(shown), "");
                uitest::ClickMiddle(GetDlgItem(shown, IDOK));
                return true;
            },
        });
        window.RightClickCell();
        ASSERT_TRUE(browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 20000));
        ASSERT_TRUE(browsertest::PumpUntil([] { return !modalsteps::ShownWindow("Upload to an Online Album"); }, 20000));
    }
    ASSERT_EQ(app.shown.size(), 1u) << "only the offer to sign in";
    CString offer;
    offer.LoadString(IDS_ONLINE_OFFER_LOGIN);
    EXPECT_EQ(app.shown[0], static_cast<LPCSTR>(offer));
    std::vector<std::string> uploads;
    for (auto& command : core->Commands())
        if (command->type == kGPCmdUpload)
            uploads.push_back(command->texts.empty() ? std::string() : command->texts[0]);
    EXPECT_EQ(uploads, (std::vector<std::string> { "x2", "x2" })) << "both photos went into Winter";
}

// --- the media-server name dialogs

std::string DialogText(CWnd& dialog, int id)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    return static_cast<const char*>(text);
}

TEST(MediaNameDialogs, ANewFolderGetsTheFirstFreeNameAndATakenNameIsRefused)
{
    TreeApp app;
    MediaContainerNode box("box", "srv", "1", nullptr, nullptr);
    box.AddChildContainer(std::make_unique<MediaContainerNode>("New Folder", "srv", "2", nullptr, nullptr));
    box.AddChildContainer(std::make_unique<MediaContainerNode>("New Folder (1)", "srv", "3", nullptr, nullptr));
    UINewFolderDlg dialog(&box);
    const INT_PTR answer = dialogs_test::RunModal(dialog, [&](CDialog& shown) {
        EXPECT_EQ(DialogText(shown, IDC_FOLDER_NAME), "New Folder (2)");
        browsertest::SaveShot(shown.m_hWnd, "media_new_folder");
        EXPECT_EQ(dialogcheck::Problems(shown.m_hWnd), "");
        EXPECT_TRUE(shown.GetDlgItem(IDOK)->IsWindowEnabled());
        shown.SetDlgItemText(IDC_FOLDER_NAME, "   ");
        EXPECT_FALSE(shown.GetDlgItem(IDOK)->IsWindowEnabled()) << "blanks are no name";
        shown.SetDlgItemText(IDC_FOLDER_NAME, " New Folder (1) ");
        shown.SendMessage(WM_COMMAND, IDOK);
        EXPECT_TRUE(shown.IsWindowVisible()) << "a name the folder holds is refused";
        ASSERT_EQ(app.shown.size(), 1u);
        EXPECT_NE(app.shown[0].find("New Folder (1)"), std::string::npos) << app.shown[0];
        shown.SetDlgItemText(IDC_FOLDER_NAME, "  Trips ");
        CRect ok;
        shown.GetDlgItem(IDOK)->GetClientRect(&ok);
        dialogs_test::QueueClick(shown.GetDlgItem(IDOK)->m_hWnd, ok.Width() / 2, ok.Height() / 2);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(dialog.GetName(), "Trips");
}

TEST(MediaNameDialogs, ANameEntryTakesThirtyCharactersAndNeedsANodeToEnd)
{
    TreeApp app;
    MediaContainerNode box("box", "srv", "1", nullptr, nullptr);
    UINameEntryDlg entry(&box);
    const INT_PTR answer = dialogs_test::RunModal(entry, [&](CDialog& shown) {
        for (int i = 0; i < 35; ++i)
            menutest::Key('A');
        lum::user::PumpUntilIdle();
        EXPECT_EQ(DialogText(shown, IDC_NAME_ENTRY_EDIT), std::string(30, 'a'));
        browsertest::SaveShot(shown.m_hWnd, "media_name_entry");
        EXPECT_EQ(dialogcheck::Problems(shown.m_hWnd), "");
        shown.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(entry.GetName(), std::string(30, 'a'));

    // Without a node there is nobody to take the name: only Cancel ends it.
    UINameEntryDlg orphan(nullptr);
    const INT_PTR cancelled = dialogs_test::RunModal(orphan, [&](CDialog& shown) {
        shown.SendMessage(WM_COMMAND, IDOK);
        EXPECT_TRUE(shown.IsWindowVisible());
        shown.SendMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_EQ(cancelled, IDCANCEL);
}

// --- against a real media server --------------------------------------------------

class LiveDeviceTree : public DeviceTree {
protected:
    void SetUp() override
    {
        const std::string why = onlinetest::EnterPrivateNetwork();
        if (!why.empty())
            GTEST_SKIP() << "media servers need a network of the test's own: " << why;
        VespraManager::UseInterface("lo");
        DeviceTree::SetUp();
    }
    void TearDown() override
    {
        DeviceTree::TearDown();
        server.Stop();
    }
    // Starts a server of `kind` named `name` over a folder of `photos` JPEGs
    // (IMG_0001.jpg ...) in `dir` (a minidlna once it has scanned them).
    // Empty when it runs; otherwise why not.
    std::string StartServer(const TempDir& dir, const char* kind, const char* name, int port, int photos = 1)
    {
        const std::string media = dir / "media";
        mkdir(media.c_str(), 0700);
        for (int i = 1; i <= photos; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "/IMG_%04d.jpg", i);
            if (!browsertest::WriteJpeg(media + file, 320, 240, static_cast<BYTE>(60 * i)))
                return "the photos could not be written";
        }
        return server.Start(kind, dir / "state", media, name, port);
    }
    UITreeItem* ChildNamed(UITreeItem* parent, const std::string& text) { return TreeChildNamed(tree, parent, text); }
    onlinetest::MediaServerProcess server;
};

TEST_F(LiveDeviceTree, AMinidlnaServerAppearsListsItsFoldersAndVanishes)
{
    TempDir dir("devicetree");
    const std::string why = StartServer(dir, "minidlna", "TreeNAS", 8211);
    if (!why.empty())
        GTEST_SKIP() << why;
    MakeTree();
    UITreeItem* network = tree.FindItemByType(kTreeNetworkRoot);
    ASSERT_NE(network, nullptr);

    // The first click on the network root starts the search.
    browsertest::Click(tree.m_hWnd, RowMiddle(tree, network));
    UITreeItem* nas = nullptr;
    ASSERT_TRUE(browsertest::PumpUntil([&] { return (nas = ChildNamed(network, "TreeNAS")) != nullptr; }, 30000))
        << "minidlna did not appear in the tree";
    EXPECT_EQ(nas->GetType(), kTreeMediaServer);
    EXPECT_EQ(tree.FindMediaItemByURI(nas->GetURI()), nas);

    // A click on the server lists its folders (once its listing is in).
    host.entries.clear();
    browsertest::Click(tree.m_hWnd, RowMiddle(tree, nas));
    EXPECT_EQ(tree.GetCurrentLocation(), nas->GetURI());
    UITreeItem* pictures = nullptr;
    ASSERT_TRUE(browsertest::PumpUntil([&] { return (pictures = ChildNamed(nas, "Pictures")) != nullptr; }, 20000));
    EXPECT_EQ(pictures->GetType(), kTreeMediaFolder);
    ASSERT_FALSE(host.Of(WM_TREE_ITEM_CHOSEN).empty());
    EXPECT_EQ(static_cast<int>(host.Of(WM_TREE_ITEM_CHOSEN).back().wParam), 3);
    const size_t folders = ChildTexts(tree, nas).size();

    // Its folders list the same way; choosing one again adds nothing twice.
    browsertest::Click(tree.m_hWnd, RowMiddle(tree, pictures));
    UITreeItem* all = nullptr;
    ASSERT_TRUE(
        browsertest::PumpUntil([&] { return (all = ChildNamed(pictures, "All Pictures")) != nullptr; }, 20000));
    browsertest::Click(tree.m_hWnd, RowMiddle(tree, nas));
    browsertest::Click(tree.m_hWnd, RowMiddle(tree, pictures));
    EXPECT_EQ(ChildTexts(tree, nas).size(), folders);
    const std::vector<std::string> listed = ChildTexts(tree, pictures);
    EXPECT_EQ(listed.size(), std::set<std::string>(listed.begin(), listed.end()).size());
    EXPECT_EQ(tree.GetCurrentLocation(), pictures->GetURI());
    browsertest::SaveShot(host.m_hWnd, "device_tree_minidlna");

    // minidlna's folders are not the user's to delete.
    const auto plan = tree.PlanContextMenu(all);
    EXPECT_EQ(plan.menu, static_cast<UINT>(IDR_TREE_MEDIA_FOLDER));
    ASSERT_EQ(plan.entries.size(), 1u);
    EXPECT_FALSE(plan.entries[0].second);

    // Dropped files: a folder among photos copies nothing and says why; the
    // upper fifth of a folder's row takes no drop at all.
    DroppedFiles dropped({ dir / "media/IMG_0001.jpg", dir / "media" });
    COleDataObject& data = dropped.data;
    const POINT top = RowMiddle(tree, all, 2);
    EXPECT_EQ(tree.OnDragOver(&data, 0, top.x, top.y), DROPEFFECT_COPY);
    EXPECT_FALSE(all->IsHot()) << "only the middle of the row is marked";
    EXPECT_EQ(tree.OnDropEx(&data, DROPEFFECT_COPY, DROPEFFECT_COPY, top.x, top.y), DROPEFFECT_NONE);
    EXPECT_TRUE(app.shown.empty());
    const POINT middle = RowMiddle(tree, all);
    EXPECT_EQ(tree.OnDragOver(&data, 0, middle.x, middle.y), DROPEFFECT_COPY);
    EXPECT_TRUE(all->IsHot());
    EXPECT_EQ(tree.OnDropEx(&data, DROPEFFECT_COPY, DROPEFFECT_COPY, middle.x, middle.y), DROPEFFECT_COPY);
    EXPECT_FALSE(all->IsHot());
    ASSERT_EQ(app.shown.size(), 1u);
    CString mixed;
    mixed.LoadString(IDS_MEDIA_DROP_MIXED);
    EXPECT_EQ(app.shown[0], static_cast<const char*>(mixed));

    // The server leaving takes its row with it.
    const std::string uri = nas->GetURI();
    server.Stop();
    ASSERT_TRUE(browsertest::PumpUntil([&] { return !ChildNamed(network, "TreeNAS"); }, 20000))
        << "the server's row stayed";
    EXPECT_EQ(tree.FindMediaItemByURI(uri.c_str()), nullptr);
}

TEST_F(LiveDeviceTree, TheDestinationDialogListsAServerOnceAndAFolderOnce)
{
    TempDir dir("destination");
    const std::string why = StartServer(dir, "minidlna", "DestNAS", 8212);
    if (!why.empty())
        GTEST_SKIP() << why;
    const std::vector<std::string> none;
    UIMediaServerDestinationDlg dialog(&none, &host);
    ASSERT_TRUE(dialog.Create(IDD_MEDIA_DESTINATION, &host));
    dialog.ShowWindow(SW_SHOW);
    UITreeCtrl* destinations = dialog.GetTree();
    ASSERT_NE(destinations, nullptr);
    EXPECT_FALSE(dialog.GetDlgItem(IDOK)->IsWindowEnabled()) << "nothing chosen yet";
    UITreeItem* nas = nullptr;
    ASSERT_TRUE(browsertest::PumpUntil(
        [&] {
            nas = destinations->FindItemByText("DestNAS", FALSE);
            return nas != nullptr;
        },
        30000));
    // A second report of the same server adds no second row.
    dialog.SendMessage(WM_MEDIA_SERVERS_CHANGED, 0, 1);
    EXPECT_EQ(TopLevelTypes(*destinations), std::vector<int> { kTreeMediaServer });

    browsertest::Click(destinations->m_hWnd, RowMiddle(*destinations, nas));
    EXPECT_EQ(dialog.GetDestinationURI(), nas->GetURI());
    EXPECT_TRUE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());
    UITreeItem* pictures = nullptr;
    ASSERT_TRUE(browsertest::PumpUntil(
        [&] { return (pictures = destinations->FindItemByText("Pictures", FALSE, nas)) != nullptr; }, 20000));
    const auto countUnder = [&](UITreeItem* parent) {
        int n = 0;
        for (UITreeItem* item = destinations->GetChildItem(parent); item; item = destinations->GetNextSiblingItem(item))
            ++n;
        return n;
    };
    browsertest::Click(destinations->m_hWnd, RowMiddle(*destinations, pictures));
    ASSERT_TRUE(browsertest::PumpUntil([&] { return countUnder(pictures) > 0; }, 20000));
    const int folders = countUnder(pictures);
    destinations->SetSelection(nas, TRUE);
    destinations->SetSelection(pictures, TRUE);
    browsertest::Settle(300);
    EXPECT_EQ(countUnder(pictures), folders) << "choosing a folder again lists it once";
    EXPECT_EQ(dialog.GetDestinationURI(), pictures->GetURI());
    browsertest::SaveShot(dialog.m_hWnd, "media_destination");
    EXPECT_EQ(dialogcheck::Problems(dialog.m_hWnd), "");

    // OK without files copies nothing and still ends the dialog.
    dialog.SendMessage(WM_COMMAND, IDOK);
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_TRUE(app.shown.empty());

    server.Stop();
    ASSERT_TRUE(browsertest::PumpUntil([&] { return !destinations->FindItemByText("DestNAS", FALSE); }, 20000))
        << "the server's row stayed";
    dialog.DestroyWindow();
}

// The browse scene over a live server's photos, in a registry of the test's
// own. The photos download on the render worker: a worker started by an
// earlier test lives outside this test's network and would not reach the
// server, so the render manager is made anew first.
struct LiveScene {
    struct FreshRenderer {
        FreshRenderer() { DestroyDataCacheManager(); }
    } renderer;
    uitest::PrivateRegistry registry;
    SceneWindow window;
};

// Opens the server's "Pictures" and its "All Pictures" in the scene's
// devices pane, each level clicked once it is listed: the row of "All
// Pictures", not yet chosen.
void OpenServerPictures(SceneWindow& window, const char* server, UITreeItem** all)
{
    window.ClickTab(3);
    UITreeCtrlDirPeriBrowseFiles& devices = *window.scene.GetDeviceTree();
    UITreeItem* item = devices.FindItemByType(kTreeNetworkRoot);
    ASSERT_NE(item, nullptr);
    *all = OpenRows(devices, item, { server, "Pictures", "All Pictures" });
    ASSERT_NE(*all, nullptr);
}

// Chooses the server's "All Pictures" in the scene's devices pane, each
// level clicked once it is listed, and waits for the thumbnails of its
// `photos` photos.
void ListServerPictures(SceneWindow& window, const char* server, int photos)
{
    LumarcSceneBrowse& scene = window.scene;
    UITreeItem* item = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenServerPictures(window, server, &item));
    UITreeCtrlDirPeriBrowseFiles& devices = *scene.GetDeviceTree();
    browsertest::Click(devices.m_hWnd, RowMiddle(devices, item));
    EXPECT_EQ(scene.GetCurrentUri(), item->GetURI()) << "the folder became the location";
    UIThumbnailListWnd* list = scene.GetThumbnailList();
    ASSERT_TRUE(browsertest::PumpUntil(
        [&] {
            if (list->Count() != photos)
                return false;
            for (RenderCell* cell : list->GetCells())
                if (!cell->GetItem() || !cell->GetItem()->HasThumbnail())
                    return false;
            return true;
        },
        30000))
        << "listed " << list->Count();
}

TEST_F(LiveDeviceTree, TheBrowserListsAServerFolderChosenInItsDevicesPaneWithThumbnails)
{
    TempDir dir("devicebrowse");
    const std::string why = StartServer(dir, "minidlna", "BrowseNAS", 8213, 2);
    if (!why.empty())
        GTEST_SKIP() << why;
    LiveScene live;
    SceneWindow& window = live.window;
    ASSERT_TRUE(window.made);
    ListServerPictures(window, "BrowseNAS", 2);
    browsertest::Settle(400);
    browsertest::SaveShot(window.frame.m_hWnd, "browse_scene_minidlna");
}

// The view scene as the scene manager reaches it: entering it is counted,
// the test opens the viewer's window itself.
class CountedViewScene : public SceneInterface {
public:
    static int& Entered()
    {
        static int entered = 0;
        return entered;
    }
    SceneWnd* Create(CWnd**) override
    {
        ++Entered();
        return nullptr;
    }
};

std::unique_ptr<SceneInterface> MakeCountedViewScene() { return std::make_unique<CountedViewScene>(); }

TEST_F(LiveDeviceTree, AServerPhotoDoubleClickedOpensInTheViewScene)
{
    TempDir dir("deviceview");
    const std::string why = StartServer(dir, "minidlna", "ViewNAS", 8214, 2);
    if (!why.empty())
        GTEST_SKIP() << why;
    DestroyDataCacheManager(); // its worker is to download inside this test's network
    uitest::PrivateRegistry registry;
    CountedViewScene::Entered() = 0;
    CLumarchiveSceneManager::ControllerFactories factories {};
    factories[7] = &MakeCountedViewScene; // VIEWER/VIEW
    auto manager = std::make_unique<CLumarchiveSceneManager>(factories);
    {
        SceneWindow window;
        ASSERT_TRUE(window.made);
        ListServerPictures(window, "ViewNAS", 2);
        UIThumbnailListWnd* list = window.scene.GetThumbnailList();
        RenderCell* second = nullptr;
        for (RenderCell* cell : list->GetCells())
            if (cell->GetItem() && std::string(cell->GetItem()->GetName()).find("IMG_0002") != std::string::npos)
                second = cell;
        ASSERT_NE(second, nullptr);
        const RECT& rect = *second->GetHitRect();
        const POINT middle = browsertest::ToScreen(list->m_hWnd, { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
        for (int i = 0; i < 2; ++i) {
            lum::user::InjectMouse(WM_LBUTTONDOWN, middle, MK_LBUTTON);
            lum::user::InjectMouse(WM_LBUTTONUP, middle, 0);
        }
        ASSERT_TRUE(browsertest::PumpUntil([] { return CountedViewScene::Entered() > 0; }))
            << "the double click did not reach the view scene";
    }
    std::shared_ptr<WrapCoreList> items = manager->GetValues().ShareCurrentItems();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->Count(), 2);
    ASSERT_NE(items->GetCurrent(), nullptr);
    EXPECT_NE(std::string(items->GetCurrent()->GetName()).find("IMG_0002"), std::string::npos) << items->GetCurrent()->GetName();
    ASSERT_NE(items->GetCurrent()->GetPath(), nullptr);
    EXPECT_EQ(GetFileAttributes(items->GetCurrent()->GetPath()) & FILE_ATTRIBUTE_DIRECTORY, 0u)
        << "the photo was downloaded to a file of the cache: " << items->GetCurrent()->GetPath();

    // The viewer takes the hand-over's photos and shows the clicked one whole.
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "viewer", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 900, 640, nullptr, nullptr));
    LumarcSceneViewer viewer;
    ASSERT_TRUE(viewer.CreateScene(nullptr, &frame, 125));
    viewer.MoveWindow(0, 0, 900, 640);
    EXPECT_TRUE(browsertest::PumpUntil([&] { return viewer.GetFullImage() && !viewer.GetPreviewImage(); }, 30000));
    if (const TImage* shown = viewer.GetFullImage()) {
        EXPECT_EQ(shown->FindInt32("real_width", 0), 320) << "the server's photo, whole";
    }
    browsertest::Settle(300);
    browsertest::SaveShot(frame.m_hWnd, "view_scene_minidlna_photo");

    // The photo is shown from the program's cache, which goes when the
    // program ends: Save As opens in the user's pictures folder, a name
    // typed into the cache is refused with a word and asked for again, and
    // the photo lands among the user's pictures.
    const std::string cached = items->GetCurrent()->GetPath();
    const std::string cacheFolder = std::filesystem::path(cached).parent_path().string();
    const std::string cachedBytes = TempDir::Read(cached);
    const std::string pictures = std::filesystem::canonical(AppEnv::Instance()->GetMyPicturesPath()).string();
    std::vector<std::string> folders;
    HWND answered = nullptr;
    // A step that types `name` into the next file dialog (none keeps the
    // name it suggests) and clicks Save, keeping the folder it opened in.
    auto saveAs = [&](const std::string& name) -> std::function<bool()> {
        return [&, name] {
            HWND dialog = modalsteps::ShownWindow("Save As");
            if (!dialog || dialog == answered)
                return false;
            answered = dialog;
            folders.push_back(uitest::WindowText(GetDlgItem(dialog, 0x471)));
            if (!name.empty())
                uitest::TypeInto(dialog, 0x480, name);
            browsertest::SaveShot(dialog, "view_scene_minidlna_save_as");
            uitest::ClickMiddle(GetDlgItem(dialog, IDOK));
            return true;
        };
    };
    app.shown.clear();
    {
        modalsteps::WhileModal answer({ saveAs(cacheFolder + "/kept.jpg"), saveAs("") });
        viewer.SendMessage(WM_COMMAND, ID_VIEW_SAVE_AS);
        EXPECT_TRUE(browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 20000));
    }
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], pictures) << "not the cache the photo is shown from";
    EXPECT_EQ(folders[1], pictures);
    CString refusal;
    refusal.LoadString(IDS_SAVE_NOT_INTO_PROGRAM_FOLDER);
    EXPECT_EQ(app.shown, std::vector<std::string> { static_cast<const char*>(refusal) });
    EXPECT_FALSE(std::filesystem::exists(cacheFolder + "/kept.jpg"));
    const std::string saved = pictures + "/" + std::filesystem::path(cached).stem().string() + ".jpg";
    EXPECT_TRUE(std::filesystem::exists(saved)) << saved;

    EXPECT_EQ(TempDir::Read(cached), cachedBytes) << "the cache's copy is left as it was";
    viewer.DestroyWindow();
    frame.DestroyWindow();
    lum::user::PumpUntilIdle();
    manager.reset();
}

// The titles of a server folder's photos, sorted, once it lists `count`
// (the server takes a moment to file what it received) or after a minute of
// tries: with the server's start and the upload, the test stays well inside
// its time limit, so that a server that never files the photos fails it with
// what was listed rather than ending it without a word.
std::vector<std::string> FiledTitles(MediaContainerNode* folder, size_t count)
{
    std::vector<std::string> titles;
    if (!folder->Refresh())
        return titles;
    const DWORD start = GetTickCount();
    while (titles.size() < count && GetTickCount() - start < 60000) {
        folder->ResetAfterChange();
        folder->Browse(nullptr);
        browsertest::PumpUntil([&] { return folder->IsBrowsed(); }, 10000);
        std::vector<MediaItemNode*> items;
        folder->GetItems(&items);
        titles.clear();
        for (MediaItemNode* photo : items)
            titles.push_back(photo->GetTitle());
        if (titles.size() < count)
            browsertest::Settle(250);
    }
    std::sort(titles.begin(), titles.end());
    return titles;
}

// Whether the program knows the server named `name` (announced and found).
bool ServerKnown(const char* name)
{
    VespraManager* manager = VespraManager::Instance();
    const auto* servers = manager->GetServers(false);
    lum::MutexLock hold(manager->GetLock());
    return std::any_of(servers->begin(), servers->end(),
                       [name](const auto& node) { return std::string(node->GetTitle()) == name; });
}

// A step that clicks the row `text` of the destination dialog once it is
// listed, keeping the URI then chosen in `destination`.
std::function<bool()> ClickDestination(const char* text, std::string* destination = nullptr)
{
    return [text, destination] {
        HWND shown = modalsteps::ShownWindow("Copy to a Media Server");
        auto* dialog = shown ? static_cast<UIMediaServerDestinationDlg*>(CWnd::FromHandlePermanent(shown)) : nullptr;
        UITreeItem* item = dialog && dialog->GetTree() ? dialog->GetTree()->FindItemByText(text, FALSE) : nullptr;
        if (!item)
            return false;
        dialog->GetTree()->EnsureVisible(item);
        browsertest::Click(dialog->GetTree()->m_hWnd, RowMiddle(*dialog->GetTree(), item));
        if (destination)
            *destination = dialog->GetDestinationURI();
        return true;
    };
}

TEST_F(LiveDeviceTree, PhotosSentFromTheBrowserMenuReachTheChosenServerFolder)
{
    TempDir dir("devicesend");
    const std::string why = StartServer(dir, "rygel", "SendRygel", 8312);
    if (!why.empty())
        GTEST_SKIP() << why;
    // Rygel announces itself only after loading its plug-ins, which takes
    // well over half a minute on a busy machine, while the destination dialog
    // tells the user after ten seconds that it found no server.
    ASSERT_TRUE(browsertest::PumpUntil([] { return ServerKnown("SendRygel"); }, 90000)) << "Rygel did not appear";
    uitest::PrivateRegistry registry;
    TempDir local("devicesend-local");
    std::vector<std::string> photos;
    for (const char* name : { "Beach.jpg", "Hut.jpg" }) {
        photos.push_back(local / name);
        ASSERT_TRUE(browsertest::WriteJpeg(photos.back(), 64, 48, 120));
    }
    SceneWindow window;
    ASSERT_TRUE(window.made);
    ASSERT_TRUE(window.ShowFolder(local.path(), 2));
    window.scene.RunCommand(ID_BROWSE_SELECT_ALL);

    // The destination dialog: the server, then its folders, each clicked once listed.
    std::string destination;
    {
        modalsteps::WhileModal steps({
            modalsteps::ChooseMenuEntry(ID_SEND_MEDIA_SERVER),
            ClickDestination("SendRygel", &destination),
            ClickDestination("Files & Folders", &destination),
            ClickDestination("media", &destination),
            [&] {
                HWND shown = modalsteps::ShownWindow("Copy to a Media Server");
                if (!shown)
                    return false;
                browsertest::SaveShot(shown, "browser_send_to_media_server");
                EXPECT_EQ(dialogcheck::Problems(shown), "");
                uitest::ClickMiddle(GetDlgItem(shown, IDOK));
                return true;
            },
        });
        window.RightClickCell();
        ASSERT_TRUE(browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 60000));
        ASSERT_TRUE(browsertest::PumpUntil([] { return !modalsteps::ShownWindow("Copy to a Media Server"); }, 60000));
    }
    EXPECT_TRUE(app.shown.empty()) << (app.shown.empty() ? "" : app.shown[0]);
    MediaNode* node = VespraManager::Instance()->FindNode(destination.c_str());
    ASSERT_NE(node, nullptr) << destination;
    auto* folder = static_cast<MediaContainerNode*>(node);
    EXPECT_EQ(FiledTitles(folder, 3), std::vector<std::string>({ "Beach.jpg", "Hut.jpg", "IMG_0001.jpg" }));
}

TEST_F(LiveDeviceTree, PhotosDroppedOnARygelFolderAreCopiedIntoIt)
{
    TempDir dir("devicerygel");
    const std::string why = StartServer(dir, "rygel", "TreeRygel", 8311);
    if (!why.empty())
        GTEST_SKIP() << why;
    MakeTree();
    UITreeItem* item = tree.FindItemByType(kTreeNetworkRoot);
    // Rygel announces itself only after loading its plug-ins, which takes
    // well over half a minute on a busy machine.
    item = OpenRows(tree, item, { "TreeRygel", "Files & Folders", "media" }, 90000);
    ASSERT_NE(item, nullptr);
    UITreeItem* folderItem = item;
    browsertest::Click(tree.m_hWnd, RowMiddle(tree, folderItem));
    const std::string folderUri = folderItem->GetURI();

    // Two photos dropped on the folder's middle: the upload dialog copies them.
    std::vector<std::string> photos;
    for (const char* name : { "Beach.jpg", "Hut.jpg" }) {
        photos.push_back(dir / name);
        ASSERT_TRUE(onlinetest::WriteJpeg(photos.back(), 16, 16, 2048));
    }
    // A server slower to appear than the tree's ten-second search got the
    // no-server note; only what the drop shows counts here.
    app.shown.clear();
    DroppedFiles dropped(photos);
    COleDataObject& data = dropped.data;
    const POINT middle = RowMiddle(tree, folderItem);
    EXPECT_EQ(tree.OnDragOver(&data, 0, middle.x, middle.y), DROPEFFECT_COPY);
    {
        // A photo that fails to upload asks whether to go on with the next;
        // nobody else would answer that here, and the test would wait for ever.
        bool askedToGoOn = false;
        CString caption;
        caption.LoadString(IDS_MEDIA_CONTINUE_CAPTION);
        modalsteps::WhileModal answer({ [&] {
            HWND shown = modalsteps::ShownWindow(caption);
            if (!shown)
                return false;
            askedToGoOn = true;
            PostMessage(shown, WM_COMMAND, IDCANCEL, 0);
            return true;
        } });
        EXPECT_EQ(tree.OnDropEx(&data, DROPEFFECT_COPY, DROPEFFECT_COPY, middle.x, middle.y), DROPEFFECT_COPY);
        EXPECT_FALSE(askedToGoOn) << "an upload failed; the server's log:\n"
                                  << TempDir::Read(dir / "state/rygel.log");
    }
    EXPECT_TRUE(app.shown.empty()) << (app.shown.empty() ? "" : app.shown[0]) << "\nthe server's log:\n"
                                   << TempDir::Read(dir / "state/rygel.log");
    MediaNode* node = VespraManager::Instance()->FindNode(folderUri.c_str());
    ASSERT_NE(node, nullptr);
    auto* folder = static_cast<MediaContainerNode*>(node);
    EXPECT_EQ(FiledTitles(folder, 3), std::vector<std::string>({ "Beach.jpg", "Hut.jpg", "IMG_0001.jpg" }));
}

// A folder listed before the server had indexed its files (Rygel tells of
// changes only to those who subscribe, which the program does not) is listed
// anew when the user enters it again, so that the photos the server found
// since show without a restart.
TEST_F(LiveDeviceTree, AnEmptyServerFolderEnteredAgainShowsThePhotosFoundSince)
{
    TempDir dir("deviceindex");
    const std::string why = StartServer(dir, "rygel", "IndexRygel", 8312, 0);
    if (!why.empty())
        GTEST_SKIP() << why;
    MakeTree();
    UITreeItem* network = tree.FindItemByType(kTreeNetworkRoot);
    UITreeItem* item = OpenRows(tree, network, { "IndexRygel", "Files & Folders", "media" }, 90000);
    ASSERT_NE(item, nullptr);
    UITreeItem* parent = tree.GetParentItem(item);
    const std::string folderUri = item->GetURI();
    browsertest::Click(tree.m_hWnd, RowMiddle(tree, item));
    const auto listed = [&] {
        MediaNode* node = VespraManager::Instance()->FindNode(folderUri.c_str());
        auto* folder = node && node->IsContainer() ? static_cast<MediaContainerNode*>(node) : nullptr;
        std::vector<MediaItemNode*> items;
        if (!folder || !folder->IsBrowsed() || !folder->GetItems(&items))
            return -1;
        return static_cast<int>(items.size());
    };
    ASSERT_TRUE(browsertest::PumpUntil([&] { return listed() >= 0; }, 20000)) << "the folder was not listed";
    EXPECT_EQ(listed(), 0);

    ASSERT_TRUE(browsertest::WriteJpeg(dir / "media/IMG_0001.jpg", 320, 240, 90));
    // The server takes its time to index the new file: the user goes up and
    // back into the folder until it shows.
    const DWORD start = GetTickCount();
    bool shown = false;
    while (!shown && GetTickCount() - start < 40000) {
        browsertest::Click(tree.m_hWnd, RowMiddle(tree, parent));
        browsertest::Settle(GetDoubleClickTime() + 100);
        browsertest::Click(tree.m_hWnd, RowMiddle(tree, item));
        shown = browsertest::PumpUntil([&] { return listed() == 1; }, 3000);
    }
    EXPECT_TRUE(shown) << "the photo added to the folder never showed; the server's log:\n"
                       << TempDir::Read(dir / "state/rygel.log");
}

// --- media servers that stop answering or refuse ---------------------------------

// The message box of the last message the app was asked to show, when it is
// the active window; null otherwise.
HWND ShownMessageBox(const TreeApp& app)
{
    HWND box = GetActiveWindow();
    if (app.shown.empty() || !box || !IsWindowVisible(box))
        return nullptr;
    for (HWND part = GetWindow(box, GW_CHILD); part; part = GetWindow(part, GW_HWNDNEXT))
        if (uitest::WindowText(part) == app.shown.back())
            return box;
    return nullptr;
}

// Takes the box's picture, checks its layout and answers it with OK.
void PictureAndClose(HWND box, const char* shot)
{
    browsertest::Settle(200);
    browsertest::SaveShot(box, shot);
    EXPECT_EQ(dialogcheck::Problems(box), "");
    PostMessage(box, WM_COMMAND, IDOK, 0);
}

// A step that answers the message box of the app's last message with OK,
// once it is up, after taking its picture.
std::function<bool()> AnswerMessageBox(const TreeApp& app, const char* shot)
{
    return [&app, shot] {
        HWND box = ShownMessageBox(app);
        if (box)
            PictureAndClose(box, shot);
        return box != nullptr;
    };
}

std::string Formatted(UINT id, const char* text)
{
    CString format, result;
    format.LoadString(id);
    result.Format(static_cast<const char*>(format), text);
    return static_cast<const char*>(result);
}

// A server that stops answering after three photos of twenty were copied:
// the end message says how many were copied and names those that were not.
// The stand-in takes three uploads into its folder, then refuses every
// connection, as a server whose program ended: once silently (killed), once
// after saying goodbye (its nodes go while the upload still runs).
TEST_F(LiveDeviceTree, AServerThatStopsDuringAnUploadIsToldWithTheCountCopiedAndTheFilesLeft)
{
    TempDir local("stopped-upload");
    std::vector<std::string> photos, names;
    for (int i = 1; i <= 20; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
        names.push_back(name);
        photos.push_back(local / name);
        ASSERT_TRUE(onlinetest::WriteJpeg(photos.back(), 16, 16, 2048));
    }
    std::string left;
    for (size_t i = 3; i < 15; ++i)
        left += (i > 3 ? "\n" : "") + names[i];
    CString more, expected;
    more.Format(static_cast<UINT>(IDS_MEDIA_MORE_FILES), 5);
    left += "\n" + std::string(static_cast<const char*>(more));
    expected.Format(static_cast<UINT>(IDS_MEDIA_UPLOAD_STOPPED), 3, 20, left.c_str());
    MakeTree();

    struct Case {
        const char* name;
        bool goodbye;
        const char* shot;
    } cases[] = { { "KilledUploadNAS", false, "media_upload_server_stopped" },
                  { "EndedUploadNAS", true, "media_upload_server_ended" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> created { 0 }, posted { 0 };
        onlinetest::StandInServer* standIn = nullptr;
        onlinetest::StandInServer server(c.name, [&](const onlinetest::StandInServer::Request& request) {
            if (request.path == "/control" && request.body.find(":Browse ") != std::string::npos) {
                const bool root = request.body.find("<ObjectID>0</ObjectID>") != std::string::npos;
                const std::string folder = "<container id=\"up\" parentID=\"0\" restricted=\"0\" childCount=\"0\">"
                                           "<dc:title>Uploads</dc:title><upnp:class>object.container.storageFolder"
                                           "</upnp:class></container>";
                onlinetest::SendAll(request.fd,
                                    onlinetest::SoapResponse("Browse", { { "Result", onlinetest::Didl(root ? folder : "") },
                                                                         { "NumberReturned", root ? "1" : "0" },
                                                                         { "TotalMatches", root ? "1" : "0" },
                                                                         { "UpdateID", "1" } }));
            } else if (request.path == "/control" && request.body.find(":CreateObject ") != std::string::npos) {
                const std::string id = "new" + std::to_string(++created);
                const std::string item = "<item id=\"" + id + "\" parentID=\"up\" restricted=\"0\">"
                                         "<dc:title>photo</dc:title><upnp:class>object.item.imageItem.photo</upnp:class>"
                                         "<res protocolInfo=\"*:*:image/jpeg:*\" importUri=\"" +
                                         standIn->Url("/import/" + id) + "\"/></item>";
                onlinetest::SendAll(request.fd, onlinetest::SoapResponse("CreateObject", { { "ObjectID", id },
                                                                                           { "Result", onlinetest::Didl(item) } }));
            } else if (request.path.rfind("/import/", 0) == 0) {
                // The third photo is the last the server takes: it is gone
                // once it has answered.
                if (++posted == 3) {
                    if (c.goodbye) {
                        standIn->SayGoodbye();
                        std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    }
                    standIn->StopListening();
                }
                onlinetest::SendAll(request.fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            }
        });
        standIn = &server;
        ASSERT_GT(server.Port(), 0);
        UITreeItem* item = tree.FindItemByType(kTreeNetworkRoot);
        item = OpenRows(tree, item, { c.name, "Uploads" });
        ASSERT_NE(item, nullptr);
        browsertest::Click(tree.m_hWnd, RowMiddle(tree, item));

        app.shown.clear(); // a note that no server was found yet is not this test's
        app.realBoxes = true;
        DroppedFiles dropped(photos);
        const POINT middle = RowMiddle(tree, item);
        EXPECT_EQ(tree.OnDragOver(&dropped.data, 0, middle.x, middle.y), DROPEFFECT_COPY);
        {
            modalsteps::WhileModal answer({ AnswerMessageBox(app, c.shot) });
            EXPECT_EQ(tree.OnDropEx(&dropped.data, DROPEFFECT_COPY, DROPEFFECT_COPY, middle.x, middle.y),
                      DROPEFFECT_COPY);
        }
        app.realBoxes = false;
        EXPECT_EQ(posted.load(), 3);
        EXPECT_EQ(app.shown, std::vector<std::string>({ static_cast<const char*>(expected) }));
        if (c.goodbye) {
            EXPECT_TRUE(browsertest::PumpUntil(
                [&] { return !ChildNamed(tree.FindItemByType(kTreeNetworkRoot), c.name); }, 20000))
                << "the server's row stayed";
        }
    }
}

// A server that leaves while the user names a new folder on it: the folder
// stays the command's until the command is done (the server's removal waits
// for it, rather than taking the node from under the dialog), the creation
// finds the server gone and says the folder was not made, and the server's
// row leaves the tree afterwards.
TEST_F(LiveDeviceTree, AServerLeavingWhileANewFolderIsNamedIsToldAndLeavesTheTreeAfter)
{
    onlinetest::StandInServer server("LeavingNAS", [](const onlinetest::StandInServer::Request& request) {
        if (request.path == "/control" && request.body.find(":Browse ") != std::string::npos) {
            const bool root = request.body.find("<ObjectID>0</ObjectID>") != std::string::npos;
            const std::string folder = "<container id=\"f\" parentID=\"0\" restricted=\"0\" childCount=\"0\">"
                                       "<dc:title>Shots</dc:title><upnp:class>object.container.storageFolder"
                                       "</upnp:class></container>";
            onlinetest::SendAll(request.fd,
                                onlinetest::SoapResponse("Browse", { { "Result", onlinetest::Didl(root ? folder : "") },
                                                                     { "NumberReturned", root ? "1" : "0" },
                                                                     { "TotalMatches", root ? "1" : "0" },
                                                                     { "UpdateID", "1" } }));
        }
    });
    ASSERT_GT(server.Port(), 0);
    MakeTree();
    UITreeItem* item = tree.FindItemByType(kTreeNetworkRoot);
    item = OpenRows(tree, item, { "LeavingNAS", "Shots" });
    ASSERT_NE(item, nullptr);
    const std::string serverUri = ChildNamed(tree.FindItemByType(kTreeNetworkRoot), "LeavingNAS")->GetURI();
    VespraManager* manager = VespraManager::Instance();

    app.shown.clear();
    app.realBoxes = true;
    bool removalBegun = false, rowWhileNaming = false;
    DWORD begun = 0;
    {
        HWND naming = nullptr;
        modalsteps::WhileModal steps({
            [&] {
                naming = GetActiveWindow();
                if (!naming || !GetDlgItem(naming, IDC_FOLDER_NAME))
                    return false;
                server.SayGoodbye();
                server.StopListening();
                return true;
            },
            // The server is off the manager's list: its removal has begun.
            [&] {
                removalBegun = manager->FindServer(serverUri.c_str()) == nullptr;
                begun = GetTickCount();
                return removalBegun;
            },
            // It ends only with the command: meanwhile the tree hears nothing of it.
            [&] {
                if (GetTickCount() - begun < 1000)
                    return false;
                rowWhileNaming = ChildNamed(tree.FindItemByType(kTreeNetworkRoot), "LeavingNAS") != nullptr;
                return true;
            },
            [&] {
                SetDlgItemText(naming, IDC_FOLDER_NAME, "Trips");
                PostMessage(naming, WM_COMMAND, IDOK, 0);
                return true;
            },
            AnswerMessageBox(app, "media_new_folder_server_gone"),
        });
        tree.RunMenuCommand(item, ID_TREE_NEW_MEDIA_FOLDER);
        EXPECT_TRUE(browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 30000));
    }
    app.realBoxes = false;
    EXPECT_TRUE(removalBegun);
    EXPECT_TRUE(rowWhileNaming) << "the server's nodes went while the dialog still used one";
    CString notCreated;
    notCreated.LoadString(IDS_MEDIA_FOLDER_NOT_CREATED);
    EXPECT_EQ(app.shown, std::vector<std::string>({ static_cast<const char*>(notCreated) }));
    EXPECT_TRUE(browsertest::PumpUntil(
        [&] { return !ChildNamed(tree.FindItemByType(kTreeNetworkRoot), "LeavingNAS"); }, 20000))
        << "the server's row stayed";
}

// A stand-in server's answers for one folder "Shots" (id "f") at its root
// that takes uploads, counting the photos posted to it.
onlinetest::StandInServer::Handler ShotsFolderServer(onlinetest::StandInServer** self, std::atomic<int>* posted)
{
    return [self, posted](const onlinetest::StandInServer::Request& request) {
        if (request.path == "/control" && request.body.find(":Browse ") != std::string::npos) {
            const bool root = request.body.find("<ObjectID>0</ObjectID>") != std::string::npos;
            const std::string folder = "<container id=\"f\" parentID=\"0\" restricted=\"0\" childCount=\"0\">"
                                       "<dc:title>Shots</dc:title><upnp:class>object.container.storageFolder"
                                       "</upnp:class></container>";
            onlinetest::SendAll(request.fd,
                                onlinetest::SoapResponse("Browse", { { "Result", onlinetest::Didl(root ? folder : "") },
                                                                     { "NumberReturned", root ? "1" : "0" },
                                                                     { "TotalMatches", root ? "1" : "0" },
                                                                     { "UpdateID", "1" } }));
        } else if (request.path == "/control" && request.body.find(":CreateObject ") != std::string::npos) {
            const std::string id = "new" + std::to_string(posted->load());
            const std::string item = "<item id=\"" + id + "\" parentID=\"f\" restricted=\"0\">"
                                     "<dc:title>photo</dc:title><upnp:class>object.item.imageItem.photo</upnp:class>"
                                     "<res protocolInfo=\"*:*:image/jpeg:*\" importUri=\"" +
                                     (*self)->Url("/import/" + id) + "\"/></item>";
            onlinetest::SendAll(request.fd, onlinetest::SoapResponse("CreateObject", { { "ObjectID", id },
                                                                                       { "Result", onlinetest::Didl(item) } }));
        } else if (request.path.rfind("/import/", 0) == 0) {
            ++*posted;
            onlinetest::SendAll(request.fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        }
    };
}

// A server that says goodbye and is announced again a moment later from the
// same place, as one does when it starts (its goodbye clears what others kept
// of its last run, and it may have answered the program's search before): it
// is the server the user browses, whose folder row stays usable, and photos
// dropped on the folder are copied into it. Announced again from elsewhere,
// it left: its rows go and it is listed anew.
TEST_F(LiveDeviceTree, AServerAnnouncedAgainAfterItsGoodbyeKeepsTheFolderTheUserOpened)
{
    std::atomic<int> posted { 0 };
    onlinetest::StandInServer* standIn = nullptr;
    auto server = std::make_unique<onlinetest::StandInServer>("RestartNAS", ShotsFolderServer(&standIn, &posted));
    standIn = server.get();
    ASSERT_GT(server->Port(), 0);
    MakeTree();
    UITreeItem* network = tree.FindItemByType(kTreeNetworkRoot);
    UITreeItem* item = network;
    item = OpenRows(tree, item, { "RestartNAS", "Shots" });
    ASSERT_NE(item, nullptr);
    browsertest::Click(tree.m_hWnd, RowMiddle(tree, item));
    const std::string folderUri = item->GetURI();
    const auto shotsRow = [&]() -> UITreeItem* {
        UITreeItem* row = ChildNamed(network, "RestartNAS");
        return row ? ChildNamed(row, "Shots") : nullptr;
    };

    server->SayGoodbye();
    server->AnnounceAgain();
    // Longer than a server that left stays listed.
    browsertest::Settle(lum::media::kGoodbyeGraceMs + 1500);
    EXPECT_NE(VespraManager::Instance()->FindNode(folderUri.c_str()), nullptr) << "the folder's node went";
    UITreeItem* shots = shotsRow();
    ASSERT_NE(shots, nullptr) << "the folder's row went";
    EXPECT_EQ(shots, item) << "the same row";

    TempDir local("restart-upload");
    DroppedFiles dropped({ local / "Beach.jpg", local / "Hut.jpg" });
    for (const char* name : { "Beach.jpg", "Hut.jpg" })
        ASSERT_TRUE(onlinetest::WriteJpeg(local / name, 16, 16, 2048));
    app.shown.clear();
    const POINT middle = RowMiddle(tree, shots);
    EXPECT_EQ(tree.OnDragOver(&dropped.data, 0, middle.x, middle.y), DROPEFFECT_COPY);
    EXPECT_EQ(tree.OnDropEx(&dropped.data, DROPEFFECT_COPY, DROPEFFECT_COPY, middle.x, middle.y), DROPEFFECT_COPY);
    EXPECT_TRUE(app.shown.empty()) << (app.shown.empty() ? "" : app.shown[0]);
    EXPECT_EQ(posted.load(), 2);

    // The same server (the same unique name) comes back on another port:
    // the rows of the old place go, and the server lists its folder anew.
    server->SayGoodbye();
    server->StopListening();
    auto moved = std::make_unique<onlinetest::StandInServer>("RestartNAS", ShotsFolderServer(&standIn, &posted));
    standIn = moved.get();
    ASSERT_NE(moved->Port(), server->Port());
    EXPECT_TRUE(browsertest::PumpUntil([&] { return shotsRow() == nullptr; }, 20000)) << "the old folder row stayed";
    UITreeItem* again = nullptr;
    ASSERT_TRUE(browsertest::PumpUntil([&] { return (again = ChildNamed(network, "RestartNAS")) != nullptr; }, 20000));
    browsertest::Click(tree.m_hWnd, RowMiddle(tree, again));
    ASSERT_TRUE(browsertest::PumpUntil([&] { return shotsRow() != nullptr; }, 20000)) << "not listed anew";

    // The tree hears of the server's leaving only after it came back (the
    // URI it would read as the one removed is then no one's): the server's
    // row stays, the folder rows of its old node go all the same.
    VespraManager* manager = VespraManager::Instance();
    manager->OnServerListEvent(2, moved->Udn());
    manager->OnServerListEvent(0, moved->Udn());
    EXPECT_TRUE(browsertest::PumpUntil([&] { return shotsRow() == nullptr; }, 20000)) << "a folder row of no node stayed";
    UITreeItem* back = ChildNamed(network, "RestartNAS");
    ASSERT_NE(back, nullptr);
    // Clicked again at once, the row would take the click for a double one.
    browsertest::Settle(GetDoubleClickTime() + 100);
    browsertest::Click(tree.m_hWnd, RowMiddle(tree, back));
    EXPECT_TRUE(browsertest::PumpUntil([&] { return shotsRow() != nullptr; }, 20000)) << "not listed anew";
}

// Two servers of the same name (two of one make, left as they came) are
// told apart in the tree: the second by its place on the network; each row
// lists its own server's folder.
TEST_F(LiveDeviceTree, TwoServersOfOneNameAreToldApart)
{
    std::atomic<int> posted { 0 };
    onlinetest::StandInServer* first = nullptr;
    onlinetest::StandInServer* second = nullptr;
    onlinetest::StandInServer one("TwinNAS", ShotsFolderServer(&first, &posted));
    onlinetest::StandInServer other("TwinNAS", ShotsFolderServer(&second, &posted), true, 1);
    first = &one;
    second = &other;
    ASSERT_NE(one.Udn(), other.Udn());
    MakeTree();
    UITreeItem* network = tree.FindItemByType(kTreeNetworkRoot);
    browsertest::Click(tree.m_hWnd, RowMiddle(tree, network));
    const auto twins = [&] {
        std::vector<std::string> texts;
        for (const std::string& text : ChildTexts(tree, network))
            if (text.rfind("TwinNAS", 0) == 0)
                texts.push_back(text);
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    ASSERT_TRUE(browsertest::PumpUntil([&] { return twins().size() == 2; }, 30000)) << "the two servers were not listed";
    const std::vector<std::string> texts = twins();
    EXPECT_EQ(texts[0], "TwinNAS");
    const std::string apart = texts[1];
    EXPECT_TRUE(apart == "TwinNAS (127.0.0.1:" + std::to_string(one.Port()) + ")" ||
                apart == "TwinNAS (127.0.0.1:" + std::to_string(other.Port()) + ")")
        << apart;
    for (const std::string& text : texts) {
        UITreeItem* row = ChildNamed(network, text);
        ASSERT_NE(row, nullptr);
        browsertest::Settle(GetDoubleClickTime() + 100);
        browsertest::Click(tree.m_hWnd, RowMiddle(tree, row));
        EXPECT_TRUE(browsertest::PumpUntil([&] { return ChildNamed(row, "Shots") != nullptr; }, 20000)) << text;
    }
}

// The devices pane made anew (the browser back from the viewer, whose
// scene window it left) or rebuilt (the library changed) still shows the
// server folder the browser shows, chosen, with the folders above it open:
// it folded up to the servers' rows, the folder chosen nowhere.
TEST_F(LiveDeviceTree, TheDevicesPaneMadeAnewShowsTheServerFolderShownOpen)
{
    std::atomic<int> posted { 0 };
    onlinetest::StandInServer* standIn = nullptr;
    onlinetest::StandInServer server("FoldNAS", ShotsFolderServer(&standIn, &posted));
    standIn = &server;
    LiveScene live;
    SceneWindow& window = live.window;
    ASSERT_TRUE(window.made);
    window.ClickTab(3);
    UITreeItem* shots = OpenRows(*window.scene.GetDeviceTree(),
                                 window.scene.GetDeviceTree()->FindItemByType(kTreeNetworkRoot), { "FoldNAS", "Shots" });
    ASSERT_NE(shots, nullptr);
    browsertest::Click(window.scene.GetDeviceTree()->m_hWnd, RowMiddle(*window.scene.GetDeviceTree(), shots));
    const std::string uri = shots->GetURI();
    ASSERT_EQ(window.scene.GetCurrentUri(), uri);
    const auto shownOpen = [&](const char* how) {
        SCOPED_TRACE(how);
        UITreeCtrlDirPeriBrowseFiles& devices = *window.scene.GetDeviceTree();
        UITreeItem* row = devices.FindMediaItemByURI(uri.c_str());
        ASSERT_NE(row, nullptr) << "the folder's row is gone";
        EXPECT_EQ(devices.GetSelectedItem(), row);
        UITreeItem* parent = devices.GetParentItem(row);
        ASSERT_NE(parent, nullptr);
        EXPECT_TRUE(parent->IsExpanded());
        EXPECT_EQ(devices.GetCurrentLocation(), uri);
    };

    window.scene.GetDeviceTree()->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    lum::user::PumpUntilIdle();
    shownOpen("rebuilt");

    // The scene's window goes with the view scene and comes back showing the
    // location it had.
    window.scene.DestroyWindow();
    lum::user::PumpUntilIdle();
    ASSERT_TRUE(window.scene.CreateScene(nullptr, &window.frame, 125));
    window.scene.MoveWindow(0, 0, 980, 620);
    window.scene.Navigate(uri.c_str(), FALSE, nullptr);
    lum::user::PumpUntilIdle();
    shownOpen("made anew");
    browsertest::SaveShot(window.frame.m_hWnd, "devices_pane_made_anew");
}

// A server killed while the user browses it: choosing a folder it listed
// before shows the folder's photos without thumbnails, and choosing one it
// never listed shows nothing; either way the user is told once that the
// server does not answer.
TEST_F(LiveDeviceTree, AKilledServerBeingBrowsedIsSaidNotToAnswer)
{
    TempDir dir("devicekilled");
    const std::string why = StartServer(dir, "minidlna", "KilledNAS", 8215, 2);
    if (!why.empty())
        GTEST_SKIP() << why;
    LiveScene live;
    SceneWindow& window = live.window;
    ASSERT_TRUE(window.made);
    UITreeItem* item = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenServerPictures(window, "KilledNAS", &item));
    UITreeCtrlDirPeriBrowseFiles& devices = *window.scene.GetDeviceTree();
    UITreeItem* nas = TreeChildNamed(devices, devices.FindItemByType(kTreeNetworkRoot), "KilledNAS");
    // The folder's photos are listed (as another window of the program did),
    // not yet downloaded.
    MediaNode* node = VespraManager::Instance()->FindNode(item->GetURI());
    ASSERT_TRUE(node && node->IsContainer());
    auto* all = static_cast<MediaContainerNode*>(node);
    all->Browse(nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return all->IsBrowsed(); }, 20000));
    UITreeItem* unlisted = nullptr;
    for (UITreeItem* child = devices.GetChildItem(nas); child && !unlisted; child = devices.GetNextSiblingItem(child))
        if (child->GetText() && std::string(child->GetText()) != "Pictures")
            unlisted = child;
    ASSERT_NE(unlisted, nullptr) << "the server lists nothing beside its pictures";
    server.Kill();

    app.shown.clear();
    app.realBoxes = true;
    const std::string silent = Formatted(IDS_MEDIA_SERVER_SILENT, "KilledNAS");
    {
        modalsteps::WhileModal answer({ AnswerMessageBox(app, "media_server_silent_photos") });
        browsertest::Click(devices.m_hWnd, RowMiddle(devices, item));
        EXPECT_TRUE(browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 30000))
            << "nothing was said about the server";
    }
    EXPECT_EQ(app.shown, std::vector<std::string>({ silent }));
    UIThumbnailListWnd* list = window.scene.GetThumbnailList();
    EXPECT_EQ(list->Count(), 2);
    for (RenderCell* cell : list->GetCells())
        EXPECT_FALSE(cell->GetItem() && cell->GetItem()->HasThumbnail());
    browsertest::Settle(300);
    browsertest::SaveShot(window.frame.m_hWnd, "browse_scene_killed_server");

    app.shown.clear();
    {
        modalsteps::WhileModal answer({ AnswerMessageBox(app, "media_server_silent_listing") });
        browsertest::Click(devices.m_hWnd, RowMiddle(devices, unlisted));
        EXPECT_TRUE(browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 30000))
            << "nothing was said about the server";
    }
    EXPECT_EQ(app.shown, std::vector<std::string>({ silent }));
}

// A server that answers a folder's listing with something that cannot be
// read (a result that is no DIDL-Lite, a broken envelope, a fault) lists
// nothing of it. The pane showed it empty, as if the folder held no photo:
// the user is told that it could not be listed, once for each time the folder
// is chosen. A folder that is empty says nothing, and one whose server
// answers again is listed when chosen again.
TEST_F(LiveDeviceTree, AFolderWhoseListingIsGarbledIsSaidNotToBeListedNotShownEmpty)
{
    TempDir dir("devicegarbled");
    const std::string picture = dir / "p.jpg";
    ASSERT_TRUE(onlinetest::WriteJpeg(picture, 64, 48));
    const std::string bytes = TempDir::Read(picture);
    std::atomic<bool> mended { false };
    onlinetest::StandInServer* standIn = nullptr;
    const auto folder = [](const char* id, const char* title) {
        return std::string("<container id=\"") + id + "\" parentID=\"0\" restricted=\"1\"><dc:title>" + title +
               "</dc:title><upnp:class>object.container.storageFolder</upnp:class></container>";
    };
    onlinetest::StandInServer server("GarbledNAS", [&](const onlinetest::StandInServer::Request& request) {
        const std::string& body = request.body;
        const auto browseAnswer = [&](const std::string& objects, int count) {
            onlinetest::SendAll(request.fd, onlinetest::SoapResponse("Browse", { { "Result", onlinetest::Didl(objects) },
                                                                               { "NumberReturned", std::to_string(count) },
                                                                               { "TotalMatches", std::to_string(count) },
                                                                               { "UpdateID", "1" } }));
        };
        if (request.path.rfind("/photo/", 0) == 0) {
            onlinetest::SendAll(request.fd, "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                                std::to_string(bytes.size()) + "\r\nConnection: close\r\n\r\n" + bytes);
            return;
        }
        if (request.path != "/control" || body.find(":Browse ") == std::string::npos)
            return;
        if (body.find("<ObjectID>0</ObjectID>") != std::string::npos) {
            browseAnswer(folder("d", "NotDidl") + folder("e", "BrokenEnvelope") + folder("f", "Fault") +
                             folder("g", "Empty"),
                         4);
        } else if (body.find("<ObjectID>g</ObjectID>") != std::string::npos) {
            browseAnswer("", 0);
        } else if (mended.load() && body.find("<ObjectID>d</ObjectID>") != std::string::npos) {
            browseAnswer("<item id=\"p1\" parentID=\"d\" restricted=\"1\"><dc:title>Shore</dc:title>"
                         "<upnp:class>object.item.imageItem.photo</upnp:class><res protocolInfo=\"http-get:*:image/jpeg:*\" "
                         "size=\"" + std::to_string(bytes.size()) + "\">" + standIn->Url("/photo/p1") + "</res></item>",
                         1);
        } else if (body.find("<ObjectID>d</ObjectID>") != std::string::npos) {
            onlinetest::SendAll(request.fd,
                                onlinetest::SoapResponse("Browse", { { "Result", "<html><body>Internal error</body></html>" },
                                                                     { "NumberReturned", "3" },
                                                                     { "TotalMatches", "3" },
                                                                     { "UpdateID", "1" } }));
        } else if (body.find("<ObjectID>e</ObjectID>") != std::string::npos) {
            const std::string broken = "<?xml version=\"1.0\"?><s:Envelope><s:Body><u:BrowseResponse><Result>&lt;DIDL";
            onlinetest::SendAll(request.fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                                std::to_string(broken.size()) + "\r\nConnection: close\r\n\r\n" + broken);
        } else {
            const std::string fault =
                "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                "<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>720</errorCode>"
                "<errorDescription>Cannot process the request</errorDescription></UPnPError></detail></s:Fault>"
                "</s:Body></s:Envelope>";
            onlinetest::SendAll(request.fd, "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/xml\r\n"
                                            "Content-Length: " + std::to_string(fault.size()) +
                                                "\r\nConnection: close\r\n\r\n" + fault);
        }
    });
    standIn = &server;
    ASSERT_GT(server.Port(), 0);
    LiveScene live;
    SceneWindow& window = live.window;
    ASSERT_TRUE(window.made);
    window.ClickTab(3);
    UITreeCtrlDirPeriBrowseFiles& devices = *window.scene.GetDeviceTree();
    UITreeItem* nas = OpenRows(devices, devices.FindItemByType(kTreeNetworkRoot), { "GarbledNAS", "Empty" });
    ASSERT_NE(nas, nullptr);
    nas = devices.GetParentItem(nas);
    UIThumbnailListWnd* list = window.scene.GetThumbnailList();

    app.realBoxes = true;
    const struct {
        const char* folder;
        bool told;
        const char* shot;
    } cases[] = { { "NotDidl", true, "media_folder_unreadable" },
                  { "BrokenEnvelope", true, nullptr },
                  { "Fault", true, nullptr },
                  { "Empty", false, nullptr } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        UITreeItem* row = TreeChildNamed(devices, nas, c.folder);
        ASSERT_NE(row, nullptr);
        app.shown.clear();
        browsertest::Settle(GetDoubleClickTime() + 100);
        if (c.told) {
            modalsteps::WhileModal answer({ AnswerMessageBox(app, c.shot ? c.shot : "media_folder_unreadable_more") });
            browsertest::Click(devices.m_hWnd, RowMiddle(devices, row));
            EXPECT_TRUE(browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 20000))
                << "nothing was said of the folder";
            EXPECT_EQ(app.shown, std::vector<std::string>({ Formatted(IDS_MEDIA_FOLDER_UNREADABLE, c.folder) }));
        } else {
            browsertest::Click(devices.m_hWnd, RowMiddle(devices, row));
            MediaNode* node = VespraManager::Instance()->FindNode(row->GetURI());
            ASSERT_TRUE(browsertest::PumpUntil(
                [&] { return node && static_cast<MediaContainerNode*>(node)->IsBrowsed(); }, 20000));
            browsertest::Settle(300);
            EXPECT_TRUE(app.shown.empty()) << app.shown[0];
        }
        EXPECT_EQ(window.scene.GetCurrentUri(), row->GetURI());
        EXPECT_EQ(list->Count(), 0);
    }

    // The server answers again: the folder chosen again lists its photo.
    mended = true;
    app.shown.clear();
    browsertest::Settle(GetDoubleClickTime() + 100);
    UITreeItem* mendedRow = TreeChildNamed(devices, nas, "NotDidl");
    ASSERT_NE(mendedRow, nullptr);
    browsertest::Click(devices.m_hWnd, RowMiddle(devices, mendedRow));
    EXPECT_TRUE(browsertest::PumpUntil([&] { return list->Count() == 1; }, 20000)) << "listed " << list->Count();
    EXPECT_TRUE(app.shown.empty()) << app.shown[0];
    app.realBoxes = false;
}

// A server stopped (it says goodbye) while the user browses it leaves the
// tree; Back and Next then reach its folders, where nothing can be listed.
// The empty pane said nothing, as if the folders were empty: each time the
// user is told that the server does not answer. Once it is back, nothing is
// said of it.
TEST_F(LiveDeviceTree, BackAndNextToTheFoldersOfAStoppedServerSayItDoesNotAnswer)
{
    TempDir dir("devicestopped");
    const std::string why = StartServer(dir, "minidlna", "StoppedNAS", 8217, 2);
    if (!why.empty())
        GTEST_SKIP() << why;
    LiveScene live;
    SceneWindow& window = live.window;
    ASSERT_TRUE(window.made);
    window.ClickTab(3);
    UITreeCtrlDirPeriBrowseFiles& devices = *window.scene.GetDeviceTree();
    UITreeItem* network = devices.FindItemByType(kTreeNetworkRoot);
    UITreeItem* item = network;
    const DWORD searched = GetTickCount();
    item = OpenRows(devices, item, { "StoppedNAS", "Pictures", "All Pictures" });
    ASSERT_NE(item, nullptr);
    browsertest::Click(devices.m_hWnd, RowMiddle(devices, item));
    UIThumbnailListWnd* list = window.scene.GetThumbnailList();
    ASSERT_TRUE(browsertest::PumpUntil([&] { return list->Count() == 2; }, 30000)) << "the photos were not listed";

    server.Stop();
    ASSERT_TRUE(browsertest::PumpUntil([&] { return TreeChildNamed(devices, network, "StoppedNAS") == nullptr; }, 30000))
        << "the stopped server stayed in the tree";
    // The search of the network's first click ends (it then says that no
    // server was found, since none is left).
    const long waited = long(GetTickCount() - searched);
    browsertest::Settle(DWORD(std::max(200L, long(UITreeCtrlDirPeriBrowseFiles::kSearchWait) + 500 - waited)));

    CWnd* back = window.scene.GetToolbarButton(ID_HISTORY_BACK);
    CWnd* forward = window.scene.GetToolbarButton(ID_HISTORY_FORWARD);
    ASSERT_TRUE(back && forward);
    const std::string silent = Formatted(IDS_MEDIA_SERVER_SILENT, "StoppedNAS");
    app.realBoxes = true;
    const struct {
        CWnd* button;
        const char* shot;
    } steps[] = { { back, "media_server_stopped_back" }, { forward, "media_server_stopped_next" } };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shot);
        app.shown.clear();
        CRect rect;
        step.button->GetClientRect(&rect);
        {
            modalsteps::WhileModal answer({ AnswerMessageBox(app, step.shot) });
            browsertest::Click(step.button->m_hWnd, rect.CenterPoint());
            EXPECT_TRUE(browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 10000))
                << "nothing was said about the server";
        }
        EXPECT_EQ(app.shown, std::vector<std::string>({ silent }));
        EXPECT_EQ(list->Count(), 0);
        // The next tap comes later than a double click would.
        browsertest::Settle(GetDoubleClickTime() + 100);
    }
    app.realBoxes = false;
    browsertest::SaveShot(window.frame.m_hWnd, "browse_scene_stopped_server");

    // Started again, the server is back in the tree: Back says nothing of it.
    ASSERT_EQ(StartServer(dir, "minidlna", "StoppedNAS", 8217, 2), "");
    ASSERT_TRUE(browsertest::PumpUntil([&] { return TreeChildNamed(devices, network, "StoppedNAS") != nullptr; }, 30000))
        << "the server did not come back";
    app.shown.clear();
    CRect rect;
    back->GetClientRect(&rect);
    browsertest::Click(back->m_hWnd, rect.CenterPoint());
    browsertest::Settle(1000);
    EXPECT_TRUE(app.shown.empty()) << app.shown[0];
}

// A server that leaves while the browser shows one of its folders takes the
// folder's photos with it: the list empties and the location goes, so that no
// click can reach a photo of a server that is no longer there.
TEST_F(LiveDeviceTree, AServerLeavingEmptiesTheFolderTheBrowserShowed)
{
    TempDir dir("devicegone");
    const std::string why = StartServer(dir, "minidlna", "GoneNAS", 8222, 2);
    if (!why.empty())
        GTEST_SKIP() << why;
    LiveScene live;
    SceneWindow& window = live.window;
    ASSERT_TRUE(window.made);
    ListServerPictures(window, "GoneNAS", 2);
    UIThumbnailListWnd* list = window.scene.GetThumbnailList();
    ASSERT_EQ(list->Count(), 2);
    CRect first;
    ASSERT_TRUE(list->GetCells().size() == 2u);
    first = list->GetCells()[0]->GetCurrentRect();
    UITreeCtrlDirPeriBrowseFiles& devices = *window.scene.GetDeviceTree();
    UITreeItem* network = devices.FindItemByType(kTreeNetworkRoot);

    server.Stop();
    ASSERT_TRUE(browsertest::PumpUntil([&] { return TreeChildNamed(devices, network, "GoneNAS") == nullptr; }, 30000))
        << "the stopped server stayed in the tree";
    EXPECT_TRUE(browsertest::PumpUntil([&] { return list->Count() == 0; }, 5000))
        << "the photos of the gone server stayed listed";
    EXPECT_EQ(window.scene.GetCurrentUri(), "");
    EXPECT_EQ(devices.GetCurrentLocation(), "");
    // Taps where a photo was reach nothing and hang nothing.
    browsertest::Click(list->m_hWnd, first.CenterPoint());
    browsertest::Click(list->m_hWnd, first.CenterPoint());
    browsertest::Settle(300);
    EXPECT_EQ(list->Count(), 0);
    browsertest::SaveShot(window.frame.m_hWnd, "browse_scene_server_gone");
}

// Chosen as the destination of the browser's photos, a server itself and a
// folder of a server that takes no new photo are each said to take none,
// once, and nothing is copied; no question about each photo is asked, and
// the destination dialog stays open for another choice.
TEST_F(LiveDeviceTree, ADestinationThatTakesNoPhotosIsSaidSoOnce)
{
    TempDir dir("devicerefuse");
    const std::string why = StartServer(dir, "minidlna", "RefusingNAS", 8216);
    if (!why.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(browsertest::PumpUntil([] { return ServerKnown("RefusingNAS"); }, 30000)) << "minidlna did not appear";
    uitest::PrivateRegistry registry;
    TempDir local("devicerefuse-local");
    for (const char* name : { "Beach.jpg", "Hut.jpg" })
        ASSERT_TRUE(browsertest::WriteJpeg(local / name, 64, 48, 120));
    SceneWindow window;
    ASSERT_TRUE(window.made);
    ASSERT_TRUE(window.ShowFolder(local.path(), 2));
    window.scene.RunCommand(ID_BROWSE_SELECT_ALL);

    CString caption;
    caption.LoadString(IDS_MEDIA_CONTINUE_CAPTION);
    const std::string continueCaption = static_cast<const char*>(caption);
    struct Case {
        std::vector<const char*> clicks; // the destination is the last
        const char* shot;
    } cases[] = { { { "RefusingNAS" }, "media_destination_server_refuses" },
                  { { "RefusingNAS", "Pictures" }, "media_destination_folder_refuses" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks.back());
        std::vector<std::function<bool()>> steps { modalsteps::ChooseMenuEntry(ID_SEND_MEDIA_SERVER) };
        for (const char* text : c.clicks)
            steps.push_back(ClickDestination(text));
        steps.push_back([] {
            HWND shown = modalsteps::ShownWindow("Copy to a Media Server");
            if (!shown)
                return false;
            uitest::ClickMiddle(GetDlgItem(shown, IDOK));
            return true;
        });
        // Whatever the upload asks is answered: a question about each photo
        // is cancelled. Told to choose another folder, the user finds the
        // destination dialog still open to choose it in, and cancels it.
        int questions = 0;
        bool told = false, stillOpen = false;
        steps.push_back([&, shot = c.shot] {
            if (HWND question = modalsteps::ShownWindow(continueCaption.c_str())) {
                ++questions;
                PostMessage(question, WM_COMMAND, IDCANCEL, 0);
                return false;
            }
            if (HWND box = ShownMessageBox(app)) {
                PictureAndClose(box, shot);
                told = true;
                return false;
            }
            HWND chooser = modalsteps::ShownWindow("Copy to a Media Server");
            if (!chooser)
                return true;
            if (!told || !IsWindowEnabled(chooser)) // the upload still runs over it
                return false;
            stillOpen = true;
            uitest::ClickMiddle(GetDlgItem(chooser, IDCANCEL));
            return true;
        });
        app.shown.clear();
        app.realBoxes = true;
        {
            modalsteps::WhileModal answer(std::move(steps));
            window.RightClickCell();
            ASSERT_TRUE(browsertest::PumpUntil([] { return modalsteps::WhileModal::Done(); }, 60000));
        }
        app.realBoxes = false;
        EXPECT_EQ(questions, 0);
        EXPECT_EQ(app.shown, std::vector<std::string>({ Formatted(IDS_MEDIA_FOLDER_TAKES_NO_PHOTOS, c.clicks.back()) }));
        EXPECT_TRUE(stillOpen) << "the destination dialog closed after saying to choose another folder";
    }
}

// A server photo's copy is named after its title.
bool IsPhotoNamed(WrapCore* item, const std::string& title)
{
    const std::string path = item && item->GetPath() ? item->GetPath() : "";
    return path.substr(path.find_last_of('/') + 1).rfind(title, 0) == 0;
}

// Delete on a server's folder shown in the browser asks first, deletes the
// chosen photo on the server and lists the folder again without it.
TEST_F(LiveDeviceTree, DeleteInAServerFolderAsksThenDeletesThePhotoOnTheServer)
{
    TempDir dir("devicedelete");
    const std::string picture = dir / "p.jpg";
    ASSERT_TRUE(onlinetest::WriteJpeg(picture, 64, 48));
    const std::string bytes = TempDir::Read(picture);
    struct Folder {
        lum::Mutex lock;
        std::vector<std::pair<std::string, std::string>> photos GUARDED_BY(lock) { { "p1", "First" }, { "p2", "Second" } };
        std::vector<std::string> destroyed GUARDED_BY(lock);
    } folder;
    onlinetest::StandInServer* standIn = nullptr;
    onlinetest::StandInServer server("DeleteNAS", [&](const onlinetest::StandInServer::Request& request) {
        const std::string& body = request.body;
        if (request.path == "/control" && body.find(":Browse ") != std::string::npos) {
            std::string objects;
            int count = 0;
            if (body.find("<ObjectID>0</ObjectID>") != std::string::npos) {
                objects = "<container id=\"f\" parentID=\"0\" restricted=\"0\" childCount=\"2\"><dc:title>Shots"
                          "</dc:title><upnp:class>object.container.storageFolder</upnp:class></container>";
                count = 1;
            } else if (body.find("<ObjectID>f</ObjectID>") != std::string::npos) {
                lum::MutexLock hold(folder.lock);
                for (const auto& [id, title] : folder.photos) {
                    objects += "<item id=\"" + id + "\" parentID=\"f\" restricted=\"0\"><dc:title>" + title +
                               "</dc:title><upnp:class>object.item.imageItem.photo</upnp:class>"
                               "<res protocolInfo=\"http-get:*:image/jpeg:*\" size=\"" + std::to_string(bytes.size()) +
                               "\">" + standIn->Url("/photo/" + id) + "</res></item>";
                    ++count;
                }
            }
            onlinetest::SendAll(request.fd, onlinetest::SoapResponse("Browse", { { "Result", onlinetest::Didl(objects) },
                                                                               { "NumberReturned", std::to_string(count) },
                                                                               { "TotalMatches", std::to_string(count) },
                                                                               { "UpdateID", "1" } }));
        } else if (request.path == "/control" && body.find(":DestroyObject ") != std::string::npos) {
            const size_t from = body.find("<ObjectID>") + 10;
            const std::string id = body.substr(from, body.find("</ObjectID>") - from);
            {
                lum::MutexLock hold(folder.lock);
                folder.destroyed.push_back(id);
                std::erase_if(folder.photos, [&](const auto& photo) { return photo.first == id; });
            }
            onlinetest::SendAll(request.fd, onlinetest::SoapResponse("DestroyObject", {}));
        } else if (request.path.rfind("/photo/", 0) == 0) {
            onlinetest::SendAll(request.fd, "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                                std::to_string(bytes.size()) + "\r\nConnection: close\r\n\r\n" + bytes);
        }
    });
    standIn = &server;
    ASSERT_GT(server.Port(), 0);
    LiveScene live;
    SceneWindow& window = live.window;
    ASSERT_TRUE(window.made);
    window.ClickTab(3);
    UITreeCtrlDirPeriBrowseFiles& devices = *window.scene.GetDeviceTree();
    UITreeItem* item = devices.FindItemByType(kTreeNetworkRoot);
    ASSERT_NE(item, nullptr);
    item = OpenRows(devices, item, { "DeleteNAS", "Shots" });
    ASSERT_NE(item, nullptr);
    browsertest::Click(devices.m_hWnd, RowMiddle(devices, item));
    UIThumbnailListWnd& list = window.List();
    RenderCell* first = nullptr;
    ASSERT_TRUE(browsertest::PumpUntil(
        [&] {
            first = nullptr;
            for (RenderCell* cell : list.GetCells())
                if (cell->GetItem() && cell->GetItem()->GetPath() && IsPhotoNamed(cell->GetItem(), "First"))
                    first = cell;
            return list.Count() == 2 && first;
        },
        30000))
        << "listed " << list.Count();
    const RECT& rect = *first->GetHitRect();
    browsertest::Click(list.m_hWnd, { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });

    app.shown.clear();
    app.answer = IDCANCEL;
    window.scene.RunCommand(ID_DELETE_PHOTOS);
    lum::user::PumpUntilIdle();
    {
        lum::MutexLock hold(folder.lock);
        EXPECT_TRUE(folder.destroyed.empty()) << "nothing is deleted when the question is cancelled";
    }

    app.answer = IDOK;
    window.scene.RunCommand(ID_DELETE_PHOTOS);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return list.Count() == 1; }, 30000)) << "listed " << list.Count();
    CString question;
    question.LoadString(IDS_MEDIA_DELETE_ASK);
    EXPECT_EQ(app.shown, std::vector<std::string>(2, static_cast<const char*>(question)));
    {
        lum::MutexLock hold(folder.lock);
        EXPECT_EQ(folder.destroyed, std::vector<std::string> { "p1" });
    }
    // Everything the delete queued has been handled: the folder is listed
    // once, without the deleted photo.
    lum::user::PumpUntilIdle();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(IsPhotoNamed(list.GetCells()[0]->GetItem(), "Second"));

    // The server leaves while the user is asked about the other photo: the
    // answer finds it gone, which the user is told, and nothing is deleted.
    window.scene.RunCommand(ID_BROWSE_SELECT_ALL);
    const std::string serverUri = std::string("QV://") + server.Udn() + "\\0";
    bool left = false;
    app.whileShown = [&] {
        server.SayGoodbye();
        server.StopListening();
        left = lum::test::WaitFor([&] { return !VespraManager::Instance()->FindServer(serverUri.c_str()); }, 20000,
                                  "the server's removal");
    };
    app.shown.clear();
    window.scene.RunCommand(ID_DELETE_PHOTOS);
    lum::user::PumpUntilIdle();
    CString gone;
    gone.LoadString(IDS_MEDIA_SERVER_GONE);
    EXPECT_TRUE(left);
    // The list showing the server's folder may try it again after the answer
    // and say the server does not answer: whether that comes before the idle
    // pass ends depends on when the tree hears the server leave.
    ASSERT_GE(app.shown.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(app.shown.begin(), app.shown.begin() + 2),
              std::vector<std::string>({ static_cast<const char*>(question), static_cast<const char*>(gone) }));
    EXPECT_LE(app.shown.size(), 3u) << "the user is told of the leaving server at most once more";
    {
        lum::MutexLock hold(folder.lock);
        EXPECT_EQ(folder.destroyed, std::vector<std::string> { "p1" });
    }
}

} // namespace
