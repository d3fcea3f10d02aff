// The render manager: ids and the item table, the two queues and their
// order, the worker held by a suspender, stopping (at exit too), and where
// the disk cache lives.
#include "render/DataCacheManager.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"

#include "env/RegKey.h"

#include "RenderTestDir.h"
#include "RenderTestSupport.h"
#include "test_exit_watch.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <unistd.h>

using rendertest::Listener;
using rendertest::RunLog;
using rendertest::ScriptedItem;

namespace {

std::vector<std::string> QueuedNames(const std::vector<RenderScheduler::QueuedCommand>& queue)
{
    std::vector<std::string> names;
    for (const auto& command : queue)
        names.push_back(command.name);
    return names;
}

class RenderManager : public ::testing::Test {
protected:
    RenderTestDir m_dir;
    std::unique_ptr<DataCacheManager> m_manager { std::make_unique<DataCacheManager>((m_dir / "cache").c_str()) };
    RunLog m_log;
    std::atomic<int> m_deleted { 0 };
    // The test's own references, as a grid's cells would hold them (a
    // registered item that nobody else keeps ends with its last command).
    WrapCoreList m_held;

    ScriptedItem* Register(const std::string& name, HWND owner = nullptr, bool keep = true)
    {
        auto* item = new ScriptedItem(name, m_manager.get(), owner, &m_log, &m_deleted);
        m_manager->AddItem(item);
        if (keep)
            m_held.Add(item);
        return item;
    }
    // The queues empty and the worker's last command done (within 10 s).
    bool WaitIdle()
    {
        RenderScheduler& scheduler = m_manager->GetScheduler();
        for (int i = 0; i < 1000; ++i) {
            if (m_manager->WaitIdle(10) && scheduler.WaitWhileBusy(10) && scheduler.GetMainQueue().empty()
                && scheduler.GetDiskQueue().empty())
                return true;
        }
        return false;
    }
};

TEST_F(RenderManager, IdsAreTableIndexesAndAreNeverGivenAgain)
{
    ScriptedItem* a = Register("a", nullptr, false);
    ScriptedItem* b = Register("b", nullptr, false);
    ScriptedItem* c = Register("c", nullptr, false);
    EXPECT_EQ(a->GetId(), 0);
    EXPECT_EQ(b->GetId(), 1);
    EXPECT_EQ(c->GetId(), 2);
    EXPECT_EQ(m_manager->AddItem(nullptr), -1);

    m_manager->DropItem(1); // the table held b's only reference
    EXPECT_EQ(m_deleted, 1);
    EXPECT_FALSE(m_manager->GetItem(1));
    EXPECT_FALSE(m_manager->GetItem(-1));
    EXPECT_FALSE(m_manager->GetItem(4));
    EXPECT_EQ(m_manager->GetItem(2).Get(), c);
    EXPECT_EQ(Register("d", nullptr, false)->GetId(), 3);
    EXPECT_EQ(m_manager->GetTableSize(), 4);
}

TEST_F(RenderManager, TheReleaseThatLeavesOnlyTheTablesReferenceEndsTheItem)
{
    ScriptedItem* listed = Register("listed", nullptr, false);
    const int id = listed->GetId();
    {
        WrapCoreList list;
        list.Add(listed);
        EXPECT_EQ(listed->GetRefCount(), 2);
    }
    EXPECT_EQ(m_deleted, 1) << "the list's release dropped it from the table";
    EXPECT_FALSE(m_manager->GetItem(id));

    // A window holding what GetItem answered keeps the item alive.
    ScriptedItem* shown = Register("shown", nullptr, false);
    WrapCoreList list;
    list.Add(shown);
    const int shownId = shown->GetId();
    WrapCoreRef window = m_manager->GetItem(shownId);
    list.Clear();
    EXPECT_EQ(m_deleted, 1);
    EXPECT_EQ(m_manager->GetItem(shownId).Get(), shown);
    window = WrapCoreRef();
    EXPECT_EQ(m_deleted, 2);
    EXPECT_FALSE(m_manager->GetItem(shownId));

    // Never registered: the manager's table is not touched.
    auto* loose = new ScriptedItem("loose", m_manager.get(), nullptr, nullptr, &m_deleted);
    loose->AddRef();
    loose->AddRef();
    loose->AddRef();
    EXPECT_EQ(loose->Release(), 2);
    EXPECT_EQ(loose->Release(), 1);
    EXPECT_EQ(m_deleted, 2);
    EXPECT_EQ(loose->Release(), 0);
    EXPECT_EQ(m_deleted, 3);
    EXPECT_EQ(m_manager->GetTableSize(), 2);
}

TEST_F(RenderManager, SecondImagesGoFirstAndRaisedCommandsJumpTheQueue)
{
    ScriptedItem* a = Register("a");
    ScriptedItem* b = Register("b");
    ScriptedItem* c = Register("c");
    ScriptedItem* x = Register("x");
    {
        RenderThreadSuspender hold(m_manager.get());
        m_manager->QueueThumbnail(a->GetId());
        m_manager->QueueThumbnail(b->GetId());
        m_manager->QueueThumbnail(c->GetId());
        m_manager->QueueSecondImage(x->GetId());
        EXPECT_EQ(QueuedNames(m_manager->GetScheduler().GetMainQueue()),
                  (std::vector<std::string> { "MkSecondDIB", "MkDIB", "MkDIB", "MkDIB" }));
    }
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_log.Entries(), (std::vector<std::string> { "x:second", "a", "b", "c" }));

