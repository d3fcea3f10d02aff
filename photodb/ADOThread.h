// The database thread of the process: a queue of entries executed one at a
// time under the suite-wide database mutex.
#pragma once

#include "photodb/RecordRef.h"

#include "env/CondVar.h"
#include "env/Mutex.h"
#include "env/WorkQueue.h"
#include "wintypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class ADODBAccessor;
class Connection;
class LogCopier;
class Recordset;

// The process's one connection to the photo database, owned by the thread.
class AdoCore {
public:
    // The log is copied back into the file once it holds `logCopyPages`.
    explicit AdoCore(std::string path, int logCopyPages = kLogCopyPages);
    ~AdoCore();
    // 160 MB of 4 KB pages: an import of a large folder into a large library
    // dirties pages of the date index all over the file, most of them again in
    // the next folders; copying after every 40 MB wrote nearly every such page
    // once per commit.
    static constexpr int kLogCopyPages = 40000;
    // 1 when a connection is open; after a failure no connection is kept.
    BOOL CreateConnectionObject();
    // 0 for no text or a failed statement (no connection included); otherwise 1
    // and the recordset (or none).
    BOOL ExecuteCommand(ADODBAccessor& record, Recordset** out);
    // Whether the last failure of ExecuteCommand or BeginBatch was another
    // program's lock on the file: then nothing of the statement was done.
    bool LastFailureWasLock() const { return m_lastLocked; }
    // How long a statement waits for another program's lock before it gives
    // up (and its entry is tried again later): a moment, so that the queue,
    // and a submitter waiting on it, is never held up for long.
    static constexpr int kLockWaitMs = 250;
    Connection* GetConnection() const { return m_connection.get(); }
    // A transaction around one entry's `statements`; Begin answers 0 when none
    // could be started (the statements then commit one by one). A large batch
    // gives the connection a larger page cache, kept after the batch (an import
    // submits one batch after another) until Idle, and the log file is not
    // cut back meanwhile. End commits, or rolls back
    // what it could not commit and answers 0.
    BOOL BeginBatch(int statements);
    BOOL EndBatch();
    // Whether the connection has the large batch's page cache now.
    bool HasBatchCache() const { return m_largeCache; }
    // Nothing came for a while: the large cache's memory goes back, and the
    // log file is cut back to the connection's limit at its next start.
    void Idle();
    // The copier of the connection's log; none when the connection copies its
    // log itself (no thread could be started for it) or is not open.
    LogCopier* GetLogCopier() const { return m_copier.get(); }

private:
    std::string m_path;
    int m_logCopyPages;
    // Declared before the connection, which refers to it, so that it is
    // destroyed after it.
    std::unique_ptr<LogCopier> m_copier;
    std::unique_ptr<Connection> m_connection;
    bool m_largeCache { false };
    bool m_lastLocked { false };
    // The log file's size limit of the connection, kept while the large cache
    // is held (see BeginBatch).
    int64_t m_usualLogLimit { 64 * 1024 * 1024 };
};

// A synchronous submitter's completion, shared by the waiter and the entry so
// that whichever lets go last frees it.
class Completion {
public:
    // Marks the entry finished, with whether every statement of it was carried
    // out, and wakes the waiter.
    void Signal(bool succeeded);
    // True once signalled, waiting at most `milliseconds`. With `spin` it first
    // watches the flag for a few microseconds: most commands finish within that,
    // and a sleeping thread takes longer to wake than they take to run.
    bool Wait(DWORD milliseconds, bool spin);
    // What Signal said; read after Wait answered true.
    bool Succeeded() const { return m_succeeded.load(std::memory_order_acquire); }
    bool Done() const { return m_done.load(std::memory_order_acquire); }
    // The entry met another program's lock and went back into the queue,
    // nothing of it done; wakes the waiter.
    void MarkLocked();
    // How often MarkLocked was called; a waiter that saw this many lock
    // meetings wakes for the next one (WaitLocked).
    int LockedCount() const { return m_locked.load(std::memory_order_acquire); }
    // As Wait, and also true when the entry met a lock since `seen` meetings.
    bool WaitOrLocked(DWORD milliseconds, bool spin, int seen);

private:
    // Written under m_lock, so that a waiter that saw it unset under the lock
    // is asleep before the notification; read without it.
    std::atomic<bool> m_done { false };
    std::atomic<bool> m_succeeded { false }; // written before m_done
    std::atomic<int> m_locked { 0 };          // written under m_lock
    lum::Mutex m_lock;
    lum::CondVar m_signalled;
};

