/*
 * Reads, writes, lists and deletes the values and subkeys of one registry key, whose root and path
 * are settled in the constructor and not changed by the operations. The constructors also look up
 * the version suffix, which the versioned kinds append to the path. An operation passes a lambda
 * to WithKey together with a handle from OpenKey; OpenKey decides whether a missing key is
 * created, and WithKey closes the handle once the lambda is done. The program title in the path is
 * shared by all instances through one atomic pointer.
 */
#include "env/RegKey.h"

#include "user.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

const char* const RegKey::kMakerKey = "SOFTWARE\\Velk Corporation";
const char* const RegKey::kProductKey = "SOFTWARE\\Velk Corporation\\Framewright Studio";
const char* const RegKey::kSuiteKey = "SOFTWARE\\Velk Corporation\\Framewright Studio\\SharedData";
const char* const RegKey::kClass = "Application Global Data";

namespace {

// Used both to open an existing key and to create a missing one, so a handle from either route
// allows the same operations.
constexpr REGSAM kOpenOrCreateAccess = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr REGSAM kReadOnlyAccess = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;

// Stands in for the title in AppTitle, and names the program in kind 13 even when the resource
// string gives another title.
const char kFixedProgram[] = "Lumarchive";
constexpr UINT kAppTitleString = 0xE000;

std::string ProgramKey() { return std::string(RegKey::kProductKey) + "\\" + RegKey::AppTitle(); }

// The block comes from malloc because callers release it with free. It includes the terminator,
// and is null when memory runs out.
char* HeapCopy(const std::string& s)
{
    char* block = static_cast<char*>(std::malloc(s.size() + 1));
    if (block)
        std::memcpy(block, s.c_str(), s.size() + 1);
    return block;
}

// Closes the key on whichever path the scope is left. Copying is disabled because two owners would
// close the same handle twice.
class KeyCloser {
public:
    explicit KeyCloser(HKEY key) : m_key(key) { }
    ~KeyCloser()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

private:
    HKEY m_key;
};

// Runs act on an opened key and closes it after; FALSE when it could not be opened.
template <typename Act>
BOOL WithKey(HKEY key, Act act)
{
    if (!key)
        return FALSE;
    KeyCloser closer(key);
    // The result is computed before closer is destroyed, so act still has an open key throughout.
    return act(key) ? TRUE : FALSE;
}

}

namespace {

// The application title, once the resource library gave it: published once
// and then never changed nor destroyed (threads that end after the static
// destructors still read it), so a caller keeps the pointer it was given
// without any lock.
std::atomic<const std::string*> g_title { nullptr };

}

const char* RegKey::AppTitle()
{
    // The application title string of the resource library; the program is
    // called by this name wherever it names itself. Until the library answers
    // (a program without it) the title is the built-in one, the same text.
    if (const std::string* title = g_title.load(std::memory_order_acquire))
        return title->c_str();
    const char* text = nullptr;
    // The buffer size of 0 asks for a pointer to the resource text instead of a copy. The string
    // is therefore built from the returned length and not from a terminator.
    const int length = LoadString(nullptr, kAppTitleString, reinterpret_cast<LPSTR>(&text), 0);
    // The fallback is not published, so a later call asks the library again and can still pick up
    // its title.
    if (!text || length <= 0)
        return kFixedProgram;
    auto* loaded = new std::string(text, static_cast<size_t>(length));
    const std::string* published = nullptr;
    // Only the first thread swaps its string in for the null. A failed exchange writes the
    // winner's pointer to published, so all threads end up returning the same string. The release
    // half makes the text visible before the pointer to it.
    if (!g_title.compare_exchange_strong(published, loaded, std::memory_order_acq_rel)) {
        delete loaded; // another thread published first
        return published->c_str();
    }
    return loaded->c_str();
}

RegKey::RegKey() { ReadVersionSuffix(); }

// A null path leaves m_hasPath false, which makes OpenKey refuse the key; the root alone is not
// enough.
RegKey::RegKey(HKEY root, const char* path) : m_root(root)
{
    if (path) {
        m_path = path;
        m_hasPath = true;
    }
    ReadVersionSuffix();
}

