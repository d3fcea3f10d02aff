// The online service over the in-process COM client, against a stand-in
// client of the tests' own registered with the platform's COM layer: the
// back-end choice, the settings object, the command layer's requests and
// their events, transfers, the wait window (driven through the input
// harness) and the messages of failed requests.
#include "FakeComClient.h"
#include "FakeGPCore.h"
#include "OnlineTestSupport.h"
#include "online/GlimmerpostCommandsCom.h"
#include "online/GlimmerpostService.h"
#include "online/GlimmerpostWaitDlg.h"
#include "resources/online_ids.h"
#include "uikit/tests/UiTest.h"

#include "afxwin.h"
#include "env/PrivateMessages.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using comtest::Event;
using comtest::FakeComClient;
using namespace std::chrono_literals;

class ComAccount : public GlimmerpostAccountComponent {
public:
    int GetAccount(std::string& memberId, std::string& password, int) override
    {
        memberId = "member";
        password = "secret";
        return 0;
    }
    void Confirm() override { ++confirmed; }
    int confirmed { 0 };
};

// The layer with its message boxes written down instead of shown.
class ComLayer : public GlimmerpostCommandsCom {
public:
    void ShowMessage(HWND, UINT stringId, int detail) override { messages.emplace_back(stringId, detail); }
    std::vector<std::pair<UINT, int>> messages;
};

FakeComClient::Properties ComPhoto(const std::string& id, const std::string& file = "a.jpg")
{
    return { { "ID", id },
             { "CAPTION", "c" + id },
             { "URL_FULL", "http://s/" + file },
             { "URL_THUMB", "http://s/t" + id + ".jpg" },
             { "URL_SCREEN", "http://s/s.jpg" },
             { "FILESIZE", "2048" },
             { "IMAGE_WIDTH", "640" },
             { "IMAGE_HEIGHT", "480" },
             { "ITEM_TYPE", "1" },
             { "ITEM_FORMAT", "2" } };
}

class ComBackEnd : public ::testing::Test {
protected:
    uitest::PrivateRegistry m_registry;
    void SetUp() override
    {
        onlinetest::StartDisplayOnce();
        GlimmerpostService::AllowRestart();
        client.SetAlbums({ { "a1", "Summer" }, { "a2", "Winter" } });
        client.SetPhotos("a1", { ComPhoto("11"), ComPhoto("12", "clip.mov"), ComPhoto("13", "b.png") });
    }
    void TearDown() override
    {
        GlimmerpostCommandsCom::SetAlbumListLimitForTesting(0);
        GlimmerpostCommandsCom::SetSilentTransferLimitForTesting(0);
        GlimmerpostCommandsCom::SetStoppedTransferLimitForTesting(0);
        GlimmerpostCommandsCom::SetLateAnswerLimitForTesting(0);
        GlimmerpostService::Shutdown();
        GlimmerpostService::AllowRestart();
        GlimmerpostSetAccountComponent(nullptr);
        client.JoinEvents();
    }
    std::vector<std::string> AlbumNames(const AlbumVector& albums)
    {
        std::vector<std::string> names;
        for (const auto& album : albums)
            names.push_back(std::string(album->GetID()) + "=" + album->GetName());
        return names;
    }
    // A window for requests with an owner.
    struct Owner : CWnd {
        Owner() { CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 60, 60, 420, 260, nullptr, nullptr); }
        ~Owner() override { DestroyWindow(); }
    };
    // Waits up to 5 s for `message` posted to `window`; its wParam, or -1.
    static long long Posted(HWND window, UINT message)
    {
        MSG msg {};
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < until) {
            if (PeekMessage(&msg, window, message, message, PM_REMOVE))
                return static_cast<long long>(msg.wParam);
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }
    FakeComClient client;
    ComAccount account;
};

using Reports = std::vector<std::pair<int, int>>;

int Record(int value, int status, void* context)
{
    static_cast<Reports*>(context)->emplace_back(value, status);
    return 0;
}