class DbQueueEntry {
public:
    // Signals a synchronous submitter's completion with m_succeeded: an entry
    // destroyed without running reports failure.
    virtual ~DbQueueEntry();
    // Nonzero when the thread must stop after this entry.
    virtual BOOL Exec(AdoCore* core) = 0;
    virtual void Cancel() { }
    virtual const char* Name() const = 0;
    virtual BOOL Matches(INT_PTR) const { return 0; }
    // False for an entry that touches no library and so runs without the
    // suite's mutex (the quit entry, so that a stop never waits for another program).
    virtual bool NeedsDatabase() const { return true; }
    std::shared_ptr<Completion> m_done;
    bool m_succeeded { false }; // set by Exec
    // Set by Exec when another program's lock on the file kept the entry from
    // running: nothing of it was done and it can run again as it is.
    bool m_locked { false };
};

// Carries one reference to a record to the database thread.
class ADOCommandRecAccessDB : public DbQueueEntry {
public:
    explicit ADOCommandRecAccessDB(ADODBAccessor* record) : m_record(record) { }
    BOOL Exec(AdoCore* core) override;
    const char* Name() const override { return "Sql"; }
    // Runs the record's children depth first, then its statement and reader.
    // True when every statement among them was carried out (a record without
    // a statement has none to fail). With `locked` given (a record run on its
    // own, outside a transaction), a statement refused by another program's
    // lock sets it and returns at once, before the reader: nothing was done,
    // and the record can run again.
    static bool Execute(ADODBAccessor* record, AdoCore* core, bool* locked = nullptr);

private:
    // Released before the base signals, so a woken submitter sees the final count.
    RecordRef<ADODBAccessor> m_record;
};

class DbQuitEntry : public DbQueueEntry {
public:
    BOOL Exec(AdoCore*) override
    {
        m_succeeded = true;
        return 1;
    }
    const char* Name() const override { return "Exit"; }
    bool NeedsDatabase() const override { return false; }
};

class ADOThread {
public:
    // Starts the worker at below-normal priority.
    explicit ADOThread(std::string path);
    // Puts the quit entry at the head, waits for the worker and discards what is
    // still queued without running it.
    ~ADOThread();

    void Post(ADODBAccessor* record);
    // Runs the record ahead of queued work and waits for it. 1 when it ran and
    // every statement of it (its children's included) was carried out; 0 when
    // one failed, or when it never will run: it could not start within the wait
    // (an entry starts only once the worker holds the suite's mutex) and was
    // taken back out of the queue. Another program's lock on the file refuses
    // it at once: it is taken back out of the queue as soon as it met the lock
    // (nothing of it done, and it never runs later), and `locked`, when given,
    // is set.
    BOOL ExecuteAccessor(ADODBAccessor* record, bool* locked = nullptr);
    BOOL HasEntries();
    size_t QueuedCount();

