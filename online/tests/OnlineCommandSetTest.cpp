// The command set: time-outs on silence, failure conditions, defaults sent,
// late reports after a time-out, and upload-and-share.
#include "FakeGPCore.h"
#include "online/VLGPCmdSet.h"

#include "env/CondVar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kernel.h"
#include "test_wait.h"

namespace {

using namespace std::chrono_literals;

// Waits are counted in 25 ms slices; the tests run a slice in 1 ms, so 60 s
// of the command's silence pass in about 2.4 s.
class CommandSetTest : public ::testing::Test {
protected:
    // The slice length is set through a static call, so it outlives the test object; TearDown sets
    // it back to 0 so that the 1 ms slice is not left behind for tests that run later in the same
    // process.
    void SetUp() override { VLGPCmdSet::SetSliceLengthForTesting(1); }
    void TearDown() override { VLGPCmdSet::SetSliceLengthForTesting(0); }
    // GoogleTest builds a new fixture object for each test, so scripts, refusals and recorded
    // commands in this core do not carry over from one test to the next.
    FakeGPCore core;
};

TEST_F(CommandSetTest, SilenceOfSixtySecondsTimesOutButAReportEveryTwentyDoesNot)
{
    std::shared_ptr<GPCommand> silent;
    std::atomic<bool> kept { false };
    // The script reports the start and then returns without an answer, so the wait can end only
    // through the time-out.
    core.SetScript(kGPCmdStatus, [&](GPCommand& command, FakeGPCore&) {
        command.Report(kGPStarted);
        kept = true; // and never again
    });
    const auto start = std::chrono::steady_clock::now();
    GPStatuses status;
    EXPECT_FALSE(GPGetStatusSync(&core, &status));
    EXPECT_TRUE(kept);
    // 60 s in slices of 25 ms are 2400 slices, and at 1 ms each they take at least 2400 ms. Only
    // the lower bound is checked, because sleeps may overrun on a busy machine.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2400ms);
    // A report arriving after the wait gave up reaches no deleted set.
    core.LastOf(kGPCmdStatus)->Report(kGPDone);

    // 20 s of the set's time is 800 slices; 8 reports are 160 s in all.
    core.SetScript(kGPCmdListAlbums, [](GPCommand& command, FakeGPCore& fake) {
        command.Report(kGPStarted);
        // Each pause uses about 800 of the 2400 slices allowed, so no single silence reaches the
        // limit, although the eight pauses add up to 6.4 s of real time. The call would fail here
        // if the limit ran from the start of the command and not from its last report.
        for (int i = 0; i < 8; ++i) {
            std::this_thread::sleep_for(800ms);
            command.Report(kGPProgress);
        }
        // Progress reports only keep the command alive; this answer is what ends it and lets the
        // call return true.
        fake.Answer(command);
    });
    std::vector<GPDirProp> albums;
    EXPECT_TRUE(GPListAlbumsSync(&core, nullptr, nullptr, &albums));
}

TEST_F(CommandSetTest, ConditionsThreeAndSixFailAndAFailedStatusIsReportedAsFive)
{
    for (int condition : { kGPFailed, kGPError }) {
        SCOPED_TRACE(condition);
        core.SetScript(kGPCmdListAlbums, [condition](GPCommand& c, FakeGPCore&) { c.Report(condition); });
        std::vector<GPDirProp> albums;
        EXPECT_FALSE(GPListAlbumsSync(&core, nullptr, nullptr, &albums));
    }
    // The call itself returns false, yet the progress callback is given kGPDone and not the
    // kGPError that the command reported. A caller that watches only the callback can't tell a
    // failed status from a good one; the return value carries that.
    std::vector<int> conditions;
    lum::Mutex lock;
    core.SetScript(kGPCmdStatus, [](GPCommand& c, FakeGPCore&) { c.Report(kGPError); });
    EXPECT_FALSE(GPGetStatusSync(&core, nullptr, {}, [&](int number, int condition, const GPTransferProgress*) {
        lum::MutexLock hold(lock);
        EXPECT_EQ(number, kGPNumStatus);
        conditions.push_back(condition);
    }));
    EXPECT_EQ(conditions, std::vector<int>({ kGPDone }));
}

TEST_F(CommandSetTest, DefaultsSentWithTheCommands)
{
    BYTE login = 0;
    EXPECT_TRUE(GPOpenSessionSync(&core, "member", "secret", &login));
    EXPECT_EQ(login, 1);
    // The caller passes only the first two strings; the last two are added on the way to the core.
    EXPECT_EQ(core.LastOf(kGPCmdOpenSession)->texts,
              std::vector<std::string>({ "member", "secret", "Vorlune", "2.0" }));

    GPDirProp created;
    // Four empty strings go in and five texts come out: the empty name becomes today's text, the
    // second stays empty, the third becomes the studio name, the fourth a single space, and the
    // "1" is appended.
    EXPECT_TRUE(GPCreateAlbumSync(&core, "", "", "", "", &created));
    EXPECT_EQ(core.LastOf(kGPCmdCreateAlbum)->texts,
              std::vector<std::string>({ VLGPCmdSet::TodayText(), "", "Framewright Studio", " ", "1" }));
    EXPECT_EQ(created.id, "album-new");
}

TEST_F(CommandSetTest, ARefusedCommandAndAMissingCoreFailAtOnce)
{
    core.Refuse(kGPCmdDeleteAlbum);
    // Starting at 1 shows that the failed call clears the output itself; with 0 the check below
    // would pass even if nothing were written.
    BYTE deleted = 1;
    EXPECT_FALSE(GPDeleteAlbumSync(&core, "a", "", &deleted));
    EXPECT_EQ(deleted, 0);
    EXPECT_FALSE(GPListAlbumsSync(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(CommandSetTest, UploadAndShareReportsItsCommandsInOrderAndUsesTheFileNamesAsTitles)
{
    struct Case {
        const char* name;
        int state;
        std::vector<int> order;
    };
    // From state 0 two more numbers, 1 and 4, come between 5 and 6; from state 2 the call goes
    // straight from 5 to 6. The rest of the sequence is the same on both paths.
    const Case cases[] = {
        { "no session", 0, { 5, 1, 4, 6, 10, 12 } },
        { "session open", 2, { 5, 6, 10, 12 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.SetStatus(c.state, 0);
        std::vector<int> numbers;
        lum::Mutex lock;
        std::vector<std::pair<bool, std::string>> completions;
        std::string url;
        // 99 is neither success nor one of the failure codes tested below, so reading 0 afterwards
        // proves that the call wrote it.
        DWORD exitCode = 99;
        // Different folders and both spellings of the extension: the title is the bare file name,
        // so "/b/Hut.JPG" gives "Hut" with its capital kept.
        const std::vector<std::string> files { "/a/Beach.jpg", "/b/Hut.JPG" };
        EXPECT_TRUE(GPUploadAndShareSync(
            &core, "member", "secret", files, nullptr, "Holiday", nullptr, nullptr, nullptr, 11000, &url,
            [&](bool ok, const void* result) {
                // The result arrives as an untyped pointer; for this operation it points to the
                // URL string, which is copied here so that it can be examined after the callback
                // returns.
                completions.emplace_back(ok, *static_cast<const std::string*>(result));
            },
            [&](int number, int condition, const GPTransferProgress*) {
                lum::MutexLock hold(lock);
                // A command may report several times in a row, so repeats are folded: 5, 5, 1, 1
                // becomes 5, 1. A number that came back later would still be added again and break
                // the comparison.
                if (numbers.empty() || numbers.back() != number)
                    numbers.push_back(number);
            },
            &exitCode));
        EXPECT_EQ(numbers, c.order);
        EXPECT_EQ(exitCode, 0u);
        EXPECT_EQ(url, "https://share.example/once");
        ASSERT_EQ(completions.size(), 1u);
        EXPECT_TRUE(completions[0].first);
        const auto upload = core.LastOf(kGPCmdUpload);
        ASSERT_EQ(upload->entries.size(), 2u);
        EXPECT_EQ(upload->entries[0].title, "Beach");
        EXPECT_EQ(upload->entries[1].title, "Hut");
        // The id that came back from creating the album is carried on into the upload and then
        // into the link request, so both must name "album-new".
        EXPECT_EQ(upload->texts[0], "album-new");
        const auto link = core.LastOf(kGPCmdOneTimeUrl);
        EXPECT_EQ(link->ids, std::vector<std::string>({ "album-new" }));
        EXPECT_EQ(link->site, "11000");
    }
}

TEST_F(CommandSetTest, UploadAndShareEndsWithItsCodeWhenAStepFails)
{
    struct Case {
        const char* name;
        int state;
        uint32_t failing; // 0: none
        DWORD code;
    };
    // The first three rows fail on the session state alone, with no command scripted to fail. The
    // log-in and account rows start from state 0 because state 2 skips those steps; the later
    // steps are reached more directly from state 2.
    const Case cases[] = {
        { "state 1", 1, 0, 244 },         { "state 4", 4, 0, 245 },
        { "state 7", 7, 0, 246 },         { "login", 0, kGPCmdOpenSession, 242 },
        { "account", 0, kGPCmdAccountInfo, 243 }, { "album", 2, kGPCmdCreateAlbum, 247 },
        { "upload", 2, kGPCmdUpload, 249 }, { "link", 2, kGPCmdOneTimeUrl, 250 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A core for each row keeps one row's failing script out of the next and lets Asked() list
        // the commands of this run alone.
        FakeGPCore fresh;
        fresh.SetStatus(c.state, 0);
        if (c.failing)
            fresh.SetScript(c.failing, [](GPCommand& cmd, FakeGPCore&) { cmd.Report(kGPFailed); });
        int completions = 0;
        // Starts as true, so the false expected below must come from the callback.
        bool success = true;
        DWORD exitCode = 0;
        EXPECT_FALSE(GPUploadAndShareSync(
            &fresh, "m", "p", { "/x/a.jpg" }, nullptr, "A", nullptr, nullptr, nullptr, 11000, nullptr,
            [&](bool ok, const void*) {
                ++completions;
                success = ok;
            },
            {}, &exitCode));
        EXPECT_EQ(exitCode, c.code);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(success);
        if (c.state == 4) { // nothing after the status
            EXPECT_EQ(fresh.Asked(), std::vector<uint32_t>({ kGPCmdStatus }));
        }
    }
    // An album without an id.
    FakeGPCore fresh;
    // Here the creation succeeds but returns an empty id. That has its own code, 248, apart from
    // 247 for a failed creation and 249 for a failed upload.
    fresh.SetCreated({ "", "nameless" });
    DWORD exitCode = 0;
    EXPECT_FALSE(GPUploadAndShareSync(&fresh, "m", "p", { "/x/a.jpg" }, nullptr, "A", nullptr, nullptr, nullptr,
                                      11000, nullptr, {}, {}, &exitCode));
    EXPECT_EQ(exitCode, 248u);
}

TEST_F(CommandSetTest, AnUploadAndShareCanBeAbortedOnItsSetWhileItRuns)
{
    std::atomic<bool> uploading { false };
    std::atomic<bool> aborted { false };
    // The upload is held open until the abort script sets the flag, then reports itself cancelled.
    // The abort therefore has to be handled while the upload is still waiting, and it must come
    // before the fixture's 2.4 s of silence have passed.
    core.SetScript(kGPCmdUpload, [&](GPCommand& c, FakeGPCore&) {
        c.Report(kGPStarted);
        uploading = true;
        lum::test::WaitFor([&] { return aborted.load(); }, 10000, "the abort");
        c.ReportCancelled();
    });
    core.SetScript(kGPCmdAbort, [&](GPCommand& c, FakeGPCore& fake) {
        aborted = true;
        fake.Answer(c);
    });
    // -1 means that no completion has come yet; the callback stores 0 or 1, so waiting for a value
    // of at least 0 works for failure as well as success.
    std::atomic<int> result { -1 };
    auto set = GPUploadAndShareAsync(&core, "m", "p", { "/x/a.jpg" }, nullptr, "A", nullptr, nullptr, nullptr, 11000,
                                     [&](bool ok, const void*) { result = ok; }, {});
    ASSERT_TRUE(set);
    // Aborting earlier could meet one of the commands that precede the upload, and the upload
    // script would then not be what is tested.
    ASSERT_TRUE(lum::test::WaitFor([&] { return uploading.load(); }, 10000, "the upload to start"));
    BYTE out = 0;
    EXPECT_TRUE(GPAbortOnSet(&core, set, &out));
    EXPECT_EQ(out, 1);
    ASSERT_TRUE(lum::test::WaitFor([&] { return result >= 0; }, 10000, "the set's result"));
    // A cancelled upload completes the whole operation as a failure.
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(GPAbortOnSet(nullptr, set));
}

// Every asynchronous starter returns at once, sends its command with the
// caller's parameters and hands the result to the completion callback on
// the operation's thread; a refused command completes with failure.
TEST_F(CommandSetTest, EveryAsynchronousStarterSendsItsCommandAndCompletesOnce)
{
    core.SetStatus(3, 14021);
    core.SetAlbums({ { "a1", "Summer" } });
    core.SetPhotos("a1", { FakePhotoProp("p1") });
    // Listing by pairs sends an empty album id, so it finds "p2" here, while listing album "a1"
    // finds "p1". The two ids show which of the two requests was answered.
    core.SetPhotos("", { FakePhotoProp("p2") });
    using Start = std::function<BOOL(GPCompletionCallback)>;
    using Check = std::function<void(const void* result, GPCommand& sent)>;
    struct Case {
        const char* name;
        uint32_t type;
        // Wraps one starter with its arguments, so that the loop below can hand the same kind of
        // callback to all of them.
        Start start;
        // The type behind the result pointer depends on the operation: a bool, a status, an album,
        // a vector or a string. The compiler can't check the cast, so a new row must use the type
        // its own starter delivers.
        Check check;
    };
    const std::vector<std::string> ids { "i1", "i2" }, seconds { "s1", "s2" };
    const Case cases[] = {
        { "close session", kGPCmdCloseSession, [&](auto done) { return GPCloseSessionAsync(&core, done); },
          [](const void* r, GPCommand&) { EXPECT_TRUE(*static_cast<const bool*>(r)); } },
        { "abort", kGPCmdAbort, [&](auto done) { return GPAbortAsync(&core, done); },
          [](const void* r, GPCommand&) { EXPECT_TRUE(*static_cast<const bool*>(r)); } },
        { "account", kGPCmdAccountInfo, [&](auto done) { return GPGetAccountInfoAsync(&core, done); },
          [](const void* r, GPCommand&) { EXPECT_NE(r, nullptr); } },
        { "status", kGPCmdStatus, [&](auto done) { return GPGetStatusAsync(&core, done); },
          [](const void* r, GPCommand&) {
              EXPECT_EQ(static_cast<const GPStatuses*>(r)->sessionState, 3);
              EXPECT_EQ(static_cast<const GPStatuses*>(r)->detail, 14021);
          } },
        { "create album", kGPCmdCreateAlbum,
          [&](auto done) { return GPCreateAlbumAsync(&core, "Trip", "", "", "", done); },
          [](const void* r, GPCommand& sent) {
              EXPECT_EQ(static_cast<const GPDirProp*>(r)->id, "album-new");
              EXPECT_EQ(sent.texts, std::vector<std::string>({ "Trip", "", "Framewright Studio", " ", "1" }));
          } },
        { "delete album", kGPCmdDeleteAlbum, [&](auto done) { return GPDeleteAlbumAsync(&core, "a1", "x", done); },
          [](const void*, GPCommand& sent) { EXPECT_EQ(sent.texts, std::vector<std::string>({ "a1", "x" })); } },
        { "list albums", kGPCmdListAlbums, [&](auto done) { return GPListAlbumsAsync(&core, nullptr, nullptr, done); },
          [](const void* r, GPCommand&) {
              const auto& albums = *static_cast<const std::vector<GPDirProp>*>(r);
              ASSERT_EQ(albums.size(), 1u);
              EXPECT_EQ(albums[0].name, "Summer");
          } },
        { "list photos", kGPCmdListPhotos, [&](auto done) { return GPListPhotosAsync(&core, "a1", nullptr, done); },
          [](const void* r, GPCommand&) {
              const auto& photos = *static_cast<const std::vector<GPImageProp>*>(r);
              ASSERT_EQ(photos.size(), 1u);
              EXPECT_EQ(photos[0].id, "p1");
          } },
        { "list photos by list", kGPCmdListPhotos,
          [&](auto done) { return GPListPhotosByListAsync(&core, ids, seconds, done); },
          [](const void* r, GPCommand& sent) {
              EXPECT_EQ(static_cast<const std::vector<GPImageProp>*>(r)->at(0).id, "p2");
              EXPECT_EQ(sent.texts, std::vector<std::string>({ "", "" }));
              ASSERT_EQ(sent.entries.size(), 2u);
              EXPECT_EQ(sent.entries[1].id, "i2");
              EXPECT_EQ(sent.entries[1].second, "s2");
          } },
        { "upload", kGPCmdUpload,
          [&](auto done) {
              return GPUploadAsync(&core, "a1", nullptr, { "/p/one.jpg" }, nullptr, { "One" }, done);
          },
          [](const void* r, GPCommand& sent) {
              EXPECT_EQ(static_cast<const std::vector<GPImageProp>*>(r)->size(), 1u);
              EXPECT_EQ(sent.texts[0], "a1");
              EXPECT_EQ(sent.entries.at(0).title, "One");
              EXPECT_TRUE(sent.entries.at(0).marked);
          } },
        { "one-time URL", kGPCmdOneTimeUrl,
          [&](auto done) { return GPGetOneTimeBackUrlAsync(&core, ids, nullptr, 11000, done); },
          [](const void* r, GPCommand& sent) {
              EXPECT_EQ(*static_cast<const std::string*>(r), "https://share.example/once");
              EXPECT_EQ(sent.ids, std::vector<std::string>({ "i1", "i2" }));
              EXPECT_EQ(sent.site, "11000");
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lum::Mutex lock;
        lum::CondVar changed;
        int completions = 0;
        bool success = false;
        DWORD thread = 0;
        ASSERT_TRUE(c.start([&](bool ok, const void* result) {
            std::shared_ptr<GPCommand> sent = core.LastOf(c.type);
            // Inside the lambda a failed ASSERT leaves only the lambda. The count then stays at 0
            // and the test fails at the check after the wait.
            ASSERT_TRUE(sent);
            // The result is examined only on success, since the casts in the checks expect a real
            // result.
            if (ok)
                c.check(result, *sent);
            // The lock is taken after the check, so once the waiting thread sees the count, the
            // check has already run.
            lum::MutexLock hold(lock);
            ++completions;
            success = ok;
            thread = GetCurrentThreadId();
            changed.NotifyAll();
        }));
        lum::MutexLock hold(lock);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The count is tested before waiting, so a completion that came before this point is not
        // missed. The deadline is fixed outside the loop, so waking early doesn't extend it.
        while (completions == 0 && changed.WaitUntil(lock, deadline)) {
        }
        ASSERT_GT(completions, 0);
        EXPECT_TRUE(success);
        EXPECT_NE(thread, GetCurrentThreadId());
        // The callback needs this lock to count. Holding it through the pause would block a second
        // completion and hide it from the check below.
        hold.Unlock();
        std::this_thread::sleep_for(20ms);
        hold.Lock();
        EXPECT_EQ(completions, 1);
    }

    // Refused, and without a core.
    core.Refuse(kGPCmdOneTimeUrl);
    std::atomic<int> failed { -1 };
    // A refused command still lets the starter return true; the failure comes through the
    // callback. Without a core, as in the last check, the starter itself returns false.
    ASSERT_TRUE(GPGetOneTimeBackUrlAsync(&core, ids, nullptr, 11000, [&](bool ok, const void*) { failed = ok; }));
    lum::test::WaitFor([&] { return failed >= 0; }, 10000, "the request's answer");
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(GPUploadAsync(nullptr, "a", nullptr, {}, nullptr, {}));
}

TEST_F(CommandSetTest, APhotoListByListSynchronouslySendsThePairsOnly)
{
    std::vector<GPImageProp> photos;
    // Three ids but only two second values: entries are made as far as both lists reach, so "i3"
    // is dropped.
    EXPECT_TRUE(GPListPhotosByListSync(&core, { "i1", "i2", "i3" }, { "s1", "s2" }, &photos));
    const auto sent = core.LastOf(kGPCmdListPhotos);
    ASSERT_EQ(sent->entries.size(), 2u);
    EXPECT_EQ(sent->entries[0].id, "i1");
    EXPECT_EQ(sent->entries[0].second, "s1");
}

// The running command's clock: restarted, the silence starts anew; a new
// time-out ends the wait once that much silence passed.
TEST_F(CommandSetTest, TheRunningCommandsClockCanBeRestartedAndItsTimeoutChanged)
{
    // Only the start is reported, so the command stays open until its time-out and the clock alone
    // decides when it ends.
    core.SetScript(kGPCmdStatus, [](GPCommand& c, FakeGPCore&) { c.Report(kGPStarted); });
    auto set = std::make_shared<VLGPCmdSet>();
    EXPECT_FALSE(set->RestartClock()) << "no command runs";
    ASSERT_TRUE(set->AttachCore(&core));
    std::atomic<bool> ended { false };
    // GetStatus blocks until the command ends, so it runs on a thread of its own while this one
    // works on the clock of the same set.
    std::thread waiting([&] {
        EXPECT_FALSE(set->GetStatus());
        ended = true;
    });
    // 60 s of silence are 2.4 s here: restarted all along for 3.5 s, the
    // command still runs.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 3500ms) {
        // The return value is ignored because the other thread may not have begun its command yet,
        // in which case there is no clock to restart.
        set->RestartClock();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(ended);
    // 250 ms are 10 slices.
    EXPECT_TRUE(set->SetTimeout(250));
    EXPECT_TRUE(lum::test::WaitFor([&] { return ended.load(); }, 5000, "the wait to end"));
    // Joining makes sure that GetStatus has returned before the last check, which expects
    // SetTimeout to be refused once no command runs. A std::thread destroyed while still joinable
    // would also end the program.
    waiting.join();
    EXPECT_FALSE(set->SetTimeout(1000));
}

} // namespace
