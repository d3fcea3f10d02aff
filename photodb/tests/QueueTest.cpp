#include "DbTestSupport.h"

#include "photodb/ADOThread.h"
#include "photodb/KeywordRecords.h"
#include "photodb/LibrarySchema.h"
#include "photodb/LinkRecords.h"
#include "photodb/LogCopier.h"
#include "photodb/PhotoRecords.h"

#include "kernel.h"
#include "test_wait.h"

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace {

lum::Mutex g_orderMutex;
std::vector<std::string> g_order GUARDED_BY(g_orderMutex);

std::vector<std::string> Order()
{
    lum::MutexLock lock(g_orderMutex);
    return g_order;
}
std::atomic<int> g_destroyed { 0 };

// Records its run in g_order; optionally holds the thread until released.
class Probe : public ADODBAccessor {
public:
    explicit Probe(std::string tag, HANDLE hold = nullptr, HANDLE started = nullptr)
        : m_tag(std::move(tag)), m_hold(hold), m_started(started)
    {
    }
    ~Probe() override { ++g_destroyed; }
    const char* GetName() const override { return "Probe"; }
    BOOL OnResult(Recordset* rs) override
    {
        if (m_started)
            SetEvent(m_started);
        if (m_hold)
            WaitForSingleObject(m_hold, INFINITE);
        {
            lum::MutexLock lock(g_orderMutex);
            g_order.push_back(m_tag);
        }
        if (rs)
            rs->Release();
        return 1;
    }
    void Child(Probe* child) { AddChild(child); }

private:
    std::string m_tag;
    HANDLE m_hold;
    HANDLE m_started;
};

class Queue : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        {
            lum::MutexLock lock(g_orderMutex);
            g_order.clear();
        }
        g_destroyed = 0;
        m_hold = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override
    {
        SetEvent(m_hold);
        LibraryTest::TearDown();
        CloseHandle(m_hold);
        CloseHandle(m_started);
    }
    // Holds the database thread inside a running record.
    void Block()
    {
        ASSERT_TRUE(Db().Submit(new Probe("blocker", m_hold, m_started), nullptr, FALSE));
        ASSERT_EQ(WaitForSingleObject(m_started, 30000), WAIT_OBJECT_0);
    }
    void WaitQueued(size_t n)
    {
        lum::test::WaitFor([&] { return Db().GetThread()->QueuedCount() >= n; }, 30000, "the entries to be queued");
        ASSERT_EQ(Db().GetThread()->QueuedCount(), n);
    }
    HANDLE m_hold {};
    HANDLE m_started {};
};

TEST_F(Queue, SynchronousOvertakesQueuedWork)
{
    Block();
    for (const char* tag : { "a1", "a2", "a3" })
        Db().Submit(new Probe(tag), nullptr, FALSE);
    std::thread waiter([&] { EXPECT_TRUE(Db().Submit(new Probe("sync"), nullptr, TRUE)); });
    WaitQueued(4);
    SetEvent(m_hold);
    waiter.join();
    // A synchronous record would overtake what is still queued: let the queue
    // drain first, so that "last" runs after the entry being executed.
    ASSERT_TRUE(lum::test::WaitFor([&] { return !Db().GetThread()->HasEntries(); }, 30000, "the queue to drain"));
    Db().Submit(new Probe("last"), nullptr, TRUE);
    EXPECT_EQ(Order(), (std::vector<std::string> { "blocker", "sync", "a1", "a2", "a3", "last" }));
    EXPECT_EQ(g_destroyed.load(), 6) << "each record freed once its entry let go";
}

TEST_F(Queue, ChildrenRunDepthFirstBeforeTheirParent)
{
    auto* parent = new Probe("parent");
    auto* child = new Probe("child");
    child->Child(new Probe("grandchild"));
    parent->Child(child);
    parent->Child(new Probe("second"));
    Db().Submit(parent, nullptr, TRUE);
    EXPECT_EQ(Order(), (std::vector<std::string> { "grandchild", "child", "second", "parent" }));
    EXPECT_EQ(g_destroyed.load(), 4);
}