    // x's commands stand second and fourth; raised, the fourth comes first.
    for (ScriptedItem* item : { a, b, c, x })
        item->ResetThumbnail();
    RenderScheduler& scheduler = m_manager->GetScheduler();
    {
        RenderThreadSuspender hold(m_manager.get());
        m_manager->QueueThumbnail(a->GetId());
        m_manager->QueueThumbnail(x->GetId());
        m_manager->QueueThumbnail(b->GetId());
        scheduler.PushMain(std::make_unique<RenderCmdRecMkSecondDIB>(x), false);
        m_manager->QueueThumbnail(c->GetId());
        EXPECT_TRUE(m_manager->RaisePriority(x->GetId()));
        const auto queue = scheduler.GetMainQueue();
        ASSERT_EQ(queue.size(), 5u);
        const std::vector<const WrapCore*> items { queue[0].item, queue[1].item, queue[2].item, queue[3].item, queue[4].item };
        EXPECT_EQ(items, (std::vector<const WrapCore*> { x, x, a, b, c }));
        EXPECT_EQ(QueuedNames(queue)[0], "MkSecondDIB");
        EXPECT_EQ(QueuedNames(queue)[1], "MkDIB");
        // Several raised in one call stand in the order named: a grid names
        // its cells in reading order, and the top row must come first.
        m_manager->RaisePriorities({ c, nullptr, b });
        std::vector<const WrapCore*> raised;
        for (const RenderScheduler::QueuedCommand& command : scheduler.GetMainQueue())
            raised.push_back(command.item);
        EXPECT_EQ(raised, (std::vector<const WrapCore*> { c, b, x, x, a }));
        m_manager->DropItem(99);
        EXPECT_FALSE(m_manager->RaisePriority(99));
    }
    ASSERT_TRUE(WaitIdle());
    const auto entries = m_log.Entries();
    EXPECT_EQ(std::vector<std::string>(entries.begin() + 4, entries.end()),
              (std::vector<std::string> { "c", "b", "x:second", "x", "a" }));
}

