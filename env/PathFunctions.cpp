#include "env/PathFunctions.h"

#include <cstring>

namespace {

const char* NameStart(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}

std::string AddBackslash(const char* path)
{
    std::string result(path ? path : "");
    if (result.empty() || result.back() != '/')
        result += '/';
    return result;
}

std::string RemoveBackslash(const char* path)
{
    std::string result(path ? path : "");
    if (!result.empty() && result.back() == '/')
        result.pop_back();
    return result;
}

const char* GetFileNamePtr(const char* path)
{
    return path ? NameStart(path) : nullptr;
}

const char* GetFileExtPtr(const char* path)
{
    if (!path)
        return nullptr;
    const char* name = NameStart(path);
    const char* dot = std::strrchr(name, '.');
    return dot ? dot : name + std::strlen(name);
}

std::string GetFileBaseName(const char* path)
{
    if (!path)
        return {};
    const char* name = NameStart(path);
    return std::string(name, GetFileExtPtr(path));
}

std::string GetDirectoryPart(const char* path)
{
    if (!path)
        return {};
    return std::string(path, NameStart(path));
}

std::string ChangeFileExt(const char* path, const char* ext)
{
    if (!path)
        return {};
    std::string result(path, GetFileExtPtr(path));
    if (ext) {
        if (*ext != '.')
            result += '.';
        result += ext;
    }
    return result;
}

BOOL HasInvalidFileNameChar(const char* text)
{
    return text && std::strpbrk(text, "\\/:*?\"<>|") ? TRUE : FALSE;
}

BOOL IsDotDirectory(const char* name)
{
    return name && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) ? TRUE : FALSE;
}
