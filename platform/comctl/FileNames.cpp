/*
 * Converts between the packed strings of an open or save dialog and ordinary string lists. The
 * patterns that ParseFilter puts in each entry have the form MatchesAny takes, and the list
 * SplitTypedNames returns has the form WriteResult takes. WriteResult uses JoinPath for a single
 * file and packs several files behind their folder. The functions keep no state between calls, and
 * paths are divided at '/'.
 */
#include "comctl/FileNames.h"

#include <algorithm>
#include <cstring>
#include <fnmatch.h>

namespace lum::comctl {

std::vector<FilterEntry> ParseFilter(LPCSTR filter)
{
    std::vector<FilterEntry> out;
    if (!filter)
        return out;
    const char* p = filter;
    while (*p && out.size() < 256) {
        FilterEntry entry;
        entry.name = p;
        p += entry.name.size() + 1;
        std::string patterns = p;
        // Steps over the patterns and their NUL. When the patterns are empty, p already stands on
        // a NUL and stays there, so nothing beyond the list's end is read.
        p += patterns.size() + (*p || !patterns.empty() ? 1 : 0);
        size_t start = 0;
        while (start <= patterns.size()) {
            size_t end = patterns.find(';', start);
            std::string one = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // For a piece of blanks only, find_first_not_of gives npos and the whole piece is
            // erased. The next line then computes npos + 1, which wraps to 0 and is harmless on an
            // empty string. "*.jpg; *.png" gives "*.jpg" and "*.png".
            one.erase(0, one.find_first_not_of(' '));
            one.erase(one.find_last_not_of(' ') + 1);
            if (!one.empty())
                entry.patterns.push_back(one);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        out.push_back(std::move(entry));
        if (patterns.empty())
            break; // a name without patterns ends the list
    }
    return out;
}

bool MatchesAny(const std::string& name, const std::vector<std::string>& patterns)
{
    if (patterns.empty())
        return true;
    for (const auto& pattern : patterns) {
        // Answered before fnmatch, which would demand a dot for "*.*" and so refuse "README", and
        // which under FNM_PERIOD lets no wildcard match a leading dot.
        if (pattern == "*.*" || pattern == "*")
            return true;
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> SplitTypedNames(const std::string& typed)
{
    std::vector<std::string> names;
    // Without quotes the blanks inside the text belong to the name: "my file.txt" stays one name.
    if (typed.find('"') == std::string::npos) {
        std::string one = typed;
        one.erase(0, one.find_first_not_of(' '));
        one.erase(one.find_last_not_of(' ') + 1);
        if (!one.empty())
            names.push_back(one);
        return names;
    }
    size_t at = 0;
    while ((at = typed.find('"', at)) != std::string::npos) {
        size_t end = typed.find('"', at + 1);
        // A quote left open takes the rest of the text, so "a" "b without its last quote still
        // gives a and b.
        if (end == std::string::npos)
            end = typed.size();
        std::string one = typed.substr(at + 1, end - at - 1);
        if (!one.empty())
            names.push_back(one);
        // Continues behind the closing quote, which would otherwise be taken for the next opening
        // one.
        at = end + 1;
        if (at >= typed.size())
            break;
    }
    return names;
}

std::string WithDefaultExtension(const std::string& name, const std::string& ext)
{
    if (ext.empty())
        return name;
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    // The dot must come after the last slash and have something behind it: "/a.b/c" and "photo."
    // both count as having no extension.
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < name.size();
    if (hasExtension)
        return name;
    std::string clean = ext[0] == '.' ? ext.substr(1) : ext;
    if (!name.empty() && name.back() == '.')
        return name + clean;
    return name + "." + clean;
}

void SplitPath(const std::string& path, std::string* folder, std::string* name)
{
    // "/b.jpg" gives "/" and "b.jpg", while "/a/" gives "/a" and an empty name. `path` is read
    // again after *folder is written, so the two must not be the same string.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder->clear();
        *name = path;
        return;
    }
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

DWORD WriteResult(OPENFILENAME* ofn, const std::string& folder, const std::vector<std::string>& names)
{
    std::string result;
    bool several = names.size() > 1;
    if (several) {
        result = folder;
        result += '\0';
        for (const auto& n : names) {
            result += n;
            result += '\0';
        }
        // The closing extra NUL is added below with the terminator.
    } else {
        result = JoinPath(folder, names.empty() ? std::string() : names[0]);
    }
    // For "/a" and "b.jpg" the result is "/a/b.jpg", 8 characters, so 9 bytes are needed.
    size_t needed = result.size() + 1 + (several ? 1 : 0);
    if (!ofn->lpstrFile || ofn->nMaxFile < needed) {
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
            WORD size = static_cast<WORD>(std::min<size_t>(needed, 0xFFFF));
            std::memcpy(ofn->lpstrFile, &size, sizeof size);
        }
        return FNERR_BUFFERTOOSMALL;
    }
    std::memcpy(ofn->lpstrFile, result.data(), result.size());
    ofn->lpstrFile[result.size()] = '\0';
    if (several)
        ofn->lpstrFile[result.size() + 1] = '\0';
    // Offsets into the result: the first name, and its extension.
    size_t nameStart = several ? folder.size() + 1 : (result.rfind('/') == std::string::npos ? 0 : result.rfind('/') + 1);
    ofn->nFileOffset = static_cast<WORD>(std::min<size_t>(nameStart, 0xFFFF));
    // The conditional makes a temporary copy in either case; binding it to the reference keeps it
    // alive to the end of the function.
    const std::string& first = names.empty() ? std::string() : names[0];
    size_t dot = first.rfind('.');
    // Without an extension the offset names the terminating NUL.
    size_t extension = several ? 0 : dot == std::string::npos ? result.size() : nameStart + dot + 1;
    ofn->nFileExtension = static_cast<WORD>(std::min<size_t>(extension, 0xFFFF));
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        // Cuts a long title to leave room for the NUL: with nMaxFileTitle 4, "b.jpg" becomes
        // "b.j".
        size_t n = std::min<size_t>(first.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, first.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    return 0;
}

} // namespace lum::comctl
