/*
 * Tests files and folders on disk and cuts paths into parts. GetFolderSize and IsFolderEmpty first
 * ask IsExistingDirectory, which shares StatOf with IsExistingFile. The two path cutters work on
 * the text alone and never touch the disk; they are given no buffer size, so the caller must
 * provide room for the result and its final zero.
 */
#include "env/FolderFunctions.h"

#include "kernel_files.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

bool StatOf(const char* path, struct stat& st)
{
    if (!path || !*path)
        return false;
    std::string p = path;
    // A lone "/" keeps its slash, or the root would turn into an empty path; "/a/" is looked up as
    // "/a".
    if (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return ::stat(p.c_str(), &st) == 0;
}

}

LONGLONG GetFolderSize(const char* folder)
{
    if (!IsExistingDirectory(folder))
        return -1;
    LONGLONG total = 0;
    std::error_code ec;
    // Links are not followed, so a link to a parent cannot make the walk endless.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        // Kept apart from ec: a file whose size cannot be read is merely left out, while an error
        // in ec ends the walk with the total so far.
        std::error_code sizeError;
        if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError)) {
            const auto size = it->file_size(sizeError);
            if (!sizeError)
                total += static_cast<LONGLONG>(size);
        }
    }
    return total;
}

BOOL IsFolderEmpty(const char* folder)
{
    if (!IsExistingDirectory(folder))
        return FALSE;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    return !ec && it == fs::directory_iterator() ? TRUE : FALSE;
}

BOOL RemoveFolder(const char* path) { return path && RemoveDirectory(path) ? TRUE : FALSE; }

BOOL GetParentFolder(char* buffer, const char* path)
{
    if (!buffer || !path)
        return FALSE;
    const char* slash = std::strrchr(path, '/');
    // For "/a/b.jpg" the last slash is at index 2, so length is 3 and the buffer receives "/a/".
    // memmove allows buffer and path to be the same memory.
    const size_t length = slash ? static_cast<size_t>(slash - path + 1) : 0;
    std::memmove(buffer, path, length);
    buffer[length] = 0;
    return TRUE;
}

BOOL GetFileNamePart(char* buffer, const char* path)
{
    if (!buffer || !path)
        return FALSE;
    const char* slash = std::strrchr(path, '/');
    std::memmove(buffer, slash ? slash + 1 : path, std::strlen(slash ? slash + 1 : path) + 1);
    return TRUE;
}

BOOL IsExistingFile(const char* path)
{
    struct stat st {};
    return StatOf(path, st) && !S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

BOOL IsExistingDirectory(const char* path)
{
    struct stat st {};
    return StatOf(path, st) && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

BOOL DirectoryExists(const char* path)
{
    if (!path)
        return FALSE;
    const DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TRUE : FALSE;
}
