/*
 * Turns Linux metadata into Windows attributes and times, and writes back the two parts that a
 * mode and a stat cannot hold: a chosen creation time and the FAT attribute bits. Callers pass a
 * FileRef together with a stat they have already taken; the descriptor wins over the path wherever
 * both could serve. What the stat lacks is asked of the file itself, and a question the filesystem
 * cannot answer falls back to a plainer source instead of failing. Nothing is cached, so each call
 * sees the file as it is then.
 */
#include "kernel/FileInfo.h"

#include "kernel/FileTimeConvert.h"
#include "kernel_files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace lum::kernel {
namespace {

// A descriptor for the ioctl calls, opened from the path when none is given.
class ScopedFd {
public:
    explicit ScopedFd(FileRef file)
    {
        if (file.fd >= 0) {
            m_fd = file.fd;
        } else if (file.path) {
            m_fd = ::open(file.path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            // Only a descriptor opened here is closed again; one that came with the FileRef stays
            // the caller's.
            m_owned = m_fd >= 0;
        }
    }
    ~ScopedFd()
    {
        if (m_owned)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd { -1 };
    bool m_owned { false };
};

// O_PATH descriptors answer no attribute calls; the /proc link of the
// descriptor still names the file.
std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

ssize_t GetAttribute(FileRef file, void* value, size_t size)
{
    if (file.fd >= 0) {
        ssize_t n = fgetxattr(file.fd, kCreationTimeAttribute, value, size);
        // Only EBADF, the answer to an O_PATH descriptor, is worth a second try by name; other
        // errors would come back the same.
        if (n < 0 && errno == EBADF)
            n = getxattr(ProcPath(file.fd).c_str(), kCreationTimeAttribute, value, size);
        return n;
    }
    return file.path ? getxattr(file.path, kCreationTimeAttribute, value, size) : -1;
}

} // namespace

FILETIME CreationTimeOf(FileRef file, const struct stat& st)
{
    unsigned char bytes[8];
    // Just a value of exactly 8 bytes counts: a shorter one gives a smaller count and a longer one
    // fails with ERANGE, and both fall through to the birth time.
    if (GetAttribute(file, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes)) {
        uint64_t value = 0;
        // From the top byte down, so that bytes[0] ends lowest: 02 01 followed by six zeros gives
        // 0x0102.
        for (int i = 7; i >= 0; --i)
            value = (value << 8) | bytes[i];
        return U64ToFileTime(value);
    }
    struct statx sx {};
    int rc = file.fd >= 0 ? statx(file.fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx)
                          : statx(AT_FDCWD, file.path ? file.path : "", 0, STATX_BTIME, &sx);
    // The call can succeed without a birth time; the mask tells whether the filesystem supplied
    // one.
    if (rc == 0 && (sx.stx_mask & STATX_BTIME)) {
        timespec ts {};
        ts.tv_sec = sx.stx_btime.tv_sec;
        ts.tv_nsec = sx.stx_btime.tv_nsec;
        return TimespecToFileTime(ts);
    }
    return TimespecToFileTime(st.st_mtim);
}

bool StoreCreationTime(FileRef file, const FILETIME& creation)
{
    unsigned char bytes[8];
    uint64_t value = FileTimeToU64(creation);
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    if (file.fd >= 0) {
        if (fsetxattr(file.fd, kCreationTimeAttribute, bytes, sizeof bytes, 0) == 0)
            return true;
        // errno is left as the failed call set it, since SetFileTime reads it to tell an
        // unsupporting filesystem from a real error.
        if (errno != EBADF)
            return false;
        return setxattr(ProcPath(file.fd).c_str(), kCreationTimeAttribute, bytes, sizeof bytes, 0) == 0;
    }
    return file.path && setxattr(file.path, kCreationTimeAttribute, bytes, sizeof bytes, 0) == 0;
}

bool IsOnFatVolume(FileRef file)
{
    struct statfs sf {};
    int rc = file.fd >= 0 ? fstatfs(file.fd, &sf) : file.path ? statfs(file.path, &sf) : -1;
    return rc == 0 && sf.f_type == MSDOS_SUPER_MAGIC;
}

bool GetFatAttributes(FileRef file, DWORD& attributes)
{
    if (!IsOnFatVolume(file))
        return false;
    ScopedFd fd(file);
    __u32 value = 0;
    if (fd.get() < 0 || ioctl(fd.get(), FAT_IOCTL_GET_ATTRIBUTES, &value) != 0)
        return false;
    attributes = value;
    return true;
}

bool SetFatAttributes(FileRef file, DWORD attributes)
{
    ScopedFd fd(file);
    // Other bits, such as the directory bit, are dropped before the call.
    __u32 value = attributes & (ATTR_RO | ATTR_HIDDEN | ATTR_SYS | ATTR_ARCH);
    return fd.get() >= 0 && ioctl(fd.get(), FAT_IOCTL_SET_ATTRIBUTES, &value) == 0;
}

mode_t NewFileMode()
{
    // The kernel tells the umask in the process's status (since Linux 4.7).
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        // Lines that do not begin with the label convert nothing, so the scan goes on; a umask of
        // 022 is read as octal and gives 0666 & ~022 = 0644.
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(0666 & ~mask);
    }
    return 0644;
}

DWORD AttributesOf(FileRef file, const struct stat& st)
{
    DWORD attributes = 0;
    DWORD fat = 0;
    // The read-only and directory bits are left out of the FAT byte because the mode decides both
    // below.
    if (GetFatAttributes(file, fat))
        attributes = fat & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    else if (S_ISREG(st.st_mode))
        attributes = FILE_ATTRIBUTE_ARCHIVE; // what a file written on Windows carries
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (!S_ISREG(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DEVICE;
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        attributes |= FILE_ATTRIBUTE_READONLY;
    // Reached with zero only by a writable regular file on FAT whose hidden, system and archive
    // bits are all clear.
    return attributes ? attributes : DWORD(FILE_ATTRIBUTE_NORMAL);
}

FileTimes TimesOf(FileRef file, const struct stat& st)
{
    FileTimes times;
    times.creation = CreationTimeOf(file, st);
    times.lastAccess = TimespecToFileTime(st.st_atim);
    times.lastWrite = TimespecToFileTime(st.st_mtim);
    return times;
}

} // namespace lum::kernel
