// Small folder and file tests that the disk cache and others use.
#pragma once

#include "wintypes.h"

#include <string>

// The total size of the files below the folder (links not followed), or -1
// when it is not a folder. 64-bit: a cache folder easily holds more than 2 GiB.
LONGLONG GetFolderSize(const char* folder);
// The folder exists and holds nothing.
BOOL IsFolderEmpty(const char* folder);
BOOL RemoveFolder(const char* path);
// Copies the path up to and including its last '/' (nothing when it has none).
BOOL GetParentFolder(char* buffer, const char* path);
// Copies the part after the last '/' (the whole path when there is none).
BOOL GetFileNamePart(char* buffer, const char* path);
// stat succeeds and the path is not a folder (or is one); one final '/' ignored;
// FALSE for an empty path.
BOOL IsExistingFile(const char* path);
BOOL IsExistingDirectory(const char* path);
// The path names an existing folder.
BOOL DirectoryExists(const char* path);

// An integer with an owned copy of a text.
class TaggedString {
public:
    TaggedString(int tag, const char* text) : m_tag(tag), m_text(text ? text : "") { }
    virtual ~TaggedString() = default;
    int GetTag() const { return m_tag; }
    const char* GetText() const { return m_text.c_str(); }

private:
    int m_tag { 0 };
    std::string m_text;
};
