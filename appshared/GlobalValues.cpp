/*
 * Keeps typed values in a map whose legal keys come from one static table. Setters go through
 * Store and getters through Find; both reject a key whose table type differs, so the alternative
 * held in a map entry matches its row. Load fills the map from registry texts or defaults at
 * construction. Persist turns values back into text, at each accepted change of a persisted key
 * and, through PersistAtEnd, at destruction. Keys whose write failed wait in m_unwritten in
 * between.
 */
#include "appshared/GlobalValues.h"

#include "env/RegKey.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <strings.h>

// For persisted rows the key is also the registry value name, so respelling one drops the settings
// already stored under it. Load has no branch for lists, so a persisted list would be written but
// not read back.
const GlobalValues::Row GlobalValues::kRows[] = {
    { "Calendar First Day of Week", Int32 | kPersisted, "0" },
    { "UI Object Move", Bool | kPersisted, "true" },
    { "Lumarchive_PROP_PRINTTYPE", Int32, nullptr },
    { "Viewer_ImageList", StringList, nullptr },
    { "CurrentFolder", String, nullptr },
    { "Paper Layout", String, nullptr },
    { "Decor image Fileanme", String, nullptr },
    { "Current core", Int32, nullptr },
    { "AutoPlay Drive", String, nullptr },
    { "Current URI", String, nullptr },
    { "DeviceManager Pointer", Int32, nullptr },
    { "Import Device Type", Int32, nullptr },
    { "Import Device Index", Int32, nullptr },
    { "Import PhotoFolder Data", Int32, nullptr },
    { "Return to Browser from Acquisition", Int32, nullptr },
    { "Import Auto Acquire", Bool, nullptr },
    { "Import File List to Delete", StringList, nullptr },
    { "Import Mode Auto", Bool | kPersisted, "true" },
    { "Import File All Types", Bool | kPersisted, "false" },
    { "Import File Difference", Bool | kPersisted, "true" },
    { "Import File Delete", Bool | kPersisted, "false" },
    { "PhotoView Info", Bool | kPersisted, "true" },
    { "VLVespraMangaerInstance", Bool, nullptr },
};

GlobalValues::GlobalValues() { Load(); }

GlobalValues::~GlobalValues() { PersistAtEnd(); }

const GlobalValues::Row* GlobalValues::FindRow(const char* key)
{
    // A string_view cannot be compared with a null pointer, so null is turned away first.
    if (!key)
        return nullptr;
    for (const Row& row : kRows) {
        if (std::string_view(row.key) == key)
            return &row;
    }
    return nullptr;
}

DWORD GlobalValues::GetKeyType(const char* key) const
{
    const Row* row = FindRow(key);
    return row ? row->type : 0;
}

// Drops the flag bits: 0x80000001 for "UI Object Move" becomes 1, Bool. An unknown key gives 0,
// which is None.
int GlobalValues::GetValueType(const char* key) const { return static_cast<int>(GetKeyType(key) & 0xFF); }

DWORD GlobalValues::GetKeyFlags(const char* key) const { return GetKeyType(key) & 0xF0000000; }

void GlobalValues::Load()
{
    const RegKey user(RegKey::UserProgramVersion, kRegistrySubkey);
    const RegKey machine(RegKey::MachineProgramVersion, kRegistrySubkey);
    for (const Row& row : kRows) {
        std::string text;
        bool found = false;
        if (row.type & kPersisted) {
            found = user.GetString(row.key, text) || machine.GetString(row.key, text);
        }
        if (!found) {
            // A row with neither a stored text nor a default gets no map entry, so HasValue stays
            // FALSE until a setter runs.
            if (!row.defaultText)
                continue;
            text = row.defaultText;
        }
        // A text that is no number reads as 0, one that is not "true" as false.
        switch (row.type & 0xFF) {
        case Bool:
            m_values[row.key] = strcasecmp(text.c_str(), "true") == 0;
            break;
        case Int32:
            // The cast selects the variant alternative that GetInt32 later asks std::get for.
            m_values[row.key] = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
            break;
        case UInt32:
            m_values[row.key] = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
            break;
        case Double:
            m_values[row.key] = std::strtod(text.c_str(), nullptr);
            break;
        case String:
            m_values[row.key] = text;
            break;
        default: // lists are never loaded
            break;
        }
    }
}

// The cases follow the order of the alternatives in Value, from 0 for bool to 4 for the string;
// reordering the variant without this switch would make std::get throw. Strings and joined lists
// both take the default branch.
std::string GlobalValues::TextOf(const Value& value)
{
    char buffer[64];
    switch (value.index()) {
    case 0:
        return std::get<bool>(value) ? "true" : "false";
    case 1:
        std::snprintf(buffer, sizeof buffer, "%d", std::get<int32_t>(value));
        return buffer;
    case 2:
        std::snprintf(buffer, sizeof buffer, "%u", std::get<uint32_t>(value));
        return buffer;
    case 3:
        std::snprintf(buffer, sizeof buffer, "%f", std::get<double>(value));
        return buffer;
    default:
        return std::get<std::string>(value);
    }
}

