// Private to the common dialogs: the file dialog's handling of filters, typed
// names and the caller's result buffer, apart from its windows.
#pragma once

#include "commdlg.h"

#include <string>
#include <vector>

namespace lum::comctl {

struct FilterEntry {
    std::string name;
    std::vector<std::string> patterns; // "*.jpg", "*.*", ...
};

// The pairs of a filter string (display name NUL patterns NUL ... NUL NUL);
// patterns are separated by ';'. At most 256 pairs are read.
std::vector<FilterEntry> ParseFilter(LPCSTR filter);

// Whether a file name matches one of the patterns, ignoring case as the
// filter's patterns always have; "*.*" and "*" match every name.
bool MatchesAny(const std::string& name, const std::vector<std::string>& patterns);

// The names typed into the name box: one name, or several in double quotes.
std::vector<std::string> SplitTypedNames(const std::string& typed);

// `name` with ".ext" added when it has no extension and `ext` is not empty.
std::string WithDefaultExtension(const std::string& name, const std::string& ext);

// Writes the chosen files into the caller's structure: one full path, or with
// several files (multi-select) the folder, each name and an extra NUL. Fills
// nFileOffset, nFileExtension and lpstrFileTitle. Answers 0 or
// FNERR_BUFFERTOOSMALL (then the first two bytes of lpstrFile hold the size needed).
DWORD WriteResult(OPENFILENAME* ofn, const std::string& folder, const std::vector<std::string>& names);

// Folder and file name of a path ("/a/b.jpg" -> "/a", "b.jpg"; the root stays "/").
void SplitPath(const std::string& path, std::string* folder, std::string* name);
std::string JoinPath(const std::string& folder, const std::string& name);

} // namespace lum::comctl