TEST_F(RenderManager, HelpersDecodeTheQueuedThumbnailsWhileTheWorkerIsBusyAndAChangedFileIsDecodedAgain)
{
    RenderScheduler& scheduler = m_manager->GetScheduler();
    if (scheduler.GetHelperCount() == 0)
        GTEST_SKIP() << "one usable processor: no helper thread beside the worker";
    const std::string wide = m_dir / "wide.jpg", tall = m_dir / "tall.jpg";
    ASSERT_TRUE(rendertest::WriteJpeg(wide, 160, 80));
    ASSERT_TRUE(rendertest::WriteJpeg(tall, 160, 80));
    auto* next = new WrapCoreForImage(wide.c_str(), nullptr, m_manager.get(), TRUE);
    auto* after = new WrapCoreForImage(tall.c_str(), nullptr, m_manager.get(), TRUE);
    for (WrapCore* item : { static_cast<WrapCore*>(next), static_cast<WrapCore*>(after) }) {
        m_manager->AddItem(item);
        m_held.Add(item);
    }
    // The worker is held inside a command of an item that prepares nothing.
    ScriptedItem* busy = Register("busy");
    busy->Close();
    m_manager->QueueThumbnail(busy->GetId());
    ASSERT_TRUE(busy->WaitStarted());
    m_manager->QueueThumbnail(next->GetId());
    m_manager->QueueThumbnail(after->GetId());
    auto prepared = [&](const WrapCore* item) {
        for (const RenderScheduler::QueuedCommand& command : scheduler.GetMainQueue())
            if (command.item == item)
                return command.prepared;
        return false;
    };
    lum::test::WaitFor([&] { return prepared(after) && prepared(next); }, 10000, "both commands to be prepared");
    EXPECT_TRUE(prepared(after)) << "decoded ahead while the worker is busy";
    EXPECT_TRUE(prepared(next)) << "the worker's next too, nothing else being left, while the worker is at another";
    EXPECT_FALSE(after->HasThumbnail()) << "nothing given before its command runs";
    // The file changes after it was decoded ahead: its thumbnail is made of it as it is now.
    Sleep(20);
    ASSERT_TRUE(rendertest::WriteJpeg(tall, 80, 160));
    busy->Open();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(next->HasThumbnail());
    EXPECT_EQ(next->GetThumbnail()->GetWidth(), 72);
    EXPECT_EQ(next->GetThumbnail()->GetHeight(), 36);
    ASSERT_TRUE(after->HasThumbnail());
    EXPECT_EQ(after->GetThumbnail()->GetWidth(), 36) << "the file as it is now, not the picture made ahead";
}

TEST_F(RenderManager, TheWorkerPassesOverAThumbnailAHelperIsMakingAndMakesTheNextMeanwhile)
{
    RenderScheduler& scheduler = m_manager->GetScheduler();
    if (scheduler.GetHelperCount() == 0)
        GTEST_SKIP() << "one usable processor: no helper thread beside the worker";
    // The worker is held; behind its next ("first") a helper takes up "slow",
    // whose preparation is held too, and "plain" prepares nothing.
    ScriptedItem* busy = Register("busy");
    busy->Close();
    m_manager->QueueThumbnail(busy->GetId());
    ASSERT_TRUE(busy->WaitStarted());
    ScriptedItem* first = Register("first");
    ScriptedItem* slow = Register("slow");
    ScriptedItem* plain = Register("plain");
    first->SetPreparable(false);
    slow->SetPreparable(true);
    for (ScriptedItem* item : { first, slow, plain })
        m_manager->QueueThumbnail(item->GetId());
    ASSERT_TRUE(slow->WaitPreparing());
    // A second helper, where there is one, makes "first" meanwhile (the
    // worker is at another command): made, it keeps its place.
    if (scheduler.GetHelperCount() > 1)
        lum::test::WaitFor(
            [&] {
                for (const RenderScheduler::QueuedCommand& command : scheduler.GetMainQueue())
                    if (command.item == first)
                        return command.prepared;
                return false;
            },
            10000, "the worker's next to be made ahead");
    // Let go, the worker makes "first", then "plain" while "slow" is still
    // being made, rather than wait for it with a processor idle.
    busy->Open();
    for (int i = 0; i < 1000 && !plain->HasThumbnail(); ++i)
        Sleep(10);
    EXPECT_TRUE(plain->HasThumbnail()) << "made while the helper was still at the one before it";
    EXPECT_FALSE(slow->HasThumbnail());
    slow->OpenPreparation();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(slow->HasThumbnail()) << "taken in its turn once made";
    std::vector<std::string> entries;
    for (const std::string& entry : m_log.Entries())
        if (entry != "first:prepare")
            entries.push_back(entry);
    EXPECT_EQ(std::vector<std::string>(entries.begin() + 1, entries.end()),
              (std::vector<std::string> { "slow:prepare", "first", "plain", "slow" }));
}