TEST_F(ComBackEnd, TheCoreIsPreferredAndTheAccountComponentAloneBringsTheComService)
{
    EXPECT_EQ(GlimmerpostService::Instance(), nullptr);
    GlimmerpostSetAccountComponent(&account);
    {
        FakeGPCore core;
        GlimmerpostService* service = GlimmerpostService::Instance();
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(dynamic_cast<GlimmerpostServiceCom*>(service), nullptr);
        GlimmerpostService::Shutdown();
        GlimmerpostService::AllowRestart();
    }
    GlimmerpostService* service = GlimmerpostService::Instance();
    ASSERT_NE(dynamic_cast<GlimmerpostServiceCom*>(service), nullptr);
    EXPECT_TRUE(service->GetCommands()->HasClient());
    EXPECT_FALSE(service->IsAvailable()) << "no online context menu with this back-end";
    EXPECT_EQ(service->DeleteAlbum("a1", nullptr), E_NOTIMPL);

    std::string url = "old";
    client.SetServerURL("https://albums.example/other");
    EXPECT_EQ(service->GetServerURL(url), 0);
    EXPECT_EQ(url, "https://albums.example/other");

    int count = 0;
    ASSERT_EQ(service->LoginWithStoredAccount(nullptr, &count, 0), 0);
    EXPECT_EQ(account.confirmed, 1);
    EXPECT_EQ(count, 3) << "the inbox and two albums";
    EXPECT_TRUE(service->IsLoggedIn());
    const auto calls = client.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "Advise");
    EXPECT_EQ(calls[1], "Login https://albums.example/other member secret Velk.Framewright.6.0 1");

    // A shut-down service of this kind is not disabled: its logout still runs.
    GlimmerpostService::Shutdown();
    const auto last = client.Calls();
    EXPECT_NE(std::find(last.begin(), last.end(), "Logout"), last.end());
}

TEST_F(ComBackEnd, WithoutTheClientClassEveryRequestFails)
{
    client.SetRegistered(false);
    ComLayer layer;
    EXPECT_FALSE(layer.HasClient());
    AlbumVector albums;
    EXPECT_EQ(layer.Login("u", "m", "p", nullptr, &albums), E_FAIL);
    EXPECT_EQ(layer.ListAlbums(&albums, nullptr), E_FAIL);
    EXPECT_EQ(layer.Logout(), E_FAIL);
    EXPECT_EQ(layer.Abort(), 0);
    int state = 0, detail = 0;
    EXPECT_EQ(layer.GetStatus(&state, &detail), E_FAIL);
    GlimmerpostSetAccountComponent(&account);
    GlimmerpostService* service = GlimmerpostService::Instance();
    ASSERT_NE(service, nullptr);
    std::string url = "old";
    EXPECT_EQ(service->GetServerURL(url), 0);
    EXPECT_EQ(url, "") << "no settings object";
    EXPECT_TRUE(client.Calls().empty());
}

TEST_F(ComBackEnd, SigningInListsTheInboxTheAlbumsAndThePhotos)
{
    ComLayer layer;
    AlbumVector albums;
    ASSERT_EQ(layer.Login("u", "m", "p", nullptr, &albums), 0);
    EXPECT_EQ(AlbumNames(albums), (std::vector<std::string> { "0=inbox", "a1=Summer", "a2=Winter" }));
    PhotoVector photos;
    client.ClearCalls();
    ASSERT_EQ(layer.ListPhotos("a1", nullptr, &photos), 0);
    EXPECT_EQ(client.Calls(), (std::vector<std::string> { "RequestPhotoList a1", "GetPhotoEnumerator a1" }));
    ASSERT_EQ(photos.size(), 2u) << "the film is not listed";
    EXPECT_STREQ(photos[0]->GetIDString(), "11");
    EXPECT_EQ(photos[0]->GetFileSize(), 2048);
    EXPECT_EQ(photos[0]->GetWidth(), 640);
    EXPECT_STREQ(photos[0]->GetThumbnailURL(), "http://s/t11.jpg");
    EXPECT_STREQ(photos[1]->GetCaption(), "c13");

    client.ClearCalls();
    EXPECT_EQ(layer.CreateAlbum("Trip", "Trip", nullptr), 0);
    EXPECT_EQ(client.Calls(), (std::vector<std::string> { "CreateAlbum Trip Trip" }));

    client.ClearCalls();
    EXPECT_EQ(layer.Logout(), 0);
    EXPECT_EQ(client.Calls(), (std::vector<std::string> { "StopEvents", "Logout" }));
    EXPECT_FALSE(client.HasSink());
}