RegKey::RegKey(int kind, const char* subkey)
{
    // Must come before the switch, whose versioned cases append m_version. Without a readable
    // version the suffix is empty, and kinds 1 and 3 then name the same keys as kinds 2 and 4.
    ReadVersionSuffix();
    const std::string program = ProgramKey();
    const std::string fixedProgram = std::string(kProductKey) + "\\" + kFixedProgram;
    switch (kind) {
    // The suffix carries its own backslash: a CurrentVersion of 2.0 gives the program key followed
    // by \2.0.
    case 1: m_root = HKEY_LOCAL_MACHINE, m_path = program + m_version; break;
    case 2: m_root = HKEY_LOCAL_MACHINE, m_path = program; break;
    case 3: m_root = HKEY_CURRENT_USER, m_path = program + m_version; break;
    case 4: m_root = HKEY_CURRENT_USER, m_path = program; break;
    case 5: m_root = HKEY_LOCAL_MACHINE, m_path = kMakerKey; break;
    case 6: m_root = HKEY_CURRENT_USER, m_path = kMakerKey; break;
    case 7: m_root = HKEY_LOCAL_MACHINE; break;
    case 8: m_root = HKEY_CURRENT_USER; break;
    case 9: m_root = HKEY_LOCAL_MACHINE, m_path = kSuiteKey; break;
    case 10: m_root = HKEY_CURRENT_USER, m_path = kSuiteKey; break;
    case 11: m_root = HKEY_LOCAL_MACHINE, m_path = kProductKey; break;
    case 12: m_root = HKEY_CURRENT_USER, m_path = kProductKey; break;
    case 13: m_root = HKEY_LOCAL_MACHINE, m_path = fixedProgram + m_version; break;
    default: return; // no root, no path: every operation fails
    }
    m_hasPath = true;
    if (kind == 7 || kind == 8) {
        m_path = subkey ? subkey : "";
        // Here a null subkey means no path at all, so operations fail, whereas for the other kinds
        // it just means that nothing is appended.
        m_hasPath = subkey != nullptr;
    } else if (subkey && *subkey) {
        m_path += "\\";
        m_path += subkey;
    }
}

void RegKey::ReadVersionSuffix()
{
    // Read afresh for every key, so that an installation that changes the
    // version is followed at once.
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, ProgramKey().c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    char buffer[256] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    // A value larger than the buffer makes the query fail, so an overlong version counts as none
    // and is not cut short.
    const LSTATUS status = RegQueryValueEx(key, "CurrentVersion", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return;
    // A stored string may fill the buffer without a terminator; the last byte is forced to zero
    // before the text is used.
    buffer[sizeof buffer - 1] = 0;
    m_version = std::string("\\") + buffer;
    m_hasVersion = true;
}

HKEY RegKey::OpenKey(Open how) const
{
    if (!m_root || !m_hasPath)
        return nullptr;
    // A per-user read takes the creating route and so also asks for write access, while
    // enumerations pass ReadOnly and never do. The caller owns the returned handle; null stands
    // for any failure.
    const bool create = how == Open::ForWrite || (how == Open::ForRead && m_root == HKEY_CURRENT_USER);
    HKEY key = nullptr;
    if (!create)
        return RegOpenKeyEx(m_root, m_path.c_str(), 0, kReadOnlyAccess, &key) == ERROR_SUCCESS ? key : nullptr;
    if (RegOpenKeyEx(m_root, m_path.c_str(), 0, kOpenOrCreateAccess, &key) == ERROR_SUCCESS)
        return key;
    DWORD disposition = 0;
    // Also opens the key if another process created it since the attempt above, so that race does
    // not turn into a failure.
    if (RegCreateKeyEx(m_root, m_path.c_str(), 0, const_cast<char*>(kClass), REG_OPTION_NON_VOLATILE,
                       kOpenOrCreateAccess, nullptr, &key, &disposition) == ERROR_SUCCESS)
        return key;
    return nullptr;
}

BOOL RegKey::GetString(const char* name, char** out) const
{
    if (!out)
        return FALSE;
    *out = nullptr;
    return WithKey(OpenKey(Open::ForRead), [&](HKEY key) -> bool {
        DWORD size = 0;
        // The first query passes no buffer and only learns the size in bytes, which sets the
        // allocation below.
        if (RegQueryValueEx(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
            return FALSE;
        // One spare byte keeps the copy terminated even when the stored value lacks
        // its terminator.
        char* block = static_cast<char*>(std::calloc(size + 1, 1));
        if (!block)
            return FALSE;
        *out = block;
        DWORD readSize = size + 1;
        return RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(block), &readSize) == ERROR_SUCCESS;
    });
}

BOOL RegKey::GetString(const char* name, std::string& out) const
{
    char* text = nullptr;
    const BOOL ok = GetString(name, &text);
    if (ok && text)
        out = text;
    // Freed whatever the outcome: the other overload hands over its block before the second query,
    // so a failed read can still leave one here.
    std::free(text);
    return ok && text ? TRUE : FALSE;
}

BOOL RegKey::GetStringBuf(const char* name, DWORD size, char* buffer) const
{
    if (!buffer || size == 0)
        return FALSE;
    buffer[0] = 0;
    return WithKey(OpenKey(Open::ForRead), [&](HKEY key) -> bool {
        // On input this is the capacity and on output the bytes stored. With size 8, a stored
        // "abc" with its terminator gives 4, and the zero goes to buffer[4]. A value that does not
        // fit fails and leaves an empty string.
        DWORD got = size;
        if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &got) != ERROR_SUCCESS) {
            buffer[0] = 0;
            return FALSE;
        }
        // A value stored without its terminator must not run past the buffer.
        if (got >= size)
            buffer[size - 1] = 0;
        else
            buffer[got] = 0;
        return TRUE;
    });
}

