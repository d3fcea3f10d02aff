#include "registry/Hive.h"

#include "checked_mutex.h"
#include "kernel_files.h"
#include "kernel_read.h"
#include "kernel/FileSpace.h"
#include "registry.h"
#include "registry/HiveFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

namespace lum::registry {
namespace {

// The journal is folded into the hive file once it is as large as the hive
// file, and never while it is smaller than this: on average a change then
// costs the same whatever the hive's size.
constexpr uint64_t kSmallestCompaction = 256 * 1024;
// The lock file holds the change counter in its first 8 bytes.
constexpr off_t kLockFileSize = 4096;

LONG ErrorOf(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

std::string Folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Creates the folder and its missing parents.
bool MakeFolders(const std::string& folder, mode_t mode)
{
    if (folder.empty() || folder == "/" || folder == ".")
        return true;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (!MakeFolders(Folder(folder), mode))
        return false;
    return mkdir(folder.c_str(), mode) == 0 || errno == EEXIST;
}

bool SyncFolder(const std::string& path)
{
    const int fd = open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// Moves `from` to the first free "<to>-N"; answers the new name, or "" with
// errno set. Nothing at a taken name is ever replaced, a link included.
std::string MoveToFreeName(const std::string& from, const std::string& to)
{
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = to + "-" + std::to_string(n);
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // A filesystem that cannot rename without replacing: a hard link
        // fails on a taken name in the same way.
        if (link(from.c_str(), candidate.c_str()) == 0) {
            unlink(from.c_str());
            return candidate;
        }
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// The cross-process writer lock: flock on the hive's lock file, held until
// destruction.
class FileLock {
public:
    ~FileLock()
    {
        if (m_fd >= 0)
            flock(m_fd, LOCK_UN);
    }
    int Acquire(int fd)
    {
        while (flock(fd, LOCK_EX) != 0)
            if (errno != EINTR)
                return errno;
        m_fd = fd;
        return 0;
    }

private:
    int m_fd { -1 };
};

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = getenv(name);
    return value && *value ? std::string(value) : fallback;
}

std::string UserHivePath()
{
    const char* home = getenv("HOME");
    const std::string config = EnvOr("XDG_CONFIG_HOME", std::string(home ? home : "") + "/.config");
    return config + "/lumarchive/registry.json";
}

std::string MachineHivePath()
{
    if (const char* path = getenv("LUM_MACHINE_REGISTRY"); path && *path)
        return path;
    // Installed beside the executable, like the resource library.
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "machine-registry.json";
    exe[n] = 0;
    return Folder(exe) + "/machine-registry.json";
}

// Hives live as long as the process: open key handles point at them.
struct Hives {
    lum::Mutex lock;
    std::map<std::string, std::unique_ptr<Hive>> byPath GUARDED_BY(lock);
};

Hives& AllHives()
{
    static auto* hives = new Hives;
    return *hives;
}

void CompactAllAtExit()
{
    Hives& hives = AllHives();
    // A thread stopped by the exit may hold the lock: no waiting for it.
    if (!hives.lock.TryLock())
        return;
    for (auto& [path, hive] : hives.byPath)
        hive->CompactAtExit();
    hives.lock.Unlock();
}

} // namespace

Hive::Hive(std::string path, Kind kind)
    : m_path(std::move(path))
    , m_journalPath(m_path + ".journal")
    , m_lockPath(m_path + ".lock")
    , m_tempPath(m_path + ".tmp")
    , m_kind(kind)
{
}

Hive::~Hive()
{
    Forget();
    if (m_counter)
        munmap(m_counter, kLockFileSize);
    if (m_lockFd >= 0)
        close(m_lockFd);
}

Hive::FileId Hive::IdOf(const struct stat& st)
{
    FileId id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

// What is at the path now (no file: exists false, error 0); error is set only
// when the path cannot be looked at.
Hive::FileId Hive::IdOfPath(const std::string& path, int& error)
{
    error = 0;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0)
        return IdOf(st);
    if (errno != ENOENT && errno != ENOTDIR)
        error = errno;
    return FileId();
}

void Hive::ForgetJournal()
{
    if (m_journalFd >= 0)
        close(m_journalFd);
    m_journalFd = -1;
    m_journalId = FileId();
    m_journalMatches = false;
    m_journalEnd = 0;
    m_journalCut = false;
    m_journalDamaged = false;
}

void Hive::Forget()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_id = FileId();
    m_size = 0;
    m_hash = 0;
    m_root = HiveKey();
    m_loaded = false;
    ForgetJournal();
}

// Opens the lock file (creating it when asked) and maps its counter; 0 or
// the errno of the failure. Only a plain file of the user (or, for the
// machine's hive, of the administrator) serves: never one another user could
// hold or cut short.
int Hive::OpenLock(bool create)
{
    if (m_lockFd < 0) {
        const bool writable = IsWritable();
        int fd = open(m_lockPath.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && create) {
            fd = open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      m_kind == Kind::User ? 0600 : 0644);
            if (fd < 0 && errno == EEXIST)
                fd = open(m_lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0)
            return errno;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_uid != geteuid() && st.st_uid != 0)) {
            close(fd);
            return EACCES;
        }
        if (st.st_size < kLockFileSize && writable)
            (void)ftruncate(fd, kLockFileSize); // never shortens: two processes may both try
        m_lockFd = fd;
    }
    struct stat st;
    if (!m_counter && fstat(m_lockFd, &st) == 0 && st.st_size >= kLockFileSize) {
        const bool writable = IsWritable();
        void* view = mmap(nullptr, kLockFileSize, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, m_lockFd, 0);
        if (view != MAP_FAILED) {
            m_counter = static_cast<uint64_t*>(view);
            m_counterWritable = writable;
        }
    }
    return 0;
}

