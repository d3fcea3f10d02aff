// Path tests and folder operations on native paths ('/' separated, compared byte
// for byte as the filesystem does). Callers construct one on the stack.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

class PathUtil {
public:
    virtual ~PathUtil() = default;

    // Both name the same path, ignoring one final '/' on each.
    BOOL IsSamePath(const char* a, const char* b) const;
    // The path lies strictly inside the folder.
    BOOL IsSubPath(const char* folder, const char* path) const;
    BOOL EndsWithBackslash(const char* path) const;
    BOOL HasInvalidFileNameChar(const char* text) const;
    BOOL IsDotDirectory(const char* name) const;

    // The relative path from the folder to the path ("../x/y"), climbing at most to
    // the root. FALSE when the result does not fit the buffer.
    BOOL GetRelativePath(const char* folder, const char* path, char* buffer, size_t size = MAX_PATH) const;
    static std::string GetRelativePath(const std::string& folder, const std::string& path);
};
