#include "env/TempFiles.h"

#include "env/Mutex.h"
#include "env/PathFunctions.h"
#include "kernel_files.h"
#include "kernel_handles.h"
#include "kernel_system.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The subfolder name ("<base>/" once its folder is usable) is set once, under
// the flag, before any name is made.
lum::Mutex g_subfolderLock;
std::string g_subfolder GUARDED_BY(g_subfolderLock);
std::once_flag g_firstRequest;
std::atomic<DWORD> g_counter { 0 };

// Every process of the program holds a shared lock on a mark beside its names
// ("<prefix>.running") for as long as it runs. Processes of one program share
// the subfolder (two started side by side, a second start in another session):
// a purge at a first request deleted the files another one had just made and
// still used (the pictures of a page it reads, a list handed to a sibling
// program): the purge runs only when its process is the only one holding the
// mark.
lum::Mutex g_runningLock;
int g_runningFd GUARDED_BY(g_runningLock) = -1;

// Opens the mark of the names at `prefix` and holds it shared until the
// process ends (the descriptor is kept open on purpose); `alone` runs first
// when no other process holds it. Without a mark nothing is purged.
template <typename Alone> void HoldRunningMark(const std::string& prefix, Alone alone)
{
    const std::string path = prefix + ".running";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        alone();
    // From exclusive (while `alone` ran) or from none: another process holds
    // it exclusively only while it purges, so this waits no longer than that.
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) { }
    lum::MutexLock lock(g_runningLock);
    if (g_runningFd >= 0)
        ::close(g_runningFd);
    g_runningFd = fd;
}

std::string TempPath()
{
    char path[MAX_PATH];
    const DWORD length = GetTempPath(sizeof path, path);
    return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

std::string Subfolder()
{
    lum::MutexLock lock(g_subfolderLock);
    return g_subfolder;
}

// Deletes the files of earlier runs: the names that `prefix` (the temporary
// folder and the subfolder name) followed by "$??????$.*" gives, and no others.
// A caller that wanted a folder made one under such a name (the converted
// copies handed to another program or uploaded): a run killed before it
// removed the folder left it, with the copies in it, so it goes too, with what
// it holds; a link in it is removed, never followed.
void PurgeLeftovers(const std::string& prefix)
{
    const std::string folder = prefix.substr(0, prefix.rfind('/') + 1);
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile((prefix + "$??????$.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string path = folder + data.cFileName;
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            DeleteFile(path.c_str());
            continue;
        }
        std::error_code error;
        if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error)))
            std::filesystem::remove_all(path, error);
    } while (FindNextFile(find, &data));
    FindClose(find);
}

void FirstRequest(const std::string& temp)
{
    char self[MAX_PATH * 4];
    const DWORD length = GetModuleFileName(nullptr, self, sizeof self);
    const std::string base = length > 0 && length < sizeof self ? GetFileBaseName(self) : std::string("lumarchive");
    SetTempSubfolder(base.c_str());
    // The subfolder is the program's own: what matches the pattern there was
    // left by an earlier run. Without a usable subfolder the names lie in the
    // temporary folder itself, beside other programs' files, each beginning
    // with the base name: only those are the program's. While another process
    // of the program runs, they may be its files: they stay until a run finds
    // itself alone.
    const std::string prefix = temp + Subfolder();
    HoldRunningMark(prefix, [&prefix] { PurgeLeftovers(prefix); });
    // Two processes starting in the same millisecond still count apart.
    g_counter.store(GetTickCount() ^ (static_cast<DWORD>(::getpid()) << 12));
}

}

BOOL SetTempSubfolder(const char* baseName)
{
    if (!baseName)
        return FALSE;
    const std::string folder = TempPath() + baseName;
    lum::MutexLock lock(g_subfolderLock);
    g_subfolder = baseName;
    const DWORD attributes = GetFileAttributes(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        CreateDirectory(folder.c_str(), nullptr);
        SetFileAttributes(folder.c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
    g_subfolder += '/';
    return TRUE;
}

BOOL MakeTempFileNameBuf(const char* ext, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return FALSE;
    const std::string temp = TempPath();
    if (temp.empty())
        return FALSE;
    std::call_once(g_firstRequest, FirstRequest, temp);
    std::string suffix;
    if (ext && *ext)
        suffix = *ext == '.' ? ext : std::string(".") + ext;
    const std::string prefix = temp + Subfolder();
    bool recreated = false;
    for (int attempt = 0; attempt < 0x1000000; ++attempt) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%06x", g_counter.fetch_add(1) & 0xFFFFFF);
        const std::string name = prefix + "$" + digits + "$" + suffix;
        if (name.size() + 1 > size)
            return FALSE;
        // Creating the file is the test: no other thread or program can take
        // the name between the test and the use.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            std::memcpy(buffer, name.c_str(), name.size() + 1);
            return TRUE;
        }
        if (errno == ENOENT && !recreated) {
            // The cache was cleared under the running program: make the
            // folder again and go on.
            recreated = true;
            CreateDirectory(prefix.substr(0, prefix.rfind('/')).c_str(), nullptr);
            // The mark went with the folder: hold a new one, so that a
            // process starting now does not take this one's files for leftovers.
            HoldRunningMark(prefix, [] { });
            continue;
        }
        if (errno != EEXIST)
            return FALSE;
    }
    return FALSE;
}

BOOL MakeTempFileName(const char* ext, std::string& out)
{
    char buffer[MAX_PATH];
    if (!MakeTempFileNameBuf(ext, buffer, sizeof buffer))
        return FALSE;
    out = buffer;
    return TRUE;
}

BOOL IsInTempFolder(const char* path)
{
    if (!path)
        return FALSE;
    const std::string folder = TempPath() + Subfolder();
    return !folder.empty() && std::strncmp(path, folder.c_str(), folder.size()) == 0 ? TRUE : FALSE;
}

BOOL CopyFileExtension(const char* path, char* buffer, int size)
{
    if (size <= 0 || !buffer)
        return FALSE;
    buffer[0] = 0;
    if (!path)
        return FALSE;
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    if (!dot || !slash || dot < slash)
        return FALSE;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", dot + 1);
    return TRUE;
}

BOOL MakeTempFileInFolder(const char* folder, char* buffer)
{
    return folder && buffer && GetTempFileName(folder, "fw", 0, buffer) != 0 ? TRUE : FALSE;
}

BOOL MakeTempFileInTempPath(char* buffer)
{
    const std::string temp = TempPath();
    return !temp.empty() && buffer && GetTempFileName(temp.c_str(), "FW4", 0, buffer) != 0 ? TRUE : FALSE;
}
