/*
 * Reads message texts by number from the string resources and fills in their argument.
 */
#include "photodb/DbStrings.h"

#include "user.h"

std::string LoadDbString(UINT id)
{
    const char* text = nullptr;
    // With a buffer size of 0, LoadString hands back a pointer to the text, so the length bounds
    // the copy.
    int length = LoadString(nullptr, id, reinterpret_cast<LPSTR>(&text), 0);
    return text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

std::string FormatDbString(UINT id, const std::string& argument)
{
    std::string text = LoadDbString(id);
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}
