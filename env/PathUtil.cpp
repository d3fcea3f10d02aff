#include "env/PathUtil.h"

#include "env/PathFunctions.h"

#include <cstring>

namespace {

std::string WithoutFinalSlash(const char* path)
{
    std::string s(path ? path : "");
    if (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

// Whether `prefix` names `path` or one of its ancestor folders.
bool IsFolderPrefix(const std::string& prefix, const std::string& path)
{
    if (path.compare(0, prefix.size(), prefix) != 0)
        return false;
    return path.size() == prefix.size() || path[prefix.size()] == '/' || (!prefix.empty() && prefix.back() == '/');
}

}

BOOL PathUtil::IsSamePath(const char* a, const char* b) const
{
    if (!a || !b)
        return FALSE;
    return WithoutFinalSlash(a) == WithoutFinalSlash(b) ? TRUE : FALSE;
}

BOOL PathUtil::IsSubPath(const char* folder, const char* path) const
{
    if (!folder || !path)
        return FALSE;
    const std::string f = WithoutFinalSlash(folder);
    const std::string p = WithoutFinalSlash(path);
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/' ? TRUE : FALSE;
}

BOOL PathUtil::EndsWithBackslash(const char* path) const
{
    return path && *path && path[std::strlen(path) - 1] == '/' ? TRUE : FALSE;
}

BOOL PathUtil::HasInvalidFileNameChar(const char* text) const { return ::HasInvalidFileNameChar(text); }

BOOL PathUtil::IsDotDirectory(const char* name) const { return ::IsDotDirectory(name); }

std::string PathUtil::GetRelativePath(const std::string& folderIn, const std::string& path)
{
    // Climb from the folder one level at a time until it is an ancestor of the
    // path. The climb ends at the root ("/" for absolute folders, "" for relative
    // ones), so a path that shares nothing with the folder cannot loop forever.
    std::string folder = folderIn;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string up;
    while (!IsFolderPrefix(folder, path)) {
        const size_t slash = folder.find_last_of('/');
        if (folder.empty() || folder == "/")
            break;
        up += "../";
        if (slash == std::string::npos)
            folder.clear();
        else
            folder.erase(slash == 0 ? 1 : slash);
    }
    size_t rest = 0;
    if (IsFolderPrefix(folder, path)) {
        rest = folder.size();
        if (rest < path.size() && path[rest] == '/')
            ++rest;
    }
    std::string result = up + path.substr(rest);
    return result;
}

BOOL PathUtil::GetRelativePath(const char* folder, const char* path, char* buffer, size_t size) const
{
    if (!folder || !path || !buffer || size == 0)
        return FALSE;
    const std::string result = GetRelativePath(std::string(folder), std::string(path));
    if (result.size() + 1 > size) {
        buffer[0] = 0;
        return FALSE;
    }
    std::memcpy(buffer, result.c_str(), result.size() + 1);
    return TRUE;
}