TEST_F(Queue, TimedOutWaitWithdrawsAQueuedWriteButAwaitsARunningOne)
{
    Db().GetThread()->m_waitStepMs = 10;
    Db().GetThread()->m_waitSteps = 3;
    Block();
    auto* queued = new CreateKeywordRecord(nullptr, 0, "never", 1);
    queued->AddRef();
    EXPECT_FALSE(Db().Submit(queued, nullptr, TRUE)) << "withdrawn, so failure is the truth";
    EXPECT_EQ(queued->GetRefCount(), 1);
    queued->Release();

    // A record already running when patience ends is awaited, not reported
    // failed. The patience now outlasts a busy machine's delay before the
    // worker takes the record, and the record runs well beyond it.
    Db().GetThread()->m_waitStepMs = 100;
    HANDLE hold2 = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE started2 = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> result { -1 };
    std::thread waiter([&] { result = Db().Submit(new Probe("slow", hold2, started2), nullptr, TRUE); });
    SetEvent(m_hold);
    ASSERT_EQ(WaitForSingleObject(started2, 30000), WAIT_OBJECT_0);
    Sleep(1000); // let the waiter's patience run out while the record runs
    SetEvent(hold2);
    waiter.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(Db().GetKeywordID("never", TRUE), 0);
    CloseHandle(hold2);
    CloseHandle(started2);
}

TEST_F(Queue, StopDiscardsQueuedRecordsAndWakesWaiters)
{
    Block();
    for (const char* tag : { "q1", "q2" })
        Db().Submit(new Probe(tag), nullptr, FALSE);
    std::atomic<int> result { -1 };
    std::thread waiter([&] { result = Db().Submit(new Probe("sync"), nullptr, TRUE); });
    WaitQueued(3);
    std::thread stopper([&] { Db().StopThread(); });
    WaitQueued(4); // the quit entry at the head
    SetEvent(m_hold);
    stopper.join();
    waiter.join();
    EXPECT_EQ(result.load(), 0) << "a discarded record was not carried out";
    EXPECT_EQ(Order(), std::vector<std::string> { "blocker" });
    EXPECT_EQ(g_destroyed.load(), 4);
    // A refused record stays the submitter's: hold it so that it is freed.
    auto* late = new GetKeywordID(nullptr, nullptr, "x");
    late->AddRef();
    EXPECT_FALSE(Db().Submit(late, nullptr, TRUE));
    late->Release();
}

TEST_F(Queue, WithoutThreadSubmissionFailsAndAddsNoListener)
{
    Db().StopThread();
    auto* record = new GetKeywordID(nullptr, nullptr, "x");
    record->AddRef();
    EXPECT_FALSE(Db().Submit(record, reinterpret_cast<HWND>(0x10), FALSE));
    EXPECT_TRUE(record->GetListeners().empty());
    record->Release();
    EXPECT_FALSE(Db().RequestKeywordTable());
    EXPECT_EQ(Db().GetPhotoID("/x", TRUE), -1);
}

TEST_F(Queue, KeywordTableRequestsAreNumberedAndPosted)
{
    RecordingPoster poster;
    HWND w = reinterpret_cast<HWND>(0x10);
    Db().AddListener(w);
    Db().AddListener(w);
    const RecordRef<ADODBAccessor> first = Db().RequestKeywordTable();
    const RecordRef<ADODBAccessor> second = Db().RequestKeywordTable();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetRequestId(), 0);
    EXPECT_EQ(second->GetRequestId(), 1);
    lum::test::WaitFor([&] { return poster.Posted().size() >= 4; }, 30000, "four notices");
    auto posted = poster.Posted();
    ASSERT_EQ(posted.size(), 4u) << "a window registered twice hears twice";
    EXPECT_EQ(posted[2].name, "GetKeywordTableAll");
    EXPECT_EQ(posted[2].record, reinterpret_cast<LPARAM>(second.Get())) << "the notice names the caller's record";
}

TEST_F(Queue, AFailedChildStopsNeitherItsSiblingsNorItsRecord)
{
    ASSERT_TRUE(Db().AddPhotoRows({}, FALSE));
    int keyword = Db().CreateKeyword(0, "k");
    PhotoRow row;
    row.FullPath = "/p.jpg";
    ASSERT_TRUE(Db().AddPhotoRows({ row }, FALSE));
    int photo = Db().GetPhotoID("/p.jpg", TRUE);
    // The middle link names a photo that does not exist: the engine refuses it.
    struct Links : ADODBAccessor {
        const char* GetName() const override { return "Links"; }
    };
    auto* links = new Links;
    links->AddChild(new CreatePhotoKeyword(nullptr, photo, keyword));
    links->AddChild(new CreatePhotoKeyword(nullptr, photo + 1000, keyword));
    links->AddChild(new CreateKeywordRecord(nullptr, 0, "after", 1));
    EXPECT_FALSE(Db().Submit(links, nullptr, TRUE)) << "the submitter hears of the failed link";
    auto* ids = Run(new GetPhotoListByKeyword(nullptr, nullptr, keyword));
    ASSERT_NE(ids->GetPhotoIDs(), nullptr);
    EXPECT_EQ(*ids->GetPhotoIDs(), std::vector<int32_t> { photo });
    EXPECT_GT(Db().GetKeywordID("after", TRUE), 0);
}

