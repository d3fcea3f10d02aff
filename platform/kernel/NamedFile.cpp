#include "kernel/NamedFile.h"

#include "kernel/KernelObject.h"
#include "kernel_handles.h"
#include "kernel_sync.h"
#include "checked_mutex.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lum::kernel {
namespace {

// Names longer than this are shortened and made unique by a hash of the whole name.
constexpr size_t kLongestFileName = 200;

bool IsPlain(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

// A folder we may trust: ours, a real directory, closed to others.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0077) == 0;
}

// prefix + text, every byte outside [A-Za-z0-9._-] escaped as %XX: one safe
// file name for any text. Over-long ones are shortened and made unique by a
// hash of the whole text.
std::string SafeFileName(const char* prefix, const char* text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string file = prefix;
    for (const char* p = text; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (IsPlain(c)) {
            file += static_cast<char>(c);
        } else {
            file += '%';
            file += hex[c >> 4];
            file += hex[c & 15];
        }
    }
    if (file.size() > kLongestFileName) {
        uint64_t hash = 14695981039346656037ull; // FNV-1a
        for (const char* p = text; *p; ++p)
            hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
        char suffix[24];
        snprintf(suffix, sizeof suffix, "~%016llx", static_cast<unsigned long long>(hash));
        file = file.substr(0, kLongestFileName - 17) + suffix;
    }
    return file;
}

// LUM_OBJECTS names the namespace of the process's named objects; unset or
// empty, the user's own, which all the user's programs share. "per-process"
// gives the first process that reads it a namespace of its own, which the
// processes it starts inherit: tests running side by side never wait on each
// other's mutexes or see each other's events, while a test and the programs
// it starts still share theirs.
constexpr const char* kNamespaceVariable = "LUM_OBJECTS";

// Replaces "per-process" by a name of the process's own. The random part
// keeps a namespace from passing to a later process that is given the same id
// while children of the first still run.
bool ChooseNamespace()
{
    const char* name = std::getenv(kNamespaceVariable);
    if (!name || std::strcmp(name, "per-process") != 0)
        return false;
    uint32_t salt = 0;
    if (getrandom(&salt, sizeof salt, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof salt)) {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        salt = static_cast<uint32_t>(now.tv_nsec) ^ static_cast<uint32_t>(now.tv_sec);
    }
    char chosen[48];
    snprintf(chosen, sizeof chosen, "p%d-%08x", static_cast<int>(getpid()), salt);
    setenv(kNamespaceVariable, chosen, 1);
    return true;
}

// The namespace's name, or null for the user's own.
const char* ObjectNamespace()
{
    static const bool chosen = ChooseNamespace();
    (void)chosen;
    const char* name = std::getenv(kNamespaceVariable);
    return name && *name ? name : nullptr;
}

// Chosen before main, while the process has one thread, so that setenv is
// safe and every process this one starts inherits the name. (Whatever asks
// earlier in start-up makes the choice then.)
[[maybe_unused]] const bool g_namespaceChosen = ObjectNamespace() != nullptr;

std::string UsersFolder()
{
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return std::string(runtime) + "/lumarchive-objects";
    // Without a runtime folder, a per-user folder in /tmp; it must be ours
    // and private, or another user could plant or read the objects.
    return "/tmp/lumarchive-objects-" + std::to_string(getuid());
}

// The namespace's folder inside the user's ("ns-" never names an object's
// file nor the guard), or the user's folder itself.
std::string WantedFolder()
{
    const char* name = ObjectNamespace();
    if (!name)
        return UsersFolder();
    return UsersFolder() + "/" + SafeFileName("ns-", name);
}

std::string MakeFolder()
{
    // Each level ours and private: a namespace inside a folder that another
    // user planted would be theirs to read and replace.
    const std::string users = UsersFolder();
    if (mkdir(users.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!IsPrivateFolder(users))
        return {};
    const std::string folder = WantedFolder();
    if (folder == users)
        return folder;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!IsPrivateFolder(folder))
        return {};
    return folder;
}

// Closes the fd on every path out.
struct Fd {
    int fd { -1 };
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    int release()
    {
        int result = fd;
        fd = -1;
        return result;
    }
};

// The object files this process has open, by descriptor. Objects still open
// when the process exits (kept for its whole life) leave with it, like the
// ones closed before. Never destroyed: the exit handler runs after static
// destructors may have run.
lum::Mutex& OpenFilesLock()
{
    static auto* lock = new lum::Mutex;
    return *lock;
}

std::map<int, std::string>& OpenFiles() REQUIRES(OpenFilesLock())
{
    static auto* files = new std::map<int, std::string>;
    return *files;
}

// Under the guard of the file's folder: unlinks the object file when no other
// process holds it. Our own lock on fd is gone afterwards.
void UnlinkWhenUnheld(int fd, const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return;
    Fd guard { open((path.substr(0, slash) + "/guard").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW) };
    if (guard.fd < 0)
        return;
    while (flock(guard.fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return;
    }
    // An exclusive lock granted now proves that no other process holds the object.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat mine {};
    struct stat named {};
    if (fstat(fd, &mine) == 0 && lstat(path.c_str(), &named) == 0 && mine.st_dev == named.st_dev
        && mine.st_ino == named.st_ino)
        unlink(path.c_str());
}

void UnlinkOpenFilesAtExit()
{
    lum::MutexLock guard(OpenFilesLock());
    for (const auto& [fd, path] : OpenFiles())
        UnlinkWhenUnheld(fd, path);
}

void RememberOpenFile(int fd, const std::string& path)
{
    static const bool registered = [] { return std::atexit(UnlinkOpenFilesAtExit) == 0; }();
    (void)registered;
    lum::MutexLock guard(OpenFilesLock());
    OpenFiles()[fd] = path;
}

} // namespace

std::string NamedObjectFolder()
{
    static const std::string folder = MakeFolder();
    return folder;
}

std::string NamedObjectPath(const char* name)
{
    return NamedObjectFolder() + "/" + SafeFileName("o-", name); // never "." or "..", never hidden
}

lum::Mutex& NamedRegistryMutex()
{
    static lum::Mutex* mutex = new lum::Mutex;
    return *mutex;
}

namespace {
std::map<std::string, std::weak_ptr<KernelObject>>& Registry() REQUIRES(NamedRegistryMutex())
{
    static auto* registry = new std::map<std::string, std::weak_ptr<KernelObject>>;
    return *registry;
}
} // namespace

std::shared_ptr<KernelObject> FindNamedObject(const std::string& name)
{
    auto found = Registry().find(name);
    if (found == Registry().end())
        return nullptr;
    auto object = found->second.lock();
    if (!object)
        Registry().erase(found);
    return object;
}

void RememberNamedObject(const std::string& name, const std::shared_ptr<KernelObject>& object)
{
    Registry()[name] = object;
}

bool OpenNamedFile(const char* name, bool create, const std::function<bool(int fd)>& initialise, NamedFile& out)
{
    if (NamedObjectFolder().empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::string path = NamedObjectPath(name);
    std::string guardPath = NamedObjectFolder() + "/guard";
    // The guard is made once, exclusively; never opened through a link.
    Fd guard { open(guardPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW) };
    if (guard.fd < 0 && errno == ENOENT) {
        guard.fd = open(guardPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (guard.fd < 0 && errno == EEXIST)
            guard.fd = open(guardPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    }
    if (guard.fd < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    while (flock(guard.fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            SetLastErrorFromErrno(errno);
            return false;
        }
    }

    Fd file { open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW) };
    if (file.fd >= 0) {
        if (flock(file.fd, LOCK_EX | LOCK_NB) == 0) {
            // Nobody holds it: a leftover of processes that ended.
            unlink(path.c_str());
            close(file.release());
        } else {
            // Only shared locks are held outside the guard, so this does not block.
            flock(file.fd, LOCK_SH);
            out.fd = file.release();
            out.created = false;
            out.path = path;
            RememberOpenFile(out.fd, path);
            return true;
        }
    } else if (errno != ENOENT) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    if (!create) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    file.fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file.fd < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    if (!initialise(file.fd)) {
        DWORD error = GetLastError();
        unlink(path.c_str());
        SetLastError(error);
        return false;
    }
    flock(file.fd, LOCK_SH);
    out.fd = file.release();
    out.created = true;
    out.path = path;
    RememberOpenFile(out.fd, path);
    return true;
}

void CloseNamedFile(int fd, const std::string& path)
{
    if (fd < 0)
        return;
    {
        lum::MutexLock guard(OpenFilesLock());
        OpenFiles().erase(fd);
    }
    UnlinkWhenUnheld(fd, path);
    flock(fd, LOCK_UN);
    close(fd);
}

} // namespace lum::kernel

const char* lum::UnusableNamedObjectFolder()
{
    if (!kernel::NamedObjectFolder().empty())
        return nullptr;
    static const std::string wanted = kernel::WantedFolder();
    return wanted.c_str();
}
