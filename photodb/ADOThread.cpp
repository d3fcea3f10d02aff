#include "photodb/ADOThread.h"

#include "photodb/ADODBAccessor.h"
#include "photodb/LogCopier.h"

#include "ado.h"
#include "kernel.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char kDbCommandMutexName[] = "Velk Framewright Studio DB Cmd mutex";

namespace {

// Created at first use and kept open for the process's life.
HANDLE DbCommandMutex()
{
    static HANDLE mutex = CreateMutexA(nullptr, FALSE, kDbCommandMutexName);
    return mutex;
}

// How long a waiter watches for its wake-up before it sleeps: a synchronous
// command of a few rows, or the next command of a caller that submits one
// after another, comes within this; the round trip through a sleep costs
// more than the commands themselves.
constexpr auto kSpin = std::chrono::microseconds(50);

// How long the worker waits for the suite's mutex before it looks at the queue
// again: an entry withdrawn meanwhile, or a stop, needs no mutex.
constexpr DWORD kMutexLookMs = 50;

// Calls `ready` until it answers true or the spin time is over.
template <class Ready> bool SpinUntil(const Ready& ready)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready())
                return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= until)
            return ready();
    }
}

bool LibraryFileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The bytes of the library's lock file: the decision at start-up, taken by one
// manager at a time; and the library in use, held shared by every manager
// whose thread runs. The locks belong to the open file, so two managers of one
// process see each other as two programs do, and a program that ends, however
// it ends, lets go of them.
constexpr off_t kDecisionByte = 0;
constexpr off_t kInUseByte = 1;

bool LockByte(int fd, off_t byte, short type, bool wait)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    int result;
    do
        result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Another manager's check of a large library takes a while; one that hangs
// must not keep this program from starting: past the patience it decides
// without the lock, as it did before there was one.
constexpr DWORD kDecisionPatienceMs = 60000;

bool TakeDecision(int fd)
{
    const DWORD start = GetTickCount();
    while (!LockByte(fd, kDecisionByte, F_WRLCK, false)) {
        if (errno != EAGAIN && errno != EACCES)
            return false;
        if (GetTickCount() - start > kDecisionPatienceMs)
            return false;
        // A file lock has no wait with a time limit (F_OFD_SETLKW waits for
        // ever): it is tried again at a short pace until the patience is over.
        Sleep(10);
    }
    return true;
}

// Whether a manager other than the one of `fd` holds the library in use.
bool HeldByAnother(int fd)
{
    if (!LockByte(fd, kInUseByte, F_WRLCK, false))
        return errno == EAGAIN || errno == EACCES;
    LockByte(fd, kInUseByte, F_UNLCK, false);
    return false;
}

} // namespace

// ---- AdoCore ---------------------------------------------------------------------

AdoCore::AdoCore(std::string path, int logCopyPages) : m_path(std::move(path)), m_logCopyPages(logCopyPages) { }

AdoCore::~AdoCore()
{
    if (m_connection) {
        try {
            m_connection->Close();
        } catch (const AdoError&) {
        }
    }
    m_connection.reset();
    m_copier.reset();
}

BOOL AdoCore::CreateConnectionObject()
{
    if (m_connection)
        return 1;
    try {
        auto connection = std::make_unique<Connection>();
        // Another program that keeps the file locked (a write of its own in
        // progress) must not hold up this thread's queue for long, the open's
        // own reads of the file included: a refused statement is tried again
        // later instead (ADOThread::Run), and so is the open with it.
        connection->Open("Provider=Microsoft.JET.OLEDB.4.0;\nData Source=" + m_path + "\n", false, kLockWaitMs);
        // A page is copied once for several commits (the log is still cut back
        // to its size limit once it starts over, and a commit is as durable as
        // before: the log is what makes it so). The copy, writing and syncing
        // the file, takes as long as several commits: a thread of its own makes
        // it while this one commits the next batches.
        connection->Execute("PRAGMA wal_autocheckpoint = " + std::to_string(m_logCopyPages));
        if (!m_copier)
            m_copier = LogCopier::Start(m_path, m_logCopyPages);
        if (m_copier)
            connection->SetLogWatcher(m_copier.get());
        m_connection = std::move(connection);
        return 1;
    } catch (const AdoError& error) {
        m_lastLocked = error.IsBusy();
        return 0;
    }
}

