// Text helpers: splitting and joining lists, the escaping of characters that file
// names cannot hold, kana widening, and a few text and folder routines.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

// Appends the pieces of the text between separators; empty inner and leading
// pieces are kept, nothing follows a final separator. Byte by byte (UTF-8 never
// hides an ASCII separator inside a character).
void SplitString(const char* text, char separator, std::vector<std::string>& pieces);

// The text without leading and trailing blanks, tabs and line breaks.
std::string TrimWhiteSpace(const std::string& text);
std::string JoinStrings(const std::vector<std::string>& pieces, char separator);

// The first `shown` names, a line each, then the line `more` (its %d: how many
// were left out) when there were more: enough for the user to find them, in a
// message box that still fits on the screen.
std::string NameLines(const std::vector<std::string>& names, size_t shown, const std::string& more);

// The program's title.
std::string GetAppTitle();
// The file name of the path (with its extension when asked); for a volume's
// root, the name the desktop shows for the volume.
std::string GetPathDisplayName(const char* path, BOOL withExtension);
std::string GetPathDisplayName(const char* path);

// Every character of \ / : * ? " < > | ; , and _ becomes '_' and a partner
// character, so any text can be a file name and be read back exactly.
std::string EscapeFileName(const char* text);
std::string UnescapeFileName(const char* text);

// The text without tab, carriage-return and line-feed characters.
std::string RemoveLineBreaks(const char* text);
// Half-width katakana (U+FF61..U+FF9F) replaced one for one by full-width
// ones; the sound marks become the standalone marks U+309B and U+309C.
std::string ToFullWidthKana(const char* text);

// Gives the target the read permission of its owner, as the source's access
// rules would (both files must exist).
BOOL CopyFileAccess(const char* source, const char* target);
// A file can be created in the folder; otherwise the system error in *error.
BOOL CanWriteToFolder(const char* folder, DWORD* error);

// Shows the system's text for the error code in the application's message
// box (warning icon, OK) and answers the box's result; 0 for the code 0 or a
// code the system has no text for.
int ShowSystemErrorMessage(DWORD code);
// The text and, after a blank line, the system's words for the error: why
// something failed, for the user to mend. The text alone for the code 0 or a
// code the system has no words for.
std::string WithSystemCause(const std::string& text, DWORD code);