TEST_F(RenderManager, CommandsMadeAheadTakeNoPlaceInTheHelpersLookAheadWhileTheWorkerIsBusy)
{
    RenderScheduler& scheduler = m_manager->GetScheduler();
    const int helpers = scheduler.GetHelperCount();
    if (helpers == 0)
        GTEST_SKIP() << "one usable processor: no helper thread beside the worker";
    // The worker is held; behind its next ("next") every helper is held in a
    // preparation of its own ("held0"...).
    ScriptedItem* busy = Register("busy");
    busy->Close();
    m_manager->QueueThumbnail(busy->GetId());
    ASSERT_TRUE(busy->WaitStarted());
    ScriptedItem* next = Register("next");
    next->SetPreparable(false);
    m_manager->QueueThumbnail(next->GetId());
    std::vector<ScriptedItem*> held;
    for (int i = 0; i < helpers; ++i) {
        held.push_back(Register("held" + std::to_string(i)));
        held.back()->SetPreparable(true);
        m_manager->QueueThumbnail(held.back()->GetId());
        ASSERT_TRUE(held.back()->WaitPreparing()) << i;
    }
    // Then two the reader makes as it reads them (camera photos whose
    // embedded thumbnail serves), and one that needs a decode.
    ScriptedItem* embedded1 = Register("embedded1");
    ScriptedItem* embedded2 = Register("embedded2");
    ScriptedItem* decoded = Register("decoded");
    embedded1->SetMadeByReading();
    embedded2->SetMadeByReading();
    decoded->SetPreparable(false);
    for (ScriptedItem* item : { embedded1, embedded2, decoded })
        m_manager->QueueThumbnail(item->GetId());
    auto prepared = [&](const WrapCore* item) {
        for (const RenderScheduler::QueuedCommand& command : scheduler.GetMainQueue())
            if (command.item == item)
                return command.prepared;
        return false;
    };
    lum::test::WaitFor([&] { return prepared(embedded1) && prepared(embedded2); }, 10000,
                       "the reader to make the embedded thumbnails");
    ASSERT_TRUE(prepared(embedded1) && prepared(embedded2));
    // The helpers are let go while the worker is still busy: made ahead, the
    // held ones and the embedded ones cost the worker nothing, so a helper
    // goes on with the decode behind them instead of idling until the worker
    // catches up.
    for (ScriptedItem* item : held)
        item->OpenPreparation();
    EXPECT_TRUE(decoded->WaitPreparing(5000)) << "the decode behind commands made ahead, while the worker is busy";
    // Every preparation over (the worker passes over one under way, which
    // would change the order below).
    lum::test::WaitFor(
        [&] {
            return std::all_of(held.begin(), held.end(), prepared) && prepared(decoded) && prepared(next);
        },
        10000, "the preparations to end");
    busy->Open();
    ASSERT_TRUE(WaitIdle());
    for (ScriptedItem* item : { next, embedded1, embedded2, decoded })
        EXPECT_TRUE(item->HasThumbnail());
    const auto entries = m_log.Entries();
    std::vector<std::string> made;
    for (const std::string& entry : entries)
        if (entry.find(':') == std::string::npos)
            made.push_back(entry);
    std::vector<std::string> expected { "busy", "next" };
    for (int i = 0; i < helpers; ++i)
        expected.push_back("held" + std::to_string(i));
    expected.insert(expected.end(), { "embedded1", "embedded2", "decoded" });
    EXPECT_EQ(made, expected) << "the commands still run in their order";
}

