/*
 * Splits, joins, escapes, trims and converts byte strings, and asks the system about volumes,
 * errors and folders. The text routines go through UTF-8 byte by byte: what they look for is
 * ASCII, so longer characters pass through whole, except the half-width kana that ToFullWidthKana
 * decodes and looks up in its table. EscapeFileName and UnescapeFileName share kEscapes, one
 * reading each pair forwards and the other backwards, so a change to that table also changes how
 * names escaped earlier are read. ShowSystemErrorMessage and WithSystemCause both take their words
 * from SystemErrorText.
 */
#include "env/TextFunctions.h"

#include "env/PathFunctions.h"
#include "env/RegKey.h"
#include "afxwin.h"
#include "kernel_files.h"
#include "kernel_handles.h"
#include "kernel_system.h"

#include <cstring>
#include <sys/stat.h>

namespace {

// Pairs of an escaped character and its partner, in their stored order.
const char kEscapes[][2] = {
    { '_', '_' }, { '"', '`' }, { '*', '+' }, { ',', '\'' }, { '/', '%' }, { ':', 'i' },
    { ';', 'j' }, { '<', '{' }, { '>', '}' }, { '\\', '&' }, { '|', 'I' }, { '?', '!' },
};

// Full-width forms of U+FF61..U+FF9F.
const char16_t kFullWidthKana[63] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};

// Writes one, two or three bytes by the size of the code unit. A surrogate would be encoded by
// itself, so only whole characters up to U+FFFF may come in. The kana table's values start at
// U+3001 and take three bytes: 0x30A2 becomes E3 82 A2.
void AppendUtf8(std::string& out, char16_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}

// "a,,b," split at ',' gives "a", "" and "b"; a lone "," gives one empty piece. What the vector
// held before stays in front.
void SplitString(const char* text, char separator, std::vector<std::string>& pieces)
{
    if (!text || !*text)
        return;
    const char* start = text;
    for (;;) {
        const char* sep = std::strchr(start, separator);
        // strchr finds the terminating zero when asked for it, and the step past it would leave
        // the text; a zero separator therefore yields the whole text as one piece.
        if (!sep || separator == 0) {
            pieces.emplace_back(start);
            return;
        }
        pieces.emplace_back(start, sep);
        start = sep + 1;
        if (!*start)
            return;
    }
}

// SplitString undoes this unless a piece holds the separator or the last piece is empty: "a" and
// "" join to "a,", which splits into "a" alone.
std::string JoinStrings(const std::vector<std::string>& pieces, char separator)
{
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i)
            out += separator;
        out += pieces[i];
    }
    return out;
}

