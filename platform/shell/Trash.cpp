#include "shell/Trash.h"
#include "shell/UserFolders.h"

#include "kernel_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool MakeFolder(const std::string& path, mode_t mode)
{
    if (::mkdir(path.c_str(), mode) == 0)
        return true;
    struct stat st {};
    return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeTrashFolders(const std::string& trash)
{
    return MakeFolder(trash, 0700) && MakeFolder(trash + "/files", 0700) && MakeFolder(trash + "/info", 0700);
}

// A trash folder of a volume holds the user's deleted photos where others
// could plant it first: it is used only when it is a folder itself (not a
// link), the user's, and closed to everyone else; made so when missing.
// Null when it may be used, else why not.
const char* PrivateTrashProblem(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        ::chmod(path.c_str(), 0700); // whatever the umask left
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "it cannot be made";
    if (S_ISLNK(st.st_mode))
        return "it is a link";
    if (!S_ISDIR(st.st_mode))
        return "it is not a folder";
    if (st.st_uid != ::geteuid())
        return "it belongs to another user";
    if ((st.st_mode & 0777) != 0700)
        return "others may open it";
    return nullptr;
}

// The trash folder of a volume for this user: the volume's shared ".Trash"
// (its administrator's, taken only with its sticky bit, so that no user may
// remove another's folder, and never through a link) with the user's own
// folder in it, else the user's ".Trash-<uid>" at the top. Empty, with the
// reason in words, when neither may be used.
std::string VolumeTrash(const std::string& top, std::string& problem)
{
    const std::string base = top == "/" ? "" : top;
    const std::string uid = std::to_string(::getuid());
    struct stat shared {};
    if (::lstat((base + "/.Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const std::string mine = base + "/.Trash/" + uid;
        if (!PrivateTrashProblem(mine) && MakeTrashFolders(mine))
            return mine;
    }
    const std::string own = base + "/.Trash-" + uid;
    const char* why = PrivateTrashProblem(own);
    if (!why && !MakeTrashFolders(own))
        why = "its folders cannot be made";
    if (!why)
        return own;
    problem = "The trash folder \"" + own + "\" may not be used: " + why + ".";
    return {};
}

// Percent-encodes every byte but the unreserved ones and '/', as the trash
// info format wants for its Path key.
std::string EncodePath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == '~' || c == '/')
            out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string AbsolutePath(const std::string& path)
{
    char full[4096];
    if (GetFullPathName(path.c_str(), sizeof full, full, nullptr) == 0)
        return path;
    std::string s = full;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool WriteInfo(int fd, const std::string& encodedPath)
{
    char date[32];
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string text = "[Trash Info]\nPath=" + encodedPath + "\nDeletionDate=" + date + "\n";
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

constexpr size_t kRecordSuffix = sizeof ".trashinfo" - 1;
constexpr size_t kLongestTrashName = NAME_MAX - kRecordSuffix;
constexpr size_t kLongestExtension = 16;

// The text cut to at most `limit` bytes, never inside a character of several.
std::string CutName(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Reserves a name in the trash by creating its info file exclusively, then
// moves the item in under that name. 0, or the errno of the failure.
int MoveInto(const std::string& trash, const std::string& path, const std::string& infoPath)
{
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.size() - dot > kLongestExtension)
        dot = std::string::npos; // a dot far back is no extension to keep
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    for (int n = 1; n < 10000; ++n) {
        // The record's name is the item's with ".trashinfo" after it, and
        // must fit: a longer name is kept under a shorter one (the record
        // still names the whole path to put it back to).
        const std::string number = n == 1 ? "" : "." + std::to_string(n);
        const std::string candidate = n == 1 && name.size() <= kLongestTrashName
            ? name
            : CutName(stem, kLongestTrashName - number.size() - ext.size()) + number + ext;
        const std::string info = trash + "/info/" + candidate + ".trashinfo";
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        const bool written = WriteInfo(fd, EncodePath(infoPath));
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(info.c_str());
            return writeError ? writeError : EIO;
        }
        const std::string target = trash + "/files/" + candidate;
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0) { // a leftover without its record: another name
            ::unlink(info.c_str());
            continue;
        }
        if (::rename(path.c_str(), target.c_str()) == 0)
            return 0;
        const int renameError = errno;
        ::unlink(info.c_str());
        return renameError;
    }
    return EEXIST;
}

}

namespace lum::shell {

std::string HomeTrash() { return lum::shell::UserFolders::DataHome() + "/Trash"; }

bool MoveToTrash(const std::string& pathIn, std::string* problem, int* error)
{
    int ignored = 0;
    int& failure = error ? *error : ignored;
    failure = 0;
    const std::string path = AbsolutePath(pathIn);
    struct stat item {};
    if (path == "/") {
        failure = EPERM;
        return false;
    }
    if (::lstat(path.c_str(), &item) != 0) {
        failure = errno;
        return false;
    }

    const std::string home = HomeTrash();
    MakeFolder(lum::shell::UserFolders::DataHome(), 0700);
    struct stat homeStat {};
    if (MakeTrashFolders(home) && ::stat(home.c_str(), &homeStat) == 0 && homeStat.st_dev == item.st_dev)
        return (failure = MoveInto(home, path, path)) == 0;

    // Another volume (a memory card, a second disk): its own trash at its top.
    char mount[4096];
    if (!GetVolumePathName(path.c_str(), mount, sizeof mount)) {
        failure = ENOENT;
        return false;
    }
    std::string top = mount;
    while (top.size() > 1 && top.back() == '/')
        top.pop_back();
    std::string refusal;
    const std::string trash = VolumeTrash(top, refusal);
    if (trash.empty()) {
        if (problem)
            *problem = refusal;
        failure = EACCES;
        return false;
    }
    // Paths in a volume's trash are relative to the volume's top.
    const std::string relative = top == "/" ? path.substr(1) : path.substr(top.size() + 1);
    return (failure = MoveInto(trash, path, relative)) == 0;
}

} // namespace lum::shell