TEST_F(ComBackEnd, TransfersReportProgressAndTheirEnds)
{
    ComLayer layer;
    AlbumVector albums;
    ASSERT_EQ(layer.Login("u", "m", "p", nullptr, &albums), 0);
    GlimmerpostPhoto photo(&layer);
    photo.SetID("12");
    using Reports = std::vector<std::pair<int, int>>;
    auto record = [](int value, int status, void* context) {
        static_cast<Reports*>(context)->emplace_back(value, status);
        return 0;
    };

    // A full image: 40 then 100 percent, then done.
    Reports reports;
    EXPECT_EQ(layer.GetFullImage(&photo, "/tmp/com-full.jpg", record, &reports), 0);
    EXPECT_EQ(reports, (Reports { { 40, 1 }, { 100, 1 }, { 100, 2 } }));
    EXPECT_EQ(client.Calls().back(), "Download 12 2 /tmp/com-full.jpg");

    // Three uploads: their completions count from 1.
    reports.clear();
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(layer.UploadPhoto("a1", "/x/a.jpg", "a", index, record, nullptr, &reports), 0);
    EXPECT_EQ(reports, (Reports { { 25, 4 }, { 100, 4 }, { 1, 5 }, { 25, 4 }, { 100, 4 }, { 2, 5 }, { 25, 4 },
                                  { 100, 4 }, { 3, 5 } }));

    // A start with a total of 0, then a failure.
    reports.clear();
    client.SetScript("Upload", [](FakeComClient& c, const std::vector<std::string>&) {
        c.Fire({ { 11, 0, 7 }, { 12, 30, 7 }, { 10, 14015, 7 } });
        return S_OK;
    });
    EXPECT_EQ(layer.UploadPhoto("a1", "/x/a.jpg", "a", 4, record, nullptr, &reports), 0);
    EXPECT_EQ(reports, (Reports { { 0, 4 }, { 4, 6 } }));

    // A progress function that answers nonzero aborts the transfer.
    client.SetScript("Download", [](FakeComClient& c, const std::vector<std::string>&) {
        c.Fire({ { 11, 100, 6 }, { 12, 10, 6 }, { 8, 0, 6 } });
        return S_OK;
    });
    reports.clear();
    auto stop = [](int value, int status, void* context) {
        static_cast<Reports*>(context)->emplace_back(value, status);
        return 1;
    };
    client.ClearCalls();
    EXPECT_EQ(layer.GetFullImage(&photo, "/tmp/com-full.jpg", stop, &reports), 0);
    EXPECT_EQ(reports, (Reports { { 10, 1 }, { 0, 3 } }));
    EXPECT_NE(std::find(client.Calls().begin(), client.Calls().end(), "Abort"), client.Calls().end());
    client.SetScript("Download", nullptr);

    // A thumbnail: the item's number goes to the window that asked.
    Owner window;
    client.SetScript("Download", nullptr);
    EXPECT_EQ(layer.GetThumbnail(&photo, "/tmp/com-thumb.jpg", window.m_hWnd), 0);
    EXPECT_EQ(client.Calls().back(), "Download 12 0 /tmp/com-thumb.jpg");
    MSG msg {};
    const auto until = std::chrono::steady_clock::now() + 5s;
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < until) {
        if (PeekMessage(&msg, window.m_hWnd, WM_ONLINE_ITEM_READY, WM_ONLINE_ITEM_READY, PM_REMOVE))
            ready = true;
        else
            std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(ready);
    EXPECT_EQ(msg.wParam, 12u);
}