std::string NameLines(const std::vector<std::string>& names, size_t shown, const std::string& more)
{
    std::string text;
    for (size_t i = 0; i < names.size() && i < shown; ++i)
        text += (i ? "\n" : "") + names[i];
    // With five names and `shown` 3, the number put in is 2. Only the first %d is replaced, and
    // with `shown` 0 the line stands alone without a leading break.
    if (names.size() > shown) {
        std::string line = more;
        if (const size_t at = line.find("%d"); at != std::string::npos)
            line.replace(at, 2, std::to_string(names.size() - shown));
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

std::string GetAppTitle() { return RegKey::AppTitle(); }

std::string GetPathDisplayName(const char* path, BOOL withExtension)
{
    if (!path)
        return {};
    // A path of one character stays as it is, since "/" without its separator would be no path at
    // all.
    const std::string trimmed = std::strlen(path) > 1 ? RemoveBackslash(path) : std::string(path);
    std::string name = withExtension ? std::string(GetFileNamePtr(trimmed.c_str())) : GetFileBaseName(trimmed.c_str());
    if (!name.empty() || trimmed.empty())
        return name;
    // A volume's root: its label, else the name of its mount point.
    char label[MAX_PATH] = {};
    // GetVolumeInformation wants a root path with its final separator. A volume without a label
    // can succeed with an empty one, hence the test of the first character.
    if (GetVolumeInformation(AddBackslash(trimmed.c_str()).c_str(), label, sizeof label, nullptr, nullptr, nullptr,
                             nullptr, 0)
        && *label)
        return label;
    return trimmed;
}

std::string GetPathDisplayName(const char* path) { return GetPathDisplayName(path, FALSE); }

std::string EscapeFileName(const char* text)
{
    std::string out;
    if (!text)
        return out;
    // "a/b_c" becomes "a_%b__c". Escaping '_' itself keeps a text that already holds "_%" apart
    // from an escaped '/'.
    for (const char* p = text; *p; ++p) {
        bool escaped = false;
        for (const auto& pair : kEscapes)
            if (*p == pair[0]) {
                out += '_';
                out += pair[1];
                escaped = true;
                break;
            }
        if (!escaped)
            out += *p;
    }
    return out;
}

std::string UnescapeFileName(const char* text)
{
    std::string out;
    if (!text)
        return out;
    for (const char* p = text; *p; ++p) {
        // Both characters of a pair are consumed together, so "__%" reads as '_' and '%', not as
        // '_' and '/'. An underscore with an unknown partner, or at the end of the text, is kept
        // as it stands.
        if (*p == '_' && p[1]) {
            bool matched = false;
            for (const auto& pair : kEscapes)
                if (p[1] == pair[1]) {
                    out += pair[0];
                    ++p;
                    matched = true;
                    break;
                }
            if (matched)
                continue;
        }
        out += *p;
    }
    return out;
}

std::string RemoveLineBreaks(const char* text)
{
    std::string out;
    if (!text)
        return out;
    for (const char* p = text; *p; ++p)
        if (*p != '\t' && *p != '\r' && *p != '\n')
            out += *p;
    return out;
}

std::string ToFullWidthKana(const char* text)
{
    std::string out;
    if (!text)
        return out;
    // Unsigned bytes are needed for the comparisons below: where char is signed, it would never
    // equal 0xEF.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        // U+FF61..U+FF9F are EF BD A1..EF BD BF and EF BE 80..EF BE 9F.
        if (p[0] == 0xEF && (p[1] == 0xBD || p[1] == 0xBE) && p[2] >= 0x80 && p[2] <= 0xBF) {
            // EF BD B1 gives 0xF000 | 0xF40 | 0x31 = U+FF71, index 16 in the table: U+30A2. The
            // byte test also admits neighbours such as U+FF40 and U+FFA0, so the range is checked
            // again before the lookup.
            const char16_t c = static_cast<char16_t>(0xF000 | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            if (c >= 0xFF61 && c <= 0xFF9F) {
                AppendUtf8(out, kFullWidthKana[c - 0xFF61]);
                p += 3;
                continue;
            }
        }
        out += static_cast<char>(*p++);
    }
    return out;
}

BOOL CopyFileAccess(const char* source, const char* target)
{
    struct stat s {}, t {};
    if (!source || !target || ::stat(source, &s) != 0 || ::stat(target, &t) != 0)
        return FALSE;
    // The mask drops the file type bits of st_mode, which are no part of a mode for chmod; the
    // target's other permissions stay as they were.
    return ::chmod(target, (t.st_mode & 07777) | S_IRUSR) == 0 ? TRUE : FALSE;
}

BOOL CanWriteToFolder(const char* folder, DWORD* error)
{
    if (error)
        *error = 0;
    if (!folder) {
        if (error)
            *error = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    const std::string base = AddBackslash(folder);
    std::string probe = base + "$$$$$$$$.FWS";
    // A name already in use is passed over: "$$$$$$$$.FWS" is followed by "$$$$$$$$1.FWS", and so
    // on until one is free.
    for (int n = 1; GetFileAttributes(probe.c_str()) != INVALID_FILE_ATTRIBUTES; ++n)
        probe = base + "$$$$$$$$" + std::to_string(n) + ".FWS";
    // A new file only, deleted again when closed: nothing of the user's is touched.
    HANDLE file = CreateFile(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The error is read straight after the failed call, before another call can replace it.
        if (error)
            *error = GetLastError();
        return FALSE;
    }
    CloseHandle(file);
    return TRUE;
}

std::string TrimWhiteSpace(const std::string& text)
{
    const char* const blanks = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    // A character that is not blank exists here, so the second search cannot fail: for "  ab " the
    // first is at 2 and the last at 3, a length of 2.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

namespace {

// The system's words for an error in the user's language, as it gives them
// (ending with a line break); empty for a code it has no words for.
std::string SystemErrorText(DWORD code)
{
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the buffer and stores its address
    // through the argument, which is why the address of this pointer is cast to LPSTR; LocalFree
    // releases it once the text is copied. FORMAT_MESSAGE_IGNORE_INSERTS leaves placeholders such
    // as %1 in place, as no arguments are given for them.
    LPSTR words = nullptr;
    const DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS
                                           | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                       nullptr, code, 0, // the user's default language
                                       reinterpret_cast<LPSTR>(&words), 0, nullptr);
    std::string text = length && words ? std::string(words, length) : std::string();
    if (words)
        LocalFree(words);
    return text;
}

} // namespace

int ShowSystemErrorMessage(DWORD code)
{
    if (code == 0)
        return 0;
    const std::string text = SystemErrorText(code);
    return text.empty() ? 0 : AfxMessageBox(text.c_str(), MB_ICONWARNING | MB_OK);
}

std::string WithSystemCause(const std::string& text, DWORD code)
{
    if (code == 0)
        return text;
    std::string cause = SystemErrorText(code);
    // The line break that ends the system's words would leave empty space at the foot of a
    // message. Breaks inside the text stay.
    while (!cause.empty() && (cause.back() == '\n' || cause.back() == '\r' || cause.back() == ' '))
        cause.pop_back();
    return cause.empty() ? text : text + "\n\n" + cause;
}