TEST_F(RenderManager, TheReaderReadsTheNextFilesAheadIntoTheFileCacheAndAnEmbeddedThumbnailFromItsFirstBytes)
{
    // Photos as on a card: nothing of them cached. The second has an
    // embedded thumbnail that serves, the others none.
    RenderScheduler& scheduler = m_manager->GetScheduler();
    const int window = scheduler.GetHelperCount() + RenderScheduler::kReadAheadBeyond + 1;
    const int count = window + 3;
    std::vector<std::string> paths;
    std::vector<WrapCoreForImage*> items;
    for (int i = 0; i < count; ++i) {
        paths.push_back(m_dir / ("photo" + std::to_string(i) + ".jpg"));
        ASSERT_TRUE(rendertest::WriteNoisePhoto(paths.back(), 800, 600, i == 1, unsigned(i + 1)));
        if (rendertest::EvictFromFileCache(paths.back()) != 0)
            GTEST_SKIP() << "the system's file cache keeps the test folder's files (a memory file system?)";
        items.push_back(new WrapCoreForImage(paths.back().c_str(), nullptr, m_manager.get(), TRUE));
        m_manager->AddItem(items.back());
        m_held.Add(items.back());
    }
    // The worker is held inside a command of an item that prepares nothing.
    ScriptedItem* busy = Register("busy");
    busy->Close();
    m_manager->QueueThumbnail(busy->GetId());
    ASSERT_TRUE(busy->WaitStarted());
    for (WrapCoreForImage* item : items)
        m_manager->QueueThumbnail(item->GetId());
    auto whole = [&](int i) {
        const rendertest::CachedPages pages = rendertest::CachedPagesOf(paths[size_t(i)]);
        return pages.pages > 0 && pages.cached == pages.pages;
    };
    auto prepared = [&](const WrapCore* item) {
        for (const RenderScheduler::QueuedCommand& command : scheduler.GetMainQueue())
            if (command.item == item)
                return command.prepared;
        return false;
    };
    bool read = false;
    for (int wait = 0; wait < 1000 && !read; ++wait) {
        read = prepared(items[1]);
        for (int i = 0; i < window; ++i)
            read = read && (i == 1 || whole(i));
        if (!read)
            Sleep(10);
    }
    EXPECT_TRUE(read) << "the files of the next commands read while the worker is busy";
    EXPECT_TRUE(prepared(items[1])) << "the embedded thumbnail made by the reader, though the worker's own is next";
    EXPECT_LT(rendertest::CachedPagesOf(paths[1]).cached, rendertest::CachedPagesOf(paths[1]).pages / 2)
        << "a photo whose embedded thumbnail serves is read only as far as that";
    Sleep(100);
    for (int i = window; i < count; ++i)
        EXPECT_EQ(rendertest::CachedPagesOf(paths[size_t(i)]).cached, 0u) << "photo " << i << ": beyond the reading ahead";
    EXPECT_FALSE(items[1]->HasThumbnail()) << "nothing given before its command runs";
    busy->Open();
    ASSERT_TRUE(WaitIdle());
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(items[size_t(i)]->HasThumbnail()) << i;
        EXPECT_EQ(items[size_t(i)]->GetThumbnail()->GetWidth(), 72) << i;
        EXPECT_EQ(items[size_t(i)]->GetThumbnail()->GetHeight(), 54) << i;
    }
    const lum::test::SeenPhoto seen = lum::test::SeePhoto(*items[1]->GetThumbnail());
    EXPECT_EQ(seen.corners, lum::test::ShownCorners(1)) << "the embedded thumbnail: " << seen.Text();
}

