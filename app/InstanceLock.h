// The running instance of the program that owns a photo library: it holds an
// exclusive lock on "<library>-instance" beside the library for as long as it
// runs, with its process id and its session in the file. The single-instance mutex and the
// window registry live in the runtime folder, which two logins of one user
// (or a start with another runtime folder) do not share: without this lock both
// would open the same library, settings and caches and write them at once.
// The other programs of the suite, which share the library by design, never
// take it.
#pragma once

#include "wintypes.h"

#include <string>

class InstanceLock {
public:
    enum class Result {
        Taken, // this process runs on the library now
        HeldByAnother, // another instance runs on it
        Unavailable, // the lock file cannot be made or locked (the start goes on without it)
    };

    InstanceLock() = default;
    ~InstanceLock() { Release(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // The lock file of the library at `libraryPath`.
    static std::string PathFor(const std::string& libraryPath);

    // Takes the lock without waiting and writes this process's id and session into it.
    Result Take(const std::string& lockPath);
    void Release();
    bool Held() const { return m_fd >= 0; }

    struct Owner {
        DWORD processId { 0 }; // 0: nobody holds the lock, or its holder is not known yet
        std::string session;
    };
    // The holder of the lock at `lockPath`, as it wrote itself in (looked for
    // a little while when the lock was just taken and nothing written yet).
    static Owner Holder(const std::string& lockPath);

    // Where this process's named objects and windows live: two processes of
    // one session see each other's windows. (The runtime folder and the
    // namespaces of objects and windows within it.)
    static std::string ThisSession();

private:
    int m_fd { -1 };
};
