// Folder listings with Windows wildcards.
#include "kernel/FileInfo.h"
#include "kernel/FileObject.h"

#include "kernel_files.h"
#include "kernel_handles.h"
#include "checked_mutex.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace lum::kernel;

namespace {

// The pattern is first rewritten as Windows does before matching: '?' becomes
// kAnyOrNone, '*' before a '.' becomes kStarToLastDot, and a '.' before '?',
// '*' or the end becomes kDotOrEnd. That is what lets "*.*" match a name
// without a dot and "PIC?????.*" match "PIC1.JPG".
constexpr char kAnyOrNone = '\x01';     // one character, or none before a dot or the end
constexpr char kStarToLastDot = '\x02'; // any characters up to the name's last dot
constexpr char kDotOrEnd = '\x03';      // a dot, or nothing at the end of the name

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Rewrite(const char* pattern)
{
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '?')
            out += kAnyOrNone;
        else if (*p == '*' && p[1] == '.')
            out += kStarToLastDot;
        else if (*p == '.' && (p[1] == '?' || p[1] == '*' || p[1] == '\0'))
            out += kDotOrEnd;
        else
            out += *p;
    }
    return out;
}

bool Match(const char* p, const char* n, const char* lastDot)
{
    for (; *p; ++p) {
        switch (*p) {
        case '*':
            for (const char* rest = n;; ++rest) {
                if (Match(p + 1, rest, lastDot))
                    return true;
                if (!*rest)
                    return false;
            }
        case kStarToLastDot: {
            const char* limit = (lastDot && lastDot >= n) ? lastDot : n + std::strlen(n);
            for (const char* rest = n; rest <= limit; ++rest)
                if (Match(p + 1, rest, lastDot))
                    return true;
            return false;
        }
        case kAnyOrNone:
            if (*n && *n != '.')
                ++n;
            break;
        case kDotOrEnd:
            if (*n == '.')
                ++n;
            else if (*n)
                return false;
            break;
        default:
            if (Fold(*p) != Fold(*n))
                return false;
            ++n;
        }
    }
    return *n == '\0';
}

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The matching names are read when the listing starts and handed out in name
// order ("." and ".." first, then without regard to ASCII case), so that a
// listing comes out the same on every filesystem, as it does on NTFS. Each
// entry's data is read when it is handed out.
class FindObject final : public KernelObject {
public:
    lum::Mutex lock;
    std::string folder;              // with a final '/', or empty for the current folder
    std::vector<std::string> names GUARDED_BY(lock);
    size_t next GUARDED_BY(lock) { 0 };
};

bool ListingOrder(const std::string& a, const std::string& b)
{
    auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
    if (rank(a) != rank(b))
        return rank(a) < rank(b);
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Upper case, as NTFS compares: '_' sorts after the letters.
        auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
        char x = upper(a[i]), y = upper(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

bool Fill(const std::string& folder, const char* name, LPWIN32_FIND_DATA data)
{
    std::string path = folder + name;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0)
        return false; // vanished since it was listed
    *data = WIN32_FIND_DATA {};
    FillAttributesAndTimes({ -1, path.c_str() }, st, *data);
    if (!S_ISDIR(st.st_mode)) {
        data->nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
        data->nFileSizeLow = static_cast<DWORD>(st.st_size);
    }
    std::strncpy(data->cFileName, name, MAX_PATH - 1);
    return true;
}

bool NextMatch(FindObject& find, LPWIN32_FIND_DATA data)
{
    lum::MutexLock guard(find.lock);
    while (find.next < find.names.size()) {
        const std::string& name = find.names[find.next++];
        if (Fill(find.folder, name.c_str(), data))
            return true;
    }
    return false;
}

} // namespace

bool MatchesWildcard(LPCSTR pattern, LPCSTR name)
{
    if (!pattern || !name)
        return false;
    std::string rewritten = Rewrite(pattern);
    if (rewritten == "*" || std::strcmp(pattern, "*.*") == 0)
        return true;
    return Match(rewritten.c_str(), name, std::strrchr(name, '.'));
}

HANDLE FindFirstFile(LPCSTR fileName, LPWIN32_FIND_DATA findData)
{
    if (!fileName || !*fileName || !findData) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = fileName;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string pattern = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string openFolder = folder.empty() ? "." : folder;

    auto find = std::make_shared<FindObject>();
    find->folder = folder;
    if (!HasWildcards(pattern)) {
        // One exact name: no listing, and no case folding for a path.
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) {
            SetLastErrorForPath(path.c_str(), errno);
            return INVALID_HANDLE_VALUE;
        }
        if (!Fill(folder, pattern.c_str(), findData)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE handle = NewHandle(find); // with no names left, FindNextFile answers no more files
        return handle ? handle : INVALID_HANDLE_VALUE;
    }

    DIR* dir = opendir(openFolder.c_str());
    if (!dir) {
        int err = errno;
        SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    const bool matchAll = pattern == "*" || pattern == "*.*";
    {
        // Nobody else has the search yet; its names are still filled under its lock.
        lum::MutexLock guard(find->lock);
        while (dirent* entry = readdir(dir)) {
            if (std::strlen(entry->d_name) >= MAX_PATH)
                continue; // cannot be handed out whole
            if (matchAll || MatchesWildcard(pattern.c_str(), entry->d_name))
                find->names.emplace_back(entry->d_name);
        }
        std::sort(find->names.begin(), find->names.end(), ListingOrder);
    }
    closedir(dir);
    if (!NextMatch(*find, findData)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = NewHandle(find);
    return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL FindNextFile(HANDLE handle, LPWIN32_FIND_DATA findData)
{
    auto find = LookupHandleAs<FindObject>(handle);
    if (!find || !findData) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!NextMatch(*find, findData)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    if (!LookupHandleAs<FindObject>(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(handle);
}
