// The media-server upload dialog driven as the user meets it, over a
// container whose server is a scripted stand-in: the bars and the counter in
// the middle of a batch, Cancel during the second of five files, and the
// remaining-time rule.
#include "OnlineTestSupport.h"
#include "online/MediaNodes.h"
#include "online/MediaTransferDlgs.h"
#include "online/WrapCoreForMediaServerPhoto.h"
#include "render/WrapCoreList.h"

#include "afxwin.h"
#include "media_servers.h"
#include "resources/online_ids.h"
#include "uikit/tests/DialogLayoutCheck.h"
#include "uikit/tests/DialogsTestUtil.h"
#include "user_harness.h"
#include "test_wait.h"
#include "env/CondVar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

using dialogs_test::QueueClick;
using dialogs_test::RunModal;
using lum::user::PumpUntilIdle;

namespace {

// Runs the upload, deletion and go-on dialogs modally and checks their controls, results and
// recorded messages, and the requests that reached the server. The application object turns
// message boxes into list entries, so no test waits for a person. The scripted server answers
// uploads and deletions from threads of its own, steered by fields a test sets before it opens a
// dialog. Where a request is held, the callback given to RunModal reads the dialog during the hold
// and must then release it, or the batch can't end. Questions for a text go to a hook that replays
// prepared answers.
class QuietApp : public CWinApp {
public:
    int DoMessageBox(LPCSTR prompt, UINT, UINT) override
    {
        m_messages.push_back(prompt);
        // The prompt is already stored when the hook runs, and the dialog stays inside this call
        // until the hook returns, just as it would behind a real message box.
        if (onMessage)
            onMessage();
        return IDOK;
    }
    std::vector<std::string> m_messages;
    // Runs while a message is shown (on the dialog's thread).
    std::function<void()> onMessage;
};

// A server that takes every upload in 512-byte blocks; the upload numbered
// `holdAt` (from 1) stops after `holdBlocks` blocks until Release.
class ScriptedServer : public lum::media::Server {
public:
    // Both kinds of hold are lifted before the joins: a thread still waiting on m_changed would
    // never finish, and join would hang the test.
    ~ScriptedServer() override
    {
        Release();
        ReleaseDestroys();
        for (auto& t : m_threads)
            t.join();
    }
    const lum::media::ServerRecord& Record() const override { return m_record; }
    // The one event is delivered inside the call, before the ticket is returned, and it carries no
    // children.
    uint64_t BrowseChildren(const std::string&, lum::media::BrowseCallback callback) override
    {
        lum::media::BrowseEvent done;
        done.kind = 2;
        callback(done);
        return ++m_tickets;
    }
    void CancelBrowse(uint64_t) override { }
    bool ReadObject(const std::string&, lum::media::Object*, int) override { return false; }
    uint64_t CreateContainer(const std::string&, const std::string&, const std::string&,
                             lum::media::OperationCallback) override
    {
        return 0;
    }
    uint64_t UploadFile(const std::string&, const std::string&, const std::string&, const std::string& path,
                        const std::string&, lum::media::OperationCallback callback) override
    {
        // Numbers count requests, not files. A try answered with kOpRetry uses one up, so with
        // retryUploads at 1 the first file's second try is number 2; holdAt has to be chosen with
        // that in mind.
        const int number = ++m_uploads;
        if (retryUploads > 0) {
            --retryUploads;
            m_threads.emplace_back([callback] { callback(lum::media::kOpRetry, std::string()); });
            return ++m_tickets;
        }
        m_threads.emplace_back([this, number, callback] {
            // Four blocks of 512 bytes match the 2048 that Files passes for each picture, so each
            // block is a quarter of the file.
            for (int block = 1; block <= 4; ++block) {
                // The block is reported before the hold is considered. Once Held() answers true,
                // the callback for the last block before the stop has therefore already returned.
                callback(lum::media::kOpBlockSent, std::string());
                if (number == holdAt && block == holdBlocks) {
                    lum::MutexLock hold(m_lock);
                    m_held = true;
                    m_changed.NotifyAll();
                    // The flag is checked again after each wake-up, because m_changed also signals
                    // the start of a hold and the release of deletions. Release is permanent, so a
                    // later hold on the same server would pass straight through.
                    while (!m_released)
                        m_changed.Wait(m_lock);
                }
            }
            callback(lum::media::kOpDone, "new");
        });
        return ++m_tickets;
    }
    // The photo `refuseDestroyOf` is refused once ReleaseDestroys was called;
    // the others are deleted at once.
    uint64_t Destroy(const std::string& id, lum::media::OperationCallback callback) override
    {
        // The special answers are tried in order: server gone, then a text wanted, then the
        // ordinary path. A photo named in both goneDestroyOf and retryDestroyOf is therefore
        // answered as gone.
        if (id == goneDestroyOf) {
            m_threads.emplace_back([callback] { callback(lum::media::kOpGone, std::string()); });
            return ++m_tickets;
        }
        if (id == retryDestroyOf && retryDestroys > 0) {
            --retryDestroys;
            m_threads.emplace_back([callback] { callback(lum::media::kOpRetry, std::string()); });
            return ++m_tickets;
        }
        // The id is captured by value, since the reference passed in may no longer be valid when
        // the thread reads it.
        m_threads.emplace_back([this, id, callback] {
            if (id != refuseDestroyOf) {
                callback(lum::media::kOpDone, std::string());
                return;
            }
            lum::MutexLock hold(m_lock);
            while (!m_destroysReleased)
                m_changed.Wait(m_lock);
            // The lock is given up before the answer goes out, so the callback can't block another
            // thread that needs the lock, or deadlock by coming back to the server.
            hold.Unlock();
            callback(lum::media::kOpFailed, std::string());
        });
        return ++m_tickets;
    }
    // Arms the wait again after an earlier ReleaseDestroys, which otherwise stays in force for the
    // server's whole life. Nobody is notified, because no waiter can go on when the flag turns
    // false.
    void HoldDestroys()
    {
        lum::MutexLock hold(m_lock);
        m_destroysReleased = false;
    }
    void ReleaseDestroys()
    {
        lum::MutexLock hold(m_lock);
        m_destroysReleased = true;
        m_changed.NotifyAll();
    }
    std::string refuseDestroyOf;
    // The photo whose deletion finds the server gone.
    std::string goneDestroyOf;
    // The photo whose deletion asks for a text this many times first.
    std::string retryDestroyOf;
    std::atomic<int> retryDestroys { 0 };
    // The uploads that ask for a text, before the others are taken.
    std::atomic<int> retryUploads { 0 };
    // Cancelling has no effect here: a request's thread still runs to its final callback.
    void Cancel(uint64_t) override { }

