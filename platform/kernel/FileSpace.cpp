#include "kernel/FileSpace.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lum::kernel {

namespace {

bool WriteZeros(int fd, off_t from, off_t to)
{
    static const std::vector<char> zeros(1 << 16, 0);
    while (from < to) {
        const size_t chunk = static_cast<size_t>(std::min<off_t>(to - from, static_cast<off_t>(zeros.size())));
        if (!WriteAllAt(fd, zeros.data(), chunk, from))
            return false;
        from += static_cast<off_t>(chunk);
    }
    return true;
}

} // namespace

bool WriteAllAt(int fd, const void* data, size_t size, off_t offset)
{
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReserveFileSpace(int fd, off_t size)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    const off_t before = st.st_size;
    // Every block up to `size`, holes of a sparse file included; where that
    // cannot be done ahead, the part the file grows by.
    int error = posix_fallocate(fd, 0, size);
    if (error == 0)
        return true;
    if (error == EOPNOTSUPP || error == EINVAL) {
        if (WriteZeros(fd, before, size))
            return true;
        error = errno;
    }
    // Nothing of the attempt stays: a cut-off file is no smaller than before.
    if (ftruncate(fd, before) != 0) { /* the length was only ever grown */ }
    errno = error;
    return false;
}

} // namespace lum::kernel
