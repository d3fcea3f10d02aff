// The batch dialog run as the user meets it: over a ready list, with a
// failing item, cancelled from its button, with its Cancel button hidden, in
// upload mode; and its remaining-time rule.
#include "render/UIWrapCoreProgressDlg.h"
#include "render/WrapCoreReadyList.h"

#include "RenderTestSupport.h"
#include "afxwin.h"
#include "env/TextFunctions.h"
#include "kernel_sync.h"
#include "resources/render_ids.h"
#include "resources/uikit_dialogs_ids.h"
#include "uikit/tests/DialogsTestUtil.h"
#include "user_harness.h"
#include "test_wait.h"
#include "env/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using dialogs_test::QueueClick;
using dialogs_test::RunModal;
using lum::user::PumpUntilIdle;

namespace {

// The program's message loop deletes the class library's temporary wrappers
// when it is idle; after the tests' modal loops this deletes the last ones.
class TemporaryWrappers : public ::testing::Environment {
public:
    void TearDown() override
    {
        CWnd::DeleteTempMap();
        CDC::DeleteTempMap();
        CGdiObject::DeleteTempMap();
    }
};
const auto* const g_wrappers = ::testing::AddGlobalTestEnvironment(new TemporaryWrappers);

// Answers message boxes at once and keeps their texts.
class QuietApp : public CWinApp {
public:
    int DoMessageBox(LPCSTR prompt, UINT, UINT) override
    {
        m_messages.push_back(prompt);
        return IDOK;
    }
    std::vector<std::string> m_messages;
};

std::string ResourceText(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<const char*>(text);
}

std::string ControlText(HWND dialog, int id)
{
    char text[256] = {};
    ::GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

int BarUpper(HWND dialog, int id) { return static_cast<int>(::SendDlgItemMessage(dialog, id, PBM_GETRANGE, FALSE, 0)); }
int BarPosition(HWND dialog, int id) { return static_cast<int>(::SendDlgItemMessage(dialog, id, PBM_GETPOS, 0, 0)); }

// An item that is not ready until its MakeReady ran: it logs the call,
// reports half way, may then wait until the batch asks it to stop or the test
// lets it go, and answers the code it was given.
class PendingItem : public WrapCore {
public:
    PendingItem(const char* path, rendertest::RunLog* log, int result = 0) : WrapCore(path, nullptr, nullptr), m_log(log), m_result(result)
    {
        m_release = ::CreateEvent(nullptr, TRUE, TRUE, nullptr);
    }
    ~PendingItem() override { ::CloseHandle(m_release); }

    int GetItemType() const override { return ItemType::OnlinePhoto; }
    BOOL CreateThumbnail() override { return FALSE; }
    BOOL IsReady() override { return m_ready.load(); }
    int MakeReady(ItemProgressProc progress, void* context) override
    {
        m_log->Add(GetName());
        bool stopped = progress(50, 100, context) != 0;
        // Held: until the batch asks it to stop (a cancel) or the test lets it go.
        for (int waited = 0; !stopped && ::WaitForSingleObject(m_release, 10) == WAIT_TIMEOUT && waited < 500; ++waited)
            stopped = progress(50, 100, context) != 0;
        if (m_result == 0) {
            progress(100, 100, context);
            m_ready = true;
        }
        return m_result;
    }

    // MakeReady waits half way until Release or a cancel.
    void Hold() { ::ResetEvent(m_release); }
    void Release() { ::SetEvent(m_release); }

private:
    rendertest::RunLog* m_log;
    const int m_result;
    std::atomic<bool> m_ready { false };
    HANDLE m_release { nullptr };
};

// A ready list of pending items named "1.jpg", "2.jpg", ...; the list holds
// the items.
struct Batch {
    explicit Batch(int count, std::vector<int> results = {})
    {
        rendertest::StartDisplayOnce();
        for (int i = 0; i < count; ++i) {
            const std::string path = "/photos/" + std::to_string(i + 1) + ".jpg";
            auto* item = new PendingItem(path.c_str(), &log, i < static_cast<int>(results.size()) ? results[i] : 0);
            items.push_back(item);
            list.Add(item);
        }
    }
    rendertest::RunLog log;
    std::vector<PendingItem*> items;
    WrapCoreReadyList list;
};

// The online service's queue as a batch sees it: the calls, in order.
class RecordingQueue : public BatchDownloadQueue {
public:
    RecordingQueue() { m_idle = ::CreateEvent(nullptr, TRUE, TRUE, nullptr); }
    ~RecordingQueue() override { ::CloseHandle(m_idle); }
    void SetQueuePaused(BOOL paused) override { Add(paused ? "pause" : "resume"); }
    HANDLE GetIdleEvent() override { return m_idle; }
    void ContinueQueue(int from) override { Add("continue " + std::to_string(from)); }
    void WakeQueue() override { Add("wake"); }
    std::vector<std::string> Calls()
    {
        lum::MutexLock guard(m_lock);
        return m_calls;
    }

private:
    void Add(const std::string& call)
    {
        lum::MutexLock guard(m_lock);
        m_calls.push_back(call);
    }
    lum::Mutex m_lock;
    std::vector<std::string> m_calls GUARDED_BY(m_lock);
    HANDLE m_idle { nullptr };
};

struct QueueRegistration {
    explicit QueueRegistration(BatchDownloadQueue* queue) { SetBatchDownloadQueue(queue); }
    ~QueueRegistration() { SetBatchDownloadQueue(nullptr); }
};

} // namespace

TEST(ItemBatch, TheRemainingTimeIsEstimatedFromTheShareDoneAndNeverCreepsUp)
{
    // 4 items, half way through the second after 30 seconds: 250 parts left at
    // 150 parts in 30 seconds.
    EXPECT_EQ(UIWrapCoreProgressDlg::RemainingSeconds(4, 1, 50, 30000), 50);
    EXPECT_EQ(UIWrapCoreProgressDlg::RemainingSeconds(4, 0, 0, 30000), -1) << "nothing done yet: no estimate";
    EXPECT_EQ(UIWrapCoreProgressDlg::RemainingSeconds(2, 0, 100, 999), 0) << "whole seconds, truncated";
    EXPECT_EQ(UIWrapCoreProgressDlg::RemainingSeconds(100000, 1, 0, 100000), 9999900L)
        << "no overflow on large batches";

    struct Step {
        long seconds;
        int percent;
        bool shown;
        long remembered;
    };
    const Step steps[] = {
        { 80, 5, false, -1 },  // first item barely started: nothing shown
        { 80, 10, false, -1 }, // 10 percent is not more than 10
        { 50, 11, true, 51 },
        { 52, 30, false, 51 }, // a little more: kept
        { 50, 35, false, 51 }, // 51 is not below 51
        { 45, 40, true, 46 },  // less: shown
        { 105, 45, false, 46 }, // 106 is not more than 60 above 46
        { 106, 50, true, 107 }, // 107 is
    };
    long shown = -1;
    for (const Step& step : steps) {
        EXPECT_EQ(UIWrapCoreProgressDlg::TakeEstimate(step.seconds, step.percent, &shown), step.shown) << step.seconds;
        EXPECT_EQ(shown, step.remembered) << step.seconds;
    }
}

TEST(ItemBatch, AListWhoseItemsAreAllReadyShowsNoDialog)
{
    QuietApp app;
    WrapCoreReadyList list;
    EXPECT_TRUE(list.EnsureReady(TRUE)) << "an empty list";
    rendertest::RunLog log;
    auto* ready = new PendingItem("/photos/a.jpg", &log);
    list.Add(ready);
    ASSERT_EQ(ready->MakeReady([](DWORD, DWORD, void*) { return 0; }, nullptr), 0);
    const size_t calls = log.Entries().size();
    EXPECT_TRUE(list.EnsureReady(TRUE));
    EXPECT_EQ(log.Entries().size(), calls) << "a ready item is not made ready again";
    EXPECT_TRUE(app.m_messages.empty());
}

TEST(ItemBatch, TheSecondOfThreeFailsTheThirdIsLeftAndTheListStaysCancelled)
{
    QuietApp app;
    RecordingQueue queue;
    QueueRegistration registered(&queue);
    Batch batch(3, { 0, 7, 0 });

    EXPECT_FALSE(batch.list.EnsureReady(TRUE));
    EXPECT_EQ(batch.log.Entries(), (std::vector<std::string> { "1.jpg", "2.jpg" })) << "the third is never asked";
    EXPECT_TRUE(batch.items[0]->IsReady());
    EXPECT_FALSE(batch.items[2]->IsReady());
    ASSERT_EQ(app.m_messages.size(), 1u);
    EXPECT_EQ(app.m_messages[0], ResourceText(IDS_ITEM_BATCH_FAILED));
    EXPECT_EQ(queue.Calls(), (std::vector<std::string> { "pause", "resume", "continue 0" }))
        << "the service's downloads wait for the batch";

    // The failure cancelled the list: no second dialog, no second question.
    EXPECT_FALSE(batch.list.EnsureReady(TRUE));
    EXPECT_EQ(batch.log.Entries().size(), 2u);
    EXPECT_EQ(app.m_messages.size(), 1u);

    // The dialog's own answer and count.
    Batch again(3, { 0, 7, 0 });
    UIWrapCoreProgressDlg dialog(&again.list, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetDoneCount(), 1);
    EXPECT_FALSE(dialog.IsCancelled());
}

TEST(ItemBatch, TheDialogShowsTheItemAndTheWholeBatchAndEndsWithOkWhenAllAreDone)
{
    QuietApp app;
    // More than 655 items: a hundred steps each do not fit a 16-bit range.
    Batch batch(700);
    batch.items[0]->Hold();
    UIWrapCoreProgressDlg dialog(&batch.list, nullptr);
    dialog.SetMessageText("Fetching the album's photos");
    std::string counter, message, remaining;
    int itemBar = -1, totalUpper = -1, totalBar = -1;
    bool cancelShown = false;
    const INT_PTR answer = RunModal(dialog, [&](CDialog& box) {
        // Wait for the first item's report to be shown.
        lum::test::PumpUntil([&] { return BarPosition(box.m_hWnd, IDC_ITEM_BATCH_ITEM_BAR) == 50; }, 1000,
                             "the first item's report");
        PumpUntilIdle();
        counter = ControlText(box.m_hWnd, IDC_ITEM_BATCH_COUNTER);
        message = ControlText(box.m_hWnd, IDC_ITEM_BATCH_MESSAGE);
        remaining = ControlText(box.m_hWnd, IDC_ITEM_BATCH_REMAINING);
        itemBar = BarPosition(box.m_hWnd, IDC_ITEM_BATCH_ITEM_BAR);
        totalUpper = BarUpper(box.m_hWnd, IDC_ITEM_BATCH_TOTAL_BAR);
        totalBar = BarPosition(box.m_hWnd, IDC_ITEM_BATCH_TOTAL_BAR);
        cancelShown = ::IsWindowVisible(::GetDlgItem(box.m_hWnd, IDCANCEL));
        lum::user::SaveTestPicture(lum::user::GrabWindowPixels(box.m_hWnd), "item_batch_first_of_700");
        batch.items[0]->Release();
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(dialog.GetDoneCount(), 700);
    EXPECT_EQ(counter, "1 / 700");
    EXPECT_EQ(message, "Fetching the album's photos");
    EXPECT_EQ(itemBar, 50);
    EXPECT_EQ(totalUpper, 70000);
    EXPECT_EQ(totalBar, 50);
    EXPECT_TRUE(cancelShown);
    EXPECT_NE(remaining, "") << "half of the first item is more than a tenth: an estimate shows";
    EXPECT_TRUE(batch.list.EnsureReady(TRUE)) << "everything is ready now";
    EXPECT_TRUE(app.m_messages.empty());
}

TEST(ItemBatch, CancellingStopsAfterTheCurrentItemAndIsRememberedByTheList)
{
    QuietApp app;
    Batch batch(3);
    batch.items[0]->Hold();
    WrapCoreList pending(batch.list);
    UIWrapCoreProgressDlg dialog(&pending, nullptr);
    std::string message;
    bool cancelEnabledAfter = true;
    const INT_PTR answer = RunModal(dialog, [&](CDialog& box) {
        message = ControlText(box.m_hWnd, IDC_ITEM_BATCH_MESSAGE);
        // A cancel before the first item started rightly starts none.
        lum::test::PumpUntil([&] { return !batch.log.Entries().empty(); }, 5000, "the first item's start");
        QueueClick(::GetDlgItem(box.m_hWnd, IDCANCEL));
        PumpUntilIdle();
        cancelEnabledAfter = ::IsWindowEnabled(::GetDlgItem(box.m_hWnd, IDCANCEL));
    });
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(message, ResourceText(IDS_ITEM_BATCH_MESSAGE)) << "the standard text without the owner's";
    EXPECT_FALSE(cancelEnabledAfter) << "a cancelled batch cannot be cancelled twice";
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_EQ(batch.log.Entries(), (std::vector<std::string> { "1.jpg" })) << "the current item ends, no other starts";
    EXPECT_TRUE(app.m_messages.empty()) << "a cancel is not a failure";

    // Through the list: the first run's cancel is kept.
    Batch listed(2);
    listed.items[0]->Hold();
    // The cancel comes once the first item has started: before that, a cancel
    // rightly starts no item at all.
    static rendertest::RunLog* started = nullptr;
    started = &listed.log;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND box = ::FindWindow(nullptr, GetAppTitle().c_str());
        if (box && ::IsWindowEnabled(::GetDlgItem(box, IDCANCEL)) && !started->Entries().empty())
            ::PostMessage(box, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(listed.list.EnsureReady(TRUE));
    ::KillTimer(nullptr, timer);
    EXPECT_TRUE(listed.list.IsCancelled());
    EXPECT_FALSE(listed.list.EnsureReady(TRUE)) << "asked once only";
    EXPECT_EQ(listed.log.Entries(), (std::vector<std::string> { "1.jpg" }));
}

// A download stopped by the cancel answers as failed: the batch still ends as
// cancelled, without the message that photos failed.
TEST(ItemBatch, AnItemStoppedByTheCancelIsNoFailure)
{
    QuietApp app;
    Batch batch(2, { 1 });
    batch.items[0]->Hold();
    WrapCoreList pending(batch.list);
    UIWrapCoreProgressDlg dialog(&pending, nullptr);
    const INT_PTR answer = RunModal(dialog, [&](CDialog& box) {
        lum::test::PumpUntil([&] { return !batch.log.Entries().empty(); }, 5000, "the first item's start");
        QueueClick(::GetDlgItem(box.m_hWnd, IDCANCEL));
    });
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(batch.log.Entries(), (std::vector<std::string> { "1.jpg" }));
    EXPECT_TRUE(app.m_messages.empty()) << (app.m_messages.empty() ? "" : app.m_messages[0]);
}

TEST(ItemBatch, WithoutACancelButtonEscapeDoesNothing)
{
    QuietApp app;
    Batch batch(2);
    batch.items[0]->Hold();
    UIWrapCoreProgressDlg dialog(&batch.list, nullptr);
    dialog.SetHideCancel(TRUE);
    bool cancelShown = true, stillOpen = false;
    const INT_PTR answer = RunModal(dialog, [&](CDialog& box) {
        cancelShown = ::IsWindowVisible(::GetDlgItem(box.m_hWnd, IDCANCEL));
        lum::user::InjectKey(VK_ESCAPE, true);
        lum::user::InjectKey(VK_ESCAPE, false);
        PumpUntilIdle();
        stillOpen = ::IsWindowVisible(box.m_hWnd) != FALSE;
        batch.items[0]->Release();
    });
    EXPECT_FALSE(cancelShown);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(answer, IDOK);
    EXPECT_FALSE(dialog.IsCancelled());
    EXPECT_EQ(batch.log.Entries(), (std::vector<std::string> { "1.jpg", "2.jpg" }));
}

// Run beside a window (the view scene fetching the photo on show): the
// window stays enabled and keeps the keys while the batch runs on a thread
// of its own, and a stop from the window's side ends the batch after its
// current item without telling the user of a failure.
TEST(ItemBatch, RunBesideLeavesTheOwnerItsInputAndAStopEndsItQuietly)
{
    QuietApp app;
    rendertest::StartDisplayOnce();
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 40, 40, 500, 400, nullptr, nullptr));
    owner.SetFocus();
    PumpUntilIdle();
    Batch batch(2, { 1, 0 });
    batch.items[0]->Hold();
    std::atomic<HWND> dialogWindow { nullptr };
    std::atomic<INT_PTR> answer { -2 };
    std::thread runner([&] {
        UIWrapCoreProgressDlg dialog(&batch.list, nullptr);
        dialog.SetHideCancel(TRUE);
        answer = dialog.RunBeside(owner.m_hWnd, [&](HWND made) { dialogWindow = made; });
    });
    ASSERT_TRUE(lum::test::WaitFor(
        [&] {
            PumpUntilIdle();
            return dialogWindow.load() && ::IsWindowVisible(dialogWindow.load()) && !batch.log.Entries().empty();
        },
        10000, "the dialog shown, the first item started"));
    EXPECT_TRUE(owner.IsWindowEnabled()) << "the owner takes input meanwhile";
    EXPECT_EQ(::GetForegroundWindow(), owner.m_hWnd) << "and keeps the keys";
    EXPECT_EQ(::GetFocus(), owner.m_hWnd);
    UIWrapCoreProgressDlg::Stop(dialogWindow.load());
    const bool ended = lum::test::WaitFor([&] { return answer.load() != -2; }, 10000, "the stopped batch's end");
    if (!ended)
        batch.items[0]->Release();
    runner.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(answer.load(), IDCANCEL);
    EXPECT_EQ(batch.log.Entries(), (std::vector<std::string> { "1.jpg" })) << "no item after the stop";
    EXPECT_TRUE(app.m_messages.empty()) << "a stop is not the user's failure";
    owner.DestroyWindow();
}

namespace {

class RecordingAlbum : public BatchUploadAlbum {
public:
    int UploadPhoto(const char* path, const char* title, int index, UploadProgressProc progress, void* context) override
    {
        m_calls.push_back(std::string(path) + " " + title + " " + std::to_string(index));
        progress(100, index == m_failingStatusAt ? kUploadStatusFailed : 0, context);
        return index == m_failingResultAt ? 1 : 0;
    }
    std::vector<std::string> m_calls; // the worker's alone while the dialog runs
    int m_failingStatusAt { -1 };
    int m_failingResultAt { -1 };
};

} // namespace

TEST(ItemBatch, UploadsTitleEachPhotoByItsNameAndAFailedStatusFailsTheBatch)
{
    QuietApp app;
    RecordingQueue queue;
    QueueRegistration registered(&queue);
    Batch batch(3);

    RecordingAlbum album;
    UIWrapCoreProgressDlg dialog(&batch.list, &album, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(album.m_calls,
              (std::vector<std::string> { "/photos/1.jpg 1 0", "/photos/2.jpg 2 1", "/photos/3.jpg 3 2" }));
    EXPECT_EQ(queue.Calls(), (std::vector<std::string> { "pause", "resume", "wake" }));
    EXPECT_TRUE(app.m_messages.empty());

    // A failed status goes on with the batch but fails it; a failed upload ends it.
    RecordingAlbum failing;
    failing.m_failingStatusAt = 0;
    failing.m_failingResultAt = 1;
    UIWrapCoreProgressDlg second(&batch.list, &failing, nullptr);
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    EXPECT_EQ(failing.m_calls.size(), 2u);
    EXPECT_EQ(second.GetDoneCount(), 1);
    ASSERT_EQ(app.m_messages.size(), 1u);
    EXPECT_EQ(app.m_messages[0], ResourceText(IDS_ITEM_BATCH_FAILED));
}
