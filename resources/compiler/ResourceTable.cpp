/*
 * Collects compiled resources and strings, refuses duplicates and writes them all to one binary
 * file. Add and AddString fill two ordered maps; Write packs the strings into resources of type 6
 * through Add, then lays out header, entries, name pool and data. As the maps are sorted, the
 * order of statements in the script does not change the file. Write belongs after the last
 * addition and runs once: a second call with strings stored would find its own blocks already
 * defined and throw.
 */
#include "ResourceTable.h"

#include "dialog/TemplateText.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace rc {

ResId ResId::Text(const std::string& s)
{
    ResId id;
    id.isNumber = false;
    id.text = s;
    // Only ASCII letters change, whatever the locale, so the bytes of longer UTF-8 characters stay
    // intact.
    for (char& c : id.text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return id;
}

// Numbers come before texts, and each kind is sorted by its own value. The order of entries in the
// written file follows from this.
bool ResId::operator<(const ResId& o) const
{
    if (isNumber != o.isNumber)
        return isNumber;
    return isNumber ? number < o.number : text < o.text;
}

std::string ResId::Describe() const { return isNumber ? std::to_string(number) : "\"" + text + "\""; }

std::u16string ToUtf16(const std::string& s) { return lum::dialog::Utf8ToUtf16(s); }

void Bytes::Utf16(const std::string& utf8)
{
    for (char16_t c : ToUtf16(utf8))
        U16(c);
    U16(0);
}

// Language comes last, so the versions of one resource lie side by side in the file.
bool ResourceTable::Key::operator<(const Key& o) const
{
    if (!(type == o.type))
        return type < o.type;
    if (!(name == o.name))
        return name < o.name;
    return language < o.language;
}

std::string DescribeLanguage(uint16_t language)
{
    if (language == kEnglishLanguage)
        return "";
    char text[32];
    std::snprintf(text, sizeof text, " in language 0x%04x", language);
    return text;
}

void ResourceTable::Add(const ResId& type, const ResId& name, uint16_t language, std::vector<uint8_t> bytes,
                        const SourcePlace& place)
{
    const Key key { type, name, language };
    auto it = m_resources.find(key);
    if (it != m_resources.end())
        throw CompileError(place, "resource " + name.Describe() + " of type " + type.Describe()
                                      + DescribeLanguage(language) + " is already defined at "
                                      + it->second.place.file + ":" + std::to_string(it->second.place.line));
    m_resources[key] = { std::move(bytes), place };
}

// Text is measured in bytes, as Write stores a 16-bit byte count before each string.
void ResourceTable::AddString(uint32_t id, uint16_t language, const std::string& text, const SourcePlace& place)
{
    if (id > 0xFFFF)
        throw CompileError(place, "string id " + std::to_string(id) + " is above 65535");
    if (text.size() > 0xFFFF)
        throw CompileError(place, "string " + std::to_string(id) + " is longer than 65535 bytes");
    auto it = m_strings.find({ language, id });
    if (it != m_strings.end())
        throw CompileError(place, "string " + std::to_string(id) + DescribeLanguage(language)
                                      + " is already defined at " + it->second.second.file + ":"
                                      + std::to_string(it->second.second.line));
    m_strings[{ language, id }] = { text, place };
}

void ResourceTable::Write(const std::string& path)
{
    // Strings go in blocks of sixteen per language (block n + 1 holds ids
    // 16n .. 16n + 15): per id a 16-bit byte count and the UTF-8 bytes.
    std::map<std::pair<uint16_t, uint32_t>, std::vector<std::string>> blocks;
    std::map<std::pair<uint16_t, uint32_t>, SourcePlace> blockPlaces;
    for (const auto& [key, value] : m_strings) {
        // Id 37 goes to block 37 / 16 + 1 = 3 and slot 37 & 15 = 5.
        const auto block = std::make_pair(key.first, (key.second >> 4) + 1);
        auto& strings = blocks[block];
        // Unused slots stay empty and are written with a count of 0, so the sixteen positions
        // hold.
        strings.resize(16);
        strings[key.second & 15] = value.first;
        // emplace keeps the first place, that of the block's lowest id, for the message if the
        // script itself defines this resource.
        blockPlaces.emplace(block, value.second);
    }
    for (const auto& [block, strings] : blocks) {
        Bytes b;
        for (const auto& s : strings) {
            b.U16(static_cast<uint16_t>(s.size()));
            b.data.insert(b.data.end(), s.begin(), s.end());
        }
        Add(ResId::Number(6), ResId::Number(block.second), block.first, std::move(b.data), blockPlaces[block]);
    }

    Bytes names;
    // A number goes out as it is, a text as its pool offset with the top bit set. Numbers below
    // 0x10000 lack that bit, so the two cannot be confused.
    auto nameValue = [&](const ResId& id) -> uint32_t {
        if (id.isNumber)
            return id.number;
        uint32_t offset = static_cast<uint32_t>(names.data.size());
        names.data.insert(names.data.end(), id.text.begin(), id.text.end());
        names.U8(0);
        return 0x80000000u | offset;
    };
    // The names are pooled before the layout is fixed, because the pool's size decides where the
    // data begins.
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    for (const auto& [key, entry] : m_resources)
        keys.emplace_back(nameValue(key.type), nameValue(key.name));

    const size_t headerSize = 24;
    const size_t entrySize = 20;
    // Two entries and 5 bytes of names put the pool at 24 + 40 = 64 and the data at 72, the next
    // multiple of 4 after 69.
    size_t poolOffset = headerSize + entrySize * m_resources.size();
    size_t dataOffset = (poolOffset + names.data.size() + 3) / 4 * 4;
    Bytes out;
    const char magic[8] = { 'L', 'U', 'M', 'R', 'E', 'S', '1', '\0' };
    out.data.insert(out.data.end(), magic, magic + 8);
    out.U32(static_cast<uint32_t>(m_resources.size()));
    out.U32(static_cast<uint32_t>(poolOffset));
    out.U32(static_cast<uint32_t>(names.data.size()));
    out.U32(0);
    size_t at = dataOffset;
    size_t i = 0;
    for (const auto& [key, entry] : m_resources) {
        out.U32(keys[i].first);
        out.U32(keys[i].second);
        out.U16(key.language);
        out.U16(0);
        out.U32(static_cast<uint32_t>(at));
        out.U32(static_cast<uint32_t>(entry.bytes.size()));
        // Must grow just as the Align(4) in the data loop below does, or the offsets would miss
        // their bytes.
        at = (at + entry.bytes.size() + 3) / 4 * 4;
        ++i;
    }
    out.data.insert(out.data.end(), names.data.begin(), names.data.end());
    out.Align(4);
    for (const auto& [key, entry] : m_resources) {
        out.data.insert(out.data.end(), entry.bytes.begin(), entry.bytes.end());
        out.Align(4);
    }

    const std::string temporary = path + ".tmp";
    {
        // The inner scope closes the file before the rename, which Windows may refuse for an open
        // file.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(out.data.data()), static_cast<std::streamsize>(out.data.size()));
        if (!file.flush())
            throw CompileError({ path, 0 }, "cannot write " + temporary);
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec)
        throw CompileError({ path, 0 }, "cannot rename " + temporary + ": " + ec.message());
}

} // namespace rc
