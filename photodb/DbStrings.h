// The texts of the photo library's messages and of the reserved keyword names,
// by their resource numbers.
#pragma once

#include "wintypes.h"

#include <string>

enum : UINT {
    IDS_KEYWORD_ALL_PHOTOS = 10301,   // stands for every photo; nothing goes under it
    IDS_KEYWORD_SAMPLES = 10302,
    IDS_KEYWORD_FOLDERS = 10306,      // the parent of the folder keywords
    IDS_PHOTO_NOT_ADDED = 19000,      // takes the photo's path
    IDS_PHOTO_HAS_KEYWORD = 19001,
    IDS_KEYWORD_EXISTS = 19002,
    IDS_KEYWORD_RESERVED_PARENT = 19003,
    IDS_KEYWORD_TOO_DEEP = 19004,
    IDS_KEYWORD_RENAME_REFUSED = 19005,
};

// The text of the string; empty for an unknown number.
std::string LoadDbString(UINT id);
// The text with its "%s" replaced by the argument. The text is never used as a
// printf format, so a translated text with other % signs cannot misread memory.
std::string FormatDbString(UINT id, const std::string& argument);