TEST_F(ComBackEnd, TheWaitWindowShowsTheEventsAndCancelEndsASignInWithoutAMessage)
{
    Owner owner;
    ComLayer layer;
    AlbumVector albums;

    // Error event 10 during an album creation: its text in the wait window,
    // then the message for the detail.
    ASSERT_EQ(layer.Login("u", "m", "p", nullptr, &albums), 0);
    // The status tells the failure before the error event comes: both from
    // the client's one thread, so that they never come the other way round.
    client.SetScript("CreateAlbum", [](FakeComClient& c, const std::vector<std::string>&) {
        c.Fire({ { 2 }, FakeComClient::Status(2, 14015), { 10, 14015 } }, 70ms);
        return S_OK;
    });
    std::string shown;
    client.OnStatus([&] {
        GlimmerpostWaitDlg* wait = layer.GetWaitWindow();
        if (!wait)
            return;
        CString text;
        wait->GetDlgItemText(IDC_ONLINE_WAIT_TEXT, text);
        if (std::string(text).find("14015") != std::string::npos && shown.empty()) {
            shown = static_cast<LPCSTR>(text);
#ifdef LUM_TEST_OUTPUT_DIR
            setenv("LUM_TEST_OUTPUT", LUM_TEST_OUTPUT_DIR, 0);
#endif
            wait->UpdateWindow();
            lum::user::SaveTestPicture(lum::user::GrabWindowPixels(wait->m_hWnd), "online_com_wait_error");
        }
    });
    EXPECT_EQ(layer.CreateAlbum("Trip", "Trip", owner.m_hWnd), E_FAIL);
    EXPECT_FALSE(shown.empty()) << "the wait window showed the service's error";
    EXPECT_EQ(layer.messages, (std::vector<std::pair<UINT, int>> { { IDS_ONLINE_SERVICE_ERROR, 14015 } }));
    EXPECT_TRUE(owner.IsWindowEnabled());
    client.OnStatus(nullptr);

    // A sign-in that never ends: Escape in the wait window cancels it.
    client.SetStatus(0, 0);
    layer.messages.clear();
    client.SetScript("Login", [](FakeComClient& c, const std::vector<std::string>&) {
        c.Fire({ { 1 } });
        return S_OK;
    });
    bool pressed = false;
    client.OnStatus([&] {
        GlimmerpostWaitDlg* wait = layer.GetWaitWindow();
        if (!wait || pressed)
            return;
        pressed = true;
        EXPECT_FALSE(owner.IsWindowEnabled());
        wait->SetFocus();
        lum::user::InjectKey(VK_ESCAPE, true);
        lum::user::InjectKey(VK_ESCAPE, false);
    });
    EXPECT_EQ(layer.Login("u", "m", "p", owner.m_hWnd, &albums), E_FAIL);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(layer.messages.empty()) << "a cancelled sign-in says nothing";
    EXPECT_EQ(layer.GetWaitWindow(), nullptr);
    EXPECT_TRUE(owner.IsWindowEnabled());
    client.OnStatus(nullptr);
}