BOOL AdoCore::ExecuteCommand(ADODBAccessor& record, Recordset** out)
{
    *out = nullptr;
    m_lastLocked = false;
    // A connection that could not be opened (a full disk at start-up) is tried
    // again, so the library works once the cause is gone.
    if (record.GetSql().empty() || !CreateConnectionObject())
        return 0;
    try {
        // The record's text and values as they stand: copying them into a
        // Command for every statement would cost more than small ones take.
        *out = m_connection->Execute(record.GetSql(), record.GetParameters()).Detach();
        return 1;
    } catch (const AdoError& error) {
        m_lastLocked = error.IsBusy();
        return 0;
    }
}

namespace {

// The page cache of the connection (its own setting, in KB), and the larger one
// a batch of many statements gets. Ten thousand photos inserted into a library
// of a million touch some 8,000 pages of the date index, which is larger than
// the usual cache there: the pages were read back from the file again and
// again, and the transaction's changed pages, more than the cache holds, were
// written to the log before the commit and then again. The cache stays large
// between the batches of an import (shrinking it drops the pages the next
// batch needs again) and its memory goes back once the queue is idle.
constexpr const char* kUsualCache = "PRAGMA cache_size = -32768";
constexpr const char* kBatchCache = "PRAGMA cache_size = -131072";
constexpr int kLargeBatch = 1000;

// While the large cache is held the log file is not cut back when the log
// starts over. An import into a large library fills the log to several copies'
// worth (hundreds of MB) before the copier catches up and the log starts over;
// cut back to the connection's limit then, the file grew again page by page,
// the system allocating, zeroing and accounting each new page and freeing them
// all at the next cut: at a million photos some 5 % of the database thread's
// time and a seventh of its kernel time, none at a hundred thousand (the log
// never starts over there). Written over in place, the log's
// pages stay in the system's cache. The log's length is bounded by the copies
// as before; the limit only says how much of the file a start keeps.
constexpr const char* kBatchLogLimit = "PRAGMA journal_size_limit = -1";

} // namespace

BOOL AdoCore::BeginBatch(int statements)
{
    m_lastLocked = false;
    if (!CreateConnectionObject())
        return 0;
    try {
        if (statements >= kLargeBatch && !m_largeCache) {
            // The connection's own limit, given back when idle.
            RecordsetPtr limit = m_connection->Execute("PRAGMA journal_size_limit");
            m_usualLogLimit = limit && !limit->IsEOF() ? limit->GetField(0L).AsInt64() : m_usualLogLimit;
            m_connection->Execute(kBatchCache);
            m_largeCache = true;
            m_connection->Execute(kBatchLogLimit);
        }
        m_connection->BeginTrans();
        return 1;
    } catch (const AdoError& error) {
        m_lastLocked = error.IsBusy();
        return 0;
    }
}

BOOL AdoCore::EndBatch()
{
    BOOL committed = 1;
    try {
        m_connection->CommitTrans();
    } catch (const AdoError&) {
        try {
            m_connection->RollbackTrans();
        } catch (const AdoError&) {
        }
        committed = 0;
    }
    return committed;
}

void AdoCore::Idle()
{
    if (!m_largeCache || !m_connection)
        return;
    try {
        m_connection->Execute(kUsualCache);
        m_connection->Execute("PRAGMA journal_size_limit = " + std::to_string(m_usualLogLimit));
        m_largeCache = false;
    } catch (const AdoError&) {
    }
}

// ---- Entries ------------------------------------------------------------------------

void Completion::Signal(bool succeeded)
{
    {
        lum::MutexLock guard(m_lock);
        m_succeeded.store(succeeded, std::memory_order_release);
        m_done.store(true, std::memory_order_release);
    }
    m_signalled.NotifyOne();
}

void Completion::MarkLocked()
{
    {
        lum::MutexLock guard(m_lock);
        m_locked.fetch_add(1, std::memory_order_release);
    }
    m_signalled.NotifyOne();
}

