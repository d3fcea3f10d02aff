#include "photodb/ADOThread.h"

#include "photodb/ADODBAccessor.h"

#include "ado.h"
#include "kernel.h"

#include <algorithm>
#include <sys/stat.h>

const char kDbCommandMutexName[] = "Velk Framewright Studio DB Cmd mutex";

namespace {

// Created at first use and kept open for the process's life.
HANDLE DbCommandMutex()
{
    static HANDLE mutex = CreateMutexA(nullptr, FALSE, kDbCommandMutexName);
    return mutex;
}

class LockGuard {
public:
    explicit LockGuard(HANDLE lock) : m_lock(lock) { WaitForSingleObject(m_lock, INFINITE); }
    ~LockGuard() { ReleaseMutex(m_lock); }

private:
    HANDLE m_lock;
};

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

// ---- AdoCore ---------------------------------------------------------------------

AdoCore::AdoCore(std::string path) : m_path(std::move(path)) { }

AdoCore::~AdoCore()
{
    if (m_connection) {
        try {
            m_connection->Close();
        } catch (const AdoError&) {
        }
    }
}

BOOL AdoCore::CreateConnectionObject()
{
    if (m_connection)
        return 1;
    try {
        auto connection = std::make_unique<Connection>();
        connection->Open("Provider=Microsoft.JET.OLEDB.4.0;\nData Source=" + m_path + "\n");
        m_connection = std::move(connection);
        return 1;
    } catch (const AdoError&) {
        return 0;
    }
}

BOOL AdoCore::ExecuteCommand(ADODBAccessor& record, Recordset** out)
{
    *out = nullptr;
    if (record.GetSql().empty() || !m_connection)
        return 0;
    try {
        Command command;
        command.ActiveConnection = m_connection.get();
        command.CommandText = record.GetSql();
        command.Parameters = record.GetParameters();
        *out = command.Execute().Detach();
        return 1;
    } catch (const AdoError&) {
        return 0;
    }
}

BOOL AdoCore::BeginBatch()
{
    if (!m_connection)
        return 0;
    try {
        m_connection->BeginTrans();
        return 1;
    } catch (const AdoError&) {
        return 0;
    }
}

void AdoCore::EndBatch()
{
    try {
        m_connection->CommitTrans();
    } catch (const AdoError&) {
        try {
            m_connection->RollbackTrans();
        } catch (const AdoError&) {
        }
    }
}

// ---- Entries ------------------------------------------------------------------------

SharedEvent::SharedEvent() : m_event(CreateEventA(nullptr, FALSE, FALSE, nullptr)) { }
SharedEvent::~SharedEvent()
{
    if (m_event)
        CloseHandle(m_event);
}

DbQueueEntry::~DbQueueEntry()
{
    if (m_done)
        SetEvent(m_done->Get());
}

ADOCommandRecAccessDB::ADOCommandRecAccessDB(ADODBAccessor* record) : m_record(record) { m_record->AddRef(); }

// The record goes before the event, so a woken submitter sees the final count.
ADOCommandRecAccessDB::~ADOCommandRecAccessDB() { m_record->Release(); }

BOOL ADOCommandRecAccessDB::Exec(AdoCore* core)
{
    // A record with children (an import of many photos, a reordering) is one
    // transaction: its rows appear together and the file is written once.
    const BOOL batch = core && m_record->GetChildren() && core->BeginBatch();
    Execute(m_record, core);
    if (batch)
        core->EndBatch();
    return 0;
}

void ADOCommandRecAccessDB::Execute(ADODBAccessor* record, AdoCore* core)
{
    if (!core)
        return;
    if (AccessorList* children = record->GetChildren()) {
        for (int i = 0; i < children->GetCount(); ++i)
            Execute(children->GetAt(i), core);
    }
    Recordset* recordset = nullptr;
    core->ExecuteCommand(*record, &recordset);
    record->OnResult(recordset);
}

// ---- ADOThread ------------------------------------------------------------------------

ADOThread::ADOThread(std::string path) : m_path(std::move(path))
{
    DbCommandMutex();
    m_lock = CreateMutexA(nullptr, FALSE, nullptr);
    m_semaphore = CreateSemaphoreA(nullptr, 0, 2147483647, nullptr);
    m_thread = CreateThread(nullptr, 0, &ADOThread::ThreadMain, this, 0, nullptr);
    if (m_thread)
        SetThreadPriority(m_thread, THREAD_PRIORITY_BELOW_NORMAL);
}

ADOThread::~ADOThread()
{
    Stop();
    CloseHandle(m_semaphore);
    CloseHandle(m_lock);
}

void ADOThread::Push(DbQueueEntry* entry, bool front)
{
    {
        LockGuard guard(m_lock);
        if (front)
            m_queue.push_front(entry);
        else
            m_queue.push_back(entry);
    }
    ReleaseSemaphore(m_semaphore, 1, nullptr);
}

void ADOThread::Post(ADODBAccessor* record)
{
    if (record)
        Push(new ADOCommandRecAccessDB(record), false);
}

bool ADOThread::TakeBack(DbQueueEntry* entry)
{
    LockGuard guard(m_lock);
    auto it = std::find(m_queue.begin(), m_queue.end(), entry);
    if (it == m_queue.end())
        return false;
    m_queue.erase(it);
    // The semaphore keeps one count too many; Pop answers none for it.
    return true;
}

BOOL ADOThread::ExecuteAccessor(ADODBAccessor* record)
{
    if (!record)
        return 1;
    auto done = std::make_shared<SharedEvent>();
    auto* entry = new ADOCommandRecAccessDB(record);
    entry->m_done = done;
    Push(entry, true);
    for (int step = 0; step < m_waitSteps; ++step) {
        if (WaitForSingleObject(done->Get(), m_waitStepMs) == WAIT_OBJECT_0)
            return 1;
    }
    // Out of patience. An entry still queued is withdrawn, so a failure never
    // hides a write that happens later; one already taken by the worker will
    // finish, so its outcome is awaited rather than reported as failure.
    if (TakeBack(entry)) {
        delete entry;
        return 0;
    }
    WaitForSingleObject(done->Get(), INFINITE);
    return 1;
}

BOOL ADOThread::HasEntries()
{
    LockGuard guard(m_lock);
    return !m_queue.empty();
}

size_t ADOThread::QueuedCount()
{
    LockGuard guard(m_lock);
    return m_queue.size();
}

DbQueueEntry* ADOThread::Pop()
{
    if (WaitForSingleObject(m_semaphore, INFINITE) != WAIT_OBJECT_0)
        return nullptr;
    LockGuard guard(m_lock);
    if (m_queue.empty())
        return nullptr;
    DbQueueEntry* entry = m_queue.front();
    m_queue.pop_front();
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
        DbQueueEntry* entry = Pop();
        if (!entry)
            continue;
        WaitForSingleObject(mutex, INFINITE);
        BOOL quit = entry->Exec(core.get());
        delete entry;
        ReleaseMutex(mutex);
        if (quit)
            break;
    }
    core.reset();
}

