#include "env/ReplaceFile.h"

#include "env/KillPoint.h"

#include "duzo_image.h"
#include "duzo_system.h"
#include "kernel.h"
#include "kernel_handles.h"
#include "winerror.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lum {

namespace {

constexpr size_t kRandomPart = 6; // mkostemp's "XXXXXX"

// "<folder>/<name>.lumtmp-XXXXXX"; a name too long to take the mark is cut,
// never inside a character, so that the temporary stays on the target's
// folder (and file system) whatever the photo is called.
std::string TemporaryPattern(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = target.substr(nameStart);
    const size_t room = NAME_MAX - kTemporaryMark.size() - kRandomPart;
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return target.substr(0, nameStart) + name + std::string(kTemporaryMark) + std::string(kRandomPart, 'X');
}

// A photo's creation time is shown (the viewer's and the file information),
// sorted by and kept in the library: the file written over keeps the time the
// photo had, as an overwrite in place would. A file system that cannot keep
// it apart from its own leaves the new file's.
void KeepCreationTime(const std::string& target, int fd)
{
    WIN32_FILE_ATTRIBUTE_DATA old {};
    if (!GetFileAttributesEx(target.c_str(), GetFileExInfoStandard, &old))
        return;
    // Through the descriptor: the temporary's name may lead elsewhere by now.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    HANDLE handle = CreateFile(self.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    (void)SetFileTime(handle, &old.ftCreationTime, nullptr, nullptr);
    CloseHandle(handle);
}

// A link is followed only as the system itself follows one (its protection of
// links in shared folders): one of the user's own, or one in a folder that is
// not open to everybody with the sticky bit, or one of that folder's owner.
// In a folder shared by all users, another user may plant a link under the
// name a new photo is to take; followed, the photo would take the place of
// whatever file of this user the link leads to.
bool MayFollowLink(const std::string& link, const struct stat& named)
{
    if (named.st_uid == ::geteuid())
        return true;
    const size_t slash = link.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : link.substr(0, slash);
    struct stat holder {};
    if (::stat(folder.c_str(), &holder) != 0)
        return false;
    const bool sharedByAll = (holder.st_mode & S_ISVTX) && (holder.st_mode & S_IWOTH);
    return !sharedByAll || holder.st_uid == named.st_uid;
}

} // namespace

void NoteWriteFailure(int error) { SetLastError(WriteFailureCause(error)); }

unsigned WriteFailureCause(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EIO:
    case ENODEV:
    case ENXIO: return ERROR_WRITE_FAULT;
    default: return ERROR_SUCCESS;
    }
}

unsigned NewFileMode()
{
    // The umask is read, never set: setting it to learn it would change it
    // for a moment for every thread of the process.
    unsigned mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = static_cast<unsigned>(std::strtoul(line + 6, nullptr, 8)) & 0777;
                break;
            }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

ReplacementFile::ReplacementFile(std::string target)
    : m_target(std::move(target)), m_stream(std::make_unique<TStreamFile>())
{
    if (m_target.empty() || m_target.back() == '/')
        return;
    // A photo reached through a link (a folder of favourites) is written
    // where the link leads: renamed over the link, the new picture would
    // take the link's place as a copy and leave the photo as it was.
    struct stat named {};
    if (::lstat(m_target.c_str(), &named) == 0 && S_ISLNK(named.st_mode) && MayFollowLink(m_target, named)) {
        struct stat led {};
        char* resolved = ::realpath(m_target.c_str(), nullptr);
        if (resolved && ::stat(resolved, &led) == 0 && S_ISREG(led.st_mode))
            m_target = resolved;
        std::free(resolved);
    }
    std::string pattern = TemporaryPattern(m_target);
    // mkostemp creates exclusively (O_EXCL): a link or file planted under the
    // name is never opened, and the name is not known before it is taken.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        NoteWriteFailure(errno);
        return;
    }
    // Held while the temporary is ours: the removal of leftovers at a start
    // passes over a temporary another running process is still writing.
    ::flock(fd, LOCK_EX | LOCK_NB);
    m_fd = fd;
    m_path = std::move(pattern);
    m_stream->Attach(m_fd);
}