uint64_t Hive::Counter() const
{
    return m_counter ? std::atomic_ref<uint64_t>(*m_counter).load(std::memory_order_acquire) : 0;
}

// After a change is in the files, and with the flock held: readers see the
// counter move and look at the journal.
void Hive::BumpCounter()
{
    if (m_counter && m_counterWritable) {
        m_seenCounter = std::atomic_ref<uint64_t>(*m_counter).fetch_add(1, std::memory_order_acq_rel) + 1;
        return;
    }
    // Unmapped here (the mapping failed) but perhaps mapped elsewhere: the
    // same bytes through the file reach the others' mappings.
    uint64_t value = 0;
    if (m_lockFd >= 0 && pread(m_lockFd, &value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) {
        ++value;
        (void)pwrite(m_lockFd, &value, sizeof value, 0);
    }
}

// The user's settings folder must be the user's alone, or another local user
// could plant links in it or settings of their choosing.
LONG Hive::CheckFolder(bool create)
{
    if (!create && (m_folderChecked || m_kind == Kind::Machine))
        return ERROR_SUCCESS;
    const std::string folder = Folder(m_path);
    if (m_kind == Kind::Machine)
        return MakeFolders(folder, 0755) ? ERROR_SUCCESS : ErrorOf(errno);
    if (create && !CreatePrivateFolder(folder.c_str()))
        return ErrorOf(errno);
    if (m_folderChecked)
        return ERROR_SUCCESS;
    struct stat st;
    if (!create && stat(folder.c_str(), &st) != 0)
        return ERROR_SUCCESS; // nothing there to read yet
    if (const char* problem = PrivateFolderProblem(folder.c_str())) {
        m_recoveryMessage = "The settings folder \"" + folder + "\" cannot be used safely: " + problem
            + ". The program goes on with default settings and saves none until the folder belongs to you and"
              " no one else may write to it.";
        return ERROR_ACCESS_DENIED;
    }
    m_folderChecked = true;
    return ERROR_SUCCESS;
}

LONG Hive::Refresh(bool lockHeld)
{
    if (const LONG status = CheckFolder(false); status != ERROR_SUCCESS)
        return status;
    // A file replaced under us between the stat and the open is simply read
    // on the next round; a few rounds always settle.
    for (int round = 0; round < 8; ++round) {
        int error = 0;
        const FileId now = IdOfPath(m_path, error);
        if (error)
            return ErrorOf(error);
        if (m_loaded && now == m_id) {
            if (JournalUnchanged())
                return lockHeld ? SettleJournal() : ERROR_SUCCESS;
            const LONG status = CatchUp(lockHeld);
            if (status != ERROR_RETRY)
                return status;
        }
        const LONG status = Load(lockHeld);
        if (status != ERROR_RETRY)
            return status;
    }
    return ERROR_REGISTRY_IO_FAILED;
}

bool Hive::JournalUnchanged()
{
    if (m_counter)
        return Counter() == m_seenCounter;
    // No counter (a read-only folder without a lock file): the journal's own
    // size and times tell.
    int error = 0;
    return IdOfPath(m_journalPath, error) == m_journalId && !error;
}

// The hive file is the one the tree came from: reads what the journal gained.
LONG Hive::CatchUp(bool lockHeld)
{
    const uint64_t counter = Counter();
    int error = 0;
    const FileId now = IdOfPath(m_journalPath, error);
    if (error)
        return ErrorOf(error);
    if (now.SameFile(m_journalId)) {
        if (m_journalMatches)
            if (const LONG status = ReadRecords(lockHeld); status != ERROR_SUCCESS)
                return status;
        m_journalId = now;
    } else {
        // The tree holds records of a journal that is gone: read both again.
        if (m_journalMatches)
            return ERROR_RETRY;
        ForgetJournal();
        if (now.exists)
            if (const int fd = OpenJournalFile(); fd >= 0)
                if (const LONG status = OpenJournal(fd, lockHeld); status != ERROR_SUCCESS)
                    return status;
    }
    m_seenCounter = counter;
    return ERROR_SUCCESS;
}

int Hive::OpenJournalFile() const
{
    int fd = open(m_journalPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = open(m_journalPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    return fd;
}

// With the flock held, and the tree up to date: bytes after the last record
// read are no write in progress but a killed writer's last record, or damage.
LONG Hive::SettleJournal()
{
    struct stat st;
    if (m_journalFd < 0 || !m_journalMatches || fstat(m_journalFd, &st) != 0
        || static_cast<uint64_t>(st.st_size) <= m_journalEnd)
        return ERROR_SUCCESS;
    return ReadRecords(true);
}

// Reads the hive file and its journal afresh.
LONG Hive::Load(bool lockHeld)
{
    // Readers too map the counter (making the lock file where they may), or
    // every read would look at the journal's path.
    (void)OpenLock(IsWritable());
    const uint64_t counter = Counter();
    // The journal first (see Hive.h).
    const int journal = OpenJournalFile();
    const int fd = open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno != ELOOP) {
        const int err = errno;
        if (journal >= 0)
            close(journal);
        if (err != ENOENT && err != ENOTDIR)
            return ErrorOf(err);
        Forget();
        m_loaded = true;
        m_damagedInPlace = false;
        m_newerInPlace = false;
        m_seenCounter = counter;
        // A journal without its file follows nothing; the next writer removes it.
        return journal >= 0 ? OpenJournal(journal, lockHeld) : ERROR_SUCCESS;
    }
    struct stat opened {};
    std::string bytes;
    std::string reason;
    HiveKey root;
    bool parsed = false;
    bool newer = false;
    if (fd < 0) {
        reason = "it is a symbolic link, not a regular file";
        lstat(m_path.c_str(), &opened);
    } else if (fstat(fd, &opened) != 0 || (S_ISREG(opened.st_mode) && !lum::ReadFileToEnd(fd, bytes))) {
        const int err = errno;
        close(fd);
        if (journal >= 0)
            close(journal);
        return ErrorOf(err);
    } else if (!S_ISREG(opened.st_mode)) {
        reason = "it is not a regular file";
    } else {
        parsed = ParseHive(bytes, root, reason, &newer);
    }
    Forget();
    m_fd = fd;
    m_id = IdOf(opened);
    m_loaded = true;
    m_seenCounter = counter;
    if (!parsed) {
        if (journal >= 0)
            close(journal);
        if (newer)
            return KeepNewer();
        return SetAside(m_id, reason, lockHeld);
    }
    m_root = std::move(root);
    m_size = bytes.size();
    m_hash = HashBytes(bytes);
    m_damagedInPlace = false;
    m_newerInPlace = false;
    return journal >= 0 ? OpenJournal(journal, lockHeld) : ERROR_SUCCESS;
}

// Takes the journal's descriptor; applies its records when it follows the
// hive file the tree came from.
LONG Hive::OpenJournal(int fd, bool lockHeld)
{
    ForgetJournal();
    m_journalFd = fd;
    struct stat st;
    if (fstat(fd, &st) == 0)
        m_journalId = IdOf(st);
    char header[kJournalHeaderSize];
    ssize_t n;
    while ((n = pread(fd, header, sizeof header, 0)) < 0 && errno == EINTR) { }
    if (n < 0)
        return ErrorOf(errno);
    switch (CheckJournalHeader(std::string_view(header, static_cast<size_t>(n)), m_size, m_hash)) {
    case JournalHeaderState::Matches:
        if (!m_id.exists)
            break;
        m_journalMatches = true;
        m_journalEnd = kJournalHeaderSize;
        return ReadRecords(lockHeld);
    case JournalHeaderState::Damaged:
        // A journal appears whole, by rename: a bad header is never a write
        // in progress.
        m_journalDamaged = m_id.exists;
        break;
    default: // another file's, or cut short by a power loss: the next writer replaces it
        break;
    }
    return ERROR_SUCCESS;
}

// Applies the records the journal gained since m_journalEnd.
LONG Hive::ReadRecords(bool lockHeld)
{
    std::string bytes;
    if (!lum::ReadFileToEnd(m_journalFd, bytes, static_cast<LONGLONG>(m_journalEnd)))
        return ErrorOf(errno);
    const std::string_view all(bytes);
    size_t at = 0;
    RecordState state = RecordState::Complete;
    while (at < all.size()) {
        HiveChange change;
        size_t used = 0;
        state = DecodeRecord(all.substr(at), change, used);
        if (state != RecordState::Complete)
            break;
        bool changed = false;
        if (ApplyChange(m_root, change, changed) != ERROR_SUCCESS) {
            state = RecordState::Damaged; // a record that does not fit what precedes it
            break;
        }
        at += used;
    }
    m_journalEnd += at;
    if (at < all.size() && lockHeld) {
        // No one writes while we hold the flock: what is left is the last
        // record of a writer killed while writing it (or zeros a power loss
        // left), to be cut off, or damage.
        if (state == RecordState::Incomplete || all.substr(at).find_first_not_of('\0') == std::string_view::npos)
            m_journalCut = true;
        else
            m_journalDamaged = true;
    }
    return ERROR_SUCCESS;
}

// Moves the damaged file to "<hive>.damaged-N" (the first free N), and its
// journal to "<hive>.journal.damaged-N", under the writer lock so that only
// the file that was read is moved, never a good one that another process has
// just written in its place. Answers ERROR_RETRY when the file has already
// been replaced.
LONG Hive::SetAside(const FileId& damaged, const std::string& reason, bool lockHeld)
{
    FileLock lock;
    int lockError = 0;
    if (!lockHeld) {
        lockError = OpenLock(IsWritable());
        if (lockError == 0)
            lockError = lock.Acquire(m_lockFd);
    }
    int error = 0;
    if (!(IdOfPath(m_path, error) == damaged)) {
        Forget();
        return ERROR_RETRY;
    }
    std::string aside;
    std::string journalAside;
    int moveError = lockError;
    if (moveError == 0) {
        aside = MoveToFreeName(m_path, m_path + ".damaged");
        if (aside.empty())
            moveError = errno;
        else if (IdOfPath(m_journalPath, error).exists)
            journalAside = MoveToFreeName(m_journalPath, m_journalPath + ".damaged");
    }

    const char* what = m_kind == Kind::User ? "settings file" : "machine settings file";
    if (!aside.empty()) {
        Forget();
        m_loaded = true; // the file is gone: the hive is empty
        m_damagedInPlace = false;
        m_newerInPlace = false;
        m_recoveryMessage = std::string("The ") + what + " \"" + m_path + "\" was damaged (" + reason
            + "). It was moved to \"" + aside + "\"";
        if (!journalAside.empty())
            m_recoveryMessage += ", with its latest changes in \"" + journalAside + "\",";
        m_recoveryMessage += " and the program continues with default settings.";
    } else {
        // Keep the descriptor so that the damaged file is recognised, not re-read.
        m_root = HiveKey();
        m_damagedInPlace = true;
        m_recoveryMessage = std::string("The ") + what + " \"" + m_path + "\" is damaged (" + reason
            + ") and could not be moved aside (" + std::strerror(moveError)
            + "). The program continues with default settings and does not change that file.";
    }
    return ERROR_REGISTRY_RECOVERED;
}

// A later version's file: read as empty, written never (the descriptor stays,
// so that the same file is recognised and not read again).
LONG Hive::KeepNewer()
{
    m_root = HiveKey();
    m_damagedInPlace = true;
    m_newerInPlace = true;
    const char* what = m_kind == Kind::User ? "settings file" : "machine settings file";
    m_recoveryMessage = std::string("The ") + what + " \"" + m_path
        + "\" was written by a newer version of the program. The program continues with default settings and does"
          " not change that file.";
    return ERROR_REGISTRY_RECOVERED;
}

LONG Hive::Read(const std::function<LONG(const HiveKey&)>& fn)
{
    lum::MutexLock guard(m_mutex);
    const LONG status = Refresh(false);
    if (status != ERROR_SUCCESS)
        return status;
    return fn(m_root);
}

LONG Hive::Modify(const HiveChange& change, bool* changed)
{
    lum::MutexLock guard(m_mutex);
    if (!IsWritable())
        return ERROR_ACCESS_DENIED;
    LONG status = CheckFolder(true);
    if (status != ERROR_SUCCESS)
        return status;
    FileLock lock;
    if (int err = OpenLock(true); err || (err = lock.Acquire(m_lockFd)))
        return ErrorOf(err);
    if ((status = Refresh(true)) != ERROR_SUCCESS)
        return status;
    if (m_newerInPlace)
        return ERROR_ACCESS_DENIED;
    if (m_damagedInPlace) {
        // Try once more to move the damaged file before anything replaces it.
        status = SetAside(m_id, "still unreadable", true);
        if (m_damagedInPlace)
            return ERROR_REGISTRY_IO_FAILED;
        if (status != ERROR_REGISTRY_RECOVERED && (status = Refresh(true)) != ERROR_SUCCESS)
            return status;
    }
    bool didChange = false;
    status = ApplyChange(m_root, change, didChange);
    if (changed)
        *changed = didChange;
    if (didChange) {
        const LONG saved = Record(change);
        if (saved != ERROR_SUCCESS) {
            // The tree holds a change the files lack: read them again next time.
            Forget();
            return saved;
        }
    }
    return status;
}

LONG Hive::Record(const HiveChange& change)
{
    if (m_journalDamaged) {
        if (const LONG status = SetAsideJournal(); status != ERROR_SUCCESS)
            return status;
        return Compact();
    }
    if (!m_id.exists)
        return Compact(); // a new hive starts as a file
    const std::string record = EncodeRecord(change);
    if (m_journalEnd + record.size() > std::max<uint64_t>(kSmallestCompaction, m_size))
        return Compact();
    if (!m_journalMatches) {
        if (const LONG status = CreateJournal(); status != ERROR_SUCCESS)
            return status;
    } else if (m_journalCut) {
        if (ftruncate(m_journalFd, static_cast<off_t>(m_journalEnd)) != 0)
            return ErrorOf(errno);
        m_journalCut = false;
    }
    if (!lum::kernel::WriteAllAt(m_journalFd, record.data(), record.size(), static_cast<off_t>(m_journalEnd))) {
        // Leave no part of the record (a full disk writes some of it).
        const int err = errno;
        (void)ftruncate(m_journalFd, static_cast<off_t>(m_journalEnd));
        return ErrorOf(err);
    }
    m_journalEnd += record.size();
    struct stat st;
    if (fstat(m_journalFd, &st) == 0)
        m_journalId = IdOf(st);
    BumpCounter();
    if (!m_wroteRecords) {
        m_wroteRecords = true;
        static std::once_flag registered;
        std::call_once(registered, [] { std::atexit(CompactAllAtExit); });
    }
    return ERROR_SUCCESS;
}

// A temporary file of the writer holding the flock: whatever has the name (a
// file a killed writer left, or a link someone planted) is removed first, and
// the file is made anew, never through a link.
int Hive::CreateTemp(int& error)
{
    const mode_t mode = m_kind == Kind::User ? 0600 : 0644;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = open(m_tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST || unlink(m_tempPath.c_str()) != 0)
            break;
    }
    error = errno;
    return -1;
}

// Writes the tree as a new hive file and removes the journal, whose records it
// now holds.
LONG Hive::Compact()
{
    const std::string bytes = SerializeHive(m_root);
    int error = 0;
    const int fd = CreateTemp(error);
    if (fd < 0)
        return ErrorOf(error);
    struct stat st;
    if (!lum::kernel::WriteAllAt(fd, bytes.data(), bytes.size(), 0) || fsync(fd) != 0 || rename(m_tempPath.c_str(), m_path.c_str()) != 0
        || fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        unlink(m_tempPath.c_str());
        return ErrorOf(err);
    }
    // The journal goes only once the new file's name is on the disk, so that
    // a power loss never leaves the old file without its journal.
    SyncFolder(m_path);
    unlink(m_journalPath.c_str());
    if (m_fd >= 0)
        close(m_fd);
    m_fd = fd;
    m_id = IdOf(st);
    m_size = bytes.size();
    m_hash = HashBytes(bytes);
    m_loaded = true;
    ForgetJournal();
    BumpCounter();
    return ERROR_SUCCESS;
}

// Starts a journal for the hive file the tree came from, in place of any
// journal of another file.
LONG Hive::CreateJournal()
{
    int error = 0;
    const int fd = CreateTemp(error);
    if (fd < 0)
        return ErrorOf(error);
    const std::string header = JournalHeader(m_size, m_hash);
    struct stat st;
    if (!lum::kernel::WriteAllAt(fd, header.data(), header.size(), 0) || rename(m_tempPath.c_str(), m_journalPath.c_str()) != 0 || fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        unlink(m_tempPath.c_str());
        return ErrorOf(err);
    }
    ForgetJournal();
    m_journalFd = fd;
    m_journalId = IdOf(st);
    m_journalMatches = true;
    m_journalEnd = header.size();
    return ERROR_SUCCESS;
}

LONG Hive::SetAsideJournal()
{
    const uint64_t goodEnd = m_journalMatches ? m_journalEnd : 0;
    const std::string aside = MoveToFreeName(m_journalPath, m_journalPath + ".damaged");
    if (aside.empty())
        return ErrorOf(errno);
    m_recoveryMessage = "The journal of recent settings changes \"" + m_journalPath + "\" was damaged after byte "
        + std::to_string(goodEnd) + ". The changes before it were kept; the file was moved to \"" + aside + "\".";
    ForgetJournal();
    return ERROR_SUCCESS;
}

bool Hive::IsWritable() const
{
    if (m_kind == Kind::User)
        return true;
    if (access(m_path.c_str(), F_OK) == 0)
        return access(m_path.c_str(), W_OK) == 0 && access(Folder(m_path).c_str(), W_OK) == 0;
    // No file yet: writable when its folder is, or could be made.
    std::string folder = Folder(m_path);
    while (access(folder.c_str(), F_OK) != 0 && folder != "/" && folder != ".")
        folder = Folder(folder);
    return access(folder.c_str(), W_OK) == 0;
}

LONG Hive::Flush()
{
    lum::MutexLock guard(m_mutex);
    struct stat st;
    if (!IsWritable() || stat(Folder(m_path).c_str(), &st) != 0)
        return ERROR_SUCCESS; // nothing of this process to flush
    FileLock lock;
    if (int err = OpenLock(true); err || (err = lock.Acquire(m_lockFd)))
        return ErrorOf(err);
    if (const LONG status = Refresh(true); status != ERROR_SUCCESS)
        return status;
    if (m_journalId.exists && !m_damagedInPlace) {
        if (m_journalDamaged)
            if (const LONG status = SetAsideJournal(); status != ERROR_SUCCESS)
                return status;
        return Compact();
    }
    return SyncFolder(m_path) ? ERROR_SUCCESS : ErrorOf(errno);
}

void Hive::CompactAtExit()
{
    // A thread stopped by the exit may hold the lock: no waiting for it.
    if (!m_mutex.TryLock())
        return;
    if (m_wroteRecords) {
        m_wroteRecords = false;
        FileLock lock;
        if (OpenLock(true) == 0 && lock.Acquire(m_lockFd) == 0 && Refresh(true) == ERROR_SUCCESS
            && m_journalId.exists && !m_damagedInPlace && (!m_journalDamaged || SetAsideJournal() == ERROR_SUCCESS))
            Compact();
    }
    m_mutex.Unlock();
}

bool Hive::RecoveryMessage(std::string& message)
{
    lum::MutexLock guard(m_mutex);
    (void)Refresh(false);
    message = m_recoveryMessage;
    return !message.empty();
}

Hive* HiveOf(HKEY root)
{
    Hive::Kind kind;
    std::string path;
    if (root == HKEY_CURRENT_USER) {
        kind = Hive::Kind::User;
        path = UserHivePath();
    } else if (root == HKEY_LOCAL_MACHINE) {
        kind = Hive::Kind::Machine;
        path = MachineHivePath();
    } else {
        return nullptr;
    }
    Hives& hives = AllHives();
    lum::MutexLock guard(hives.lock);
    auto& hive = hives.byPath[path];
    if (!hive)
        hive = std::make_unique<Hive>(path, kind);
    return hive.get();
}

} // namespace lum::registry
