// A calendar style the palettes edit, owning the two faces its text part
// points to.
#pragma once

#include "editor/GlyphFactory.h"

#include <string>

namespace lum::palettes {

struct CalendarRecord {
    editor::CalendarStyle style;
    std::string face1, face2;

    void SetFaces(const char* latin, const char* japanese)
    {
        face1 = latin ? latin : "";
        face2 = japanese ? japanese : "";
        style.text.face1 = face1.c_str();
        style.text.face2 = face2.c_str();
    }
    void Clear()
    {
        style = editor::CalendarStyle {};
        SetFaces(nullptr, nullptr);
    }
};

} // namespace lum::palettes
