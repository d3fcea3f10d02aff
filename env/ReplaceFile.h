// Replacing a file by a complete new version: the new bytes are written to a
// temporary file beside the target and take the target's name only once they
// are complete and on disk, so that a failed or cut-off write leaves the file
// that was there as it was.
#pragma once

#include <string>

namespace lum {

// "<folder>/.~<pid>-<name>" beside the target: the rename stays on one file
// system, and the extension, kept, picks the same writer as the target's.
std::string TemporaryBeside(const std::string& target);

// Flushes `temporary` to disk and renames it over `target`. On any failure the
// temporary file is removed, the target is left untouched, and false comes back.
bool ReplaceWithTemporary(const std::string& temporary, const std::string& target);

} // namespace lum
