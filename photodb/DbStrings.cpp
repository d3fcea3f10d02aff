#include "photodb/DbStrings.h"

namespace {

struct Entry {
    UINT id;
    const char* text;
};

// Kept in step with resources/photodb.rc.
const Entry kStrings[] = {
    { IDS_KEYWORD_ALL_PHOTOS, "All Photos" },
    { IDS_KEYWORD_SAMPLES, "Sample Photos" },
    { IDS_KEYWORD_FOLDERS, "Folders" },
    { IDS_PHOTO_NOT_ADDED, "The photo %s is not in the library and could not be added to it." },
    { IDS_PHOTO_HAS_KEYWORD, "The photo already has this keyword." },
    { IDS_KEYWORD_EXISTS, "A keyword with this name already exists." },
    { IDS_KEYWORD_RESERVED_PARENT, "No keyword can be created under this keyword." },
    { IDS_KEYWORD_TOO_DEEP, "Keywords cannot be nested any deeper." },
    { IDS_KEYWORD_RENAME_REFUSED, "The keyword cannot be given this name." },
};

} // namespace

std::string LoadDbString(UINT id)
{
    for (const Entry& entry : kStrings)
        if (entry.id == id)
            return entry.text;
    return {};
}

std::string FormatDbString(UINT id, const std::string& argument)
{
    std::string text = LoadDbString(id);
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}