// Reads the connection's page cache setting where it runs: inside a batch as
// its last child, or on its own.
struct CacheProbe : ADODBAccessor {
    CacheProbe() { SetSql("PRAGMA cache_size"); }
    const char* GetName() const override { return "CacheProbe"; }
    BOOL OnResult(Recordset* rs) override
    {
        if (rs) {
            m_seen = rs->GetField(0L).AsInt64();
            rs->Release();
        }
        m_done = true;
        return 1;
    }
    std::atomic<int64_t> m_seen { 0 };
    std::atomic<bool> m_done { false };
};

// `statements` - 1 new photos numbered from `next`, with a cache probe last.
RecordRef<ADODBAccessor> PhotoBatch(int statements, int& next, CacheProbe* probe)
{
    std::vector<PhotoRow> rows(size_t(statements) - 1);
    for (PhotoRow& row : rows)
        row.FullPath = "/p/" + std::to_string(next++) + ".jpg";
    RecordRef<ADODBAccessor> batch(new CreatePhotoRecords(nullptr, rows));
    probe->AddRef();
    batch->AddChild(probe);
    return batch;
}

// A batch of many statements (an import of a large folder) gives the
// connection a larger page cache, kept for the import's next batches, small
// ones included, until the queue is idle; a small batch alone keeps the usual
// cache. Either way the rows are committed.
TEST_F(Queue, ALargeBatchKeepsALargerCacheUntilTheQueueIsIdle)
{
    ASSERT_TRUE(CreateLibraryFile(m_path));
    AdoCore core(m_path);
    ASSERT_TRUE(core.CreateConnectionObject());
    auto cacheSize = [&] { return core.GetConnection()->Execute("PRAGMA cache_size")->GetField(0L).AsInt64(); };
    const int64_t usual = cacheSize();
    int photos = 0;
    struct Step {
        int statements;
        bool idleBefore;
        bool large; // inside the batch and after it
    } steps[] = {
        { 10, false, false },   // a small batch alone
        { 1500, false, true },  // a large one
        { 10, false, true },    // the next batch of the same import
        { 1500, false, true },  // and another large one
        { 10, true, false },    // after the queue was idle
    };
    for (const Step& step : steps) {
        if (step.idleBefore)
            core.Idle();
        RecordRef<CacheProbe> probe(new CacheProbe);
        RecordRef<ADODBAccessor> batch = PhotoBatch(step.statements, photos, probe.Get());
        ADOCommandRecAccessDB entry(batch.Get());
        entry.Exec(&core);
        EXPECT_TRUE(entry.m_succeeded) << step.statements;
        if (step.large) {
            EXPECT_LT(probe->m_seen, 2 * usual) << "a larger cache (in KB, negative) in " << step.statements;
            EXPECT_EQ(cacheSize(), probe->m_seen) << "kept after " << step.statements;
            EXPECT_TRUE(core.HasBatchCache());
        } else {
            EXPECT_EQ(probe->m_seen, usual) << step.statements;
            EXPECT_EQ(cacheSize(), usual) << step.statements;
        }
        // Committed: another connection sees the rows.
        Connection other;
        other.Open("Data Source=" + m_path);
        EXPECT_EQ(other.Execute("SELECT COUNT(*) FROM Photo")->GetField(0L).AsInt64(), photos);
    }
}

// The thread keeps the large cache while an import's batches follow one
// another, and gives it back once nothing came for its idle time.
TEST_F(Queue, TheDatabaseThreadGivesTheLargeCacheBackWhenIdle)
{
    ASSERT_TRUE(Db().AddPhotoRows({}, FALSE));
    Db().GetThread()->m_idleMs = 100;
    RecordRef<CacheProbe> usual(new CacheProbe);
    ASSERT_TRUE(Db().Submit(usual.Get(), nullptr, TRUE));

    // Queued behind a running record, so that the probe follows the batch at once.
    Block();
    int photos = 0;
    RecordRef<CacheProbe> inside(new CacheProbe);
    RecordRef<ADODBAccessor> batch = PhotoBatch(1500, photos, inside.Get());
    RecordRef<CacheProbe> after(new CacheProbe);
    ASSERT_TRUE(Db().Submit(batch.Get(), nullptr, FALSE));
    ASSERT_TRUE(Db().Submit(after.Get(), nullptr, FALSE));
    SetEvent(m_hold);
    lum::test::WaitFor([&] { return after->m_done.load(); }, 30000, "the probe after the batch");
    EXPECT_LT(inside->m_seen, 2 * usual->m_seen) << "a larger cache (in KB, negative)";
    EXPECT_EQ(after->m_seen, inside->m_seen) << "kept for the next entry";

    lum::test::WaitFor(
        [&] {
            Sleep(300); // longer than the idle time, so a probe does not keep the thread busy
            RecordRef<CacheProbe> idle(new CacheProbe);
            return Db().Submit(idle.Get(), nullptr, TRUE) && idle->m_seen == usual->m_seen;
        },
        30000, "the usual cache once idle");
}

