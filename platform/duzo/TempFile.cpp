/*
 * Creates, recognises and deletes temporary files in one folder of the user's own. Each operation
 * works the folder out again through TempFolder, so a change to the environment variables in
 * between changes which files count as temporary. A new file is left empty and closed and stays
 * until it is deleted; DeleteTempFile first checks that the path lies directly in the folder.
 */
#include "duzo_system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The private per-user temporary folder; made 0700 so no other user can plant
// or read files in it. Empty when it cannot be made.
std::string TempFolder()
{
    std::string folder;
    if (const char* forced = std::getenv("LUM_TEMP_DIR"); forced && *forced) {
        folder = forced;
    } else {
        std::string cache;
        if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
            cache = xdg;
        else if (const char* home = std::getenv("HOME"); home && *home)
            cache = std::string(home) + "/.cache";
        else
            return {};
        ::mkdir(cache.c_str(), 0700);
        std::string app = cache + "/lumarchive";
        ::mkdir(app.c_str(), 0700);
        folder = app + "/temp";
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    // lstat does not follow links, so a symbolic link in place of the folder is refused, as is a
    // folder owned by another user.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 077) != 0)
        ::chmod(folder.c_str(), 0700);
    // IsTempFile compares this string as a prefix; without the slash, "/x/temp2" would pass as a
    // child of "/x/temp".
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

bool CopyOut(const std::string& text, char* buffer, int size)
{
    if (!buffer || size <= 0 || text.size() + 1 > static_cast<size_t>(size))
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

BOOL TTempFile::GetTempFileNameA(const char* extension, TString& path)
{
    std::string folder = TempFolder();
    if (folder.empty())
        return FALSE;
    std::string suffix;
    if (extension && *extension)
        suffix = std::string(".") + (extension[0] == '.' ? extension + 1 : extension);
    std::string name = folder + "duzo-XXXXXX" + suffix;
    // mkstemps replaces the six X characters and must be told how many characters follow them:
    // "jpg" and ".jpg" both give the suffix ".jpg", so 4.
    int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        return FALSE;
    ::close(fd);
    path = name.c_str();
    return TRUE;
}

BOOL TTempFile::GetTempFileNameA(const char* extension, char* buffer, int size)
{
    TString path;
    if (!GetTempFileNameA(extension, path))
        return FALSE;
    // When the path does not fit the buffer, the caller would not learn the name of the new file,
    // so it is removed again.
    if (!CopyOut(path.GetString(), buffer, size)) {
        ::unlink(path);
        return FALSE;
    }
    return TRUE;
}

BOOL TTempFile::GetTempDirectory(char* buffer, int size)
{
    std::string folder = TempFolder();
    return !folder.empty() && CopyOut(folder, buffer, size) ? TRUE : FALSE;
}

BOOL TTempFile::IsTempFile(const char* path)
{
    if (!path)
        return FALSE;
    std::string folder = TempFolder();
    if (folder.empty())
        return FALSE;
    std::string p = path;
    // Only a direct child: "folder/../x" must not count.
    if (p.compare(0, folder.size(), folder) != 0)
        return FALSE;
    std::string rest = p.substr(folder.size());
    return !rest.empty() && rest.find('/') == std::string::npos && rest != "." && rest != ".." ? TRUE : FALSE;
}

BOOL TTempFile::DeleteTempFile(const char* path)
{
    if (!IsTempFile(path))
        return FALSE;
    return ::unlink(path) == 0 ? TRUE : FALSE;
}
