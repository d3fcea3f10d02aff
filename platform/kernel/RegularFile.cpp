// Opening and reading a file that is to be read as a file: a photo, a list, a
// record.
#include "kernel_files.h"
#include "kernel_read.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int RefusalOf(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : ENODEV; }

} // namespace

int lum::OpenRegularFile(const char* path)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    // A device is never opened (opening some has effects of its own); a FIFO
    // or device put in the file's place after this look is opened without
    // waiting and refused by the descriptor's own type below.
    struct stat st {};
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = RefusalOf(st);
        return -1;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    const int error = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : RefusalOf(st);
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool lum::ReadFileToEnd(int fd, std::string& bytes, LONGLONG offset, size_t limit)
{
    bytes.clear();
    char buffer[65536];
    while (bytes.size() < limit) {
        const size_t want = std::min(sizeof buffer, limit - bytes.size());
        const ssize_t n = ::pread(fd, buffer, want, static_cast<off_t>(offset + static_cast<LONGLONG>(bytes.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

bool lum::ReadFileHead(int fd, std::string& bytes, size_t limit)
{
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    const bool read = ReadFileToEnd(fd, bytes, 0, limit);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_NORMAL);
    return read;
}

bool lum::ReadIntoFileCache(int fd, LONGLONG offset)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    if (offset >= st.st_size)
        return true;
    // The system reads the range in the background, nothing copied out; the
    // reader of the file waits only for pages still on their way.
    if (::readahead(fd, static_cast<off64_t>(offset), static_cast<size_t>(st.st_size - offset)) == 0)
        return true;
    // A file system without it: one large read after another, kept nowhere.
    ::posix_fadvise(fd, static_cast<off_t>(offset), 0, POSIX_FADV_SEQUENTIAL);
    constexpr size_t kChunk = 1 << 20;
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.get(), kChunk, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        offset += n;
    }
}