// The log is copied back into the file by a thread of its own, after the set
// number of pages, while the commits go on; the log starts over after a copy
// instead of growing, and every row stays.
TEST_F(Queue, ALargeLogIsCopiedIntoTheFileBesideTheCommits)
{
    ASSERT_TRUE(CreateLibraryFile(m_path));
    struct stat before {};
    ASSERT_EQ(stat(m_path.c_str(), &before), 0);
    int photos = 0;
    {
        AdoCore core(m_path, 50);
        ASSERT_TRUE(core.CreateConnectionObject());
        ASSERT_NE(core.GetLogCopier(), nullptr);
        struct stat log {};
        // Some 700 pages written in all, a dozen a batch.
        for (int b = 0; b < 60; ++b) {
            RecordRef<CacheProbe> probe(new CacheProbe);
            RecordRef<ADODBAccessor> batch = PhotoBatch(200, photos, probe.Get());
            ADOCommandRecAccessDB entry(batch.Get());
            entry.Exec(&core);
            ASSERT_TRUE(entry.m_succeeded) << b;
        }
        lum::test::WaitFor([&] { return core.GetLogCopier()->Copies() > 0; }, 30000, "a copy of the log");
        struct stat copied {};
        ASSERT_EQ(stat(m_path.c_str(), &copied), 0);
        EXPECT_GT(copied.st_size, before.st_size) << "the pages reached the file while the connection is open";
        // A log never copied would hold every page written; a committer that
        // finds four copies' worth waits for a copy, so it never grew much past that.
        ASSERT_EQ(stat((m_path + "-wal").c_str(), &log), 0);
        EXPECT_LT(log.st_size, 250 * (4096 + 24)) << "the log started over";
    }
    Connection other;
    other.Open("Data Source=" + m_path);
    EXPECT_EQ(other.Execute("SELECT COUNT(*) FROM Photo")->GetField(0L).AsInt64(), photos);
}

// While the batches of an import follow one another, the log file keeps its
// size when it starts over (cutting it back and growing it again made the
// system allocate, zero and free its pages each time); once the queue is idle
// the connection's own limit applies again and the next start cuts it back.
TEST_F(Queue, TheLogKeepsItsSizeWhileLargeBatchesFollowOneAnother)
{
    ASSERT_TRUE(CreateLibraryFile(m_path));
    const std::string logPath = m_path + "-wal";
    auto logSize = [&] {
        struct stat log {};
        return stat(logPath.c_str(), &log) == 0 ? int64_t(log.st_size) : int64_t(-1);
    };
    int photos = 0;
    AdoCore core(m_path, 50);
    ASSERT_TRUE(core.CreateConnectionObject());
    // A limit of nothing: the log is cut back to the first commit after each start.
    core.GetConnection()->Execute("PRAGMA journal_size_limit = 0");
    auto limit = [&] { return core.GetConnection()->Execute("PRAGMA journal_size_limit")->GetField(0L).AsInt64(); };
    auto batch = [&](int statements) {
        RecordRef<CacheProbe> probe(new CacheProbe);
        RecordRef<ADODBAccessor> rows = PhotoBatch(statements, photos, probe.Get());
        ADOCommandRecAccessDB entry(rows.Get());
        entry.Exec(&core);
        return bool(entry.m_succeeded);
    };
    int64_t largest = 0;
    // Some 100 pages a batch: the log is four copies of 50 pages behind every
    // few batches, waits for a copy, and starts over.
    for (int b = 0; b < 16; ++b) {
        ASSERT_TRUE(batch(1500)) << b;
        const int64_t size = logSize();
        EXPECT_GE(size, largest) << "the log was cut back at batch " << b;
        largest = std::max(largest, size);
    }
    EXPECT_GT(core.GetLogCopier()->Copies(), 1);
    core.Idle();
    EXPECT_EQ(limit(), 0) << "the connection's own limit once idle";
    // The copier catches up, the log starts over and is cut back.
    lum::test::WaitFor(
        [&] {
            core.GetLogCopier()->LogGrew(1000);
            Sleep(50);
            return batch(10) && logSize() < largest;
        },
        30000, "the log cut back after the import");
    Connection other;
    other.Open("Data Source=" + m_path);
    EXPECT_EQ(other.Execute("SELECT COUNT(*) FROM Photo")->GetField(0L).AsInt64(), photos);
}

} // namespace
