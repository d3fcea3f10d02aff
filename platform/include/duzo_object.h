// Named attributes that travel with an image: "real_width"/"real_height" (the
// full size behind a preview), "color_key" (the transparent palette index),
// "maker"/"model", "enhanced_meta_file" bytes, "exif_orientation" (how the
// pixels stand, for the Exif block a writer carries over), and the source file
// name.
#pragma once

#include "wintypes.h"

#include <map>
#include <string>
#include <vector>

class TObject {
public:
    // Item types of AddItem; byte blocks of any meaning use kItemBytes.
    static constexpr int kItemInt32 = 1;
    static constexpr int kItemString = 2;
    static constexpr int kItemBytes = 7;

    virtual ~TObject() = default;

    BOOL ExistsAttr(const char* name) const;
    void RemoveAttr(const char* name);
    void RemoveAllAttr();

    void AddInt32(const char* name, LONG value);
    // The value, or `fallback` when the attribute is missing or not an integer.
    LONG FindInt32(const char* name, LONG fallback = 0) const;

    void AddString(const char* name, const char* value);
    // The text, or nullptr when missing or not a string.
    const char* FindString(const char* name) const;

    void AddItem(const char* name, const void* data, size_t size, int type = kItemBytes);
    // The bytes (size out), or nullptr when missing.
    const void* FindItem(const char* name, size_t* size = nullptr, int* type = nullptr) const;

    // Replaces every attribute by a copy of the other object's attributes.
    void CopyAttr(const TObject* other);

    void SetFileName(const char* path) { m_fileName = path ? path : ""; }
    const char* GetFileName() const { return m_fileName.c_str(); }

private:
    struct Attr {
        int type { kItemBytes };
        LONG number { 0 };
        std::string text;
        std::vector<BYTE> bytes;
    };
    std::map<std::string, Attr> m_attrs;
    std::string m_fileName;
};
