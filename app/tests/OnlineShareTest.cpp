// The shell's part in the online services: the main window relays an
// online photo's ready notice to the windows that show it and moves the
// download queue on; at the end the online service is shut down and the
// media-server manager is gone.
#include "AppTestSupport.h"

#include "online/tests/FakeGPCore.h"
#include "uikit/tests/UiTest.h"

#include "app/LumarchiveApp.h"
#include "app/MainFrame.h"
#include "online/GlimmerpostService.h"
#include "online/VespraManager.h"

#include "env/PrivateMessages.h"
#include "kernel.h"

#include <fstream>

namespace {

class ShareApp : public CLumarchiveApp {
public:
    int DoMessageBox(LPCSTR, UINT, UINT) override { return IDOK; }
};

// Windows that keep the item numbers of the ready notices sent to the relay
// window.
HWND g_relay = nullptr;
std::vector<WPARAM> g_relayed;
LRESULT CALLBACK RelayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ONLINE_ITEM_READY && window == g_relay)
        g_relayed.push_back(wParam);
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

class OnlineShare : public ::testing::Test {
protected:
    void TearDown() override
    {
        GlimmerpostService::Shutdown();
        GlimmerpostService::AllowRestart();
        VespraManager::DestroyInstance();
    }
    uitest::PrivateRegistry m_registry;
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

    GlimmerpostService* service = GlimmerpostService::Instance();
    ASSERT_NE(service, nullptr);
    int count = 0;
    ASSERT_EQ(service->Login("", "member", "secret", nullptr, &count), 0);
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

} // namespace
