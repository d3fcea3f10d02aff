/*
 * Keeps one section in memory between Open and Close, and writes it back through IniFile only
 * after SetLines has replaced it. SetFileName has to come first, since Open reads from that file
 * and Close writes to it.
 */
#include "env/IniSection.h"

#include "env/IniFile.h"

#include <vector>

IniSection::~IniSection()
{
    // Close needs m_file to write a changed section, so the name is cleared only afterwards.
    Close();
    ClearFileName();
}

BOOL IniSection::SetFileName(const char* path)
{
    if (!path || !m_file.empty())
        return FALSE;
    m_file = path;
    return TRUE;
}

BOOL IniSection::ClearFileName()
{
    if (m_file.empty())
        return FALSE;
    m_file.clear();
    return TRUE;
}

BOOL IniSection::Open(const char* section)
{
    if (!section || m_open)
        return FALSE;
    // Set before the read, so that after a FALSE for a missing file or an empty section, SetLines
    // and Close can still create the section.
    m_open = true;
    m_section = section;
    m_lines.RemoveAll();
    std::vector<std::string> lines;
    if (m_file.empty() || !IniFile::ReadSection(m_file, section, lines) || lines.empty())
        return FALSE;
    for (const std::string& line : lines)
        m_lines.add(line.c_str());
    return TRUE;
}

BOOL IniSection::SetLines(const XtsStringList* lines)
{
    if (!lines)
        return FALSE;
    m_lines = *lines;
    m_modified = true;
    return TRUE;
}

BOOL IniSection::Close()
{
    if (!m_open)
        return FALSE;
    if (m_modified && !m_file.empty()) {
        std::vector<std::string> lines;
        lines.reserve(static_cast<size_t>(m_lines.GetCount()));
        for (int i = 0; i < m_lines.GetCount(); ++i)
            lines.push_back(m_lines.GetAt(i).str());
        // A failed write is not reported to the caller: the file keeps its
        // previous contents whole.
        IniFile::WriteSection(m_file, m_section.str(), lines);
    }
    m_modified = false;
    m_open = false;
    m_section = "";
    m_lines.RemoveAll();
    return TRUE;
}