void ADOThread::Stop()
{
    if (!m_thread)
        return;
    Push(new DbQuitEntry, true);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
    std::deque<DbQueueEntry*> left;
    {
        LockGuard guard(m_lock);
        left.swap(m_queue);
    }
    for (DbQueueEntry* entry : left)
        delete entry;
}

// ---- DbFrontBase ------------------------------------------------------------------------

DbFrontBase::~DbFrontBase() { StopThread(); }

BOOL DbFrontBase::CheckFile()
{
    if (!FileExists(m_path))
        return CreateNew();
    return Recover() != 0;
}

void DbFrontBase::SetPath(const std::string& path)
{
    m_path = path;
    if (CheckFile())
        StartThread();
}

void DbFrontBase::StartThread()
{
    if (!m_thread && FileExists(m_path))
        m_thread = new ADOThread(m_path);
}

void DbFrontBase::StopThread()
{
    delete m_thread;
    m_thread = nullptr;
}

BOOL DbFrontBase::Submit(ADODBAccessor* record, HWND listener, BOOL synchronous)
{
    if (!m_thread || !record)
        return 0;
    if (listener)
        record->AddListener(listener);
    if (synchronous)
        return m_thread->ExecuteAccessor(record);
    m_thread->Post(record);
    return 1;
}