bool Completion::Wait(DWORD milliseconds, bool spin) { return WaitOrLocked(milliseconds, spin, -1); }

bool Completion::WaitOrLocked(DWORD milliseconds, bool spin, int seen)
{
    auto done = [this, seen] {
        return m_done.load(std::memory_order_acquire) || (seen >= 0 && m_locked.load(std::memory_order_acquire) != seen);
    };
    if (spin && SpinUntil(done))
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    lum::MutexLock lock(m_lock);
    while (!done()) {
        if (!m_signalled.WaitUntil(m_lock, deadline))
            return done();
    }
    return true;
}

DbQueueEntry::~DbQueueEntry()
{
    if (m_done)
        m_done->Signal(m_succeeded);
}

BOOL ADOCommandRecAccessDB::Exec(AdoCore* core)
{
    m_locked = false;
    // A record with children (an import of many photos, a reordering) is one
    // transaction: its rows appear together and the file is written once.
    const bool children = m_record->GetChildren() != nullptr;
    const BOOL batch = core && children && core->BeginBatch(m_record->GetChildren()->GetCount());
    // Another program holds the file: the transaction, which takes the write
    // lock first, did not start, and nothing ran.
    if (core && children && !batch && core->LastFailureWasLock()) {
        m_locked = true;
        return 0;
    }
    bool carried = Execute(m_record.Get(), core, children ? nullptr : &m_locked);
    if (m_locked)
        return 0;
    // The rows of a batch are stored only once it commits.
    if (batch && !core->EndBatch())
        carried = false;
    m_succeeded = carried;
    return 0;
}

bool ADOCommandRecAccessDB::Execute(ADODBAccessor* record, AdoCore* core, bool* locked)
{
    if (!core)
        return false;
    // A failed child stops neither its siblings nor its parent, but the
    // submitter hears of it.
    bool carried = true;
    if (AccessorList* children = record->GetChildren()) {
        for (int i = 0; i < children->GetCount(); ++i)
            carried = Execute(children->GetAt(i), core) && carried;
    }
    // The text may come from the children's results, so it is looked at now.
    const bool hasStatement = !record->GetSql().empty();
    Recordset* recordset = nullptr;
    if (!core->ExecuteCommand(*record, &recordset) && hasStatement) {
        // A single statement refused by a lock changed nothing: its reader
        // waits for the run that is carried out.
        if (locked && core->LastFailureWasLock()) {
            *locked = true;
            return false;
        }
        carried = false;
    }
    record->OnResult(recordset);
    return carried;
}

// ---- ADOThread ------------------------------------------------------------------------

ADOThread::ADOThread(std::string path) : m_path(std::move(path))
{
    DbCommandMutex();
    m_thread = CreateThread(nullptr, 0, &ADOThread::ThreadMain, this, 0, nullptr);
    if (m_thread)
        SetThreadPriority(m_thread, THREAD_PRIORITY_BELOW_NORMAL);
}

ADOThread::~ADOThread() { Stop(); }

void ADOThread::Push(std::unique_ptr<DbQueueEntry> entry, bool front)
{
    m_submitterProcessor.store(GetCurrentProcessorNumber(), std::memory_order_relaxed);
    {
        lum::MutexLock guard(m_lock);
        if (front)
            m_queue.PushFront(std::move(entry));
        else
            m_queue.PushBack(std::move(entry));
        m_queueSize.store(m_queue.Size(), std::memory_order_release);
    }
    m_queued.NotifyOne();
}

void ADOThread::Post(ADODBAccessor* record)
{
    if (record)
        Push(std::make_unique<ADOCommandRecAccessDB>(record), false);
}

std::unique_ptr<DbQueueEntry> ADOThread::TakeBack(const DbQueueEntry* entry)
{
    std::unique_ptr<DbQueueEntry> taken;
    {
        lum::MutexLock guard(m_lock);
        taken = m_queue.Take(entry);
        m_queueSize.store(m_queue.Size(), std::memory_order_release);
    }
    // A worker pausing before it tries this entry again goes on with the next.
    if (taken)
        m_queued.NotifyAll();
    return taken;
}

