// Whole-section access to INI files. A section is replaced by writing the whole
// file to a temporary name beside it and renaming that over the original, so a
// crash or a full disk leaves either the old file or the new one, never half.
#pragma once

#include <string>
#include <vector>

namespace IniFile {

// The lines of every "[section]" of that name (ASCII case ignored), trimmed of
// surrounding blanks, empty lines left out. False when the file cannot be read;
// a missing section gives true and no lines.
bool ReadSection(const std::string& path, const std::string& section, std::vector<std::string>& lines);

// Replaces the section's lines (or appends the section), keeping everything else
// of the file as it was; the file is created when missing. False when nothing
// could be written; the file is then unchanged.
bool WriteSection(const std::string& path, const std::string& section, const std::vector<std::string>& lines);

struct Section {
    std::string name;
    std::vector<std::string> lines;
};

// Replaces several sections in one rewrite of the file, so that the file holds
// either all of them new or all of them as they were. A section named twice in
// the list is written once, with the first list's lines.
bool WriteSections(const std::string& path, const std::vector<Section>& sections);

}
