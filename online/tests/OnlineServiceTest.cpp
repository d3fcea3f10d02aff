// Records and short ids, the service's back-end choice and statics, status
// rules, and the download queue, against the tests' own client core.
#include "FakeGPCore.h"
#include "OnlineTestSupport.h"
#include "online/GlimmerpostService.h"
#include "online/VLGPCmdSet.h"
#include "uikit/tests/UiTest.h"

#include "env/PrivateMessages.h"
#include "env/RegKey.h"
#include "kernel.h"
#include "registry.h"
#include "user.h"
#include "user_display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// Runs the photo records, the service and its download queue against a fake core whose scripts
// decide what a command writes and reports. The service is one shared object, so a test that
// starts it ends with Shutdown and AllowRestart, or the next test would get the disabled one. In
// the queue tests a download writes its file, the ready notice reaches an Inbox, and the test
// passes that id to DownloadNext as the main window would, which moves the queue on. Prop's
// default size of 3 matches the "abc" the scripts write, so a full download passes the size check.
GPImageProp Prop(const std::string& id, const std::string& full = "http://s/p.jpg", int64_t size = 3)
{
    return FakePhotoProp(id, full, size);
}

TEST(OnlineRecords, ShortIdsAreSharedAcrossAlbumsAndStartAgainWhenNoPhotoLives)
{
    {
        // The two albums share one numbering: p-a takes 1 and p-b takes 2, the second p-a gets 1
        // again, and p-c goes on with 3. The inner block matters, since its end destroys both
        // albums and their photos before the next record is made.
        GlimmerpostAlbum first(nullptr, "1", "one", false), second(nullptr, "2", "two", false);
        first.AppendPhoto(MakePhotoRecord(nullptr, Prop("p-a")));
        first.AppendPhoto(MakePhotoRecord(nullptr, Prop("p-b")));
        second.AppendPhoto(MakePhotoRecord(nullptr, Prop("p-a")));
        second.AppendPhoto(MakePhotoRecord(nullptr, Prop("p-c")));
        EXPECT_STREQ(second.PhotoAt(0)->GetShortID(), "1");
        EXPECT_STREQ(first.PhotoAt(1)->GetShortID(), "2");
        EXPECT_STREQ(second.PhotoAt(1)->GetShortID(), "3");
        EXPECT_EQ(ShortIDFromPhotoID("p-c"), "3");
        EXPECT_EQ(second.PhotoAt(2), nullptr);
        EXPECT_EQ(second.PhotoAt(-1), nullptr);
    }
    // With the earlier photos gone the numbering restarts, so p-z gets 1 and not 4. A short id
    // therefore identifies a photo only while some photo keeps the numbering alive, and should not
    // be stored beyond that.
    GlimmerpostPhoto again(nullptr);
    again.SetID("p-z");
    EXPECT_STREQ(again.GetShortID(), "1");
    std::string shortId = "stale";
    EXPECT_EQ(again.GetShortIDOut(&shortId), 0);
    EXPECT_EQ(shortId, "1");
    // The failing call overwrites the caller's text too: the 1 left by the call before must not
    // survive, or a caller that ignores the result would act on another photo's id.
    GlimmerpostPhoto unnamed(nullptr);
    EXPECT_EQ(unnamed.GetShortIDOut(&shortId), 1) << "no id, no entry";
    EXPECT_EQ(shortId, "");
}