void GlobalValues::Persist(const char* key) const
{
    const RegKey user(RegKey::UserProgramVersion, kRegistrySubkey);
    for (const Row& row : kRows) {
        if (!(row.type & kPersisted) || (key && std::string_view(row.key) != key))
            continue;
        // A key that holds no value is passed over, not written as an empty text.
        auto found = m_values.find(row.key);
        if (found != m_values.end()) {
            // A failed write is ignored, and tried again when the bag ends.
            if (user.SetString(row.key, TextOf(found->second).c_str()))
                m_unwritten.erase(row.key);
            else
                m_unwritten.insert(row.key);
        }
    }
}

void GlobalValues::PersistAtEnd() const
{
    // The user's settings are shared with the other programs of the user (a
    // second instance on another library, the suite's programs): one may have
    // changed a value since this bag was loaded, so a value this bag only
    // loaded, or that its setter already wrote, is not written over it. The
    // bag writes what the settings lack (the defaults it started with) and
    // what it could not write when it was set.
    const RegKey user(RegKey::UserProgramVersion, kRegistrySubkey);
    for (const Row& row : kRows) {
        if (!(row.type & kPersisted))
            continue;
        std::string stored;
        // A pending key is written even when the user's settings hold a text for it, since the
        // last change made here did not reach them. Only the user key is asked, so a value that
        // came from the machine key is copied to the user's settings here.
        if (m_unwritten.count(row.key) || !user.GetString(row.key, stored))
            Persist(row.key);
    }
}

// TRUE tells that the bag took the value, not that the registry did: a failed write is only
// remembered in m_unwritten.
BOOL GlobalValues::Store(const char* key, Type type, Value value)
{
    const Row* row = FindRow(key);
    if (!row || (row->type & 0xFF) != type)
        return FALSE;
    m_values[row->key] = std::move(value);
    if (row->type & kPersisted)
        Persist(row->key);
    return TRUE;
}

// The type check lets the getters call std::get without a type mismatch. String and StringList
// both hold a std::string, so only the table's type tells them apart.
const GlobalValues::Value* GlobalValues::Find(const char* key, Type type) const
{
    const Row* row = FindRow(key);
    if (!row || (row->type & 0xFF) != type)
        return nullptr;
    auto found = m_values.find(row->key);
    return found == m_values.end() ? nullptr : &found->second;
}

BOOL GlobalValues::SetString(const char* key, const char* text) { return Store(key, String, std::string(text ? text : "")); }

BOOL GlobalValues::SetInt32(const char* key, int value) { return Store(key, Int32, static_cast<int32_t>(value)); }

BOOL GlobalValues::SetBool(const char* key, BOOL value) { return Store(key, Bool, value != FALSE); }

// Each item ends in a line feed, where GetStringList cuts: "a", "", "b" is stored as "a\n\nb\n"
// and comes back as "a", "b". An item that itself holds a line feed comes back as two.
BOOL GlobalValues::SetStringList(const char* key, const std::vector<std::string>& items)
{
    std::string joined;
    for (const std::string& item : items)
        joined += item + "\n";
    return Store(key, StringList, joined);
}

BOOL GlobalValues::GetString(const char* key, std::string& out) const
{
    const Value* value = Find(key, String);
    if (!value)
        return FALSE;
    out = std::get<std::string>(*value);
    return TRUE;
}

BOOL GlobalValues::GetInt32(const char* key, int* out) const
{
    const Value* value = Find(key, Int32);
    if (!value || !out)
        return FALSE;
    *out = std::get<int32_t>(*value);
    return TRUE;
}

// FALSE stands for a stored false as well as for no value; HasValue tells the two apart.
BOOL GlobalValues::GetBool(const char* key) const
{
    const Value* value = Find(key, Bool);
    return value && std::get<bool>(*value) ? TRUE : FALSE;
}

BOOL GlobalValues::GetStringList(const char* key, std::vector<std::string>& items) const
{
    const Value* value = Find(key, StringList);
    if (!value)
        return FALSE;
    items.clear();
    const std::string& joined = std::get<std::string>(*value);
    size_t start = 0;
    while (start < joined.size()) {
        size_t end = joined.find('\n', start);
        if (end == std::string::npos)
            end = joined.size();
        if (end > start)
            items.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    // A stored list without items also gives FALSE, but by then `items` has been emptied.
    return items.empty() ? FALSE : TRUE;
}

BOOL GlobalValues::HasValue(const char* key) const
{
    const Row* row = FindRow(key);
    return row && m_values.count(row->key) ? TRUE : FALSE;
}

BOOL GlobalValues::SetPrintPhotos(const PrintPhotoList& photos)
{
    m_printPhotos = photos;
    return TRUE;
}