TEST_F(RenderManager, TheDiskQueueDropsItsOldestWriteBeyond1025)
{
    ScriptedItem* first = Register("first");
    ScriptedItem* rest = Register("rest");
    RenderThreadSuspender hold(m_manager.get());
    m_manager->QueueCacheWrite(first->GetId());
    for (size_t i = 1; i < RenderScheduler::kMaxDiskCommands; ++i)
        m_manager->QueueCacheWrite(rest->GetId());
    EXPECT_EQ(m_manager->GetScheduler().GetDiskQueue().size(), 1025u);
    EXPECT_EQ(first->GetRefCount(), 3) << "the table's, the test's and the write's";

    m_manager->QueueCacheWrite(rest->GetId());
    const auto disk = m_manager->GetScheduler().GetDiskQueue();
    EXPECT_EQ(disk.size(), 1025u);
    EXPECT_EQ(disk.front().item, rest);
    EXPECT_EQ(first->GetRefCount(), 2) << "the dropped write let go of its item";

    // A write for an empty slot is queued without an item.
    m_manager->QueueCacheWrite(1234);
    EXPECT_EQ(m_manager->GetScheduler().GetDiskQueue().back().item, nullptr);
}

TEST_F(RenderManager, ACancelledCommandRunsWithoutEffectAndTheItemStaysQueued)
{
    Listener listener;
    ScriptedItem* item = Register("item", listener.Window());
    {
        RenderThreadSuspender hold(m_manager.get());
        item->DrawIntoDC(nullptr, RECT { 0, 0, 80, 80 }, nullptr);
        EXPECT_TRUE(item->IsQueued());
        m_manager->CancelItemCommands(item->GetId());
        const auto queue = m_manager->GetScheduler().GetMainQueue();
        ASSERT_EQ(queue.size(), 1u);
        EXPECT_TRUE(queue[0].cancelled);
    }
    ASSERT_TRUE(WaitIdle());
    listener.Settle(50);
    EXPECT_TRUE(m_log.Entries().empty());
    EXPECT_TRUE(listener.Heard().empty());
    EXPECT_TRUE(item->IsQueued());
    item->DrawIntoDC(nullptr, RECT { 0, 0, 80, 80 }, nullptr);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(m_log.Entries().empty()) << "a queued item is not asked again";

    item->ResetThumbnail();
    item->DrawIntoDC(nullptr, RECT { 0, 0, 80, 80 }, nullptr);
    EXPECT_TRUE(listener.WaitFor(WM_THUMBNAIL_READY, item->GetId()));
}

TEST_F(RenderManager, WaitIdleWithNothingQueuedAnswersAtOnce)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_manager->WaitIdle(60000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// A wait for the queues to drain ends when the worker has taken their last
// command, long before the time it was given.
TEST_F(RenderManager, WaitIdleAnswersOnceTheQueuesAreDrained)
{
    ScriptedItem* running = Register("running");
    ScriptedItem* queued = Register("queued");
    running->Close();
    m_manager->QueueThumbnail(running->GetId());
    ASSERT_TRUE(running->WaitStarted());
    m_manager->QueueThumbnail(queued->GetId());
    EXPECT_FALSE(m_manager->WaitIdle(1)) << "a command is queued";

    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> answer { -1 };
    std::thread waiter([&] { answer = m_manager->WaitIdle(60000); });
    running->Open();
    waiter.join();
    EXPECT_EQ(answer, TRUE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(WaitIdle());
    EXPECT_TRUE(queued->HasThumbnail());
}

TEST_F(RenderManager, ASuspenderWaitsForTheCommandBeingExecutedAndHoldsTheNext)
{
    Listener listener;
    ScriptedItem* running = Register("running", listener.Window());
    ScriptedItem* next = Register("next", listener.Window());
    running->Close();
    m_manager->QueueThumbnail(running->GetId());
    ASSERT_TRUE(running->WaitStarted());

    std::atomic<bool> suspended { false };
    HANDLE letGo = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        RenderThreadSuspender hold(m_manager.get());
        suspended = true;
        WaitForSingleObject(letGo, INFINITE);
    });
    Sleep(100);
    EXPECT_FALSE(suspended) << "the command is still being executed";
    m_manager->QueueThumbnail(next->GetId());
    running->Open();
    ASSERT_TRUE(listener.PumpUntil([&] { return suspended.load(); }));
    EXPECT_TRUE(running->HasThumbnail()) << "the suspender returned after the command";
    EXPECT_FALSE(m_manager->IsBusy());
    listener.Settle(200);
    EXPECT_EQ(m_log.Entries(), (std::vector<std::string> { "running" })) << "the next command waits";
    SetEvent(letGo);
    holder.join();
    CloseHandle(letGo);
    EXPECT_TRUE(listener.WaitFor(WM_THUMBNAIL_READY, next->GetId()));
}

