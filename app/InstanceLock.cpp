#include "app/InstanceLock.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// How long a start waits for a holder that has just taken the lock to write
// its id: the two steps follow each other at once.
constexpr int kIdLooks = 20;
constexpr useconds_t kIdPauseUs = 10000;
// The most of the file that is read: an id and a session.
constexpr size_t kLongestOwner = 8192;

} // namespace

std::string InstanceLock::PathFor(const std::string& libraryPath) { return libraryPath + "-instance"; }

std::string InstanceLock::ThisSession()
{
    std::string session;
    for (const char* name : { "XDG_RUNTIME_DIR", "LUM_OBJECTS", "LUM_DESKTOP" }) {
        const char* value = std::getenv(name);
        session += value ? value : "";
        session += '|';
    }
    return session;
}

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
    const std::string owner = std::to_string(::getpid()) + "\n" + ThisSession() + "\n";
    if (::ftruncate(fd, 0) != 0
        || ::pwrite(fd, owner.data(), owner.size(), 0) != static_cast<ssize_t>(owner.size())) {
        // Held all the same: the lock, not the id, keeps a second instance off
        // (which then only cannot hand its line over). A part of the text is
        // never read as one: it lacks its last line's end.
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

InstanceLock::Owner InstanceLock::Holder(const std::string& lockPath)
{
    for (int look = 0; look < kIdLooks; ++look) {
        if (look > 0)
            ::usleep(kIdPauseUs);
        const int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return {};
        char text[kLongestOwner + 1] = {};
        const ssize_t length = ::pread(fd, text, kLongestOwner, 0);
        ::close(fd);
        if (length <= 0)
            continue; // taken, nothing written yet
        const std::string written(text, static_cast<size_t>(length));
        const size_t idEnd = written.find('\n');
        if (idEnd == std::string::npos || written.back() != '\n')
            continue;
        char* end = nullptr;
        const long id = std::strtol(written.c_str(), &end, 10);
        if (end != written.c_str() + idEnd || id <= 0)
            continue;
        // An id left by an instance that was killed, read before the new
        // holder wrote its own.
        if (::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH)
            continue;
        return { static_cast<DWORD>(id), written.substr(idEnd + 1, written.size() - idEnd - 2) };
    }
    return {};
}