ReplacementFile::~ReplacementFile() { Discard(); }

TStream& ReplacementFile::Stream() { return *m_stream; }

bool ReplacementFile::CopyFrom(const char* source)
{
    if (m_fd < 0 || !source)
        return false;
    // Only a regular file is read: a pipe named like a photo would block.
    const int in = ::open(source, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(m_fd, 0) == 0
        && ::lseek(m_fd, 0, SEEK_SET) == 0;
    std::vector<char> buffer(ok ? 1 << 20 : 0);
    errno = 0;
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = m_stream->Write(buffer.data(), n) == n;
    }
    const int error = errno;
    ::close(in);
    if (!ok)
        NoteWriteFailure(error);
    return ok;
}

bool ReplacementFile::Commit() { return Publish(true); }

bool ReplacementFile::CommitNew() { return Publish(false); }

bool ReplacementFile::Publish(bool replace)
{
    if (m_fd < 0)
        return false;
    // The name must still be the file made here: in a folder others may write
    // to, it could have been swapped for a link since.
    errno = 0;
    struct stat made {}, named {};
    bool ok = ::fstat(m_fd, &made) == 0 && ::lstat(m_path.c_str(), &named) == 0 && made.st_dev == named.st_dev
        && made.st_ino == named.st_ino;
    if (ok) {
        struct stat old {};
        mode_t mode = NewFileMode();
        const bool replacing = replace && ::stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
        if (replacing
            && (!(old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))
                || ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0)) {
            // A photo made read-only, or one this user may not write (another
            // user's in a folder both may write to), stays, as a write to it
            // would be refused: the rename would replace it whatever its own
            // protection, and make the photo this user's.
            errno = EACCES;
            ok = false;
        } else if (replacing) {
            mode = old.st_mode & 0777;
            // Before the owner may change: only the file's owner may give it a time.
            KeepCreationTime(m_target, m_fd);
            // Another user's photo in a shared folder stays theirs where the
            // system lets the user give it back; its group at least.
            if ((old.st_uid != made.st_uid || old.st_gid != made.st_gid) && ::fchown(m_fd, old.st_uid, old.st_gid) != 0)
                (void)::fchown(m_fd, static_cast<uid_t>(-1), old.st_gid);
        }
        ok = ok && ::fchmod(m_fd, mode) == 0 && ::fsync(m_fd) == 0;
    }
    if (ok)
        KillPoint("replace.complete");
    if (ok && replace) {
        ok = ::rename(m_path.c_str(), m_target.c_str()) == 0;
    } else if (ok) {
        // Whatever has the name meanwhile, a link included, stays; a file
        // system without the exclusive rename takes a second name for the file.
        ok = ::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, m_target.c_str(), RENAME_NOREPLACE) == 0;
        if (!ok && errno != EEXIST && ::link(m_path.c_str(), m_target.c_str()) == 0) {
            ::unlink(m_path.c_str());
            ok = true;
        }
    }
    if (ok)
        m_path.clear();
    else
        NoteWriteFailure(errno);
    const DWORD cause = GetLastError();
    Discard();
    SetLastError(cause);
    return ok;
}

void ReplacementFile::Discard()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that no removal of leftovers meets it.
    if (!m_path.empty())
        ::unlink(m_path.c_str());
    m_stream->Detach();
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool ReplaceWithPicture(const std::string& target, TImage& picture, const TImage* writer)
{
    std::unique_ptr<TImage> byExtension;
    if (!writer) {
        const int type = TImageGenerator::GetTypeByExtension(target.c_str(), -1);
        byExtension.reset(type > 0 ? TImageGenerator::CreateByType(type) : nullptr);
        writer = byExtension.get();
    }
    if (!writer || !picture.IsValid()) {
        SetLastError(ERROR_SUCCESS);
        return false;
    }
    ReplacementFile file(target);
    if (!file.IsOpen())
        return false;
    errno = 0;
    if (picture.SetImage(writer, &file.Stream(), 1) < 0) {
        NoteWriteFailure(errno);
        const DWORD cause = GetLastError();
        file.Discard();
        SetLastError(cause);
        return false;
    }
    return file.Commit();
}

} // namespace lum