TEST_F(RenderManager, WhileYieldingNothingStartsUntilTheYieldEndsOrRunsOut)
{
    RenderScheduler& scheduler = m_manager->GetScheduler();
    // A command under way when the yield begins finishes.
    ScriptedItem* running = Register("running");
    running->Close();
    m_manager->QueueThumbnail(running->GetId());
    ASSERT_TRUE(running->WaitStarted());
    scheduler.YieldFor(60000);
    EXPECT_TRUE(scheduler.IsYielding());
    // Behind it, one for the worker and one a helper would prepare meanwhile.
    ScriptedItem* next = Register("next");
    ScriptedItem* after = Register("after");
    next->SetPreparable(false);
    after->SetPreparable(false);
    m_manager->QueueThumbnail(next->GetId());
    m_manager->QueueThumbnail(after->GetId());
    running->Open();
    ASSERT_TRUE(lum::test::WaitFor([&] { return running->HasThumbnail(); }, 10000, "the command under way"));
    Sleep(300);
    EXPECT_EQ(m_log.Entries(), (std::vector<std::string> { "running" }))
        << "no command, preparation or reading ahead starts while yielding";
    scheduler.EndYield();
    EXPECT_FALSE(scheduler.IsYielding());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(next->HasThumbnail());
    EXPECT_TRUE(after->HasThumbnail());

    // A yield nobody ends runs out by itself.
    ScriptedItem* late = Register("late");
    const auto start = std::chrono::steady_clock::now();
    scheduler.YieldFor(1000);
    m_manager->QueueThumbnail(late->GetId());
    ASSERT_TRUE(lum::test::WaitFor([&] { return late->HasThumbnail(); }, 10000, "the command after the yield"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(scheduler.IsYielding());
}

TEST_F(RenderManager, StoppingFinishesTheCurrentCommandAndDeletesTheQueuedOnes)
{
    ScriptedItem* running = Register("running");
    ScriptedItem* waiting = Register("waiting");
    running->Close();
    m_manager->QueueThumbnail(running->GetId());
    ASSERT_TRUE(running->WaitStarted());
    m_manager->QueueThumbnail(waiting->GetId());
    m_manager->QueueCacheWrite(waiting->GetId());
    std::thread opener([&] {
        Sleep(100);
        running->Open();
    });
    m_held.Clear();
    m_manager.reset();
    opener.join();
    EXPECT_EQ(m_log.Entries(), (std::vector<std::string> { "running" }));
    EXPECT_EQ(m_deleted, 2) << "every item of the table went with the manager";
}

TEST(RenderManagerSettings, TheCachePathDefaultsToTheTemporaryFolderAndIsWrittenBack)
{
    const RegKey key(RegKey::UserSuite, nullptr);
    key.SetString(DataCacheManager::kCachePathValue, "");
    char temporary[MAX_PATH];
    ASSERT_GT(GetTempPath(sizeof temporary, temporary), 0u);
    const std::string expected = std::string(temporary) + "VLDataCache";
    EXPECT_EQ(DataCacheManager::ReadCachePath(), expected) << "an empty value counts as none";
    std::string stored;
    EXPECT_TRUE(key.GetString(DataCacheManager::kCachePathValue, stored));
    EXPECT_EQ(stored, expected);

    RenderTestDir dir;
    key.SetString(DataCacheManager::kCachePathValue, (dir / "mine").c_str());
    EXPECT_EQ(DataCacheManager::ReadCachePath(), dir / "mine");
    {
        DataCacheManager manager;
        EXPECT_EQ(manager.GetDiskCache().GetRoot(), dir / "mine");
        EXPECT_TRUE(RenderTestDir::Exists(dir / "mine/FWDIR.MAP"));
    }
    key.SetString(DataCacheManager::kCachePathValue, "");
}

// The user cleared the cache folders (or restored the settings without them):
// the stored root lies in a temporary-files folder that is gone, and the disk
// cache must come back there instead of going without for good.
TEST(RenderManagerSettings, TheDefaultCacheComesBackAfterTheCacheFoldersWereCleared)
{
    RenderTestDir dir;
    const char* before = std::getenv("XDG_CACHE_HOME");
    const std::string saved = before ? before : "";
    const std::string cleared = dir / "cleared";
    ::setenv("XDG_CACHE_HOME", cleared.c_str(), 1);
    const std::string root = cleared + "/lumarchive/temp/" + DataCacheManager::kDefaultCacheFolder;
    const RegKey key(RegKey::UserSuite, nullptr);
    key.SetString(DataCacheManager::kCachePathValue, root.c_str()); // written back by an earlier start
    ASSERT_FALSE(RenderTestDir::Exists(cleared));
    {
        DataCacheManager manager;
        EXPECT_EQ(manager.GetDiskCache().GetRoot(), root);
        EXPECT_TRUE(RenderTestDir::Exists(root + "/FWDIR.MAP"));
        const std::string photo = dir / "photos/a.jpg";
        RenderTestDir::Write(photo, "photo");
        std::string name;
        EXPECT_TRUE(manager.GetDiskCache().GetCacheName(&name, photo.c_str(), TRUE));
    }
    key.SetString(DataCacheManager::kCachePathValue, "");
    if (before)
        ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

// Marks the moment the statics made before the process's manager go.
lum::test::StaticsExitWatch g_exitWatch;

// A thumbnail that takes a moment, and ends the process with 3 when the
// worker runs it while statics are being destroyed.
class SlowItem : public WrapCore {
public:
    explicit SlowItem(DataCacheManager* manager) : WrapCore(nullptr, nullptr, manager) { SetDiskCacheFlag(FALSE); }
    int GetItemType() const override { return ItemType::Image; }
    BOOL CreateThumbnail() override
    {
        if (lum::test::StaticsExitWatch::Going())
            _exit(3);
        Sleep(2);
        return FALSE;
    }
};

TEST(RenderManagerExit, TheProcessManagersWorkerRunsNoCommandOnceStaticsAreBeingDestroyed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            lum::test::StaticsExitWatch::Arm();
            DataCacheManager* manager = GetDataCacheManager();
            for (int i = 0; i < 2000; ++i)
                manager->QueueThumbnail(manager->AddItem(new SlowItem(manager)));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "3: the worker ran a thumbnail during static destruction";
}

// A static the worker makes with its first thumbnail, so after the manager:
// at exit it goes before the statics made earlier and before any exit
// handler registered with the manager.
std::atomic<bool> g_workerMadeStatic { false };

struct WorkerMadeStatic {
    WorkerMadeStatic() { g_workerMadeStatic = true; }
    ~WorkerMadeStatic()
    {
        lum::test::StaticsExitWatch::MarkGoing();
        Sleep(500); // time for a worker still running to take its next command
    }
};

class LateStaticItem : public SlowItem {
public:
    using SlowItem::SlowItem;
    BOOL CreateThumbnail() override
    {
        static WorkerMadeStatic made;
        return SlowItem::CreateThumbnail();
    }
};

TEST(RenderManagerExit, TheWorkerStopsBeforeTheStaticsItMadeItselfAreDestroyed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DataCacheManager* manager = GetDataCacheManager();
            for (int i = 0; i < 2000; ++i)
                manager->QueueThumbnail(manager->AddItem(new LateStaticItem(manager)));
            if (!lum::test::WaitFor([] { return g_workerMadeStatic.load(); }, 20000, "the worker's first thumbnail"))
                _exit(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "3: the worker ran a thumbnail while a static it made was being destroyed; 4: the worker ran none";
}

} // namespace
