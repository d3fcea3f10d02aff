// The online-album photo item: where its files go, its thumbnail through the
// service's download queue, the bound on its requests, and making it ready.
#include "FakeGPCore.h"
#include "OnlineTestSupport.h"
#include "online/GlimmerpostService.h"
#include "online/WrapCoreForOnlinePhoto.h"
#include "online/RemoteFinders.h"
#include "render/WrapCoreFinderFactory.h"
#include "env/RegKey.h"

#include "env/PrivateMessages.h"
#include "render/DataCacheManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

using onlinetest::Inbox;

namespace {

GPImageProp ItemProp(const std::string& id, const std::string& caption, const std::string& full = "http://s/p.JPG")
{
    GPImageProp prop;
    prop.id = id;
    prop.caption = caption;
    prop.urlFull = full;
    prop.urlThumb = "http://s/t_" + id + ".jpg";
    prop.fileSize = 0;
    prop.created = "2004-05-17:09-00-00";
    prop.modified = "2004-05-17:10-00-00";
    return prop;
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// A fetch of an item for the view scene, on a thread of its own, whose
// download the core holds once started until the test lets it go.
class HeldFetch {
public:
    ~HeldFetch() { Release(); }
    // Called by the test's download script: tells the core's client and the
    // test that the download started, then waits (ten seconds at the most)
    // until the test lets it go on.
    void Hold(GPCommand& c)
    {
        c.Report(kGPStarted);
        m_started = true;
        for (int waited = 0; !m_released && waited < 10000; waited += 5)
            Sleep(5);
    }
    // Starts making `online` ready; true once its download is held.
    bool Start(WrapCoreForOnlinePhoto* online)
    {
        m_fetch = std::thread([this, online] { m_result = online->MakeReady(nullptr, nullptr); });
        for (int waited = 0; !m_started && waited < 10000; waited += 5)
            Sleep(5);
        return m_started;
    }
    // Lets the download go on; what making the item ready answered.
    int Release()
    {
        m_released = true;
        if (m_fetch.joinable())
            m_fetch.join();
        return m_result;
    }

private:
    std::atomic<bool> m_started { false }, m_released { false };
    std::atomic<int> m_result { -1 };
    std::thread m_fetch;
};

class OnlineItem : public ::testing::Test {
protected:
    void SetUp() override
    {
        core.SetAlbums({ { "abc", "Summer" } });
        // Every download writes a real picture where it was asked to.
        core.SetScript(kGPCmdDownload, [](GPCommand& c, FakeGPCore& fake) {
            onlinetest::WriteJpeg(c.entries.at(0).localPath, 40, 30);
            fake.Answer(c);
        });
        service = GlimmerpostService::Instance();
        ASSERT_NE(service, nullptr);
        int count = 0;
        ASSERT_EQ(service->Login("", "m", "p", nullptr, &count), 0);
        album = service->FindAlbumByID("abc");
        ASSERT_NE(album, nullptr);
    }
    void TearDown() override
    {
        items.clear();
        GlimmerpostService::Shutdown();
        GlimmerpostService::AllowRestart();
    }
    GlimmerpostPhoto* List(std::vector<GPImageProp> props)
    {
        core.SetPhotos("abc", std::move(props));
        int count = 0;
        EXPECT_EQ(album->RefreshPhotos(nullptr, &count), 0);
        return album->PhotoAt(0);
    }
    // An item of `photo` in the test's cache folder, held until the test ends.
    WrapCoreForOnlinePhoto* MakeItem(GlimmerpostPhoto* photo)
    {
        items.emplace_back(new WrapCoreForOnlinePhoto(photo, inbox.Window(), nullptr, dir.path().c_str()));
        return static_cast<WrapCoreForOnlinePhoto*>(items.back().Get());
    }
    FakeGPCore core;
    GlimmerpostService* service { nullptr };
    GlimmerpostAlbum* album { nullptr };
    TempDir dir { "online" };
    Inbox inbox;
    std::vector<WrapCoreRef> items;
};

TEST_F(OnlineItem, LocalFilesStayInsideTheCacheFolderWhateverTheServiceNamesThem)
{
    struct Case {
        const char* name;
        GPImageProp prop;
        const char* file;
    };
    const Case cases[] = {
        { "plain", ItemProp("p1", "Beach", "http://s/x.JPG"), "p1/Beach.jpg" },
        { "colon in the caption", ItemProp("p2", "a:b", "http://s/x.png"), "p2/p2.png" },
        { "hostile id and caption", ItemProp("../../x", "../y", "http://s/x.gif"), "______x/______x.gif" },
        { "query after the name", ItemProp("p4", "Clip", "http://s/x.JPEG?y=1"), "p4/Clip.jpeg" },
    };
    // Full images of the service's size.
    core.SetScript(kGPCmdDownload, [](GPCommand& c, FakeGPCore& fake) {
        std::ofstream(c.entries.at(0).localPath) << std::string(100, 'x');
        fake.Answer(c);
    });
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        c.prop.fileSize = 100;
        GlimmerpostPhoto* photo = List({ c.prop });
        ASSERT_NE(photo, nullptr);
        WrapCoreForOnlinePhoto* online = MakeItem(photo);
        EXPECT_EQ(std::string(online->GetPath()), dir / c.file) << "the item's path is its local file";
        ASSERT_EQ(online->RequestThumbnailFile(), 0);
        EXPECT_EQ(online->GetThumbnailFile(), dir / ("TN" + WrapCoreForOnlinePhoto::SafeId(c.prop.id) + ".jpg"));
        EXPECT_EQ(online->MakeReady(nullptr, nullptr), 0);
        EXPECT_TRUE(FileExists(dir / c.file)) << dir / c.file;
        service->ClearDownloadQueue();
    }
}

// The album listed again (opened anew in the browser) while one of its photos
// is being fetched for the view scene: the listing replaces the album's photo
// records, but the item being made ready, and the fetch itself, go on with
// the record they started with, which stays whole until the item lets go.
TEST_F(OnlineItem, AnAlbumListedAgainWhileAPhotoIsFetchedLeavesTheFetchedItemWhole)
{
    HeldFetch held;
    core.SetScript(kGPCmdDownload, [&](GPCommand& c, FakeGPCore& fake) {
        held.Hold(c);
        std::ofstream(c.entries.at(0).localPath) << std::string(100, 'x');
        fake.Answer(c);
    });
    GPImageProp prop = ItemProp("p1", "Beach");
    prop.fileSize = 100;
    GlimmerpostPhoto* photo = List({ prop });
    ASSERT_NE(photo, nullptr);
    WrapCoreForOnlinePhoto* online = MakeItem(photo);
    ASSERT_TRUE(held.Start(online));
    ASSERT_NE(List({ prop, ItemProp("p2", "Dune") }), nullptr) << "listed again";
    EXPECT_EQ(held.Release(), 0) << "the fetch ended well";
    EXPECT_TRUE(online->IsReady());
    ASSERT_NE(online->GetPhoto(), nullptr);
    EXPECT_STREQ(online->GetPhoto()->GetIDString(), "p1");
    EXPECT_EQ(online->GetPhoto()->cacheFlags[GlimmerpostPhoto::kFullPresent], 1);
}

// Logging out from the tree ends the service and its command layer, while the
// viewer or a batch dialog may still hold an item of the album: fetching it
// afterwards fails as a failed download instead of reaching the layer.
TEST_F(OnlineItem, AnItemKeptPastTheServicesEndFailsItsFetchCleanly)
{
    GPImageProp prop = ItemProp("p1", "Beach");
    prop.fileSize = 100;
    GlimmerpostPhoto* photo = List({ prop });
    ASSERT_NE(photo, nullptr);
    WrapCoreForOnlinePhoto* online = MakeItem(photo);
    GlimmerpostService::Shutdown();
    const size_t asked = core.Asked().size();
    EXPECT_NE(online->MakeReady(nullptr, nullptr), 0);
    EXPECT_FALSE(online->IsReady());
    EXPECT_EQ(online->GetFullImage(), nullptr);
    EXPECT_EQ(online->GetPhoto()->RequestThumbnail((dir / "t.jpg").c_str(), inbox.Window()), E_FAIL);
    EXPECT_EQ(online->RequestThumbnailFile(), 1) << "no service to queue it with";
    EXPECT_EQ(core.Asked().size(), asked) << "nothing reached the core";
}

// The service ends (sign-out from the tree, the program's close) while a
// photo is fetched for the view scene and half of it has arrived: the fetch
// ends as failed once the service's core lets it go, its layer lives until
// then, and neither the half photo nor a temporary file stays in the folder,
// so the item is not taken as ready. A whole photo fetched afterwards is
// found under its own name.
TEST_F(OnlineItem, AFetchCutShortByTheServicesEndLeavesNoPartOfThePhoto)
{
    HeldFetch held;
    std::atomic<bool> whole { false };
    core.SetScript(kGPCmdDownload, [&](GPCommand& c, FakeGPCore& fake) {
        if (whole) {
            std::ofstream(c.entries.at(0).localPath) << std::string(100, 'x');
            fake.Answer(c);
            return;
        }
        std::ofstream(c.entries.at(0).localPath) << std::string(40, 'x');
        held.Hold(c);
        c.Report(kGPFailed);
    });
    GPImageProp prop = ItemProp("p1", "Beach");
    prop.fileSize = 100;
    GlimmerpostPhoto* photo = List({ prop });
    ASSERT_NE(photo, nullptr);
    WrapCoreForOnlinePhoto* online = MakeItem(photo);
    const std::string file = online->GetPath();
    ASSERT_TRUE(held.Start(online));
    GlimmerpostService::Shutdown();
    EXPECT_NE(held.Release(), 0);
    EXPECT_FALSE(online->IsReady()) << "a part of the photo was taken for the photo";
    EXPECT_FALSE(FileExists(file));
    const std::string folder = file.substr(0, file.rfind('/'));
    std::vector<std::string> left;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.at(0);

    // Signed in again, the whole photo takes the item's name.
    GlimmerpostService::AllowRestart();
    whole = true;
    service = GlimmerpostService::Instance();
    ASSERT_NE(service, nullptr);
    int count = 0;
    ASSERT_EQ(service->Login("", "m", "p", nullptr, &count), 0);
    album = service->FindAlbumByID("abc");
    ASSERT_NE(album, nullptr);
    GlimmerpostPhoto* again = List({ prop });
    ASSERT_NE(again, nullptr);
    WrapCoreForOnlinePhoto* fresh = MakeItem(again);
    EXPECT_EQ(fresh->MakeReady(nullptr, nullptr), 0);
    EXPECT_TRUE(fresh->IsReady());
    EXPECT_EQ(std::filesystem::file_size(fresh->GetPath(), ignored), 100u);
}

// The render worker asks for the thumbnail while the main thread's finder
// reads the item's thumbnail file to queue it: the name is the item's from
// the start and never changes under the reader.
TEST_F(OnlineItem, TheThumbnailFileIsNamedBeforeTheWorkerFirstAsksForIt)
{
    GlimmerpostPhoto* photo = List({ ItemProp("p1", "Beach") });
    ASSERT_NE(photo, nullptr);
    WrapCoreForOnlinePhoto* online = MakeItem(photo);
    const std::string expected = dir / "TNp1.jpg";
    std::atomic<bool> done { false };
    std::thread worker([&] {
        online->CreateThumbnail();
        done = true;
    });
    int reads = 0, wrong = 0;
    do {
        ++reads;
        if (online->GetThumbnailFile() != expected)
            ++wrong;
    } while (!done);
    worker.join();
    EXPECT_EQ(wrong, 0) << "of " << reads << " reads";
    EXPECT_EQ(online->GetThumbnailFile(), expected);
    service->ClearDownloadQueue();
}

TEST_F(OnlineItem, APhotoHandsOutItsIdAndFullImageUrlNullWhileUnset)
{
    GlimmerpostPhoto blank(nullptr);
    const char* text = "untouched";
    EXPECT_EQ(blank.GetIDOut(&text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(blank.GetFullURLOut(&text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(blank.GetIDOut(nullptr), 1);

    GlimmerpostPhoto* photo = List({ ItemProp("p7", "Pier", "http://s/p7.png") });
    ASSERT_NE(photo, nullptr);
    ASSERT_EQ(photo->GetIDOut(&text), 0);
    EXPECT_STREQ(text, "p7");
    ASSERT_EQ(photo->GetFullURLOut(&text), 0);
    EXPECT_STREQ(text, "http://s/p7.png");
}

TEST_F(OnlineItem, TheThumbnailComesThroughTheQueueAndAFreshFileIsNotAskedAgain)
{
    GlimmerpostPhoto* photo = List({ ItemProp("p1", "Beach") });
    WrapCoreForOnlinePhoto* online = MakeItem(photo);
    // The first draw asks for the file; the ready message follows.
    EXPECT_FALSE(online->CreateThumbnail());
    EXPECT_EQ(inbox.NextParam(WM_ONLINE_ITEM_READY), atol(photo->GetShortID()));
    EXPECT_TRUE(FileExists(online->GetThumbnailFile()));
    service->DownloadNext(0);
    // A file newer than the service's copy is taken as it is.
    const size_t asked = core.Asked().size();
    EXPECT_EQ(online->RequestThumbnailFile(), 0);
    EXPECT_EQ(inbox.NextParam(WM_ONLINE_ITEM_READY), atol(photo->GetShortID()));
    EXPECT_EQ(core.Asked().size(), asked);
}

TEST_F(OnlineItem, AnItemGivesUpAfterFourRequestsAndAFailureMovesTheQueueOn)
{
    core.SetScript(kGPCmdDownload, [](GPCommand& c, FakeGPCore&) { c.Report(kGPFailed); });
    GlimmerpostPhoto* photo = List({ ItemProp("p1", "Beach"), ItemProp("p2", "Hut") });
    WrapCoreForOnlinePhoto* online = MakeItem(photo);
    for (int i = 0; i < WrapCoreForOnlinePhoto::kMaxRequests; ++i) {
        EXPECT_EQ(online->RequestThumbnailFile(), 0);
        EXPECT_GE(inbox.NextParam(WM_ONLINE_ITEM_FAILED), 0);
        service->DownloadNext(0); // the main window's relay of the failure
        service->ClearDownloadQueue();
    }
    EXPECT_EQ(online->RequestThumbnailFile(), 1);
    EXPECT_EQ(inbox.NextParam(WM_ONLINE_ITEM_FAILED), 0);
    EXPECT_TRUE(online->IsThumbnailFileUsable());
}

TEST_F(OnlineItem, AnAlbumListsItsStillPhotosByNameAndAsksForTheFirstThumbnailOnly)
{
    GPImageProp movie = ItemProp("m1", "Clip", "http://s/clip.mov");
    core.SetPhotos("abc", { ItemProp("p2", "Hut"), movie, ItemProp("p1", "Beach") });
    // Nothing cached by an earlier run.
    std::error_code ignored;
    std::filesystem::remove_all(WrapCoreFinderYrkFolder::CacheFolder(), ignored);
    RegisterRemoteFinders();
    std::unique_ptr<WrapCoreFinder> finder(WrapCoreFinderFactoryEx().Create("YRK://ABC"));
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(finder->GetFinderType(), FinderType::OnlineAlbum);
    EXPECT_STREQ(finder->GetDisplayName(), "Summer");
    EXPECT_TRUE(finder->CanAcceptDrop());
    ASSERT_EQ(finder->StartToFind(inbox.Window(), nullptr), 1);
    EXPECT_EQ(inbox.NextParam(WM_ITEMS_FOUND), 1);
    WrapCoreList found;
    ASSERT_TRUE(finder->TakeFound(&found));
    ASSERT_EQ(found.Count(), 2);
    EXPECT_STREQ(found.At(0)->GetName(), "Beach");
    EXPECT_STREQ(found.At(1)->GetName(), "Hut");
    // Its ready message makes the finder make that item's thumbnail.
    const long ready = inbox.NextParam(WM_ONLINE_ITEM_READY);
    ASSERT_GT(ready, 0);
    std::vector<std::string> downloads;
    for (auto& command : core.Commands()) {
        if (command->type == kGPCmdDownload)
            downloads.push_back(command->entries.at(0).sourceUrl);
    }
    EXPECT_EQ(downloads, std::vector<std::string>({ "http://s/t_p1.jpg" })) << "the first listed photo's only";
    finder->OnOnlineItemReady(static_cast<int>(ready));
    MSG told {};
    ASSERT_TRUE(inbox.Next(WM_THUMBNAIL_READY, &told));
    EXPECT_EQ(told.lParam, reinterpret_cast<LPARAM>(finder.get()));
    EXPECT_TRUE(found.At(0)->HasThumbnail());
    EXPECT_FALSE(found.At(1)->HasThumbnail());
    found.Clear();
}

TEST_F(OnlineItem, AnAlbumOpenedThroughAnInvitationTakesNoDrop)
{
    RegKey(RegKey::UserProgramVersion, "GlimmerpostInvitation\\ann").SetString("Name", "Ann");
    RegKey(RegKey::UserProgramVersion, "GlimmerpostInvitation\\ann").SetString("ID", "inv-9");
    int count = 0;
    ASSERT_EQ(service->RefreshAlbums(&count, nullptr), 0);
    WrapCoreFinderYrkFolder finder("inv-9");
    EXPECT_FALSE(finder.CanAcceptDrop());
    EXPECT_FALSE(finder.CanPaste());
    RegKey invitations(RegKey::UserProgramVersion, "GlimmerpostInvitation");
    invitations.DeleteSubKey("ann");
    RegKey(RegKey::UserProgramVersion, nullptr).DeleteSubKey("GlimmerpostInvitation");
}

} // namespace