BOOL RegKey::GetDWORD(const char* name, DWORD* out) const
{
    if (!out)
        return FALSE;
    return WithKey(OpenKey(Open::ForRead), [&](HKEY key) -> bool {
        // Starting from zero keeps the upper bytes defined if the stored value is shorter than
        // four bytes. A longer one fails the query, and the type is not checked.
        DWORD value = 0;
        DWORD size = sizeof value;
        if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
            return FALSE;
        *out = value;
        return TRUE;
    });
}

BOOL RegKey::GetBinary(const char* name, void** out, DWORD* size) const
{
    if (!out || !size)
        return FALSE;
    return WithKey(OpenKey(Open::ForRead), [&](HKEY key) -> bool {
        DWORD needed = 0;
        if (RegQueryValueEx(key, name, nullptr, nullptr, nullptr, &needed) != ERROR_SUCCESS)
            return FALSE;
        // An empty value still gets a block of one byte, since malloc(0) may return null and would
        // look like a lack of memory.
        void* block = std::malloc(needed ? needed : 1);
        if (!block)
            return FALSE;
        DWORD got = needed;
        // Fails if the value has grown since it was measured. The block is then freed here, and
        // the caller's variables are set only after success.
        if (RegQueryValueEx(key, name, nullptr, nullptr, static_cast<BYTE*>(block), &got) != ERROR_SUCCESS) {
            std::free(block);
            return FALSE;
        }
        *out = block;
        *size = got;
        return TRUE;
    });
}

BOOL RegKey::GetBinary(const char* name, std::vector<BYTE>& out) const
{
    void* block = nullptr;
    DWORD size = 0;
    if (!GetBinary(name, &block, &size))
        return FALSE;
    out.assign(static_cast<BYTE*>(block), static_cast<BYTE*>(block) + size);
    std::free(block);
    return TRUE;
}

BOOL RegKey::SetString(const char* name, const char* text) const
{
    return WithKey(OpenKey(Open::ForWrite), [&](HKEY key) -> bool {
        // Tested with the key already open, so a null text answers FALSE but may still have
        // created the key.
        if (!text)
            return FALSE;
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
    });
}

// Stores exactly byteCount bytes, so the terminator is included only if the caller counts it. Bad
// arguments are turned away before the key is opened or created.
BOOL RegKey::SetStringBytes(const char* name, DWORD byteCount, const void* data) const
{
    if (byteCount == 0 || !data)
        return FALSE;
    return WithKey(OpenKey(Open::ForWrite), [&](HKEY key) -> bool {
        return RegSetValueEx(key, name, 0, REG_SZ, static_cast<const BYTE*>(data), byteCount) == ERROR_SUCCESS;
    });
}

