#include "photodb/LogCopier.h"

#include "photodb/ADOThread.h"

#include "kernel.h"

std::unique_ptr<LogCopier> LogCopier::Start(const std::string& path, int pages, int behind)
{
    std::unique_ptr<LogCopier> copier(new LogCopier(pages, behind));
    try {
        // Opened on the database thread, whose queue a file another program
        // keeps locked must not hold up: given up on after a moment (the
        // connection then copies its own log). Its copies wait as long as ever.
        copier->m_connection.Open("Data Source=" + path, false, AdoCore::kLockWaitMs);
        copier->m_connection.SetBusyTimeout(Connection::kDefaultBusyTimeoutMs);
    } catch (const AdoError&) {
        return nullptr;
    }
    copier->m_thread = CreateThread(nullptr, 0, &LogCopier::ThreadMain, copier.get(), 0, nullptr);
    if (!copier->m_thread)
        return nullptr;
    SetThreadPriority(copier->m_thread, THREAD_PRIORITY_BELOW_NORMAL);
    return copier;
}

LogCopier::LogCopier(int pages, int behind)
    : m_pages(pages > 0 ? pages : 1), m_behind(behind > 1 ? behind : 2), m_nextRequest(m_pages)
{
}

LogCopier::~LogCopier()
{
    if (m_thread) {
        {
            lum::MutexLock guard(m_lock);
            m_stop = true;
        }
        m_wanted.NotifyOne();
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
}

int LogCopier::Copies() const
{
    lum::MutexLock guard(m_lock);
    return m_copies;
}

void LogCopier::LogGrew(int pages)
{
    if (pages < m_lastPages) // the log started over
        m_nextRequest = m_pages;
    m_lastPages = pages;
    // Most commits leave a small log, or one a copy is busy with: no lock for them.
    if (pages < m_nextRequest && pages < m_pages * m_behind)
        return;
    m_nextRequest = pages + m_pages;
    lum::MutexLock guard(m_lock);
    const uint64_t request = ++m_requests;
    m_wanted.NotifyOne();
    if (pages < m_pages * m_behind)
        return;
    // The log is several copies' worth: the copies run slower than the commits
    // (a slow disk, a reader holding old pages). Left alone the log would grow
    // without end, and every read looks through it.
    while (m_finished < request && !m_stop)
        m_served.Wait(m_lock);
}

DWORD WINAPI LogCopier::ThreadMain(LPVOID self)
{
    static_cast<LogCopier*>(self)->Run();
    return 0;
}

void LogCopier::Run()
{
    for (;;) {
        uint64_t serving = 0;
        {
            lum::MutexLock guard(m_lock);
            while (!m_stop && m_finished == m_requests)
                m_wanted.Wait(m_lock);
            if (m_stop)
                break;
            serving = m_requests;
        }
        int copied = 0;
        try {
            m_connection.CopyLog(nullptr, &copied);
        } catch (const AdoError&) {
            // A full disk or a file gone: the log keeps the commits, and the
            // next request tries again.
        }
        {
            lum::MutexLock guard(m_lock);
            m_finished = serving;
            if (copied > 0)
                ++m_copies;
        }
        m_served.NotifyAll();
    }
    // Woken committers go on: the connection gives the copying back to itself
    // only when it closes.
    m_served.NotifyAll();
    m_connection.Close();
}