BOOL ADOThread::ExecuteAccessor(ADODBAccessor* record, bool* locked)
{
    if (locked)
        *locked = false;
    if (!record)
        return 1;
    auto done = std::make_shared<Completion>();
    auto owned = std::make_unique<ADOCommandRecAccessDB>(record);
    owned->m_done = done;
    const DbQueueEntry* entry = owned.get();
    Push(std::move(owned), true);
    const bool spin = m_workerProcessor.load(std::memory_order_relaxed) != GetCurrentProcessorNumber();
    int seenLocked = 0;
    for (int step = 0;; ++step) {
        if (done->WaitOrLocked(m_waitStepMs, step == 0 && spin, seenLocked)) {
            if (done->Done())
                return done->Succeeded();
            // Another program holds the file. Waiting for it could take as long
            // as that program likes, with this caller (the interface, as a
            // rule) frozen: the entry is taken back, unrun, and the caller
            // hears why. One the worker is trying again right now is awaited
            // a moment more.
            seenLocked = done->LockedCount();
            if (TakeBack(entry)) {
                if (locked)
                    *locked = true;
                return 0;
            }
            continue;
        }
        // Out of patience. An entry still queued (the worker takes it out only
        // once it holds the suite's mutex) is withdrawn, so a failure never
        // hides a write that happens later; one already taken holds the mutex
        // and will finish soon, so its outcome is awaited rather than reported
        // as failure.
        if (step + 1 >= m_waitSteps && TakeBack(entry))
            return 0; // deleted unexecuted, so its completion reports failure
    }
}

BOOL ADOThread::HasEntries() { return m_queueSize.load(std::memory_order_acquire) != 0; }

size_t ADOThread::QueuedCount() { return m_queueSize.load(std::memory_order_acquire); }

void ADOThread::WaitForEntries(AdoCore& core)
{
    // A caller that waits for each command submits the next one soon after.
    const DWORD processor = GetCurrentProcessorNumber();
    m_workerProcessor.store(processor, std::memory_order_relaxed);
    if (m_submitterProcessor.load(std::memory_order_relaxed) != processor)
        SpinUntil([this] { return m_queueSize.load(std::memory_order_acquire) != 0; });
    bool idle = false;
    {
        lum::MutexLock lock(m_lock);
        if (!core.HasBatchCache()) {
            while (m_queue.Empty())
                m_queued.Wait(m_lock);
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_idleMs.load(std::memory_order_relaxed));
        while (m_queue.Empty() && !idle)
            idle = !m_queued.WaitUntil(m_lock, deadline) && m_queue.Empty();
    }
    if (!idle)
        return;
    core.Idle();
    lum::MutexLock lock(m_lock);
    while (m_queue.Empty())
        m_queued.Wait(m_lock);
}

std::unique_ptr<DbQueueEntry> ADOThread::TakeFront(bool needsDatabase)
{
    lum::MutexLock guard(m_lock);
    if (m_queue.Empty() || (!needsDatabase && m_queue.Front()->NeedsDatabase()))
        return nullptr;
    std::unique_ptr<DbQueueEntry> entry = m_queue.TakeFront();
    m_queueSize.store(m_queue.Size(), std::memory_order_release);
    return entry;
}

DWORD WINAPI ADOThread::ThreadMain(LPVOID self)
{
    static_cast<ADOThread*>(self)->Run();
    return 0;
}

void ADOThread::Run()
{
    auto core = std::make_unique<AdoCore>(m_path);
    core->CreateConnectionObject();
    HANDLE mutex = DbCommandMutex();
    for (;;) {
        WaitForEntries(*core);
        std::unique_ptr<DbQueueEntry> entry = TakeFront(false);
        bool held = false;
        if (!entry) {
            // An entry starts executing only once this thread holds the suite's
            // mutex: until then it stays in the queue, where a submitter whose
            // wait ran out can take it back. Another program may hold the mutex
            // for long, so the queue is looked at again now and then.
            const DWORD taken = mutex ? WaitForSingleObject(mutex, kMutexLookMs) : WAIT_FAILED;
            if (taken == WAIT_TIMEOUT)
                continue;
            held = taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED_0;
            entry = TakeFront(true); // none when every entry was withdrawn meanwhile
        }
        BOOL quit = 0;
        if (entry) {
            m_workerProcessor.store(GetCurrentProcessorNumber(), std::memory_order_relaxed);
            quit = entry->Exec(core.get());
            if (entry->m_locked) {
                if (held)
                    ReleaseMutex(mutex);
                PutBackLocked(std::move(entry));
                continue;
            }
            entry.reset(); // signals a waiting submitter
        }
        if (held)
            ReleaseMutex(mutex);
        if (quit)
            break;
    }
    core.reset();
}