TEST(OnlineRecords, DateTexts)
{
    struct Case {
        const char* text;
        bool parses;
        // The parts default to zero so that the rows which do not parse can leave them out.
        WORD y {}, mo {}, d {}, h {}, mi {}, s {};
    };
    // A date without a time is taken as midnight. The calendar is checked as well as the shape:
    // February 29 passes in 2004, a leap year, and fails in 2003, and hour 24 is refused because
    // hours end at 23.
    const Case cases[] = {
        { "2004-05-17:09-30-05", true, 2004, 5, 17, 9, 30, 5 },
        { "2004-02-29", true, 2004, 2, 29, 0, 0, 0 },
        { "2004-02-30:10-00-00", false },
        { "2003-02-29:00-00-00", false },
        { "2004-13-01:00-00-00", false },
        { "2004-05-17:24-00-00", false },
        { "", false },
        { "garbage", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GlimmerpostPhoto photo(nullptr);
        EXPECT_EQ(photo.SetModifiedText(c.text), c.parses ? 0 : 1);
        SYSTEMTIME t {};
        // Reading the time succeeds even after a text that did not parse, and gives an all-zero
        // time. A caller must compare with zero to learn that no date is set; here the result is 1
        // just for the null pointer below.
        EXPECT_EQ(photo.GetModifiedTime(&t), 0);
        const SYSTEMTIME zero {};
        if (!c.parses) {
            EXPECT_EQ(CompareSystemTimes(t, zero), 0);
            continue;
        }
        EXPECT_EQ(t.wYear, c.y);
        EXPECT_EQ(t.wMonth, c.mo);
        EXPECT_EQ(t.wDay, c.d);
        EXPECT_EQ(t.wHour, c.h);
        EXPECT_EQ(t.wMinute, c.mi);
        EXPECT_EQ(t.wSecond, c.s);
    }
    GlimmerpostPhoto photo(nullptr);
    EXPECT_EQ(photo.GetCreatedTime(nullptr), 1);
}

TEST(OnlineRecords, StillImagesAndAcceptedKinds)
{
    // Two separate rules: `listed` is whether MakePhotoRecord gives a record, `still` is what
    // IsStillImage says of the URL alone. The text file shows the difference, as it counts as
    // still but gets no record, so IsStillImage cannot stand in for the check on accepted kinds.
    // The extension is matched in either case and with a query behind it.
    struct Case {
        const char* url;
        bool listed;
        bool still;
    };
    const Case cases[] = {
        { "http://s/a/photo.jpg", true, true },  { "http://s/a/photo.PNG?x=1", true, true },
        { "http://s/a/clip.MOV", false, false }, { "http://s/a/clip.mpeg", false, false },
        { "http://s/a/notes.txt", false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        GPImageProp prop = Prop("k", c.url);
        EXPECT_EQ(MakePhotoRecord(nullptr, prop) != nullptr, c.listed);
        GlimmerpostPhoto photo(nullptr);
        photo.SetFullURL(c.url);
        EXPECT_EQ(photo.IsStillImage() != FALSE, c.still);
    }
}

using onlinetest::Inbox;

class ServiceTest : public ::testing::Test {
protected:
    // The invitations the service lists as albums live in the registry: a
    // test of its own must not see another's, run side by side.
    uitest::PrivateRegistry m_registry;
    void SetUp() override
    {
        // The core has to exist before Instance is called, because without one Instance answers
        // null. Albums and photos are set before Login and RefreshPhotos, which read them.
        core = std::make_unique<FakeGPCore>();
        core->SetAlbums({ { "abc", "Summer" }, { "x2", "Winter" } });
        core->SetPhotos("abc", { Prop("A"), Prop("B"), Prop("C"), Prop("F") });
        service = GlimmerpostService::Instance();
        ASSERT_NE(service, nullptr);
        int count = 0;
        ASSERT_EQ(service->Login("", "member", "secret", nullptr, &count), 0);
        EXPECT_EQ(count, 2);
        // Asked in capitals on purpose: the core lists the album as abc, so this look-up is also
        // the check that ids are matched without regard to case.
        album = service->FindAlbumByID("ABC");
        ASSERT_NE(album, nullptr);
        ASSERT_EQ(album->RefreshPhotos(nullptr, &count), 0);
        ASSERT_EQ(count, 4);
    }
    void TearDown() override
    {
        // The service ends while its core still exists. AllowRestart must follow Shutdown, since
        // until then Instance hands out a service that refuses logins and downloads.
        GlimmerpostService::Shutdown();
        GlimmerpostService::AllowRestart();
        core.reset();
    }
    // Looks the record up by its service id at the time of the call, null if the album has none.
    // RefreshPhotos replaces the album's records, so tests call this again after a refresh instead
    // of keeping the pointer.
    GlimmerpostPhoto* Photo(const char* id)
    {
        for (int i = 0; i < album->GetPhotoCount(); ++i) {
            if (std::string(album->PhotoAt(i)->GetIDString()) == id)
                return album->PhotoAt(i);
        }
        return nullptr;
    }
    // Each download ends only when the test lets it: the n-th to start (from
    // 0) once the count returned has passed n.
    std::shared_ptr<std::atomic<int>> HoldEachDownload()
    {
        // The counters are shared pointers because the script outlives this call and runs while
        // the test goes on. With the count at 0, the first download (number 0) waits as 0 <= 0;
        // raising it to 1 frees that one, while number 1 still waits as 1 <= 1. The tests that use
        // this set the count to 100 at the end so that no download stays held.
        auto released = std::make_shared<std::atomic<int>>(0);
        auto started = std::make_shared<std::atomic<int>>(0);
        core->SetScript(kGPCmdDownload, [released, started](GPCommand& c, FakeGPCore& fake) {
            const int mine = (*started)++;
            while (released->load() <= mine)
                Sleep(5);
            std::ofstream(c.entries.at(0).localPath) << "abc";
            fake.Answer(c);
        });
        return released;
    }
    // The thumbnail of the album's photo `id` queued into `folder` + `id`, its
    // ready notice to `inbox`: the service's answer.
    int QueueThumbnail(const char* id, const std::string& folder, Inbox& inbox)
    {
        // The folder text is a plain prefix, joined without a separator: "queue-" and A give a
        // file whose name ends in queue-A.
        return service->QueueDownload(TRUE, Photo(id), (folder + id).c_str(), inbox.Window(), nullptr, nullptr);
    }
    // The ids of the downloads the core was asked for, in order.
    std::vector<std::string> Downloads()
    {
        // What is collected are source URLs, not bare ids. A thumbnail shows as t_ and the photo's
        // id, a full image as p.jpg, so one list proves both the order and the kind of the
        // downloads.
        std::vector<std::string> urls;
        for (auto& command : core->Commands()) {
            if (command->type == kGPCmdDownload)
                urls.push_back(command->entries.at(0).sourceUrl);
        }
        return urls;
    }
    // The downloads asked for, once they are `expected` (a thumbnail is
    // asked for on a thread of the commands') or after `ms`.
    std::vector<std::string> DownloadsBecome(const std::vector<std::string>& expected, DWORD ms = 5000)
    {
        // The unsigned difference stays right when the tick count wraps around. The list is
        // returned instead of a yes or no, so a failed comparison prints what was really asked
        // for. With a short `ms` the same call also checks that a download does not start.
        const DWORD start = GetTickCount();
        while (Downloads() != expected && GetTickCount() - start < ms)
            Sleep(5);
        return Downloads();
    }
    // Where the downloads go: a folder of the test's own, not a fixed name in
    // the machine's /tmp that every run (and every user) of the suite shares.
    std::string Scratch(const std::string& name) const { return (m_files / name).string(); }
    std::unique_ptr<FakeGPCore> core;
    GlimmerpostService* service { nullptr };
    GlimmerpostAlbum* album { nullptr };
    uitest::TempFolder m_files;
};

TEST(OnlineServiceChoice, NoCoreNoServiceAndTheProbeIsNotRemembered)
{
    // Instance is asked twice without a core to show that the null answer leaves nothing behind.
    // Creating the fake core is enough for the next call to find a back end, and from then on the
    // same object comes back.
    EXPECT_EQ(GlimmerpostService::Instance(), nullptr);
    EXPECT_FALSE(GlimmerpostService::IsInstalled());
    EXPECT_EQ(GlimmerpostService::Instance(), nullptr);
    FakeGPCore core;
    GlimmerpostService* service = GlimmerpostService::Instance();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(GlimmerpostService::Instance(), service);
    GlimmerpostService::Shutdown();
    GlimmerpostService::AllowRestart();
}

TEST(OnlineServiceChoice, AShutDownServiceRefusesEverythingUntilARestartIsAllowed)
{
    FakeGPCore core;
    GlimmerpostService::Instance();
    GlimmerpostService::Shutdown();
    // After Shutdown, Instance gives an object and not null, so callers need no null check at that
    // stage but must handle E_FAIL. The refusals happen before the core is reached, as its empty
    // list of requests shows.
    GlimmerpostService* disabled = GlimmerpostService::Instance();
    ASSERT_NE(disabled, nullptr);
    int count = 0;
    EXPECT_EQ(disabled->Login("", "m", "p", nullptr, &count), E_FAIL);
    EXPECT_EQ(disabled->QueueDownload(TRUE, nullptr, "/tmp/x", nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_FALSE(disabled->IsAvailable());
    EXPECT_TRUE(core.Asked().empty());
    // The disabled service is shut down as well before the restart is allowed; the Instance call
    // after that gives one that can log in.
    GlimmerpostService::Shutdown();
    GlimmerpostService::AllowRestart();
    GlimmerpostService* fresh = GlimmerpostService::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Login("", "m", "p", nullptr, &count), 0);
    EXPECT_TRUE(fresh->IsAvailable());
    GlimmerpostService::Shutdown();
    GlimmerpostService::AllowRestart();
}

TEST(OnlineServiceChoice, ServerUrlFromTheSettingsOrTheDefault)
{
    FakeGPCore core;
    GlimmerpostService* service = GlimmerpostService::Instance();
    ASSERT_NE(service, nullptr);
    const char* path = "SOFTWARE\\Velk\\Glimmerpost\\Orla";
    std::string url;
    // Removes what an earlier run may have left, so that the first answer is really the one for a
    // missing key.
    RegDeleteKey(HKEY_LOCAL_MACHINE, path);
    EXPECT_EQ(service->GetServerURL(url), 1); // no key
    EXPECT_EQ(url, GlimmerpostService::kDefaultServerURL);
    RegKey key(RegKey::MachinePath, path);
    // A value of the wrong type counts as no setting. The result tells the source of the URL: 1
    // means the default was filled in, 0 that the setting was used, so 1 is not a failure and the
    // URL can be used either way.
    ASSERT_TRUE(key.SetDWORD("ServerURL", 5));
    EXPECT_EQ(service->GetServerURL(url), 1);
    ASSERT_TRUE(key.SetString("ServerURL", ""));
    EXPECT_EQ(service->GetServerURL(url), 1);
    EXPECT_EQ(url, GlimmerpostService::kDefaultServerURL);
    ASSERT_TRUE(key.SetString("ServerURL", "https://other.example/rpc"));
    EXPECT_EQ(service->GetServerURL(url), 0);
    EXPECT_EQ(url, "https://other.example/rpc");
    RegDeleteKey(HKEY_LOCAL_MACHINE, path);
    GlimmerpostService::Shutdown();
    GlimmerpostService::AllowRestart();
}

TEST_F(ServiceTest, StatusRulesAndDetails)
{
    struct Case {
        int state, detail, expected;
    };
    // State 2 gives both answers, so there the detail decides: 14010 and 14003 pass, while 14021,
    // 14024 and 15000 do not. With detail 0 the state decides: 0 passes and 3 does not.
    const Case cases[] = { { 2, 14010, 1 }, { 2, 14021, 0 }, { 0, 0, 1 }, { 2, 14024, 0 }, { 2, 15000, 0 },
                           { 3, 0, 0 },     { 2, 14003, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + "/" + std::to_string(c.detail));
        core->SetStatus(c.state, c.detail);
        EXPECT_EQ(service->CheckStatus(), c.expected);
    }
    // Some details are turned into others and the rest pass through: 14024 becomes 14023, 15000
    // becomes 14022 and 14025 becomes 14003, while 14015 stays as it is.
    EXPECT_EQ(GlimmerpostMapDetail(14024), 14023);
    EXPECT_EQ(GlimmerpostMapDetail(15000), 14022);
    EXPECT_EQ(GlimmerpostMapDetail(14025), 14003);
    EXPECT_EQ(GlimmerpostMapDetail(14015), 14015);
}

TEST_F(ServiceTest, AlbumsByIdIgnoringCaseAndByIndex)
{
    EXPECT_EQ(service->GetAlbumCount(), 2);
    EXPECT_STREQ(service->GetAlbumAt(1)->GetName(), "Winter");
    // An index past the end and an unknown id both answer null, so callers must test the result
    // before using it.
    EXPECT_EQ(service->GetAlbumAt(2), nullptr);
    EXPECT_EQ(service->FindAlbumByID("nope"), nullptr);
    EXPECT_TRUE(service->IsLoggedIn());
    // Logging out empties the album list too, so an album pointer taken before should not be used
    // afterwards.
    EXPECT_EQ(service->Logout(), 0);
    EXPECT_FALSE(service->IsLoggedIn());
    EXPECT_EQ(service->GetAlbumCount(), 0);
}

TEST_F(ServiceTest, InvitationsBecomeAlbums)
{
    RegKey(RegKey::UserProgramVersion, "GlimmerpostInvitation\\one").SetString("Name", "Ann");
    RegKey(RegKey::UserProgramVersion, "GlimmerpostInvitation\\one").SetString("ID", "inv-1");
    // This invitation has a name but no ID and must be passed over. The count below is thus 3: the
    // core's two albums and the one complete invitation.
    RegKey(RegKey::UserProgramVersion, "GlimmerpostInvitation\\noid").SetString("Name", "Bob");
    int count = 0;
    EXPECT_EQ(service->RefreshAlbums(&count, nullptr), 0);
    EXPECT_EQ(count, 3);
    GlimmerpostAlbum* shared = service->FindAlbumByID("inv-1");
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->IsInvitation());
    // Looks for the name inside the album's name instead of comparing the two, so the wording
    // around it may change.
    EXPECT_NE(std::string(shared->GetName()).find("Ann"), std::string::npos);
    RegKey invitations(RegKey::UserProgramVersion, "GlimmerpostInvitation");
    // The subkeys go before the key that holds them, as Windows' RegDeleteKey refuses a key that
    // still has subkeys.
    EXPECT_TRUE(invitations.DeleteSubKey("one"));
    EXPECT_TRUE(invitations.DeleteSubKey("noid"));
    EXPECT_TRUE(RegKey(RegKey::UserProgramVersion, nullptr).DeleteSubKey("GlimmerpostInvitation"));
}

TEST_F(ServiceTest, ARefreshKeepsCacheFlagsOnlyWhileThePhotoIsUnchanged)
{
    // Both photos get the same flag, and just A's modified time changes before the refresh. The
    // flag must go for A, whose cached file may be out of date, and be carried over to B's new
    // record.
    Photo("A")->cacheFlags[1] = 1;
    Photo("B")->cacheFlags[1] = 1;
    GPImageProp changed = Prop("A");
    changed.modified = "2004-05-17:11-00-00";
    core->SetPhotos("abc", { changed, Prop("B") });
    int count = 0;
    ASSERT_EQ(album->RefreshPhotos(nullptr, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Photo("A")->cacheFlags[1], 0);
    EXPECT_EQ(Photo("B")->cacheFlags[1], 1);
}

TEST_F(ServiceTest, AFullDownloadOfTheWrongSizeIsDeleted)
{
    const std::string path = Scratch("F.jpg");
    core->SetScript(kGPCmdDownload, [](GPCommand& c, FakeGPCore& fake) {
        // The record promises 3 bytes and this writes 2. The core itself answers success, so the
        // E_FAIL below comes from comparing the file's size, and the short file must be gone or it
        // could later pass for the photo.
        std::ofstream(c.entries.at(0).localPath) << "ab"; // one byte short
        fake.Answer(c);
    });
    std::vector<std::pair<int, int>> reports;
    // A lambda without captures converts to a plain function pointer, so the list of reports has
    // to travel through the context argument.
    auto progress = [](int value, int status, void* context) {
        static_cast<std::vector<std::pair<int, int>>*>(context)->emplace_back(value, status);
        return 0;
    };
    EXPECT_EQ(Photo("F")->Download(path.c_str(), progress, &reports), E_FAIL);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    core->SetScript(kGPCmdDownload, [](GPCommand& c, FakeGPCore& fake) {
        std::ofstream(c.entries.at(0).localPath) << "abc";
        fake.Answer(c);
    });
    EXPECT_EQ(Photo("F")->Download(path.c_str(), progress, &reports), 0);
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    // The full image was asked by its short id.
    EXPECT_EQ(core->LastOf(kGPCmdDownload)->entries.at(0).sourceUrl, "http://s/p.jpg");
    unlink(path.c_str());
}

TEST_F(ServiceTest, AFailedFullDownloadHearsNothingOfTheNextThumbnail)
{
    // The viewer's item behind a failed fetch may be gone by the time the
    // queue fetches thumbnails again: their progress must not reach it.
    core->SetScript(kGPCmdDownload, [](GPCommand& c, FakeGPCore&) {
        c.Report(kGPStarted);
        c.Report(kGPFailed);
    });
    std::vector<std::pair<int, int>> reports;
    auto progress = [](int value, int status, void* context) {
        static_cast<std::vector<std::pair<int, int>>*>(context)->emplace_back(value, status);
        return 0;
    };
    const std::string full = Scratch("failed-full");
    EXPECT_NE(Photo("F")->Download(full.c_str(), progress, &reports), 0);
    // The failed fetch may report on itself. Clearing here means that whatever turns up later can
    // just have come from the thumbnail's transfer.
    reports.clear();

    core->SetScript(kGPCmdDownload, [](GPCommand& c, FakeGPCore& fake) {
        std::ofstream(c.entries.at(0).localPath) << "abc";
        c.Report(kGPStarted);
        // A progress report is sent on purpose: if the failed download's callback were still
        // registered, this would reach it. The thumbnail is queued without a callback of its own,
        // so the list must stay empty.
        c.progress = { 50, 200 };
        c.Report(kGPProgress);
        fake.Answer(c);
    });
    Inbox inbox;
    const std::string thumbnail = Scratch("after-failed");
    EXPECT_EQ(service->QueueDownload(TRUE, Photo("A"), thumbnail.c_str(), inbox.Window(), nullptr, nullptr), 0);
    EXPECT_EQ(inbox.NextParam(WM_ONLINE_ITEM_READY), atol(Photo("A")->GetShortID()));
    EXPECT_TRUE(reports.empty()) << reports.size() << " reports reached the failed fetch";
    EXPECT_TRUE(service->DownloadNext(0));
    unlink(thumbnail.c_str());
    unlink(full.c_str());
}

TEST_F(ServiceTest, TheQueueRunsAThumbnailThenTheFullImageAheadOfWaitingThumbnails)
{
    Inbox inbox;
    core->SetScript(kGPCmdDownload, [](GPCommand& c, FakeGPCore& fake) {
        std::ofstream(c.entries.at(0).localPath) << "abc";
        fake.Answer(c);
    });
    const std::string tmp = Scratch("queue-");
    // Queued into an empty queue, A starts at once. It stays at the head after its notice, until
    // DownloadNext drops it, which is why B, C and F just wait behind it.
    EXPECT_EQ(QueueThumbnail("A", tmp, inbox), 0);
    const long ready = inbox.NextParam(WM_ONLINE_ITEM_READY);
    EXPECT_EQ(ready, atol(Photo("A")->GetShortID()));
    EXPECT_EQ(QueueThumbnail("B", tmp, inbox), 0);
    EXPECT_EQ(QueueThumbnail("C", tmp, inbox), 0);
    // F is queued last but has to run right after A. It gets no window, so no notice is awaited
    // for it below.
    EXPECT_EQ(service->QueueDownload(FALSE, Photo("F"), (tmp + "F").c_str(), nullptr, nullptr, nullptr), 0);
    std::string current;
    EXPECT_TRUE(service->GetCurrentDownloadID(current));
    EXPECT_EQ(current, Photo("A")->GetShortID());
    EXPECT_EQ(Downloads(), std::vector<std::string>({ "http://s/t_A.jpg" }));

    // Paused: the ready message leaves A listed.
    service->SetQueuePaused(TRUE);
    EXPECT_FALSE(service->DownloadNext(static_cast<int>(ready)));
    // A wait of zero reads the event without blocking. The queue counts as idle though A is still
    // listed, because idle is about the transfer and not about the list.
    EXPECT_EQ(WaitForSingleObject(service->GetIdleEvent(), 0), WAIT_OBJECT_0);
    service->SetQueuePaused(FALSE);

    EXPECT_TRUE(service->DownloadNext(static_cast<int>(ready))); // drops A, runs F to its end
    EXPECT_TRUE(service->DownloadNext(0));                       // drops F, starts B
    EXPECT_EQ(inbox.NextParam(WM_ONLINE_ITEM_READY), atol(Photo("B")->GetShortID()));
    EXPECT_TRUE(service->DownloadNext(0));
    EXPECT_EQ(inbox.NextParam(WM_ONLINE_ITEM_READY), atol(Photo("C")->GetShortID()));
    EXPECT_EQ(Downloads(), std::vector<std::string>({ "http://s/t_A.jpg", "http://s/p.jpg", "http://s/t_B.jpg",
                                                      "http://s/t_C.jpg" }));
    EXPECT_TRUE(service->DownloadNext(0)); // drops C
    // The result tells whether there was something to move on from: dropping C, the last entry,
    // still answered true, and the empty queue answers false.
    EXPECT_FALSE(service->DownloadNext(0));
    EXPECT_FALSE(service->GetCurrentDownloadID(current));
    for (const char* name : { "A", "B", "C", "F" })
        unlink((tmp + name).c_str());
}

TEST_F(ServiceTest, APausedQueueIsIdleOnlyOnceTheThumbnailInTransferHasEnded)
{
    // A batch pauses the queue and waits for it to be idle before its own
    // download; while a thumbnail is still in transfer it must wait, or its
    // download takes over the transfer and the thumbnail's ready notice is
    // lost (a strip cell that never fills). Each download here ends only
    // when the test lets it.
    Inbox inbox;
    const auto released = HoldEachDownload();
    const std::string tmp = Scratch("idle-");
    HANDLE idle = service->GetIdleEvent();
    struct Case {
        const char* photo;
        const char* how;
    };
    // A starts as it is queued, B when A's notice moves the queue on.
    EXPECT_EQ(QueueThumbnail("A", tmp, inbox), 0);
    EXPECT_EQ(QueueThumbnail("B", tmp, inbox), 0);
    // In the first round the count goes from 0 to 1 and frees A; the closing DownloadNext drops A
    // and starts B, which is held because 1 <= 1. The second round raises the count to 2 and frees
    // B. Both ways of starting a transfer must therefore mark the queue busy.
    for (const Case& c : { Case { "A", "started by its queueing" }, Case { "B", "started by the queue moving on" } }) {
        service->SetQueuePaused(TRUE);
        EXPECT_EQ(WaitForSingleObject(idle, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << c.photo << " " << c.how;
        ++*released;
        const long ready = inbox.NextParam(WM_ONLINE_ITEM_READY);
        EXPECT_EQ(ready, atol(Photo(c.photo)->GetShortID()));
        // The relay answers false because the queue is paused, and the ended thumbnail stays
        // listed until the pause is over.
        EXPECT_FALSE(service->DownloadNext(static_cast<int>(ready)));
        EXPECT_EQ(WaitForSingleObject(idle, 0), static_cast<DWORD>(WAIT_OBJECT_0))
            << c.photo << " has ended: the batch may go on";
        service->SetQueuePaused(FALSE);
        EXPECT_TRUE(service->DownloadNext(0)); // the batch's end: drops it, starts the next
    }
    EXPECT_EQ(Downloads(), std::vector<std::string>({ "http://s/t_A.jpg", "http://s/t_B.jpg" }));
    *released = 100;
    for (const char* name : { "A", "B" })
        unlink((tmp + name).c_str());
}

TEST_F(ServiceTest, APausedQueueStartsNothingUntilTheBatchResumesIt)
{
    // A batch pauses the queue to have the one transfer to itself: a
    // thumbnail queued meanwhile, into an empty queue too, waits at the head
    // and starts when the batch resumes the queue, after a make-ready batch
    // (ContinueQueue) as after an upload (WakeQueue).
    Inbox inbox;
    core->SetScript(kGPCmdDownload, [](GPCommand& c, FakeGPCore& fake) {
        std::ofstream(c.entries.at(0).localPath) << "abc";
        fake.Answer(c);
    });
    const std::string tmp = Scratch("paused-");
    HANDLE idle = service->GetIdleEvent();
    struct Case {
        const char* photo;
        bool upload;
    };
    // Grows by one URL per round and is compared before and after the resume, so it shows both
    // that nothing starts early and that nothing is fetched twice.
    std::vector<std::string> asked;
    for (const Case& c : { Case { "A", false }, Case { "B", true } }) {
        SCOPED_TRACE(c.photo);
        service->SetQueuePaused(TRUE);
        EXPECT_EQ(WaitForSingleObject(idle, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "nothing runs: the batch goes on";
        EXPECT_EQ(service->QueueDownload(TRUE, Photo(c.photo), (tmp + c.photo).c_str(), inbox.Window(), nullptr,
                                         nullptr),
                  0);
        std::string current;
        // The current id names the head of the queue even though its download has not started, so
        // it cannot be used to tell whether a transfer is running.
        EXPECT_TRUE(service->GetCurrentDownloadID(current));
        EXPECT_EQ(current, Photo(c.photo)->GetShortID());
        // Waits 200 milliseconds for a notice that must not come; -1 means none arrived.
        EXPECT_EQ(inbox.NextParam(WM_ONLINE_ITEM_READY, 200), -1);
        EXPECT_EQ(Downloads(), asked) << "queued while paused: not started";

        service->SetQueuePaused(FALSE);
        if (c.upload)
            service->WakeQueue();
        else
            service->ContinueQueue(0);
        asked.push_back(std::string("http://s/t_") + c.photo + ".jpg");
        // Polled, because the thumbnail is asked for on another thread and may not be in the
        // core's list when the resume returns.
        EXPECT_EQ(DownloadsBecome(asked), asked) << "started by the resume";
        const long ready = inbox.NextParam(WM_ONLINE_ITEM_READY);
        EXPECT_EQ(ready, atol(Photo(c.photo)->GetShortID()));
        EXPECT_TRUE(service->DownloadNext(static_cast<int>(ready))); // its notice drops it
        EXPECT_FALSE(service->GetCurrentDownloadID(current));
    }
    for (const char* name : { "A", "B" })
        unlink((tmp + name).c_str());
}

TEST_F(ServiceTest, AfterAnUploadTheQueueMovesPastTheThumbnailThatEndedWhilePaused)
{
    // An upload dropped on an open album pauses the queue while a thumbnail
    // is in transfer, and its notice comes while paused, leaving it listed.
    // The upload's resume moves the queue on: the next thumbnail starts,
    // rather than every later one waiting behind the ended one for good.
    Inbox inbox;
    core->SetScript(kGPCmdDownload, [](GPCommand& c, FakeGPCore& fake) {
        std::ofstream(c.entries.at(0).localPath) << "abc";
        fake.Answer(c);
    });
    const std::string tmp = Scratch("upload-");
    EXPECT_EQ(QueueThumbnail("A", tmp, inbox), 0);
    EXPECT_EQ(QueueThumbnail("B", tmp, inbox), 0);
    // A's transfer may end before or after this line. Either way its notice is relayed after the
    // pause, which is the case that matters.
    service->SetQueuePaused(TRUE);
    long ready = inbox.NextParam(WM_ONLINE_ITEM_READY);
    EXPECT_EQ(ready, atol(Photo("A")->GetShortID()));
    EXPECT_FALSE(service->DownloadNext(static_cast<int>(ready))); // the main window's relay, paused
    EXPECT_EQ(WaitForSingleObject(service->GetIdleEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
    service->SetQueuePaused(FALSE);
    // The head has already ended here, so WakeQueue must drop A and start B. In the test before,
    // the head had not been started and WakeQueue had to start it, not drop it; a change to it
    // must keep the two cases apart.
    service->WakeQueue();
    ready = inbox.NextParam(WM_ONLINE_ITEM_READY);
    EXPECT_EQ(ready, atol(Photo("B")->GetShortID())) << "B started after the upload";
    EXPECT_TRUE(service->DownloadNext(static_cast<int>(ready)));
    std::string current;
    EXPECT_FALSE(service->GetCurrentDownloadID(current));
    for (const char* name : { "A", "B" })
        unlink((tmp + name).c_str());
}

TEST_F(ServiceTest, AClearedQueueIsIdleOnlyOnceTheThumbnailInTransferHasEnded)
{
    // Opening an album clears the queue while the last album's thumbnail may
    // still be in transfer. Until it has ended the queue is not idle (a
    // batch waits), and the new album's first thumbnail waits for it: either
    // would take over the one transfer and lose the thumbnail's notice.
    Inbox inbox;
    const auto released = HoldEachDownload();
    const std::string tmp = Scratch("cleared-");
    HANDLE idle = service->GetIdleEvent();
    EXPECT_EQ(QueueThumbnail("A", tmp, inbox), 0);
    EXPECT_EQ(QueueThumbnail("C", tmp, inbox), 0);
    // Waits until the core has been asked for A, so that the clearing surely meets a transfer
    // under way and not one about to start.
    EXPECT_EQ(DownloadsBecome({ "http://s/t_A.jpg" }), std::vector<std::string>({ "http://s/t_A.jpg" }));
    EXPECT_EQ(service->ClearDownloadQueue(), 1);
    service->SetQueuePaused(TRUE);
    EXPECT_EQ(WaitForSingleObject(idle, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "A is still in transfer";
    service->SetQueuePaused(FALSE);

    // The list is empty by now, but the transfer is still taken by A, so an empty list alone must
    // not let B start.
    EXPECT_EQ(QueueThumbnail("B", tmp, inbox), 0);
    EXPECT_EQ(DownloadsBecome({ "http://s/t_A.jpg", "http://s/t_B.jpg" }, 200),
              std::vector<std::string>({ "http://s/t_A.jpg" }))
        << "B waits for A's end";
    ++*released;
    long ready = inbox.NextParam(WM_ONLINE_ITEM_READY);
    EXPECT_EQ(ready, atol(Photo("A")->GetShortID()));
    // The id belongs to A, which is no longer listed, while B is at the head. B must be started
    // and not dropped in A's place.
    EXPECT_TRUE(service->DownloadNext(static_cast<int>(ready))); // A's notice starts B
    EXPECT_EQ(DownloadsBecome({ "http://s/t_A.jpg", "http://s/t_B.jpg" }),
              std::vector<std::string>({ "http://s/t_A.jpg", "http://s/t_B.jpg" }));
    std::string current;
    EXPECT_TRUE(service->GetCurrentDownloadID(current));
    EXPECT_EQ(current, Photo("B")->GetShortID());
    service->SetQueuePaused(TRUE);
    EXPECT_EQ(WaitForSingleObject(idle, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "B is in transfer";
    // C was cleared before it started, so B is the second download and a count of 2 frees it.
    ++*released;
    ready = inbox.NextParam(WM_ONLINE_ITEM_READY);
    EXPECT_EQ(ready, atol(Photo("B")->GetShortID())) << "B's notice was not lost";
    EXPECT_FALSE(service->DownloadNext(static_cast<int>(ready)));
    EXPECT_EQ(WaitForSingleObject(idle, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    service->SetQueuePaused(FALSE);
    EXPECT_TRUE(service->DownloadNext(0)); // the batch's end drops B
    EXPECT_FALSE(service->GetCurrentDownloadID(current));
    *released = 100;
    for (const char* name : { "A", "B" })
        unlink((tmp + name).c_str());
}

TEST_F(ServiceTest, ClearingAndRefreshingEmptyTheQueue)
{
    // These downloads report a start and no end, so no notice or failure can empty the queue; that
    // it is empty is the work of the clearing and of the refresh.
    core->SetScript(kGPCmdDownload, [](GPCommand& c, FakeGPCore&) { c.Report(kGPStarted); });
    EXPECT_EQ(service->QueueDownload(TRUE, Photo("A"), Scratch("none-A").c_str(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(service->QueueDownload(TRUE, Photo("B"), Scratch("none-B").c_str(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(service->ClearDownloadQueue(), 1);
    EXPECT_FALSE(service->DownloadNext(0));
    // The queue is filled again because RefreshAlbums has to empty it by itself, without a call to
    // ClearDownloadQueue.
    EXPECT_EQ(service->QueueDownload(TRUE, Photo("A"), Scratch("none-A").c_str(), nullptr, nullptr, nullptr), 0);
    int count = 0;
    EXPECT_EQ(service->RefreshAlbums(&count, nullptr), 0);
    std::string current;
    EXPECT_FALSE(service->GetCurrentDownloadID(current));
}

TEST_F(ServiceTest, UploadsReportProgressAndTheirIndexes)
{
    core->SetScript(kGPCmdUpload, [](GPCommand& c, FakeGPCore& fake) {
        c.Report(kGPStarted);
        c.progress = { 50, 200 };
        c.Report(kGPProgress);
        fake.Answer(c);
    });
    std::vector<std::pair<int, int>> reports;
    auto progress = [](int value, int status, void* context) {
        static_cast<std::vector<std::pair<int, int>>*>(context)->emplace_back(value, status);
        return 0;
    };
    // Each upload gives two reports: 50 of 200 arrives as 25 percent with status 4, and the end as
    // the caller's own index with status 5. The first number thus changes its meaning with the
    // status. The start is not reported.
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(album->UploadPhoto("/x/a.jpg", "a", index, progress, nullptr, &reports), 0);
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>({ { 25, 4 }, { 0, 5 }, { 25, 4 }, { 1, 5 }, { 25, 4 },
                                                           { 2, 5 } })));
    core->SetScript(kGPCmdUpload, [](GPCommand& c, FakeGPCore&) {
        c.Report(kGPStarted);
        c.Report(kGPFailed);
    });
    reports.clear();
    // Starts at -1 so that the 14004 below can just have been written by the call. A failed upload
    // reports its index with status 6 and answers 1, and the detail set in the core comes back
    // through this pointer, which may be null as in the uploads above.
    int status = -1;
    core->SetStatus(2, 14004);
    EXPECT_EQ(album->UploadPhoto("/x/a.jpg", "a", 7, progress, &status, &reports), 1);
    EXPECT_EQ(status, 14004);
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>({ { 7, 6 } })));
}

} // namespace