BOOL RegKey::SetDWORD(const char* name, DWORD value) const
{
    return WithKey(OpenKey(Open::ForWrite), [&](HKEY key) -> bool {
        return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
    });
}

BOOL RegKey::SetBinary(const char* name, const void* data, DWORD size) const
{
    // Null data is accepted with a size of 0, which stores an empty value.
    if (!data && size)
        return FALSE;
    return WithKey(OpenKey(Open::ForWrite), [&](HKEY key) -> bool {
        return RegSetValueEx(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    });
}

BOOL RegKey::EnumSubKeys(std::vector<std::string>& names) const
{
    return WithKey(OpenKey(Open::ReadOnly), [&](HKEY key) -> bool {
        for (DWORD i = 0;; ++i) {
            char name[520];
            // Reset on each round because the call replaces the capacity with the length of the
            // name, without its terminator.
            DWORD length = sizeof name;
            // Any error ends the list, not just running out of subkeys, and the names gathered so
            // far are kept with the answer TRUE.
            if (RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.emplace_back(name, length);
        }
        return TRUE;
    });
}

BOOL RegKey::EnumValues(DWORD wanted, std::vector<std::string>& names) const
{
    return WithKey(OpenKey(Open::ReadOnly), [&](HKEY key) -> bool {
        for (DWORD i = 0;; ++i) {
            char name[521];
            DWORD length = sizeof name;
            DWORD type = 0;
            if (RegEnumValue(key, i, name, &length, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            // The filter comes after the query because the index counts values of all types;
            // skipped ones must still advance it.
            if (type == wanted)
                names.emplace_back(name, length);
        }
        return TRUE;
    });
}

BOOL RegKey::EnumStringValues(std::vector<std::string>& names) const { return EnumValues(REG_SZ, names); }
BOOL RegKey::EnumDWORDValues(std::vector<std::string>& names) const { return EnumValues(REG_DWORD, names); }

namespace {

// Adds to whatever names already holds. The caller frees the copies, and an entry is null if its
// allocation failed.
BOOL AppendCopies(BOOL ok, const std::vector<std::string>& found, std::vector<char*>& names)
{
    for (const std::string& s : found)
        names.push_back(HeapCopy(s));
    return ok;
}

}

BOOL RegKey::EnumSubKeys(std::vector<char*>& names) const
{
    std::vector<std::string> found;
    const BOOL ok = EnumSubKeys(found);
    return AppendCopies(ok, found, names);
}

BOOL RegKey::EnumStringValues(std::vector<char*>& names) const
{
    std::vector<std::string> found;
    const BOOL ok = EnumStringValues(found);
    return AppendCopies(ok, found, names);
}

BOOL RegKey::EnumDWORDValues(std::vector<char*>& names) const
{
    std::vector<std::string> found;
    const BOOL ok = EnumDWORDValues(found);
    return AppendCopies(ok, found, names);
}

BOOL RegKey::DeleteSubKey(const char* name) const
{
    if (!name)
        return FALSE;
    // Opening for write creates this key when it is missing, even though the deletion then finds
    // nothing to remove. RegDeleteKey refuses a subkey that has subkeys of its own.
    return WithKey(OpenKey(Open::ForWrite), [&](HKEY key) -> bool {
        return RegDeleteKey(key, name) == ERROR_SUCCESS;
    });
}

// A null name is passed on, unlike in DeleteSubKey: the registry takes it as the key's unnamed
// default value.
BOOL RegKey::DeleteValue(const char* name) const
{
    return WithKey(OpenKey(Open::ForWrite), [&](HKEY key) -> bool {
        return RegDeleteValue(key, name) == ERROR_SUCCESS;
    });
}

// Hands out the path without its root, as a block for the caller to free. With no path set, the
// caller's pointer is left untouched.
BOOL RegKey::GetPath(char** out) const
{
    if (!out || !m_hasPath)
        return FALSE;
    *out = HeapCopy(m_path);
    return *out != nullptr;
}
