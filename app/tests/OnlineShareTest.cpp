// The shell's part in the online services: the main window relays an
// online photo's ready notice to the windows that show it and moves the
// download queue on; at the end the online service is shut down and the
// media-server manager is gone.
#include "AppTestSupport.h"

#include "online/tests/FakeComClient.h"
#include "online/tests/FakeGPCore.h"
#include "uikit/tests/UiTest.h"

#include "app/LumarchiveApp.h"
#include "app/MainFrame.h"
#include "appframe/LumarchiveSceneManager.h"
#include "browser/LumarcSceneBrowse.h"
#include "browser/UIThumbnailListWnd.h"
#include "browserview/LumarcSceneViewer.h"
#include "online/GlimmerpostCommandsCom.h"
#include "online/GlimmerpostService.h"
#include "online/VLGPCmdSet.h"
#include "online/VespraManager.h"
#include "online/WrapCoreForOnlinePhoto.h"
#include "render/RenderCell.h"
#include "render/WrapCore.h"
#include "resources/viewer_ids.h"

#include "env/PrivateMessages.h"
#include "duzo_image.h"
#include "kernel.h"
#include "user_harness.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

namespace {

// The local account component, handing out the member's id and password.
class StoredAccount : public GlimmerpostAccountComponent {
public:
    int GetAccount(std::string& memberId, std::string& password, int) override
    {
        memberId = "member";
        password = "secret";
        return 0;
    }
    void Confirm() override { }
};

class ShareApp : public CLumarchiveApp {
public:
    int DoMessageBox(LPCSTR, UINT, UINT) override
    {
        ++messages;
        return IDOK;
    }
    std::atomic<int> messages { 0 };
};

// The service, logged in as the stored member; null if it cannot be.
GlimmerpostService* LoggedInService()
{
    GlimmerpostService* service = GlimmerpostService::Instance();
    int count = 0;
    return service && service->Login("", "member", "secret", nullptr, &count) == 0 ? service : nullptr;
}

// Once the program has started: the service logged in and the program in
// its browse scene; the scene, null if either is not so.
LumarcSceneBrowse* LoggedInBrowser()
{
    if (!LoggedInService())
        return nullptr;
    return dynamic_cast<LumarcSceneBrowse*>(CLumarchiveSceneManager::GetInstance()->GetCurrentSceneWnd());
}

// Windows that keep the item numbers of the ready notices sent to the relay
// window.
HWND g_relay = nullptr;
std::vector<WPARAM> g_relayed;
// The window that asked for thumbnails, and those it heard had failed.
HWND g_asker = nullptr;
std::vector<WPARAM> g_failed;
LRESULT CALLBACK RelayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ONLINE_ITEM_READY && window == g_relay)
        g_relayed.push_back(wParam);
    if (message == WM_ONLINE_ITEM_FAILED && window == g_asker)
        g_failed.push_back(wParam);
    return DefWindowProc(window, message, wParam, lParam);
}
HWND MakeRelayWindow()
{
    static const bool registered = [] {
        WNDCLASS wc {};
        wc.lpfnWndProc = RelayProc;
        wc.lpszClassName = "OnlineShareRelay";
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowEx(0, "OnlineShareRelay", "relay", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// A double click on `cell` of the browser's thumbnail list, as a person gives
// it: the view scene once it shows, null when it does not.
LumarcSceneViewer* OpenByDoubleClick(UIThumbnailListWnd* list, RenderCell* cell)
{
    const RECT& rect = *cell->GetHitRect();
    POINT middle { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    ::ClientToScreen(list->GetSafeHwnd(), &middle);
    for (int i = 0; i < 2; ++i) {
        lum::user::InjectMouse(WM_LBUTTONDOWN, middle, MK_LBUTTON);
        lum::user::InjectMouse(WM_LBUTTONUP, middle, 0);
    }
    CLumarchiveSceneManager* manager = CLumarchiveSceneManager::GetInstance();
    const bool shown = apptest::WaitFor(
        [&] {
            uitest::Pump();
            return std::string(manager->GetCurrentGroup()) == "VIEWER";
        },
        10000);
    return shown ? dynamic_cast<LumarcSceneViewer*>(manager->GetCurrentSceneWnd()) : nullptr;
}

class OnlineShare : public ::testing::Test {
protected:
    void TearDown() override
    {
        GlimmerpostService::Shutdown();
        GlimmerpostService::AllowRestart();
        VespraManager::DestroyInstance();
    }
    uitest::PrivateRegistry m_registry;
    // The album's photos are fetched into a cache of the test's own: the
    // tests beside this one fetch other pictures under the same photo ids, and
    // a file left by an earlier run would be current and never fetched.
    uitest::PrivateCacheHome m_cache;
};

TEST_F(OnlineShare, ReadyNoticesReachTheRelayWindowsAndMoveTheQueueUntilTheMainWindowEnds)
{
    GlimmerpostService::AllowRestart();
    FakeGPCore core;
    core.SetAlbums({ { "al", "Summer" } });
    core.SetPhotos("al", { FakePhotoProp("A"), FakePhotoProp("B") });
    core.SetScript(kGPCmdDownload, [](GPCommand& c, FakeGPCore& fake) {
        std::ofstream(c.entries.at(0).localPath) << "abc";
        fake.Answer(c);
    });

    ShareApp app;
    ASSERT_TRUE(app.InitInstance());
    auto* main = static_cast<CMainFrame*>(app.m_pMainWnd);
    ASSERT_NE(main, nullptr);
    HWND relay = MakeRelayWindow();
    HWND list = MakeRelayWindow(); // the window that asked for the thumbnails
    g_relay = relay;
    main->AddRelayWindow(relay);
    EXPECT_TRUE(VespraManager::Instance()->AddNotifyWindow(relay));

    GlimmerpostService* service = LoggedInService();
    ASSERT_NE(service, nullptr);
    int count = 0;
    GlimmerpostAlbum* album = service->FindAlbumByID("al");
    ASSERT_NE(album, nullptr);
    ASSERT_EQ(album->RefreshPhotos(nullptr, &count), 0);
    ASSERT_EQ(count, 2);
    const std::string folder = apptest::NewFolder("online-share");
    g_relayed.clear();
    // The thumbnail of A starts at once; B waits behind it until the main
    // window hears that A is ready.
    ASSERT_EQ(service->QueueDownload(TRUE, album->PhotoAt(0), (folder + "/A").c_str(), list, nullptr, nullptr), 0);
    ASSERT_EQ(service->QueueDownload(TRUE, album->PhotoAt(1), (folder + "/B").c_str(), list, nullptr, nullptr), 0);
    const auto downloads = [&] {
        int n = 0;
        for (auto& command : core.Commands())
            n += command->type == kGPCmdDownload;
        return n;
    };
    const WPARAM a = static_cast<WPARAM>(atoi(album->PhotoAt(0)->GetShortID()));
    const WPARAM b = static_cast<WPARAM>(atoi(album->PhotoAt(1)->GetShortID()));
    ASSERT_TRUE(apptest::WaitFor(
        [&] {
            uitest::Pump();
            return g_relayed.size() >= 2;
        },
        10000))
        << "relayed " << g_relayed.size();
    EXPECT_EQ(g_relayed, (std::vector<WPARAM> { a, b }));
    EXPECT_EQ(downloads(), 2) << "the relay started the second thumbnail";
    std::string current;
    EXPECT_FALSE(service->GetCurrentDownloadID(current)) << "B's notice took B off the queue: " << current;

    main->PostMessage(WM_CLOSE);
    EXPECT_EQ(app.Run(), 0);
    // The service was shut down with the main window: a new client refuses
    // work; the media-server manager of before is gone with its windows.
    GlimmerpostService* after = GlimmerpostService::Instance();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->QueueDownload(TRUE, nullptr, (folder + "/C").c_str(), relay, nullptr, nullptr), E_FAIL);
    EXPECT_TRUE(VespraManager::Instance()->AddNotifyWindow(relay)) << "a new manager knows no window";
    DestroyWindow(relay);
    DestroyWindow(list);
}

// A photo of one colour (red, green, blue) as the service sends it; with
// `noise`, a camera's grain over it.
std::vector<BYTE> ColourJpeg(int width, int height, COLORREF colour, bool noise = false)
{
    TImage picture;
    if (!picture.Create(width, height, 24))
        return {};
    uint32_t grain = 12345;
    for (int y = 0; y < height; ++y) {
        BYTE* row = picture.GetLine(y);
        for (int x = 0; x < width; ++x) {
            int n = 0;
            if (noise) {
                grain = grain * 1664525u + 1013904223u;
                n = static_cast<int>((grain >> 24) % 25) - 12;
            }
            row[x * 3] = static_cast<BYTE>(std::clamp(GetBValue(colour) + n, 0, 255));
            row[x * 3 + 1] = static_cast<BYTE>(std::clamp(GetGValue(colour) + n, 0, 255));
            row[x * 3 + 2] = static_cast<BYTE>(std::clamp(GetRValue(colour) + n, 0, 255));
        }
    }
    std::vector<BYTE> data;
    if (!TImageJPEG().Encode(picture, data))
        return {};
    return data;
}

// Pixels of the window near the colour.
int CountNear(HWND window, COLORREF colour)
{
    const lum::user::WindowPixels pixels = lum::user::GrabWindowPixels(window);
    int count = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            const COLORREF c = pixels.ColorAt(x, y);
            count += std::abs(GetRValue(c) - GetRValue(colour)) < 40 && std::abs(GetGValue(c) - GetGValue(colour)) < 40
                && std::abs(GetBValue(c) - GetBValue(colour)) < 40;
        }
    return count;
}

// An album's photos opened in the view scene, their thumbnails still on their
// way: the strip beside the photo shows each thumbnail as it arrives (the
// main window relays the service's notices to it; the browser's list that
// asked for them is gone with the browser), and the photo opened is fetched
// and shown whole.
TEST_F(OnlineShare, AnAlbumsThumbnailsArrivingWhileItsPhotosAreViewedShowInTheStrip)
{
    GlimmerpostService::AllowRestart();
    FakeGPCore core;
    core.SetAlbums({ { "al", "Summer" } });
    const std::map<std::string, COLORREF> colours { { "A", RGB(220, 30, 30) }, { "B", RGB(30, 190, 40) },
                                                    { "C", RGB(40, 60, 220) } };
    // The whole photos, whose sizes the service tells with the album.
    std::map<std::string, std::vector<BYTE>> wholes;
    std::vector<GPImageProp> photos;
    for (const auto& [id, colour] : colours) {
        wholes[id] = ColourJpeg(240, 180, colour);
        ASSERT_FALSE(wholes[id].empty());
        photos.push_back(FakePhotoProp(id, "http://s/" + id + ".jpg", static_cast<int64_t>(wholes[id].size())));
    }
    core.SetPhotos("al", photos);
    // Nothing comes until the photos are on show in the view scene.
    std::atomic<bool> released { false };
    core.SetScript(kGPCmdDownload, [&released, &colours, &wholes](GPCommand& c, FakeGPCore& fake) {
        while (!released)
            Sleep(10);
        const std::string url = c.entries.at(0).sourceUrl;
        const bool thumbnail = url.find("/t_") != std::string::npos;
        const std::string id = url.substr(url.rfind(thumbnail ? '_' : '/') + 1, 1);
        const std::vector<BYTE> data = thumbnail ? ColourJpeg(60, 45, colours.at(id)) : wholes.at(id);
        std::ofstream(c.entries.at(0).localPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        fake.Answer(c);
    });

    ShareApp app;
    ASSERT_TRUE(app.InitInstance());
    CWnd* main = app.m_pMainWnd;
    LumarcSceneBrowse* browser = LoggedInBrowser();
    ASSERT_NE(browser, nullptr) << "logged in, in the browse scene";
    browser->Navigate("YRK://al", TRUE, nullptr);
    UIThumbnailListWnd* list = browser->GetThumbnailList();
    ASSERT_TRUE(apptest::WaitFor(
        [&] {
            uitest::Pump();
            return list->Count() == 3;
        },
        10000))
        << list->Count();
    uitest::Pump();

    // A double click on the second photo opens the view scene.
    RenderCell* second = nullptr;
    for (RenderCell* cell : list->GetCells())
        if (cell->GetItem() && std::string(cell->GetItem()->GetName()) == "B")
            second = cell;
    ASSERT_NE(second, nullptr);
    LumarcSceneViewer* viewer = OpenByDoubleClick(list, second);
    ASSERT_NE(viewer, nullptr) << "the view scene shows";
    UISingleSelectWnd& strip = viewer->GetStrip();
    ASSERT_EQ(strip.GetCells().size(), 3u);

    released = true;
    const auto allThumbnails = [&] {
        for (RenderCell* cell : strip.GetCells())
            if (!cell->GetItem() || !cell->GetItem()->HasThumbnail())
                return false;
        return true;
    };
    EXPECT_TRUE(apptest::WaitFor(
        [&] {
            uitest::Pump();
            return allThumbnails();
        },
        20000))
        << "every photo's thumbnail was made for the strip";
    EXPECT_TRUE(apptest::WaitFor(
        [&] {
            uitest::Pump();
            return viewer->GetFullImage() != nullptr;
        },
        20000))
        << "the photo double-clicked is fetched and shown whole";
    EXPECT_FALSE(viewer->IsCannotShow());
    apptest::WaitFor(
        [&] {
            uitest::Pump();
            return false;
        },
        800);
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(main->GetSafeHwnd()), "viewer-online-strip");
    EXPECT_GT(CountNear(viewer->GetView().GetSafeHwnd(), colours.at("B")), 10000) << "B on show";
    for (const auto& [id, colour] : colours)
        EXPECT_GT(CountNear(strip.GetSafeHwnd(), colour), 200) << "the thumbnail of " << id << " is drawn in the strip";

    released = true;
    main->PostMessage(WM_CLOSE);
    EXPECT_EQ(app.Run(), 0);
}

// A second album opened while the first one's thumbnail is still in
// transfer: the service has one transfer, so the new album's thumbnails wait
// for that one's end and none runs beside it; every thumbnail of both
// albums arrives, going back and forth, and a photo opened afterwards (a
// camera-sized one) is fetched and shown whole.
TEST_F(OnlineShare, AlbumsOpenedInTurnWhileAThumbnailIsInTransferGetEveryThumbnailOneTransferAtATime)
{
    GlimmerpostService::AllowRestart();
    FakeGPCore core;
    core.SetAlbums({ { "al", "Summer" }, { "al2", "Winter" } });
    const COLORREF palette[] = { RGB(220, 30, 30), RGB(30, 190, 40), RGB(40, 60, 220), RGB(200, 200, 30) };
    std::map<std::string, std::vector<BYTE>> wholes, thumbs;
    std::vector<GPImageProp> summer, winter;
    for (int i = 0; i < 4; ++i) {
        for (const char* prefix : { "a", "b" }) {
            const std::string id = prefix + std::to_string(i);
            // The photo opened is as large as a camera's.
            wholes[id] = id == "a1" ? ColourJpeg(4000, 3000, palette[i], true) : ColourJpeg(320, 240, palette[i]);
            thumbs[id] = ColourJpeg(160, 120, palette[i]);
            ASSERT_FALSE(wholes[id].empty());
            (*prefix == 'a' ? summer : winter)
                .push_back(FakePhotoProp(id, "http://s/" + id + ".jpg", static_cast<int64_t>(wholes[id].size())));
        }
    }
    core.SetPhotos("al", summer);
    core.SetPhotos("al2", winter);
    // Thumbnails are held until the second album is open.
    std::atomic<bool> released { false };
    std::atomic<int> running { 0 }, mostRunning { 0 };
    core.SetScript(kGPCmdDownload, [&](GPCommand& c, FakeGPCore& fake) {
        const int now = ++running;
        for (int most = mostRunning.load(); now > most && !mostRunning.compare_exchange_weak(most, now);) {
        }
        const std::string url = c.entries.at(0).sourceUrl;
        const bool thumbnail = url.find("/t_") != std::string::npos;
        while (thumbnail && !released)
            Sleep(10);
        Sleep(30); // a transfer takes a while
        const std::string id = url.substr(url.rfind(thumbnail ? '_' : '/') + 1, 2);
        const std::vector<BYTE>& data = thumbnail ? thumbs.at(id) : wholes.at(id);
        std::ofstream(c.entries.at(0).localPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        --running;
        fake.Answer(c);
    });

    ShareApp app;
    ASSERT_TRUE(app.InitInstance());
    CWnd* main = app.m_pMainWnd;
    LumarcSceneBrowse* browser = LoggedInBrowser();
    ASSERT_NE(browser, nullptr) << "logged in, in the browse scene";
    UIThumbnailListWnd* list = browser->GetThumbnailList();
    const auto showing = [&](const char* first) {
        return apptest::WaitFor(
            [&] {
                uitest::Pump();
                return list->Count() == 4 && list->GetCells().front()->GetItem() &&
                       std::string(list->GetCells().front()->GetItem()->GetName()) == first;
            },
            10000);
    };
    const auto everyThumbnail = [&] {
        return apptest::WaitFor(
            [&] {
                uitest::Pump();
                for (RenderCell* cell : list->GetCells())
                    if (!cell->GetItem() || !cell->GetItem()->HasThumbnail())
                        return false;
                return true;
            },
            20000);
    };
    browser->Navigate("YRK://al", TRUE, nullptr);
    ASSERT_TRUE(showing("a0"));
    browser->Navigate("YRK://al2", TRUE, nullptr);
    ASSERT_TRUE(showing("b0"));
    released = true;
    EXPECT_TRUE(everyThumbnail()) << "the second album's thumbnails";
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(main->GetSafeHwnd()), "online-second-album");
    browser->Navigate("YRK://al", TRUE, nullptr);
    ASSERT_TRUE(showing("a0"));
    EXPECT_TRUE(everyThumbnail()) << "the first album's thumbnails, back again";
    EXPECT_EQ(mostRunning.load(), 1) << "never two transfers at once";

    // A double click on the second photo opens it whole.
    RenderCell* second = list->GetCells().at(1);
    LumarcSceneViewer* viewer = OpenByDoubleClick(list, second);
    ASSERT_NE(viewer, nullptr) << "the view scene shows";
    EXPECT_TRUE(apptest::WaitFor(
        [&] {
            uitest::Pump();
            return viewer->GetFullImage() != nullptr || viewer->IsCannotShow();
        },
        20000));
    EXPECT_FALSE(viewer->IsCannotShow());
    apptest::WaitFor(
        [&] {
            uitest::Pump();
            return false;
        },
        500);
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(main->GetSafeHwnd()), "online-opened-after-albums");
    EXPECT_GT(CountNear(viewer->GetView().GetSafeHwnd(), palette[1]), 10000) << "a1 on show";
    EXPECT_EQ(mostRunning.load(), 1) << "never two transfers at once";

    main->PostMessage(WM_CLOSE);
    EXPECT_EQ(app.Run(), 0);
}

// An album of camera-sized photos opened in the view scene: three quick taps
// on Next (press and release, 50 ms apart) while a photo is still being
// fetched from the service are three steps, as they are for photos on the
// disk, a key steps as well, and the photo they end on is fetched and shown
// whole.
TEST_F(OnlineShare, QuickTapsOnNextWhileAnOnlinePhotoLoadsStepOncePerTap)
{
    GlimmerpostService::AllowRestart();
    const COLORREF palette[] = { RGB(220, 30, 30), RGB(30, 190, 40), RGB(40, 60, 220), RGB(200, 200, 30),
                                 RGB(200, 40, 200) };
    std::map<std::string, std::vector<BYTE>> wholes, thumbs;
    std::vector<GPImageProp> photos;
    for (int i = 0; i < 5; ++i) {
        const std::string id = "p" + std::to_string(i);
        // 12 MP with a sensor's grain; the first one opened is small.
        wholes[id] = i == 0 ? ColourJpeg(320, 240, palette[i]) : ColourJpeg(4000, 3000, palette[i], true);
        thumbs[id] = ColourJpeg(160, 120, palette[i]);
        ASSERT_FALSE(wholes[id].empty());
        photos.push_back(FakePhotoProp(id, "http://s/" + id + ".jpg", static_cast<int64_t>(wholes[id].size())));
    }
    // A whole photo trickles in over a second and a half, reporting as it goes.
    std::atomic<int> wholeAsked { 0 };
    // Made after what its answers use: a download still trickling in when the
    // test ends is waited for while the photos and the count still stand.
    FakeGPCore core;
    core.SetAlbums({ { "al", "Summer" } });
    core.SetPhotos("al", photos);
    core.SetScript(kGPCmdDownload, [&](GPCommand& c, FakeGPCore& fake) {
        const std::string url = c.entries.at(0).sourceUrl;
        const bool thumbnail = url.find("/t_") != std::string::npos;
        const std::string id = url.substr(url.rfind(thumbnail ? '_' : '/') + 1, 2);
        const std::vector<BYTE>& data = thumbnail ? thumbs.at(id) : wholes.at(id);
        if (!thumbnail && id != "p0") {
            ++wholeAsked;
            c.Report(kGPStarted);
            for (int step = 1; step <= 10; ++step) {
                Sleep(150);
                c.progress = { static_cast<int64_t>(data.size()) * step / 10, static_cast<int64_t>(data.size()) };
                c.Report(kGPProgress);
            }
        }
        std::ofstream(c.entries.at(0).localPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        fake.Answer(c);
    });

    ShareApp app;
    ASSERT_TRUE(app.InitInstance());
    CWnd* main = app.m_pMainWnd;
    LumarcSceneBrowse* browser = LoggedInBrowser();
    ASSERT_NE(browser, nullptr) << "logged in, in the browse scene";
    CLumarchiveSceneManager* manager = CLumarchiveSceneManager::GetInstance();
    browser->Navigate("YRK://al", TRUE, nullptr);
    UIThumbnailListWnd* list = browser->GetThumbnailList();
    ASSERT_TRUE(apptest::WaitFor(
        [&] {
            uitest::Pump();
            return list->Count() == 5 && list->GetCells().front()->GetItem();
        },
        10000));
    uitest::Pump();
    LumarcSceneViewer* viewer = OpenByDoubleClick(list, list->GetCells().front());
    ASSERT_NE(viewer, nullptr) << "the view scene shows";
    ASSERT_TRUE(apptest::WaitFor(
        [&] {
            uitest::Pump();
            return viewer->GetFullImage() != nullptr;
        },
        20000))
        << "the first photo";
    ASSERT_EQ(viewer->GetCurrentIndex(), 0);

    CWnd* next = viewer->GetToolButton(ID_VIEW_NEXT);
    ASSERT_NE(next, nullptr);
    const POINT at = uitest::ToScreen(next->GetSafeHwnd(), { 20, 20 });
    const auto tap = [&] {
        lum::user::InjectMouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
        lum::user::InjectMouse(WM_LBUTTONUP, at);
    };
    lum::user::InjectMouse(WM_MOUSEMOVE, at);
    uitest::Pump();
    tap(); // photo 1 is fetched
    ASSERT_TRUE(apptest::WaitFor(
        [&] {
            uitest::Pump();
            return wholeAsked.load() >= 1;
        },
        10000))
        << "the fetch of photo 1 began";
    apptest::WaitFor(
        [&] {
            uitest::Pump();
            return false;
        },
        200);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            Sleep(50);
        tap();
    }
    apptest::WaitFor(
        [&] {
            uitest::Pump();
            return false;
        },
        300);
    RECT screen {};
    ::GetWindowRect(main->GetSafeHwnd(), &screen);
    lum::user::SaveTestPicture(lum::user::GrabScreenPixels(screen), "viewer-online-quick-taps");
    EXPECT_EQ(viewer->GetCurrentIndex(), 4) << "one step a tap";
    // The fetch's dialog took neither the input nor the focus: a key steps too.
    // (The keys are the scene's before any window's, as the program's own
    // loop hands them over.)
    const auto press = [&](UINT key) {
        lum::user::InjectKey(key, true);
        lum::user::InjectKey(key, false);
        for (MSG msg {}; ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);) {
            if (!app.PreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
        }
    };
    press(VK_LEFT);
    EXPECT_EQ(viewer->GetCurrentIndex(), 3) << "Left, back one";
    EXPECT_TRUE(apptest::WaitFor(
        [&] {
            uitest::Pump();
            return viewer->GetFullImage() != nullptr || viewer->IsCannotShow();
        },
        30000));
    EXPECT_FALSE(viewer->IsCannotShow());
    apptest::WaitFor(
        [&] {
            uitest::Pump();
            return false;
        },
        500);
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(main->GetSafeHwnd()), "viewer-online-after-taps");
    EXPECT_EQ(viewer->GetCurrentIndex(), 3);
    EXPECT_GT(CountNear(viewer->GetView().GetSafeHwnd(), palette[3]), 10000) << "photo 3 on show";

    // Back to the photo list while photo 2 is fetched: the scene goes, its
    // fetch given up, and no failure is told.
    const int asked = wholeAsked.load();
    press(VK_LEFT);
    EXPECT_TRUE(apptest::WaitFor(
        [&] {
            uitest::Pump();
            return wholeAsked.load() > asked;
        },
        10000))
        << "the fetch of photo 2 began";
    CWnd* photoList = viewer->GetToolButton(ID_VIEW_BACK_TO_BROWSER);
    ASSERT_NE(photoList, nullptr);
    uitest::Click(photoList->GetSafeHwnd(), { 10, 10 });
    EXPECT_TRUE(apptest::WaitFor(
        [&] {
            uitest::Pump();
            return std::string(manager->GetCurrentGroup()) != "VIEWER";
        },
        10000))
        << "back to the photo list";
    EXPECT_EQ(app.messages.load(), 0) << "a fetch given up is no failure to tell";

    main->PostMessage(WM_CLOSE);
    EXPECT_EQ(app.Run(), 0);
}

