#include "app/InstanceLock.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// How long a start waits for a holder that has just taken the lock to write
// its id: the two steps follow each other at once.
constexpr int kIdLooks = 20;
constexpr useconds_t kIdPauseUs = 10000;

} // namespace

std::string InstanceLock::PathFor(const std::string& libraryPath) { return libraryPath + "-instance"; }

InstanceLock::Result InstanceLock::Take(const std::string& lockPath)
{
    Release();
    // The data folder is the user's own and closed to others (checked before
    // the library is opened); a link planted at the name is not followed.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result::Unavailable;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Result::HeldByAnother : Result::Unavailable;
    }
    char id[32];
    const int length = std::snprintf(id, sizeof id, "%d\n", static_cast<int>(::getpid()));
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, id, static_cast<size_t>(length), 0) != length) {
        // Held all the same: the lock, not the id, keeps a second instance off
        // (which then only cannot hand its line over). A part of an id is
        // never read as one: it lacks its line's end.
    }
    m_fd = fd;
    return Result::Taken;
}

void InstanceLock::Release()
{
    if (m_fd < 0)
        return;
    // The id goes first, so that no start takes a process that no longer runs
    // the library for its owner.
    if (::ftruncate(m_fd, 0) != 0) {
        // Nothing more to do: the id of a process that ended is not taken for a holder.
    }
    ::close(m_fd); // lets the lock go
    m_fd = -1;
}

DWORD InstanceLock::Holder(const std::string& lockPath)
{
    for (int look = 0; look < kIdLooks; ++look) {
        if (look > 0)
            ::usleep(kIdPauseUs);
        const int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return 0;
        char text[32] = {};
        const ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
        ::close(fd);
        if (length <= 0)
            continue; // taken, its id not yet written
        char* end = nullptr;
        const long id = std::strtol(text, &end, 10);
        if (end == text || *end != '\n' || id <= 0)
            continue;
        // An id left by an instance that was killed, read before the new
        // holder wrote its own.
        if (::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH)
            continue;
        return static_cast<DWORD>(id);
    }
    return 0;
}