void ADOThread::PutBackLocked(std::unique_ptr<DbQueueEntry> entry)
{
    std::shared_ptr<Completion> done = entry->m_done;
    const DbQueueEntry* head = entry.get();
    lum::MutexLock lock(m_lock);
    // Behind the synchronous entries queued while it ran, whose submitters
    // wait: they may only read, which the other program's lock allows.
    std::vector<std::unique_ptr<DbQueueEntry>> waited;
    while (m_queue.Front() && m_queue.Front()->m_done)
        waited.push_back(m_queue.TakeFront());
    m_queue.PushFront(std::move(entry));
    for (auto it = waited.rbegin(); it != waited.rend(); ++it)
        m_queue.PushFront(std::move(*it));
    m_queueSize.store(m_queue.Size(), std::memory_order_release);
    // Told after it is back in the queue, so that its submitter can take it back.
    if (done)
        done->MarkLocked();
    // Tried again after a pause, or at once when another entry comes first (a
    // synchronous one, a stop) or once its submitter took it back.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_lockRetryMs.load(std::memory_order_relaxed));
    while (m_queue.Front() == head) {
        if (!m_queued.WaitUntil(m_lock, deadline))
            break;
    }
}

void ADOThread::Stop()
{
    if (!m_thread)
        return;
    Push(std::make_unique<DbQuitEntry>(), true);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
    // Deleted unexecuted once the lock is let go, each telling its submitter it failed.
    lum::WorkQueue<DbQueueEntry> left;
    {
        lum::MutexLock guard(m_lock);
        left = m_queue.TakeAll();
        m_queueSize.store(0, std::memory_order_release);
    }
}

// ---- DbFrontBase ------------------------------------------------------------------------

DbFrontBase::~DbFrontBase()
{
    StopThread();
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

BOOL DbFrontBase::CheckFile()
{
    if (!LibraryFileExists(m_path))
        return CreateNew();
    return Recover() != 0;
}

void DbFrontBase::SetPath(const std::string& path)
{
    m_path = path;
    if (m_lockFile < 0 && !path.empty())
        m_lockFile = ::open((path + "-lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool deciding = m_lockFile >= 0 && TakeDecision(m_lockFile);
    m_inUseElsewhere = m_lockFile >= 0 && HeldByAnother(m_lockFile);
    if (CheckFile())
        StartThread();
    if (deciding)
        LockByte(m_lockFile, kDecisionByte, F_UNLCK, false);
}

void DbFrontBase::StartThread()
{
    if (!m_thread && LibraryFileExists(m_path))
        m_thread = new ADOThread(m_path);
    // Shared with every other manager running on the file; refused only while
    // another one, holding the decision, looks whether the file is in use.
    if (m_thread && m_lockFile >= 0)
        LockByte(m_lockFile, kInUseByte, F_RDLCK, true);
}

void DbFrontBase::StopThread()
{
    delete m_thread;
    m_thread = nullptr;
    if (m_lockFile >= 0)
        LockByte(m_lockFile, kInUseByte, F_UNLCK, false);
}

namespace {

thread_local bool t_lastSubmitLocked = false;

} // namespace

bool DbFrontBase::LastSubmitRefusedByLock() { return t_lastSubmitLocked; }

BOOL DbFrontBase::Submit(ADODBAccessor* record, HWND listener, BOOL synchronous)
{
    if (!m_thread || !record)
        return 0;
    if (listener)
        record->AddListener(listener);
    if (synchronous) {
        bool locked = false;
        const BOOL done = m_thread->ExecuteAccessor(record, &locked);
        t_lastSubmitLocked = locked;
        if (locked)
            RefusedByLock();
        return done;
    }
    m_thread->Post(record);
    return 1;
}
