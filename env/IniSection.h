// One section of an INI file as a list of lines: opened (read), replaced, and
// written back on close when it was changed. Used for the holiday rule files.
#pragma once

#include "veve.h"
#include "wintypes.h"

#include <string>

class IniSection {
public:
    virtual ~IniSection();

    // FALSE for a null path or when a file is already set.
    BOOL SetFileName(const char* path);
    // FALSE when no file is set.
    BOOL ClearFileName();
    // FALSE for a null name or while a section is open; otherwise the section is
    // open afterwards and the answer says whether it had any lines.
    BOOL Open(const char* section);
    const XtsStringList& GetLines() const { return m_lines; }
    // Replaces the lines by a copy and marks the section changed.
    BOOL SetLines(const XtsStringList* lines);
    // Writes the section back when it was changed, then forgets it. FALSE when no
    // section is open. The rewrite replaces the whole file at once, so a failed
    // write leaves the section as it was on disk.
    BOOL Close();

private:
    bool m_modified { false };
    std::string m_file;
    bool m_open { false };
    XtsString m_section;
    XtsStringList m_lines;
};