// A window of the main window's that runs `g_onDestroy` when it goes: the
// scenes' windows go after the main window has heard WM_DESTROY.
std::function<void()> g_onDestroy;
LRESULT CALLBACK WatcherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY && g_onDestroy)
        g_onDestroy();
    return DefWindowProc(window, message, wParam, lParam);
}

// The program closed while an album's photos are listed: the windows that
// show them, and the render worker that makes their thumbnails, still use the
// service's photo records while they go, so the service outlives them (it
// used to be shut down with the main window first, its records deleted under
// the thumbnail list's items). Once the program has ended it is shut down.
TEST_F(OnlineShare, AnAlbumsItemsStayUsableWhileTheProgramsWindowsClose)
{
    GlimmerpostService::AllowRestart();
    FakeGPCore core;
    core.SetAlbums({ { "al", "Summer" } });
    core.SetPhotos("al", { FakePhotoProp("A"), FakePhotoProp("B") });
    core.SetScript(kGPCmdDownload, [](GPCommand& c, FakeGPCore& fake) {
        std::ofstream(c.entries.at(0).localPath) << "abc";
        fake.Answer(c);
    });

    ShareApp app;
    ASSERT_TRUE(app.InitInstance());
    CWnd* main = app.m_pMainWnd;
    GlimmerpostService* service = LoggedInService();
    ASSERT_NE(service, nullptr);
    auto* browser = dynamic_cast<LumarcSceneBrowse*>(CLumarchiveSceneManager::GetInstance()->GetCurrentSceneWnd());
    ASSERT_NE(browser, nullptr);
    browser->Navigate("YRK://al", TRUE, nullptr);
    UIThumbnailListWnd* list = browser->GetThumbnailList();
    ASSERT_TRUE(apptest::WaitFor(
        [&] {
            uitest::Pump();
            return list->Count() == 2 && list->GetCells().front()->GetItem();
        },
        10000));
    WrapCoreRef listed(list->GetCells().front()->GetItem());
    ASSERT_EQ(listed->GetItemType(), ItemType::OnlinePhoto);
    auto* item = static_cast<WrapCoreForOnlinePhoto*>(listed.Get());

    static const bool registered = [] {
        WNDCLASS wc {};
        wc.lpfnWndProc = WatcherProc;
        wc.lpszClassName = "OnlineShareWatcher";
        return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    bool heard = false, sameService = false;
    std::string id;
    g_onDestroy = [&] {
        heard = true;
        // What the render worker does with an item at any moment.
        item->CreateThumbnail();
        id = item->GetPhoto() ? item->GetPhoto()->GetIDString() : "";
        GlimmerpostService* now = GlimmerpostService::Instance();
        sameService = now == service && now->IsLoggedIn();
        listed = WrapCoreRef(); // let go while the render manager stands
    };
    ASSERT_NE(CreateWindowEx(0, "OnlineShareWatcher", "watcher", WS_CHILD, 0, 0, 10, 10, main->GetSafeHwnd(),
                             nullptr, nullptr, nullptr),
              nullptr);

    main->PostMessage(WM_CLOSE);
    EXPECT_EQ(app.Run(), 0);
    g_onDestroy = nullptr;
    EXPECT_TRUE(heard);
    EXPECT_TRUE(sameService) << "the service was shut down while its photos' windows were still there";
    EXPECT_EQ(id, "A");
    GlimmerpostService* after = GlimmerpostService::Instance();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->QueueDownload(TRUE, nullptr, "/nowhere", nullptr, nullptr, nullptr), E_FAIL)
        << "shut down once the program ended";
}

