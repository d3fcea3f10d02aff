// Copies the library's write-ahead log back into the file on a thread of its
// own, while the database thread goes on committing.
#pragma once

#include "env/CondVar.h"
#include "env/Mutex.h"
#include "ado.h"
#include "wintypes.h"

#include <cstdint>
#include <memory>
#include <string>

class LogCopier final : public LogWatcher {
public:
    // The copy starts once the log holds `pages`. A committer that finds the
    // log `behind` times as large (the copies cannot keep up) waits for a copy
    // before it goes on, so that the log stays bounded.
    static std::unique_ptr<LogCopier> Start(const std::string& path, int pages, int behind = 4);
    ~LogCopier();
    LogCopier(const LogCopier&) = delete;
    LogCopier& operator=(const LogCopier&) = delete;

    void LogGrew(int pages) override;
    // The copies made so far that put pages into the file.
    int Copies() const;

private:
    LogCopier(int pages, int behind);
    static DWORD WINAPI ThreadMain(LPVOID self);
    void Run();

    Connection m_connection; // used by the copier's thread only, once it runs
    const int m_pages;
    const int m_behind;
    mutable lum::Mutex m_lock;
    lum::CondVar m_wanted;
    lum::CondVar m_served;
    // Copies asked for and copies finished, counted: a copy that started before
    // a request serves an earlier one only.
    uint64_t m_requests GUARDED_BY(m_lock) { 0 };
    uint64_t m_finished GUARDED_BY(m_lock) { 0 };
    int m_copies GUARDED_BY(m_lock) { 0 };
    bool m_stop GUARDED_BY(m_lock) { false };
    HANDLE m_thread { nullptr };
    // The committer's own: the log's size at the last notice, and the size at
    // which it asks for the next copy. A copy running beside the commits
    // rarely finds all of the log copied, and the log grows on; asking again
    // at every commit copied small stretches of it, a page written in several
    // of them once for each.
    int m_lastPages { 0 };
    int m_nextRequest { 0 };
};
