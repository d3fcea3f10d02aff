// Private to the platform layer: a dialog template read from its in-memory
// layout (extended or classic) into plain values, every read checked against
// the bytes available.
#pragma once

#include "dialog/TemplateText.h"
#include "user_dialog.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lum::dialog {

// A class, menu or text of a template: a name, an ordinal, or nothing.
struct NameOrOrdinal {
    bool isOrdinal { false };
    WORD ordinal { 0 };
    std::string name;
    bool empty() const { return !isOrdinal && name.empty(); }
};

struct DialogItem {
    DWORD helpId { 0 };
    DWORD exStyle { 0 };
    DWORD style { 0 };
    short x { 0 }, y { 0 }, cx { 0 }, cy { 0 };
    DWORD id { 0 };
    NameOrOrdinal className;
    NameOrOrdinal text;
    std::vector<BYTE> creationData; // with its size word first, as controls receive it
};

struct DialogTemplateData {
    bool extended { false };
    DWORD helpId { 0 };
    DWORD exStyle { 0 };
    DWORD style { 0 };
    short x { 0 }, y { 0 }, cx { 0 }, cy { 0 };
    NameOrOrdinal menu;
    NameOrOrdinal className;
    std::string title;
    bool hasFont { false };
    WORD pointSize { 0 };
    WORD weight { 400 };
    BYTE italic { 0 };
    BYTE charSet { 1 };
    std::string face;
    std::vector<DialogItem> items;
};

// `size` bounds the reads (SIZE_MAX for a template handed in by a caller, which
// the caller vouches for). Answers nothing for a malformed template.
std::optional<DialogTemplateData> ParseDialogTemplate(const void* data, size_t size);

// The window class name of an ordinal class (0x80 "Button" .. 0x85 "ComboBox"), or null.
const char* OrdinalClassName(WORD ordinal);


} // namespace lum::dialog