// Thumbnails of the service's photos queued behind one whose transfer never
// ends: the service never answers the first and stalls in the middle of the
// second. Each is given up after the transfer's limit as a failed thumbnail
// (its window hears so), and the queue moves on to the next, so that the
// third still arrives; on both back-ends.
void StalledThumbnailsAreGivenUp(bool com)
{
    GlimmerpostService::AllowRestart();
    std::unique_ptr<FakeGPCore> core;
    std::unique_ptr<comtest::FakeComClient> client;
    StoredAccount account;
    // The ids are numbers: the COM client names a thumbnail by its id.
    const std::vector<std::string> ids { "21", "22", "23" };
    if (com) {
        client = std::make_unique<comtest::FakeComClient>();
        client->SetAlbums({ { "al", "Summer" } });
        std::vector<comtest::FakeComClient::Properties> photos;
        for (const std::string& id : ids)
            photos.push_back({ { "ID", id }, { "CAPTION", id }, { "URL_FULL", "http://s/" + id + ".jpg" },
                               { "URL_THUMB", "http://s/t_" + id + ".jpg" }, { "FILESIZE", "3" } });
        client->SetPhotos("al", photos);
        client->SetScript("Download", [](comtest::FakeComClient& c, const std::vector<std::string>& arguments) {
            if (arguments[0] == "21")
                return S_OK; // never a word
            if (arguments[0] == "22") {
                c.Fire({ { 11, 100, 6 }, { 12, 40, 6 }, { 12, 0, 6 } }); // then stalls
                return S_OK;
            }
            std::ofstream(arguments[2]) << "abc";
            return c.Default("Download", arguments);
        });
        GlimmerpostSetAccountComponent(&account);
        GlimmerpostCommandsCom::SetSilentTransferLimitForTesting(400);
    } else {
        core = std::make_unique<FakeGPCore>();
        core->SetAlbums({ { "al", "Summer" } });
        std::vector<GPImageProp> photos;
        for (const std::string& id : ids)
            photos.push_back(FakePhotoProp(id));
        core->SetPhotos("al", photos);
        core->SetScript(kGPCmdDownload, [](GPCommand& c, FakeGPCore& fake) {
            const std::string url = c.entries.at(0).sourceUrl;
            if (url.find("t_21") != std::string::npos)
                return; // never a word
            if (url.find("t_22") != std::string::npos) {
                c.Report(kGPStarted);
                c.progress = { 40, 100 };
                c.Report(kGPProgress); // then stalls
                return;
            }
            std::ofstream(c.entries.at(0).localPath) << "abc";
            fake.Answer(c);
        });
        // The commands' minute of silence, a thousand times shorter.
        VLGPCmdSet::SetSliceLengthForTesting(1);
    }

    ShareApp app;
    ASSERT_TRUE(app.InitInstance());
    auto* main = static_cast<CMainFrame*>(app.m_pMainWnd);
    HWND relay = MakeRelayWindow();
    HWND asker = MakeRelayWindow();
    g_relay = relay;
    g_asker = asker;
    g_relayed.clear();
    g_failed.clear();
    main->AddRelayWindow(relay);
    GlimmerpostService* service = LoggedInService();
    ASSERT_NE(service, nullptr);
    int count = 0;
    GlimmerpostAlbum* album = service->FindAlbumByID("al");
    ASSERT_NE(album, nullptr);
    ASSERT_EQ(album->RefreshPhotos(nullptr, &count), 0);
    ASSERT_EQ(count, 3);
    const std::string folder = apptest::NewFolder(com ? "online-stall-com" : "online-stall-core");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(service->QueueDownload(TRUE, album->PhotoAt(i), (folder + "/" + ids[i]).c_str(), asker, nullptr,
                                         nullptr),
                  0);
    const WPARAM third = static_cast<WPARAM>(com ? 23 : atoi(album->PhotoAt(2)->GetShortID()));
    const bool arrived = apptest::WaitFor(
        [&] {
            uitest::Pump();
            return std::find(g_relayed.begin(), g_relayed.end(), third) != g_relayed.end();
        },
        30000);
    EXPECT_TRUE(arrived) << "the third thumbnail, behind two that never end";
    EXPECT_EQ(g_failed.size(), 2u) << "the two stalled ones failed";
    std::string current;
    EXPECT_FALSE(service->GetCurrentDownloadID(current)) << "the queue ran out: " << current;

    main->PostMessage(WM_CLOSE);
    EXPECT_EQ(app.Run(), 0);
    DestroyWindow(relay);
    DestroyWindow(asker);
    g_relay = g_asker = nullptr;
    GlimmerpostCommandsCom::SetSilentTransferLimitForTesting(0);
    VLGPCmdSet::SetSliceLengthForTesting(0);
    GlimmerpostSetAccountComponent(nullptr);
    if (client)
        client->JoinEvents();
}

TEST_F(OnlineShare, StalledThumbnailsAreGivenUpAndTheQueueMovesOnOverTheCore)
{
    StalledThumbnailsAreGivenUp(false);
}

TEST_F(OnlineShare, StalledThumbnailsAreGivenUpAndTheQueueMovesOnOverTheComClient)
{
    StalledThumbnailsAreGivenUp(true);
}

} // namespace