TEST_F(ComBackEnd, AnAlbumListThatNeverEndsIsGivenUpAndAPhotoListAskedAgainOnlySoOften)
{
    Owner owner;
    ComLayer layer;
    AlbumVector albums;
    ASSERT_EQ(layer.Login("u", "m", "p", nullptr, &albums), 0);

    GlimmerpostCommandsCom::SetAlbumListLimitForTesting(300);
    client.SetScript("RequestAlbumList", [](FakeComClient& c, const std::vector<std::string>&) {
        c.SetStatus(1, 0);
        return S_OK;
    });
    albums.clear();
    EXPECT_EQ(layer.ListAlbums(&albums, owner.m_hWnd), E_FAIL);
    EXPECT_EQ(layer.messages, (std::vector<std::pair<UINT, int>> { { IDS_ONLINE_ALBUMS_TIMEOUT, 0 } }));
    client.SetScript("RequestAlbumList", nullptr);
    client.SetStatus(2, 0);

    // 14000 asks again, at most a bounded number of times; another detail
    // is shown.
    layer.messages.clear();
    client.SetStatus(2, 14000);
    client.ClearCalls();
    PhotoVector photos;
    EXPECT_EQ(layer.ListPhotos("a1", owner.m_hWnd, &photos), 0);
    int asked = 0;
    for (const std::string& call : client.Calls())
        asked += call == "RequestPhotoList a1";
    EXPECT_EQ(asked, GlimmerpostCommandsCom::kListRetries + 1);
    EXPECT_TRUE(layer.messages.empty());
    client.SetStatus(2, 14004);
    EXPECT_EQ(layer.ListPhotos("a1", owner.m_hWnd, &photos), 0);
    EXPECT_EQ(layer.messages, (std::vector<std::pair<UINT, int>> { { IDS_ONLINE_NOT_LOGGED_IN, 14004 } }));
}

