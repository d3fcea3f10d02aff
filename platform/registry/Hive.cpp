#include "registry/Hive.h"

#include "registry.h"
#include "registry/HiveFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace lum::registry {
namespace {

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

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, std::string& bytes)
{
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

// The cross-process writer lock: flock on "<hive>.lock", released on close.
class FileLock {
public:
    ~FileLock()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Acquire(const std::string& hivePath)
    {
        const std::string path = hivePath + ".lock";
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return errno;
        while (flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int err = errno;
                close(m_fd);
                m_fd = -1;
                return err;
            }
        }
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

} // namespace

Hive::Hive(std::string path, Kind kind)
    : m_path(std::move(path))
    , m_kind(kind)
{
}

Hive::~Hive()
{
    if (m_fd >= 0)
        close(m_fd);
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

void Hive::Forget()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_id = FileId();
    m_root = HiveKey();
    m_loaded = false;
}

LONG Hive::Refresh(bool lockHeld)
{
    // A file replaced under us between the stat and the open is simply read on
    // the next round; a few rounds always settle.
    for (int round = 0; round < 8; ++round) {
        struct stat st;
        if (stat(m_path.c_str(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                return ErrorOf(errno);
            if (m_loaded && !m_id.exists)
                return ERROR_SUCCESS;
            Forget();
            m_loaded = true;
            m_damagedInPlace = false;
            return ERROR_SUCCESS;
        }
        if (m_loaded && m_id == IdOf(st))
            return ERROR_SUCCESS;

        const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            return ErrorOf(errno);
        }
        struct stat opened;
        std::string bytes;
        if (fstat(fd, &opened) != 0 || !ReadAll(fd, bytes)) {
            const int err = errno;
            close(fd);
            return ErrorOf(err);
        }
        HiveKey root;
        std::string reason;
        const bool parsed = ParseHive(bytes, root, reason);
        if (!parsed && !S_ISREG(opened.st_mode))
            reason = "it is not a regular file";
        Forget();
        m_fd = fd;
        m_id = IdOf(opened);
        m_loaded = true;
        if (parsed) {
            m_root = std::move(root);
            m_damagedInPlace = false;
            return ERROR_SUCCESS;
        }
        const LONG status = SetAside(m_id, reason, lockHeld);
        if (status != ERROR_RETRY)
            return status;
    }
    return ERROR_REGISTRY_IO_FAILED;
}

// Moves the damaged file to "<hive>.damaged-N" (the first free N), under the
// writer lock so that only the file that was read is moved, never a good one
// that another process has just written in its place. Answers ERROR_RETRY when
// the file has already been replaced.
LONG Hive::SetAside(const FileId& damaged, const std::string& reason, bool lockHeld)
{
    FileLock lock;
    int lockError = lockHeld ? 0 : lock.Acquire(m_path);
    struct stat st;
    if (stat(m_path.c_str(), &st) != 0 || !(IdOf(st) == damaged)) {
        Forget();
        return ERROR_RETRY;
    }
    std::string aside;
    int moveError = lockError;
    if (moveError == 0) {
        for (int n = 1; n < 10000; ++n) {
            const std::string candidate = m_path + ".damaged-" + std::to_string(n);
            struct stat existing;
            if (lstat(candidate.c_str(), &existing) == 0)
                continue;
            if (rename(m_path.c_str(), candidate.c_str()) == 0)
                aside = candidate;
            else
                moveError = errno;
            break;
        }
        if (aside.empty() && moveError == 0)
            moveError = EEXIST;
    }

    const char* what = m_kind == Kind::User ? "settings file" : "machine settings file";
    if (!aside.empty()) {
        Forget();
        m_loaded = true; // the file is gone: the hive is empty
        m_damagedInPlace = false;
        m_recoveryMessage = std::string("The ") + what + " \"" + m_path + "\" was damaged (" + reason
            + "). It was moved to \"" + aside + "\" and the program continues with default settings.";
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

LONG Hive::Read(const std::function<LONG(const HiveKey&)>& fn)
{
    std::lock_guard guard(m_mutex);
    const LONG status = Refresh(false);
    if (status != ERROR_SUCCESS)
        return status;
    return fn(m_root);
}

LONG Hive::Modify(const std::function<LONG(HiveKey&, bool& changed)>& fn)
{
    std::lock_guard guard(m_mutex);
    if (!IsWritable())
        return ERROR_ACCESS_DENIED;
    if (!MakeFolders(Folder(m_path), m_kind == Kind::User ? 0700 : 0755))
        return ErrorOf(errno);
    FileLock lock;
    if (const int err = lock.Acquire(m_path))
        return ErrorOf(err);
    LONG status = Refresh(true);
    if (status != ERROR_SUCCESS)
        return status;
    if (m_damagedInPlace) {
        // Try once more to move the damaged file before anything replaces it.
        status = SetAside(m_id, "still unreadable", true);
        if (m_damagedInPlace)
            return ERROR_REGISTRY_IO_FAILED;
        if (status != ERROR_REGISTRY_RECOVERED && (status = Refresh(true)) != ERROR_SUCCESS)
            return status;
    }
    bool changed = false;
    status = fn(m_root, changed);
    if (changed) {
        const LONG saved = Save();
        if (saved != ERROR_SUCCESS) {
            // The tree holds a change the file lacks: read the file again next time.
            Forget();
            return saved;
        }
    }
    return status;
}

LONG Hive::Save()
{
    const std::string bytes = SerializeHive(m_root);
    const std::string temp = m_path + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, m_kind == Kind::User ? 0600 : 0644);
    if (fd < 0)
        return ErrorOf(errno);
    struct stat st;
    if (!WriteAll(fd, bytes) || fsync(fd) != 0 || rename(temp.c_str(), m_path.c_str()) != 0 || fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        unlink(temp.c_str());
        return ErrorOf(err);
    }
    if (m_fd >= 0)
        close(m_fd);
    m_fd = fd;
    m_id = IdOf(st);
    m_loaded = true;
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
    std::lock_guard guard(m_mutex);
    const int fd = open(Folder(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ERROR_SUCCESS : ErrorOf(errno);
    const bool ok = fsync(fd) == 0;
    const int err = errno;
    close(fd);
    return ok ? ERROR_SUCCESS : ErrorOf(err);
}

bool Hive::RecoveryMessage(std::string& message)
{
    std::lock_guard guard(m_mutex);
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
    // Hives live as long as the process: open key handles point at them.
    static std::mutex lock;
    static auto* hives = new std::map<std::string, std::unique_ptr<Hive>>;
    std::lock_guard guard(lock);
    auto& hive = (*hives)[path];
    if (!hive)
        hive = std::make_unique<Hive>(path, kind);
    return hive.get();
}

} // namespace lum::registry
