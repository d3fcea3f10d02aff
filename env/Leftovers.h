// The temporaries a killed write leaves beside photos: known by their names,
// never taken for photos, and removed at the next start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lum {

// True for the name (a path's last component) of a temporary the program
// makes beside photos, or made there in earlier versions: "<name>.lumtmp-"
// and "<name>.lumcopy-" with six random characters, the image converter's
// "$<8 hex digits><number>$.<extension>", ".~<number>-<name>",
// ".<name>.saving<number>.<extension>" and "<name>.lumscan".
bool IsLeftoverTemporaryName(std::string_view name);

// Removes the leftover temporaries (regular files only, of this user) in each
// folder and in the folders below it down to `depth` levels; no link is
// followed. A temporary that a running process still holds stays. Answers how many files
// were removed.
int RemoveLeftoverTemporaries(const std::vector<std::string>& folders, int depth);

} // namespace lum
