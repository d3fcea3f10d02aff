// Free path functions on native paths: '/' separates folders, and a file name
// splits into base name and extension at its last dot. Texts are UTF-8, so no
// byte of a multibyte character is ever taken for a separator.
#pragma once

#include "wintypes.h"

#include <string>

// The path with '/' appended unless it already ends in one; "" gives "/".
std::string AddBackslash(const char* path);
// The path with one final '/' removed.
std::string RemoveBackslash(const char* path);
// The file name without folder and extension.
std::string GetFileBaseName(const char* path);
// Points into the path at the file name (with its extension).
const char* GetFileNamePtr(const char* path);
// Points into the path at the extension with its dot, or at the terminator.
const char* GetFileExtPtr(const char* path);
// The folder part with its final '/', or "".
std::string GetDirectoryPart(const char* path);
// Folder and name followed by the extension: none for a null extension, an
// extension starting with '.' as it is, any other with '.' in front.
std::string ChangeFileExt(const char* path, const char* ext);
// The text holds one of \ / : * ? " < > | (names must also be valid on the
// FAT memory cards that photos come from).
BOOL HasInvalidFileNameChar(const char* text);
// The name is "." or "..".
BOOL IsDotDirectory(const char* name);
