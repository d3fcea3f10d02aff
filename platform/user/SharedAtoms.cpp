// Registered names shared by every process of the user: a small text file in
// the user's runtime folder, one "number name" line per name, read and
// appended under an exclusive file lock. A name's number never changes while
// the file lives (the runtime folder is emptied at log-out).
#include "user/SharedAtoms.h"

#include "kernel_handles.h"
#include "user.h"
#include "checked_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace lum::user {

namespace {

constexpr UINT kFirst = 0xC000;
constexpr UINT kLast = 0xFFFF;

std::string FoldCase(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string TablePath()
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    std::string base;
    if (dir && *dir) {
        base = dir;
    } else {
        base = "/tmp/lumarchive-" + std::to_string(getuid());
        mkdir(base.c_str(), 0700);
        struct stat st {};
        // Never use a folder another user planted under our name.
        if (lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
            return {};
    }
    return base + "/lumarchive-atoms";
}

struct Cache {
    lum::Mutex lock;
    std::map<std::string, UINT> byName GUARDED_BY(lock);
    std::map<UINT, std::string> byAtom GUARDED_BY(lock);
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

// Reads every line of the open table into the cache (call with the cache lock held).
void Load(int fd, Cache& cache) REQUIRES(cache.lock)
{
    std::string content;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        content.append(buffer, static_cast<size_t>(n));
    }
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        size_t space = line.find(' ');
        if (space == std::string::npos)
            continue; // an incomplete last line of a writer that died
        char* end = nullptr;
        unsigned long atom = std::strtoul(line.c_str(), &end, 16);
        if (end != line.c_str() + space || atom < kFirst || atom > kLast)
            continue;
        std::string name = line.substr(space + 1);
        cache.byName.emplace(FoldCase(name), static_cast<UINT>(atom));
        cache.byAtom.emplace(static_cast<UINT>(atom), name);
    }
}

} // namespace

UINT RegisterSharedAtom(const char* name)
{
    if (!name || !*name)
        return 0;
    std::string key = FoldCase(name);
    if (key.find('\n') != std::string::npos)
        return 0;
    auto& cache = TheCache();
    lum::MutexLock guard(cache.lock);
    if (auto it = cache.byName.find(key); it != cache.byName.end())
        return it->second;
    std::string path = TablePath();
    if (path.empty())
        return 0;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return 0;
    UINT atom = 0;
    if (flock(fd, LOCK_EX) == 0) {
        Load(fd, cache);
        if (auto it = cache.byName.find(key); it != cache.byName.end()) {
            atom = it->second;
        } else {
            UINT next = kFirst;
            while (next <= kLast && cache.byAtom.count(next))
                ++next;
            if (next <= kLast) {
                char prefix[16];
                std::snprintf(prefix, sizeof prefix, "%04X ", next);
                std::string line = prefix + std::string(name) + "\n";
                off_t end = lseek(fd, 0, SEEK_END);
                if (write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
                    atom = next;
                    cache.byName.emplace(key, atom);
                    cache.byAtom.emplace(atom, name);
                } else if (end >= 0) {
                    if (ftruncate(fd, end) != 0) { /* the partial line is skipped by readers */ }
                }
            }
        }
        flock(fd, LOCK_UN);
    }
    close(fd);
    return atom;
}

std::string SharedAtomName(UINT atom)
{
    auto& cache = TheCache();
    lum::MutexLock guard(cache.lock);
    if (auto it = cache.byAtom.find(atom); it != cache.byAtom.end())
        return it->second;
    std::string path = TablePath();
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    if (flock(fd, LOCK_SH) == 0) {
        Load(fd, cache);
        flock(fd, LOCK_UN);
    }
    close(fd);
    auto it = cache.byAtom.find(atom);
    return it == cache.byAtom.end() ? std::string {} : it->second;
}

} // namespace lum::user

UINT RegisterWindowMessage(LPCSTR name)
{
    UINT atom = lum::user::RegisterSharedAtom(name);
    if (!atom)
        SetLastError(name && *name ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    return atom;
}
