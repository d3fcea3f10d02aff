// Versions of libraries and of the program's own files.
#pragma once

#include "wintypes.h"

#include <string>

// The major version of a library in the high 16 bits and its minor version in
// the low 16 bits, from its DllGetVersion export; 0 when the library, the
// export or the call fails.
DWORD GetDllVersion(const char* dllName);
// The description and product version recorded for one of the program's own
// files (its executable); empty for any other file, which carries no version
// record on this system.
std::string GetFileDescription(const char* path);
std::string GetProductVersion(const char* path);
