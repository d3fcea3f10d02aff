// The folders and files that hold the program's own settings and data, made
// so that no other local user can read them or plant files and links in them.
#include "kernel_files.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lum {

const char* PrivateFolderProblem(const char* path)
{
    struct stat st;
    if (!path || !*path || stat(path, &st) != 0)
        return "it does not exist or cannot be reached";
    if (!S_ISDIR(st.st_mode))
        return "it is not a folder";
    if (st.st_uid != geteuid())
        return "it belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "other users may write to it";
    return nullptr;
}

bool CreatePrivateFolder(const char* path)
{
    struct stat st;
    if (!path || !*path)
        return false;
    if (stat(path, &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string folder(path);
    const size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !CreatePrivateFolder(folder.substr(0, slash).c_str()))
        return false;
    return mkdir(path, 0700) == 0 || (errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode));
}

} // namespace lum
