// The compiled resources and the resource file they are written to (the
// layout is described in platform/res/ResourceFile.h).
#pragma once

#include "CompileError.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rc {

// A type or name: a number below 0x10000, or a text (kept in upper case, as
// look-ups ignore ASCII case).
struct ResId {
    bool isNumber { true };
    uint32_t number { 0 };
    std::string text;
    static ResId Number(uint32_t n) { return { true, n, {} }; }
    static ResId Text(const std::string& s);
    bool operator<(const ResId& o) const;
    bool operator==(const ResId& o) const { return isNumber == o.isNumber && number == o.number && text == o.text; }
    std::string Describe() const;
};

// Languages as the scripts' LANGUAGE statements give them (primary language
// and sublanguage packed as Windows does). A script says nothing: English.
constexpr uint16_t kEnglishLanguage = 0x0409;

// Every resource is kept per language: one type and name may be defined once
// in each language, and each language's strings make blocks of their own.
class ResourceTable {
public:
    void Add(const ResId& type, const ResId& name, uint16_t language, std::vector<uint8_t> bytes,
             const SourcePlace& place);
    void AddString(uint32_t id, uint16_t language, const std::string& text, const SourcePlace& place);
    // Writes the file through a temporary name, so a failed build leaves no half file.
    void Write(const std::string& path);

private:
    struct Key {
        ResId type;
        ResId name;
        uint16_t language { 0 };
        bool operator<(const Key& o) const;
    };
    struct Entry {
        std::vector<uint8_t> bytes;
        SourcePlace place;
    };
    std::map<Key, Entry> m_resources;
    // By language, then id.
    std::map<std::pair<uint16_t, uint32_t>, std::pair<std::string, SourcePlace>> m_strings;
};

// "language 0x0411" for a language other than English, else nothing: for
// messages about a resource.
std::string DescribeLanguage(uint16_t language);

// Little-endian byte building shared by the writers of each resource kind.
class Bytes {
public:
    std::vector<uint8_t> data;
    void U8(uint8_t v) { data.push_back(v); }
    void U16(uint16_t v)
    {
        data.push_back(static_cast<uint8_t>(v));
        data.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Utf16(const std::string& utf8); // with its terminating zero
    void Align(size_t to)
    {
        while (data.size() % to)
            data.push_back(0);
    }
    void Put16At(size_t at, uint16_t v)
    {
        data[at] = static_cast<uint8_t>(v);
        data[at + 1] = static_cast<uint8_t>(v >> 8);
    }
};

std::u16string ToUtf16(const std::string& utf8);

} // namespace rc