    void Release()
    {
        lum::MutexLock hold(m_lock);
        m_released = true;
        m_changed.NotifyAll();
    }
    // Stays true after Release, so it tells that a hold was reached at some time, not that one is
    // in force now. That suffices for one hold per server.
    bool Held()
    {
        lum::MutexLock hold(m_lock);
        return m_held;
    }
    // Includes the tries answered with kOpRetry: one file asked for a text twice and then taken
    // counts as 3.
    int Uploads() const { return m_uploads.load(); }

    // Zero holds nothing, as uploads are numbered from 1. Set both hold fields before the dialog
    // starts, because the upload threads read them without the lock.
    int holdAt { 0 };
    int holdBlocks { 0 };

private:
    lum::media::ServerRecord m_record;
    std::atomic<uint64_t> m_tickets { 0 };
    std::atomic<int> m_uploads { 0 };
    // Finished threads stay here until the destructor joins them, so no callback can still be
    // running once the server is destroyed.
    std::vector<std::thread> m_threads;
    // Guards the three flags below. Uploads and deletions share this lock and one condition
    // variable, which is why the releases use NotifyAll and each waiter tests its own flag.
    lum::Mutex m_lock;
    lum::CondVar m_changed;
    bool m_held GUARDED_BY(m_lock) { false };
    bool m_released GUARDED_BY(m_lock) { false };
    bool m_destroysReleased GUARDED_BY(m_lock) { false };
};

// Reads at most 255 characters; longer text is cut. The buffer starts zeroed, so a control that
// can't be found gives an empty string.
std::string ControlText(HWND dialog, int id)
{
    char text[256] {};
    ::GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

int BarPosition(HWND dialog, int id) { return static_cast<int>(::SendDlgItemMessage(dialog, id, PBM_GETPOS, 0, 0)); }
// For PBM_GETRANGE a wParam of FALSE asks for the upper limit as the return value; TRUE would give
// the lower one.
int BarUpper(HWND dialog, int id)
{
    return static_cast<int>(::SendDlgItemMessage(dialog, id, PBM_GETRANGE, FALSE, 0));
}

// Members are destroyed in reverse order, so the container goes before the fixture's reference to
// the server. The application object is declared first and outlives both, along with anything that
// still wants to show a message.
class UploadDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        onlinetest::StartDisplayOnce();
        server = std::make_shared<ScriptedServer>();
        container = std::make_unique<MediaContainerNode>("Photos", "uuid:test", "9", server, nullptr);
        container->SetHandle("9");
    }
    std::vector<std::string> Files(int count)
    {
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i) {
            files.push_back(dir / ("photo" + std::to_string(i) + ".jpg"));
            onlinetest::WriteJpeg(files.back(), 16, 16, 2048);
        }
        return files;
    }
    // Pumps the dialog's loop until the scripted server holds.
    void WaitHeld()
    {
        // Pumping rather than sleeping matters: this runs on the dialog's thread, which must keep
        // handling messages for the batch to reach the held upload at all.
        lum::test::PumpUntil([&] { return server->Held(); }, 2000, "the server to hold the request");
        // What the blocks before the hold posted to the dialog may still be queued; it is handled
        // here, before a test reads the controls.
        PumpUntilIdle();
    }
    // Photos of the container, named by their object ids, and their items.
    void AddPhotos(WrapCoreList& items, std::initializer_list<const char*> ids)
    {
        for (const char* id : ids) {
            auto photo = std::make_unique<MediaPhotoNode>(std::string(id) + ".jpg", "uuid:test", id, server,
                                                          "http://127.0.0.1:1/x", nullptr);
            photo->SetContent(id);
            // The URI is taken before the photo is moved into the container, as the pointer is
            // empty afterwards.
            const std::string uri = photo->GetURI();
            container->AddItem(std::move(photo));
            std::vector<MediaItemNode*> nodes;
            // Fetches the node again through the container; using the last entry relies on AddItem
            // appending.
            container->GetItems(&nodes);
            items.Add(new WrapCoreForMediaServerPhoto(uri.c_str(), nodes.back()->GetCachePath(), nullptr, nullptr,
                                                      "http://127.0.0.1:1/x", 0, "uuid:test"));
        }
    }
    QuietApp app;
    TempDir dir { "upload" };
    std::shared_ptr<ScriptedServer> server;
    std::unique_ptr<MediaContainerNode> container;
};

