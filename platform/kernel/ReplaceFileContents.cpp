// Whole-file saves that a crash cannot leave half written.
#include "kernel_files.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lum {

bool ReplaceFileContents(const char* linkOrPath, const void* bytes, size_t size)
{
    // Replace the file a link points to, not the link.
    std::string path = linkOrPath;
    if (char* real = ::realpath(linkOrPath, nullptr)) {
        path = real;
        std::free(real);
    }
    // The temporary file sits beside the target because rename cannot move a file from one file
    // system to another.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file with mode 0600, so the mode of the file being replaced is copied
    // over, or 0644 is set for a new one.
    struct stat st {};
    ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    const char* data = static_cast<const char*>(bytes);
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // empty or partial file.
    ok = ok && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace lum
