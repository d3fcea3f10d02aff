#include "env/Leftovers.h"

#include "env/ReplaceFile.h"

#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lum {

namespace {

bool AllOf(std::string_view text, int (*test)(int))
{
    for (const char c : text)
        if (!test(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// "<something><mark>XXXXXX" with six letters or digits, as mkstemp makes them.
bool EndsWithRandomMark(std::string_view name, std::string_view mark)
{
    constexpr size_t kRandom = 6;
    if (name.size() < mark.size() + kRandom)
        return false;
    const std::string_view random = name.substr(name.size() - kRandom);
    return name.substr(name.size() - kRandom - mark.size(), mark.size()) == mark && AllOf(random, std::isalnum);
}

// Nothing, or "." and one to five letters or digits.
bool IsExtensionOrNothing(std::string_view rest)
{
    return rest.empty()
        || (rest.size() >= 2 && rest.size() <= 6 && rest[0] == '.' && AllOf(rest.substr(1), std::isalnum));
}

// The image converter's "$%08x%02d$" and the destination's extension.
bool IsConverterTemporary(std::string_view name)
{
    if (name.size() < 12 || name[0] != '$' || !AllOf(name.substr(1, 8), std::isxdigit))
        return false;
    const size_t close = name.find('$', 9);
    if (close == std::string_view::npos || close < 11 || close > 13)
        return false;
    return AllOf(name.substr(9, close - 9), std::isdigit) && IsExtensionOrNothing(name.substr(close + 1));
}

// ".~<process id>-<name>".
bool IsProcessTemporary(std::string_view name)
{
    if (name.size() < 5 || name.substr(0, 2) != ".~")
        return false;
    const size_t dash = name.find('-', 2);
    return dash != std::string_view::npos && dash > 2 && dash + 1 < name.size()
        && AllOf(name.substr(2, dash - 2), std::isdigit);
}

// ".<stem>.saving<n><extension>".
bool IsSavingTemporary(std::string_view name)
{
    constexpr std::string_view kSaving = ".saving";
    if (name.size() < 2 || name[0] != '.')
        return false;
    for (size_t at = name.find(kSaving, 2); at != std::string_view::npos; at = name.find(kSaving, at + 1)) {
        size_t end = at + kSaving.size();
        const size_t digits = end;
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])))
            ++end;
        if (end > digits && end - digits <= 4 && IsExtensionOrNothing(name.substr(end)))
            return true;
    }
    return false;
}

class Sweep {
public:
    int Removed() const { return m_removed; }

    // A folder named by the caller may be a link (a pictures folder kept on
    // another disk); the folders found below it are entered only when they
    // are folders themselves.
    void Folder(int parent, const char* name, int depth, bool named)
    {
        const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (named ? 0 : O_NOFOLLOW));
        if (fd < 0)
            return;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !m_seen.insert({ st.st_dev, st.st_ino }).second) {
            ::close(fd);
            return;
        }
        DIR* folder = ::fdopendir(fd);
        if (!folder) {
            ::close(fd);
            return;
        }
        std::vector<std::string> below;
        while (dirent* entry = ::readdir(folder)) {
            const std::string_view entryName = entry->d_name;
            if (entryName == "." || entryName == "..")
                continue;
            if (IsLeftoverTemporaryName(entryName))
                RemoveIfLeftover(fd, entry->d_name);
            else if (depth > 0 && (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN))
                below.emplace_back(entryName);
        }
        for (const std::string& sub : below)
            Folder(fd, sub.c_str(), depth - 1, false);
        ::closedir(folder);
    }

private:
    void RemoveIfLeftover(int folder, const char* name)
    {
        struct stat st {};
        if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            return;
        // Only this user's: in a folder several users share, another user's
        // file of such a name is theirs (their program's work or a photo so
        // named), not this start's to remove.
        if (st.st_uid != ::geteuid())
            return;
        const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        // A writer holds its temporary's lock until the temporary is renamed
        // or removed: a held one is another process's work in progress.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(folder, name, 0) == 0)
            ++m_removed;
        ::close(fd);
    }

    std::set<std::pair<dev_t, ino_t>> m_seen;
    int m_removed { 0 };
};

} // namespace

bool IsLeftoverTemporaryName(std::string_view name)
{
    constexpr std::string_view kScanned = ".lumscan";
    const bool scanned = name.size() > kScanned.size() && name.substr(name.size() - kScanned.size()) == kScanned;
    return EndsWithRandomMark(name, kTemporaryMark) || EndsWithRandomMark(name, ".lumcopy-") || scanned
        || IsConverterTemporary(name) || IsProcessTemporary(name) || IsSavingTemporary(name);
}

int RemoveLeftoverTemporaries(const std::vector<std::string>& folders, int depth)
{
    Sweep sweep;
    for (const std::string& folder : folders)
        if (!folder.empty())
            sweep.Folder(AT_FDCWD, folder.c_str(), depth, true);
    return sweep.Removed();
}

} // namespace lum