// The text-entry question of a server that asks for one: answered by the
// test, in order, and counted.
class TextAnswers {
public:
    // Installs a process-wide hook that captures this object. It must outlive the dialog under
    // test, and two of them must not overlap, since the destructor clears the hook instead of
    // restoring an earlier one.
    explicit TextAnswers(std::vector<bool> answers) : m_answers(std::move(answers))
    {
        SetMediaTextEntry([this](MediaContainerNode* container, CWnd* owner) {
            asked.push_back(container);
            owners.push_back(owner);
            // Once the prepared answers run out, each further question is answered with false,
            // which counts as the user cancelling. An unexpected extra question thus ends the
            // batch instead of looping.
            const bool answer = !m_answers.empty() && m_answers.front();
            if (!m_answers.empty())
                m_answers.erase(m_answers.begin());
            return answer;
        });
    }
    ~TextAnswers() { SetMediaTextEntry(nullptr); }
    std::vector<MediaContainerNode*> asked;
    // Grows in step with asked: entry n of both belongs to the same question.
    std::vector<CWnd*> owners;

private:
    std::vector<bool> m_answers;
};

TEST_F(UploadDialog, AServerThatAsksForATextIsAnsweredAndTriedAgainUntilTheUserCancels)
{
    // Asked twice, answered both times: the file goes on the third try.
    {
        TextAnswers answers({ true, true });
        server->retryUploads = 2;
        const std::vector<std::string> files = Files(1);
        MediaServerUploadDlg dialog(&files, container.get(), nullptr);
        EXPECT_EQ(RunModal(dialog, [](CDialog&) {}), IDOK);
        EXPECT_EQ(dialog.GetUploadedCount(), 1);
        // Two tries answered with kOpRetry plus the one that was taken.
        EXPECT_EQ(server->Uploads(), 3);
        EXPECT_EQ(answers.asked, (std::vector<MediaContainerNode*> { container.get(), container.get() }));
        EXPECT_EQ(answers.owners.at(0), &dialog) << "asked over the transfer dialog";
        EXPECT_TRUE(app.m_messages.empty());
    }
    // Cancelled at the first of two files: nothing more is sent.
    {
        TextAnswers answers({ false });
        server->retryUploads = 1;
        // The server's count carries over from the first half, where it reached 3, so only the
        // difference is checked.
        const int before = server->Uploads();
        const std::vector<std::string> files = Files(2);
        MediaServerUploadDlg dialog(&files, container.get(), nullptr);
        // The dialog answers IDOK even when the user cancels the text question; the uploaded count
        // tells what was really sent.
        EXPECT_EQ(RunModal(dialog, [](CDialog&) {}), IDOK);
        EXPECT_EQ(dialog.GetUploadedCount(), 0);
        EXPECT_EQ(server->Uploads() - before, 1);
        EXPECT_EQ(answers.asked.size(), 1u);
        EXPECT_TRUE(app.m_messages.empty());
    }
}

