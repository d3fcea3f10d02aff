#include "env/IniFile.h"
#include "kernel_files.h"
#include "kernel_read.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <unistd.h>

namespace {

std::string Trim(const std::string& s)
{
    const char* blanks = " \t\r\n";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

// The name of a "[name]" header line, or false for any other line.
bool SectionHeader(const std::string& line, std::string& name)
{
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[')
        return false;
    const size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

bool ReadFile(const std::string& path, std::string& text, bool& missing)
{
    // A regular file only: opening a FIFO put in the file's place would wait
    // for a writer for ever, and the program with it.
    const int fd = lum::OpenRegularFile(path.c_str());
    missing = fd < 0 && errno == ENOENT;
    if (fd < 0)
        return false;
    const bool whole = lum::ReadFileToEnd(fd, text);
    ::close(fd);
    return whole;
}

const char kBom[] = "\xEF\xBB\xBF";

// Editors may start a UTF-8 file with a byte-order mark; it is no part of the
// first line (which is usually a section header).
bool StripBom(std::string& text)
{
    if (text.compare(0, 3, kBom) != 0)
        return false;
    text.erase(0, 3);
    return true;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}

namespace IniFile {

bool ReadSection(const std::string& path, const std::string& section, std::vector<std::string>& lines)
{
    lines.clear();
    std::string text;
    bool missing = false;
    if (!ReadFile(path, text, missing))
        return false;
    StripBom(text);
    bool inside = false;
    for (const std::string& line : SplitLines(text)) {
        std::string name;
        if (SectionHeader(line, name)) {
            inside = EqualNoCase(name, Trim(section));
            continue;
        }
        if (!inside)
            continue;
        std::string t = Trim(line);
        if (!t.empty())
            lines.push_back(std::move(t));
    }
    return true;
}

bool WriteSection(const std::string& path, const std::string& section, const std::vector<std::string>& lines)
{
    return WriteSections(path, { { section, lines } });
}

bool WriteSections(const std::string& path, const std::vector<Section>& sections)
{
    std::string text;
    bool missing = false;
    if (!ReadFile(path, text, missing) && !missing)
        return false; // an unreadable file is not replaced by the given sections alone
    const bool bom = StripBom(text);
    // Keep the file's own line ends.
    const char* eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";

    std::string out = bom ? kBom : "";
    std::vector<bool> written(sections.size(), false);
    auto emitSection = [&](size_t index) {
        out += "[" + Trim(sections[index].name) + "]" + eol;
        for (std::string line : sections[index].lines) {
            // One entry is one line: a line break inside it would start new
            // entries, or a new section, when the file is read again.
            for (char& c : line)
                if (c == '\r' || c == '\n')
                    c = ' ';
            out += line + eol;
        }
        written[index] = true;
    };
    auto replaced = [&](const std::string& name) -> std::ptrdiff_t {
        for (size_t i = 0; i < sections.size(); ++i)
            if (EqualNoCase(name, Trim(sections[i].name)))
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    };
    bool inside = false;
    for (const std::string& line : SplitLines(text)) {
        std::string name;
        if (SectionHeader(line, name)) {
            const std::ptrdiff_t index = replaced(name);
            inside = index >= 0;
            if (inside) {
                // Later sections of the same name merge into the first.
                if (!written[static_cast<size_t>(index)])
                    emitSection(static_cast<size_t>(index));
                continue;
            }
        }
        if (!inside)
            out += line + eol;
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        if (written[i] || replaced(sections[i].name) != static_cast<std::ptrdiff_t>(i))
            continue;
        const std::string blank = std::string(eol) + eol;
        if (out.size() > (bom ? 3u : 0u) && (out.size() < blank.size() || out.compare(out.size() - blank.size(), blank.size(), blank) != 0))
            out += eol; // a blank line between sections, as editors write them
        emitSection(i);
    }
    return lum::ReplaceFileContents(path.c_str(), out.data(), out.size());
}

}