// The queued jobs name photos of the album list a refresh deletes: they are
// dropped with it rather than left pointing at freed photos.
TEST_F(ComBackEnd, RefreshingTheAlbumsDropsTheDownloadsOfTheOldList)
{
    GlimmerpostSetAccountComponent(&account);
    GlimmerpostService* service = GlimmerpostService::Instance();
    ASSERT_NE(service, nullptr);
    int count = 0;
    ASSERT_EQ(service->Login("u", "m", "p", nullptr, &count), 0);
    GlimmerpostAlbum* summer = service->FindAlbumByID("A1");
    ASSERT_NE(summer, nullptr);
    ASSERT_EQ(summer->RefreshPhotos(nullptr, &count), 0);
    ASSERT_EQ(count, 2);
    client.SetScript("Download", [](FakeComClient&, const std::vector<std::string>&) { return S_OK; });
    EXPECT_EQ(service->QueueDownload(TRUE, summer->PhotoAt(0), "/tmp/com-q1", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(service->QueueDownload(TRUE, summer->PhotoAt(1), "/tmp/com-q2", nullptr, nullptr, nullptr), 0);
    std::string current;
    ASSERT_TRUE(service->GetCurrentDownloadID(current));
    EXPECT_EQ(service->RefreshAlbums(&count, nullptr), 0);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(service->GetCurrentDownloadID(current));
}

// A thumbnail runs on after its start returns, and the client names a
// transfer in its reports by its kind alone: an upload asked for meanwhile
// is sent once the thumbnail has ended, and a download's reports amid an
// upload neither count towards it nor end it.
TEST_F(ComBackEnd, AnUploadEndsOnlyOnItsOwnEndAndCountsOnlyItsOwnBytes)
{
    ComLayer layer;
    AlbumVector albums;
    ASSERT_EQ(layer.Login("u", "m", "p", nullptr, &albums), 0);
    GlimmerpostPhoto photo(&layer);
    photo.SetID("12");
    Owner window;

    client.SetScript("Download", [](FakeComClient& c, const std::vector<std::string>& arguments) {
        c.Fire({ { 11, 100, 6 }, { 12, 50, 6 }, { 13, 0, 6, arguments[0] } }, 70ms);
        return S_OK;
    });
    client.SetScript("Upload", [](FakeComClient& c, const std::vector<std::string>& arguments) {
        c.Fire({ { 11, 200, 7 }, { 12, 50, 7 }, { 12, 150, 7 }, { 13, 0, 7, arguments[1] } }, 100ms);
        return S_OK;
    });
    ASSERT_EQ(layer.GetThumbnail(&photo, "/tmp/com-thumb.jpg", window.m_hWnd), 0);
    Reports reports;
    EXPECT_EQ(layer.UploadPhoto("a1", "/x/a.jpg", "a", 0, Record, nullptr, &reports), 0);
    EXPECT_EQ(reports, (Reports { { 25, 4 }, { 100, 4 }, { 1, 5 } }));
    EXPECT_EQ(Posted(window.m_hWnd, WM_ONLINE_ITEM_READY), 12) << "the thumbnail still ended for its window";
    client.JoinEvents();

    // A late download's start, bytes and end in the middle of an upload.
    client.SetScript("Upload", [](FakeComClient& c, const std::vector<std::string>& arguments) {
        c.Fire({ { 11, 200, 7 }, { 12, 50, 7 }, { 11, 100, 6 }, { 12, 80, 6 }, { 13, 0, 6, "99" }, { 12, 150, 7 },
                 { 13, 0, 7, arguments[1] } });
        return S_OK;
    });
    reports.clear();
    EXPECT_EQ(layer.UploadPhoto("a1", "/x/a.jpg", "a", 1, Record, nullptr, &reports), 0);
    EXPECT_EQ(reports, (Reports { { 25, 4 }, { 100, 4 }, { 2, 5 } }));
}

// The batch dialog counts a file as sent unless its upload reports a
// failure (status 6): a failure before the transfer's start, and a transfer
// ended as failed while receiving, both report it and end the wait.
TEST_F(ComBackEnd, AnUploadThatFailsIsNeverReportedAsSent)
{
    ComLayer layer;
    AlbumVector albums;
    ASSERT_EQ(layer.Login("u", "m", "p", nullptr, &albums), 0);
    struct Case {
        const char* name;
        std::vector<Event> events;
        Reports expected;
    } cases[] = {
        { "a service error before the start", { { 10, 14015, 7 } }, { { 2, 6 } } },
        { "a failure before the start", { { 8, 0, 7 } }, { { 2, 6 } } },
        { "ended as failed while receiving", { { 11, 200, 7 }, { 12, 50, 7 }, { 5, 0, 7 } }, { { 25, 4 }, { 2, 6 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client.SetScript("Upload", [&c](FakeComClient& fake, const std::vector<std::string>&) {
            fake.Fire(c.events);
            return S_OK;
        });
        Reports reports;
        std::atomic<bool> returned { false };
        std::thread uploading([&] {
            layer.UploadPhoto("a1", "/x/a.jpg", "a", 2, Record, nullptr, &reports);
            returned = true;
        });
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!returned && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        if (!returned) {
            ADD_FAILURE() << "the upload never ended";
            layer.OnEvent(13, 0, 7, ""); // lets the test go on
        }
        uploading.join();
        client.JoinEvents();
        EXPECT_EQ(reports, c.expected);
    }
}

// The end of a thumbnail that was still running ends nothing but the
// thumbnail: an album creation waits for its own end.
TEST_F(ComBackEnd, AThumbnailsLateEndDoesNotEndAnotherRequest)
{
    ComLayer layer;
    AlbumVector albums;
    ASSERT_EQ(layer.Login("u", "m", "p", nullptr, &albums), 0);
    GlimmerpostPhoto photo(&layer);
    photo.SetID("12");
    Owner window;
    client.SetScript("Download", [](FakeComClient& c, const std::vector<std::string>& arguments) {
        c.Fire({ { 11, 100, 6 }, { 13, 0, 6, arguments[0] } }, 150ms);
        return S_OK;
    });
    ASSERT_EQ(layer.GetThumbnail(&photo, "/tmp/com-thumb.jpg", window.m_hWnd), 0);
    // The service answers the creation only after the thumbnail's end; its
    // status tells a failure until then.
    client.SetScript("CreateAlbum", [](FakeComClient& c, const std::vector<std::string>&) {
        c.SetStatus(3, 14015);
        c.Fire({ { 2 }, FakeComClient::Status(2, 0), { 7 } }, 200ms);
        return S_OK;
    });
    EXPECT_EQ(layer.CreateAlbum("Trip", "Trip", nullptr), 0);
    EXPECT_EQ(Posted(window.m_hWnd, WM_ONLINE_ITEM_READY), 12);
}

// The client's answers name no request. A list stops waiting once the
// status says the session is ready, and its answer may come later still:
// that late answer must not end the next request, whose status would then
// be read before the service had answered it.
TEST_F(ComBackEnd, AListsLateAnswerDoesNotEndTheNextRequest)
{
    ComLayer layer;
    AlbumVector albums;
    ASSERT_EQ(layer.Login("u", "m", "p", nullptr, &albums), 0);
    const auto late = [](FakeComClient& c, const std::vector<std::string>&) {
        c.Fire({ { 0 }, { 7 } }, 150ms);
        return S_OK;
    };
    client.SetScript("RequestAlbumList", late);
    client.SetScript("RequestPhotoList", late);
    // The creation tells a failure until the service has answered it.
    client.SetScript("CreateAlbum", [](FakeComClient& c, const std::vector<std::string>&) {
        c.SetStatus(3, 14015);
        c.Fire({ { 2 }, FakeComClient::Status(2, 0), { 7 } }, 200ms);
        return S_OK;
    });
    const std::vector<std::pair<const char*, std::function<void()>>> lists {
        { "album list", [&] { albums.clear(); EXPECT_EQ(layer.ListAlbums(&albums, nullptr), 0); } },
        { "photo list", [&] { PhotoVector photos; EXPECT_EQ(layer.ListPhotos("a1", nullptr, &photos), 0); } },
    };
    for (const auto& [name, list] : lists) {
        SCOPED_TRACE(name);
        list();
        EXPECT_EQ(layer.CreateAlbum("Trip", "Trip", nullptr), 0);
        EXPECT_TRUE(layer.messages.empty());
        layer.messages.clear();
        client.JoinEvents();
    }

    // An answer that never comes holds the next request back only so long:
    // neither that of a list that stopped on the ready status nor that of
    // one given up after its limit.
    GlimmerpostCommandsCom::SetAlbumListLimitForTesting(300);
    GlimmerpostCommandsCom::SetLateAnswerLimitForTesting(300);
    client.SetScript("CreateAlbum", nullptr);
    const std::vector<std::pair<const char*, std::function<HRESULT(FakeComClient&)>>> silent {
        { "stopped", [](FakeComClient&) { return S_OK; } },
        { "given up", [](FakeComClient& c) { c.SetStatus(1, 0); return S_OK; } },
    };
    for (const auto& entry : silent) {
        SCOPED_TRACE(entry.first);
        const auto request = entry.second;
        client.SetScript("RequestAlbumList",
                         [request](FakeComClient& c, const std::vector<std::string>&) { return request(c); });
        layer.ListAlbums(&albums, nullptr);
        client.SetStatus(2, 0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(layer.CreateAlbum("Trip", "Trip", nullptr), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        client.JoinEvents();
    }
}

// A transfer asked to stop (its progress function answered nonzero, as the
// batch dialog's Cancel makes it) whose end the client never reports is
// given up as failed after its limit rather than holding its caller for
// ever; and its end, coming late as the next transfer begins, is dropped
// instead of ending that one.
TEST_F(ComBackEnd, ATransferAskedToStopIsGivenUpAfterItsLimitAndItsLateEndIsDropped)
{
    ComLayer layer;
    AlbumVector albums;
    ASSERT_EQ(layer.Login("u", "m", "p", nullptr, &albums), 0);
    GlimmerpostPhoto photo(&layer);
    photo.SetID("12");
    GlimmerpostCommandsCom::SetStoppedTransferLimitForTesting(300);
    const auto stopAtOnce = [](int value, int status, void* context) {
        static_cast<Reports*>(context)->emplace_back(value, status);
        return 1;
    };
    struct Case {
        const char* name;
        const char* method;
        int kind;
        std::function<int(TransferProgressProc, Reports*)> transfer;
        Reports stopped;
        Reports next;
    } cases[] = {
        { "full image", "Download", 6,
          [&](TransferProgressProc f, Reports* r) { return layer.GetFullImage(&photo, "/tmp/com-full.jpg", f, r); },
          { { 10, 1 }, { 0, 3 } }, { { 40, 1 }, { 100, 1 }, { 100, 2 } } },
        { "upload", "Upload", 7,
          [&](TransferProgressProc f, Reports* r) { return layer.UploadPhoto("a1", "/x/a.jpg", "a", 0, f, nullptr, r); },
          { { 5, 4 }, { 0, 6 } }, { { 25, 4 }, { 100, 4 }, { 1, 5 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int kind = c.kind;
        // Started, some bytes, and after the abort nothing more.
        client.SetScript(c.method, [kind](FakeComClient& fake, const std::vector<std::string>&) {
            fake.Fire({ { 11, kind == 6 ? 100 : 200, kind }, { 12, 10, kind } });
            return S_OK;
        });
        Reports reports;
        std::atomic<bool> returned { false };
        int result = 0;
        std::thread transferring([&] {
            result = c.transfer(stopAtOnce, &reports);
            returned = true;
        });
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!returned && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        if (!returned) {
            ADD_FAILURE() << "the stopped transfer still holds its caller";
            layer.OnEvent(8, 0, kind, ""); // lets the test go on
        }
        transferring.join();
        client.JoinEvents();
        EXPECT_NE(result, 0) << "given up: failed";
        EXPECT_EQ(reports, c.stopped);
        EXPECT_NE(std::find(client.Calls().begin(), client.Calls().end(), "Abort"), client.Calls().end());

        // The next transfer of the kind: the late end of the one given up
        // comes first, then its own reports.
        client.SetScript(c.method, [kind](FakeComClient& fake, const std::vector<std::string>& arguments) {
            std::vector<Event> events { { 13, 0, kind, "12" } };
            if (kind == 6)
                events.insert(events.end(), { { 11, 100, 6 }, { 12, 40, 6 }, { 12, 60, 6 }, { 13, 0, 6, arguments[0] } });
            else
                events.insert(events.end(), { { 11, 200, 7 }, { 12, 50, 7 }, { 12, 150, 7 }, { 13, 0, 7, arguments[1] } });
            fake.Fire(events, 30ms);
            return S_OK;
        });
        reports.clear();
        EXPECT_EQ(c.transfer(Record, &reports), 0);
        EXPECT_EQ(reports, c.next) << "its own end, not the late one";
        client.JoinEvents();
        client.SetScript(c.method, nullptr);
        client.ClearCalls();
    }
}

// Nobody waits for a thumbnail: one the client has gone silent on is given
// up as failed by the next transfer rather than holding it back for ever.
TEST_F(ComBackEnd, AThumbnailTheClientFallsSilentOnIsGivenUpForTheNextTransfer)
{
    ComLayer layer;
    AlbumVector albums;
    ASSERT_EQ(layer.Login("u", "m", "p", nullptr, &albums), 0);
    GlimmerpostPhoto photo(&layer);
    photo.SetID("12");
    Owner window;
    GlimmerpostCommandsCom::SetSilentTransferLimitForTesting(200);
    client.SetScript("Download", [](FakeComClient& c, const std::vector<std::string>& arguments) {
        return arguments[1] == "0" ? S_OK : c.Default("Download", arguments);
    });
    ASSERT_EQ(layer.GetThumbnail(&photo, "/tmp/com-thumb.jpg", window.m_hWnd), 0);
    Reports reports;
    EXPECT_EQ(layer.GetFullImage(&photo, "/tmp/com-full.jpg", Record, &reports), 0);
    EXPECT_EQ(reports, (Reports { { 40, 1 }, { 100, 1 }, { 100, 2 } }));
    EXPECT_EQ(Posted(window.m_hWnd, WM_ONLINE_ITEM_FAILED), 0);
}

} // namespace