TEST_F(UploadDialog, ADeletionThatAsksForATextIsTriedAgainAndCancelAtTheLastPhotoSaysSo)
{
    WrapCoreList items;
    AddPhotos(items, { "a", "b" });
    server->ReleaseDestroys();
    {
        TextAnswers answers({ true });
        server->retryDestroyOf = "a";
        server->retryDestroys = 1;
        // A list of its own with a single photo makes that photo the last of its batch, the case
        // this test is about.
        WrapCoreList first;
        first.Add(items.At(0));
        MediaServerDeleteDlg dialog(&first, container.get(), nullptr);
        EXPECT_EQ(RunModal(dialog, [](CDialog&) {}), IDOK);
        ASSERT_EQ(dialog.GetDeletedPaths().size(), 1u);
        EXPECT_EQ(answers.asked.size(), 1u);
        EXPECT_TRUE(app.m_messages.empty());
    }
    {
        TextAnswers answers({ false });
        server->retryDestroyOf = "b";
        server->retryDestroys = 1;
        WrapCoreList last;
        last.Add(items.At(1));
        MediaServerDeleteDlg dialog(&last, container.get(), nullptr);
        EXPECT_EQ(RunModal(dialog, [](CDialog&) {}), IDOK);
        EXPECT_TRUE(dialog.GetDeletedPaths().empty());
        // Unlike the upload above, which ends silently when the question is cancelled, the
        // deletion tells the user that the server is gone.
        ASSERT_EQ(app.m_messages.size(), 1u);
        CString gone;
        gone.LoadString(IDS_MEDIA_SERVER_GONE);
        EXPECT_EQ(app.m_messages[0], static_cast<const char*>(gone));
    }
}