    // The wait of a synchronous submitter: this many steps of this many ms.
    DWORD m_waitStepMs { 100 };
    int m_waitSteps { 301 };
    // How long the queue stays empty before the thread gives a large batch's
    // page cache back.
    std::atomic<DWORD> m_idleMs { 1000 };
    // How long an entry refused by another program's lock waits in the queue
    // before it is tried again (sooner when an entry comes before it). Entries
    // posted meanwhile wait behind it, so the writes keep their order and are
    // all done once the file is free.
    std::atomic<DWORD> m_lockRetryMs { 500 };

private:
    static DWORD WINAPI ThreadMain(LPVOID self);
    void Run();
    // Waits until the queue holds an entry, leaving it there; tells `core`
    // when the queue was empty for m_idleMs meanwhile.
    void WaitForEntries(AdoCore& core) EXCLUDES(m_lock);
    // The front entry taken out of the queue, or none. With `needsDatabase`
    // false, only an entry that needs no library.
    std::unique_ptr<DbQueueEntry> TakeFront(bool needsDatabase) EXCLUDES(m_lock);
    void Push(std::unique_ptr<DbQueueEntry> entry, bool front) EXCLUDES(m_lock);
    // The entry taken back out of the queue; none when the worker has taken it.
    std::unique_ptr<DbQueueEntry> TakeBack(const DbQueueEntry* entry) EXCLUDES(m_lock);
    void Stop() EXCLUDES(m_lock);
    // Puts back at the head an entry that met another program's lock, and
    // waits before it is tried again.
    void PutBackLocked(std::unique_ptr<DbQueueEntry> entry) EXCLUDES(m_lock);

    lum::Mutex m_lock;
    lum::CondVar m_queued;
    lum::WorkQueue<DbQueueEntry> m_queue GUARDED_BY(m_lock);
    std::atomic<size_t> m_queueSize { 0 }; // m_queue.Size(), written under m_lock, read without it
    // Where the worker and the last submitter ran last: watching for the other
    // side only helps when it runs on another processor; on the same one it
    // keeps the other from running. Written and read without a lock.
    std::atomic<DWORD> m_workerProcessor { kNoProcessor };
    std::atomic<DWORD> m_submitterProcessor { kNoProcessor };
    static constexpr DWORD kNoProcessor = 0xFFFFFFFFu;
    HANDLE m_thread { nullptr };
    std::string m_path;
};

// Owns the database path and the thread; the file check belongs to the manager.
class DbFrontBase {
public:
    DbFrontBase() = default;
    DbFrontBase(const DbFrontBase&) = delete;
    DbFrontBase& operator=(const DbFrontBase&) = delete;
    virtual ~DbFrontBase();
    virtual BOOL Recover() = 0;
    virtual BOOL CreateNew() = 0;

    // Stores the path (once, from the constructor); when the file check
    // succeeds, starts the thread. The check and the decision it leads to
    // (create, keep, set aside) run while no other manager of the same file, in
    // this process or another, makes its own.
    void SetPath(const std::string& path);
    const std::string& GetPath() const { return m_path; }
    // 0 without a thread or a record (the listener is then not added). A
    // synchronous record refused by another program's lock on the file is
    // reported to RefusedByLock before 0 is answered.
    BOOL Submit(ADODBAccessor* record, HWND listener, BOOL synchronous);
    // Whether the calling thread's last synchronous submission was refused by
    // another program's lock: the user is told so by the manager, and a
    // caller's own message of a failure would only repeat it less exactly.
    static bool LastSubmitRefusedByLock();
    void StartThread();
    void StopThread();
    ADOThread* GetThread() const { return m_thread; }

protected:
    BOOL CheckFile();
    // A synchronous submission was refused because another program holds the
    // library file locked; nothing of it was done. Called on the submitter's thread.
    virtual void RefusedByLock() { }
    // Whether another manager, in this process or another program, ran its
    // thread on the file when this one made its decision about it: a library
    // in use is never set aside or replaced under the program that uses it.
    bool InUseElsewhere() const { return m_inUseElsewhere; }
    std::string m_path;
    ADOThread* m_thread { nullptr };

private:
    // The file beside the library whose locks tell the managers of one library
    // file of each other: one byte taken for the decision at start-up, one
    // held shared while a thread runs. -1 when it could not be opened.
    int m_lockFile { -1 };
    bool m_inUseElsewhere { false };
};

// The suite-wide mutex held around every command.
extern const char kDbCommandMutexName[];
