// The photo library's file: its four tables, their keys and indexes, and the
// first-run mark kept inside the file.
#pragma once

#include "wintypes.h"

#include <string>

// Creates a new file at the path with the tables Photo, KeywordList, Keyword
// and RegisteredFolders. 1 when every table was made; a partly built file stays.
BOOL CreateLibraryFile(const std::string& path);

// The first-run mark inside the file, so that a lost registry value never
// moves a finished library aside. 0 for a file that cannot be read.
BOOL ReadLibraryFinishedMark(const std::string& path);
// 1 when the file opens as a library and passes the engine's quick check.
BOOL IsLibraryFileSound(const std::string& path);
BOOL WriteLibraryFinishedMark(const std::string& path);