TEST_F(UploadDialog, HalfwayThroughTheSecondOfThreeFilesTheBatchBarStandsAt150Of300)
{
    const std::vector<std::string> files = Files(3);
    // The second upload stops after 2 of its 4 blocks, which is 50 percent. Each file is worth 100
    // on the batch bar: 100 for the finished first file plus 50 makes 150 of 300.
    server->holdAt = 2;
    server->holdBlocks = 2;
    MediaServerUploadDlg dialog(&files, container.get(), nullptr);
    // Values no bar should show, so the checks fail if the callback never runs.
    int fileBar = -1, batchBar = -1, batchUpper = -1;
    std::string counter, destination;
    const INT_PTR answer = RunModal(dialog, [&](CDialog& box) {
        WaitHeld();
        // The hold proves only how far the server got; the bar is polled until the dialog has
        // caught up with it.
        lum::test::PumpUntil([&] { return BarPosition(box.m_hWnd, IDC_MEDIA_FILE_BAR) == 50; }, 1000,
                             "the file's bar at half");
        fileBar = BarPosition(box.m_hWnd, IDC_MEDIA_FILE_BAR);
        batchBar = BarPosition(box.m_hWnd, IDC_MEDIA_BATCH_BAR);
        batchUpper = BarUpper(box.m_hWnd, IDC_MEDIA_BATCH_BAR);
        counter = ControlText(box.m_hWnd, IDC_MEDIA_COUNTER);
        destination = ControlText(box.m_hWnd, IDC_MEDIA_DEST_TEXT);
        lum::user::SaveTestPicture(lum::user::GrabWindowPixels(box.m_hWnd), "media_upload_2_of_3");
        // Comes last: after this the batch runs on and the dialog closes, so everything has to be
        // read before it.
        server->Release();
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(fileBar, 50);
    EXPECT_EQ(batchBar, 150);
    EXPECT_EQ(batchUpper, 300);
    EXPECT_EQ(counter, "2 / 3");
    CString standard;
    standard.LoadString(IDS_MEDIA_UPLOAD_MESSAGE);
    EXPECT_EQ(destination, static_cast<const char*>(standard));
    EXPECT_EQ(dialog.GetUploadedCount(), 3);
    EXPECT_TRUE(app.m_messages.empty());
}

TEST_F(UploadDialog, CancelDuringTheSecondOfFiveFinishesItAndStartsNoThird)
{
    const std::vector<std::string> files = Files(5);
    server->holdAt = 2;
    server->holdBlocks = 1;
    MediaServerUploadDlg dialog(&files, container.get(), nullptr);
    bool stillOpen = false;
    const INT_PTR answer = RunModal(dialog, [&](CDialog& box) {
        WaitHeld();
        QueueClick(::GetDlgItem(box.m_hWnd, IDCANCEL));
        // Lets the queued click be handled while the upload is still held. Otherwise the window
        // would look open simply because Cancel had not arrived yet.
        PumpUntilIdle();
        stillOpen = ::IsWindowVisible(box.m_hWnd) != FALSE;
        server->Release();
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(stillOpen) << "the dialog waits for the current file";
    // The file under way when Cancel was pressed is completed and counted; the server's own count
    // of 2 below shows that no third was requested.
    EXPECT_EQ(dialog.GetUploadedCount(), 2);
    EXPECT_EQ(server->Uploads(), 2);
}

TEST_F(UploadDialog, OneFileThatFailsIsToldOnce)
{
    // Without a device the container has nowhere to send the file. The dialog still answers IDOK,
    // so the failure shows only in the message.
    container->SetDevice(nullptr);
    const std::vector<std::string> files = Files(1);
    MediaServerUploadDlg dialog(&files, container.get(), nullptr);
    EXPECT_EQ(RunModal(dialog, [](CDialog&) {}), IDOK);
    ASSERT_EQ(app.m_messages.size(), 1u);
    CString failed;
    failed.LoadString(IDS_MEDIA_UPLOAD_FAILED);
    EXPECT_EQ(app.m_messages[0], static_cast<const char*>(failed));
}

TEST_F(UploadDialog, DeletingTellsProgressOnlyForSeveralPhotosAndKeepsThoseThatFailed)
{
    // The deletion of "b" waits for ReleaseDestroys, which keeps the dialog open at a known point:
    // "a" done, "b" pending, "c" not yet begun.
    server->refuseDestroyOf = "b";
    WrapCoreList items;
    AddPhotos(items, { "a", "b", "c" });
    MediaServerDeleteDlg dialog(&items, container.get(), nullptr);
    // A placeholder that differs from an empty text, because the single-photo case further down
    // expects exactly that.
    std::string counter = "?";
    EXPECT_EQ(RunModal(dialog, [&](CDialog& box) {
        // "a" is gone, "b" waits for its answer.
        lum::test::PumpUntil([&] { return ControlText(box.m_hWnd, IDC_MEDIA_DEST_TEXT) == "1 / 3"; }, 2000,
                             "the counter at 1 / 3");
        // The deletion counts finished photos and shows them in the destination text; the upload's
        // own counter names the file under way, hence "2 / 3" there with one file finished.
        counter = ControlText(box.m_hWnd, IDC_MEDIA_DEST_TEXT);
        lum::user::SaveTestPicture(lum::user::GrabWindowPixels(box.m_hWnd), "media_delete_1_of_3");
        server->ReleaseDestroys();
    }), IDOK);
    EXPECT_EQ(counter, "1 / 3");
    ASSERT_EQ(dialog.GetDeletedPaths().size(), 2u);
    // The second path is that of "c": the refusal of "b" did not stop the batch, and the paths
    // keep the order of the list.
    EXPECT_NE(dialog.GetDeletedPaths()[1].find("c.jpg"), std::string::npos);
    std::vector<MediaItemNode*> left;
    ASSERT_TRUE(container->GetItems(&left));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_STREQ(left[0]->GetObjectId(), "b");

    // One photo: no bar, no counter.
    WrapCoreList one;
    one.Add(items.At(1));
    // The release from the first dialog still applies. Without this new hold the refusal could
    // come at once and close the dialog before its controls are read.
    server->HoldDestroys();
    MediaServerDeleteDlg single(&one, container.get(), nullptr);
    bool barShown = true;
    counter = "?";
    RunModal(single, [&](CDialog& box) {
        barShown = ::IsWindowVisible(::GetDlgItem(box.m_hWnd, IDC_MEDIA_FILE_BAR)) != FALSE;
        counter = ControlText(box.m_hWnd, IDC_MEDIA_DEST_TEXT);
        server->ReleaseDestroys();
    });
    EXPECT_FALSE(barShown);
    EXPECT_EQ(counter, "");
    EXPECT_TRUE(single.GetDeletedPaths().empty()) << "a refused photo is not listed as deleted";
}

// A server that went away during a deletion is told once; the container the
// browser held for the dialog is let go of before that message waits for
// the user, so that the server's removal (which waits for every hold on its
// nodes, on the thread that hears of the servers) goes on meanwhile.
TEST_F(UploadDialog, AServerGoneDuringADeletionIsToldWithItsContainerLetGo)
{
    // "a" is deleted, "b" finds the server gone and "c" is left alone, so one path is reported and
    // two photos stay listed.
    server->goneDestroyOf = "b";
    WrapCoreList items;
    AddPhotos(items, { "a", "b", "c" });
    // Taken on the dialog's behalf; TakeOverHold below hands it over, and from then on the dialog
    // has to release it.
    container->AddHold();
    bool idleWhileTold = false;
    std::future<void> idle;
    app.onMessage = [&] {
        // WaitIdle blocks while a hold remains, so it runs on another thread with a limit of 5
        // seconds. Called here directly, a hold that was kept would freeze the dialog's thread for
        // good.
        idle = std::async(std::launch::async, [&] { container->WaitIdle(); });
        idleWhileTold = idle.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    };
    {
        MediaServerDeleteDlg dialog(&items, container.get(), nullptr);
        dialog.TakeOverHold();
        EXPECT_EQ(RunModal(dialog, [](CDialog&) {}), IDOK);
        ASSERT_EQ(dialog.GetDeletedPaths().size(), 1u);
        EXPECT_NE(dialog.GetDeletedPaths()[0].find("a.jpg"), std::string::npos);
    }
    CString goneText;
    goneText.LoadString(IDS_MEDIA_SERVER_GONE);
    EXPECT_EQ(app.m_messages, std::vector<std::string>({ static_cast<const char*>(goneText) }));
    EXPECT_TRUE(idleWhileTold) << "the container was still held while the user was told";
    // The hook captures locals of this test by reference and must not be called after they are
    // gone.
    app.onMessage = nullptr;
    // Used only when the check above has failed: dropping the hold lets WaitIdle return, so that
    // get() reports a failed test instead of hanging.
    if (idle.valid() && !idleWhileTold)
        container->ReleaseHold();
    if (idle.valid())
        idle.get();
    std::vector<MediaItemNode*> left;
    ASSERT_TRUE(container->GetItems(&left));
    ASSERT_EQ(left.size(), 2u) << "the photos not deleted stay listed";
    EXPECT_STREQ(left[0]->GetObjectId(), "b");
    EXPECT_STREQ(left[1]->GetObjectId(), "c");
}

// The question after a file failed, as the upload shows it: both buttons show
// their captions (the dialog check finds a button that draws no text), and a
// click on Continue goes on.
TEST_F(UploadDialog, TheGoOnQuestionShowsBothButtonsCaptions)
{
    TransferContinueDlg question("photo2.jpg", nullptr);
    // An empty string means no problems were found, so the start value must be something else, or
    // a callback that never ran would pass.
    std::string problems = "not shown";
    const INT_PTR answer = RunModal(question, [&](CDialog& box) {
        PumpUntilIdle();
        problems = dialogcheck::Problems(box.m_hWnd);
        lum::user::SaveTestPicture(lum::user::GrabWindowPixels(box.m_hWnd), "media_transfer_continue");
        QueueClick(::GetDlgItem(box.m_hWnd, IDOK), 12, 8);
    });
    EXPECT_EQ(problems, "");
    EXPECT_EQ(answer, IDOK);
}

TEST(UploadEstimate, ShownOnlyPastATenthThenOnlyWhenLowerOrAMinuteHigher)
{
    // With nothing sent there is no rate to work from, and -1 stands for no estimate.
    EXPECT_EQ(MediaServerUploadDlg::RemainingSeconds(3, 0, 0, 1000), -1);
    // 150 in 15000 ms leaves 150 at the same rate, about 15 seconds. The expected value is 16, so
    // the result is not the bare quotient.
    EXPECT_EQ(MediaServerUploadDlg::RemainingSeconds(3, 1, 50, 15000), 16); // 150 done, 150 left
    long shown = -1;
    // Exactly 10 percent is still too early; 11 is enough, and the 120 taken there becomes the
    // value later estimates are compared with.
    EXPECT_FALSE(MediaServerUploadDlg::TakeEstimate(500, 10, &shown));
    EXPECT_TRUE(MediaServerUploadDlg::TakeEstimate(120, 11, &shown));
    struct Step {
        long seconds;
        bool taken;
    };
    // The steps share `shown` and depend on their order. 170 is only 50 above 120 and is refused,
    // leaving 120 in place; 181 is 61 above it and is taken; 100 is lower than 181 and is taken at
    // once. Had the refused 170 been stored, 181 would be only 11 higher and would fail.
    for (const Step& step : { Step { 170, false }, Step { 181, true }, Step { 100, true } }) {
        SCOPED_TRACE(step.seconds);
        EXPECT_EQ(MediaServerUploadDlg::TakeEstimate(step.seconds, 50, &shown), step.taken);
    }
}

} // namespace
