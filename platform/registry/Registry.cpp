// The registry functions over the hives: a key handle names a hive and a path
// of key names, resolved again at every call, so that it follows changes made
// by other processes and fails with ERROR_KEY_DELETED once its key is gone.

#include "registry.h"

#include "kernel/KernelObject.h"
#include "registry/Hive.h"

#include <cstring>
#include <string>
#include <vector>

using lum::registry::Hive;
using lum::registry::HiveChange;
using lum::registry::HiveKey;
using lum::registry::HiveValue;

namespace {

// What a key handle stands for. `access` holds the rights asked for at opening, which later calls
// are checked against; the hive is a plain pointer that this object does not free.
class KeyObject : public lum::kernel::KernelObject {
public:
    Hive* hive { nullptr };
    std::vector<std::string> path;
    REGSAM access { 0 };
};

// One call's own copy of what a handle names, so that subkey names can be appended without
// changing the handle.
struct Target {
    Hive* hive { nullptr };
    std::vector<std::string> path;
    REGSAM access { 0 };
};

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// Predefined roots are tried first, as they are not kernel handles: they get full access and leave
// the path untouched, so the target must come in empty.
LONG Resolve(HKEY key, Target& target)
{
    if (Hive* hive = lum::registry::HiveOf(key)) {
        target.hive = hive;
        target.access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    auto object = lum::kernel::LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(key));
    if (!object)
        return ERROR_INVALID_HANDLE;
    target.hive = object->hive;
    target.path = object->path;
    target.access = object->access;
    return ERROR_SUCCESS;
}

// Appends the names of a "A\B\C" path; a trailing '\' is allowed, an empty name
// elsewhere is not.
LONG AppendPath(LPCSTR subKey, std::vector<std::string>& path)
{
    // No subkey means the key itself, so the path stays as it is. This also makes sure that back()
    // below has a character to read.
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    std::string_view rest(subKey);
    // Only one trailing backslash is dropped: "A\B\" gives A and B, while "\" alone leaves an
    // empty name and is refused.
    if (rest.back() == '\\')
        rest.remove_suffix(1);
    while (true) {
        const size_t slash = rest.find('\\');
        const std::string_view name = rest.substr(0, slash);
        if (name.empty())
            return ERROR_BAD_PATHNAME;
        // Names before a bad one are already in the path when the call fails, so callers drop the
        // target on error.
        path.emplace_back(name);
        if (slash == std::string_view::npos)
            return ERROR_SUCCESS;
        rest.remove_prefix(slash + 1);
    }
}

// The const is cast away because FindChild answers a plain pointer; callers under Read must not
// change the tree through it. Null means that a name on the way is missing.
HiveKey* Walk(const HiveKey& root, const std::vector<std::string>& path, size_t count)
{
    auto* key = const_cast<HiveKey*>(&root);
    for (size_t i = 0; i < count && key; ++i)
        key = key->FindChild(path[i]);
    return key;
}

HiveKey* Walk(const HiveKey& root, const std::vector<std::string>& path) { return Walk(root, path, path.size()); }

HKEY NewKeyHandle(Hive* hive, std::vector<std::string> path, REGSAM access)
{
    auto object = std::make_shared<KeyObject>();
    object->hive = hive;
    object->path = std::move(path);
    object->access = access;
    return reinterpret_cast<HKEY>(lum::kernel::NewHandle(std::move(object)));
}

// Looks at the rights now asked for, not those of the parent handle, so a hive that cannot be
// written still opens for reading.
bool NeedsWrite(const Target& target, REGSAM access)
{
    return (access & kWriteRights) && !target.hive->IsWritable();
}

// Resolves key\subKey for opening it with access; baseDepth tells how many names
// of the path the key itself stands for.
LONG ResolveSubKey(HKEY key, LPCSTR subKey, REGSAM access, Target& target, size_t& baseDepth)
{
    LONG status = Resolve(key, target);
    if (status != ERROR_SUCCESS)
        return status;
    // Taken before AppendPath lengthens the path: a handle on A\B with subkey C\D gives a depth of
    // 2 and a path of four names.
    baseDepth = target.path.size();
    if ((status = AppendPath(subKey, target.path)) != ERROR_SUCCESS)
        return status;
    return NeedsWrite(target, access) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// Resolves a key for a call on its own values or subkeys, which needs the right
// the key was opened with.
LONG ResolveWithRight(HKEY key, REGSAM right, Target& target)
{
    const LONG status = Resolve(key, target);
    if (status != ERROR_SUCCESS)
        return status;
    // One matching bit is enough, so callers pass a single right. Roots pass because Resolve gives
    // them full access.
    return (target.access & right) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Runs fn on the target's own key, read-only; a key deleted since it was opened fails.
LONG ReadKey(const Target& target, const std::function<LONG(const HiveKey&)>& fn)
{
    // The node belongs to the tree, so fn copies what it needs into the caller's buffers and keeps
    // no pointer.
    return target.hive->Read([&](const HiveKey& root) -> LONG {
        const HiveKey* node = Walk(root, target.path);
        return node ? fn(*node) : ERROR_KEY_DELETED;
    });
}

// Copies a name into a caller's buffer of *length characters.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD length)
{
    if (!buffer || !length)
        return ERROR_INVALID_PARAMETER;
    // On entry *length counts room for the terminating zero, on success it leaves the zero out:
    // "Run" needs 4 and answers 3. When the buffer is too small, *length stays as it was.
    if (name.size() + 1 > *length)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The type is answered even when the data does not fit. Without a data buffer the call is a query
// that succeeds with the needed size; 4 bytes into a buffer of 2 copy nothing, set *size to 4 and
// answer ERROR_MORE_DATA.
LONG CopyData(const HiveValue& value, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (type)
        *type = value.type;
    if (!size)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const auto needed = static_cast<DWORD>(value.data.size());
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        // An empty vector may answer a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (needed)
            std::memcpy(data, value.data.data(), needed);
    }
    *size = needed;
    return ERROR_SUCCESS;
}

} // namespace

// Walks the whole path at once, so a missing subkey and a deleted parent both answer
// ERROR_FILE_NOT_FOUND. The key is not held open in the tree: it may be deleted later, and calls
// on the handle then fail.
LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM access, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Target target;
    size_t baseDepth = 0;
    LONG status = ResolveSubKey(key, subKey, access, target, baseDepth);
    if (status != ERROR_SUCCESS)
        return status;
    status = target.hive->Read([&](const HiveKey& root) -> LONG {
        return Walk(root, target.path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (status != ERROR_SUCCESS)
        return status;
    *result = NewKeyHandle(target.hive, std::move(target.path), access);
    return *result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

LSTATUS RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR keyClass, DWORD, REGSAM access, SECURITY_ATTRIBUTES*,
                       HKEY* result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Target target;
    size_t baseDepth = 0;
    LONG status = ResolveSubKey(key, subKey, access, target, baseDepth);
    if (status != ERROR_SUCCESS)
        return status;

    // An existing key is only opened, which needs no write (and works on a
    // machine hive the program may not change).
    bool created = false;
    // Tells two cases apart. For a handle on A and subkey B\C, a missing A answers
    // ERROR_KEY_DELETED and ends the call, while a missing B or C answers ERROR_FILE_NOT_FOUND and
    // leads to creation below.
    status = target.hive->Read([&](const HiveKey& root) -> LONG {
        if (!Walk(root, target.path, baseDepth))
            return ERROR_KEY_DELETED;
        return Walk(root, target.path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (status == ERROR_FILE_NOT_FOUND) {
        // The right to create is that of the handle passed in, not the `access` asked for the new
        // one, and it matters only when something has to be created.
        if (!(target.access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        HiveChange change;
        change.kind = HiveChange::Kind::CreateKey;
        change.path = target.path;
        // Keeps the change from bringing back the caller's own key if it was deleted after the
        // Read above; only names beyond this depth may be created.
        change.existing = static_cast<uint32_t>(baseDepth);
        if (keyClass)
            change.keyClass = keyClass;
        // Whether the key is new is taken from Modify and not from the Read, since another process
        // may have created it in between.
        status = target.hive->Modify(change, &created);
    }
    if (status != ERROR_SUCCESS)
        return status;
    *result = NewKeyHandle(target.hive, std::move(target.path), access);
    // A key created above stays in the hive even when no handle could be made for it.
    if (!*result)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key)
{
    // Roots have no handle to release, so closing one succeeds and does nothing.
    if (lum::registry::HiveOf(key))
        return ERROR_SUCCESS;
    const HANDLE handle = reinterpret_cast<HANDLE>(key);
    // The look-up by type comes first, so that a handle to another kind of kernel object is
    // refused and not closed.
    if (!lum::kernel::LookupHandleAs<KeyObject>(handle) || !lum::kernel::CloseKernelHandle(handle))
        return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    Target target;
    if (const LONG status = ResolveWithRight(key, KEY_QUERY_VALUE, target); status != ERROR_SUCCESS)
        return status;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    return ReadKey(target, [&](const HiveKey& node) -> LONG {
        // A null name and an empty one both mean the key's unnamed value.
        const HiveValue* value = node.FindValue(name ? name : "");
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        return CopyData(*value, type, data, size);
    });
}

LSTATUS RegSetValueEx(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    Target target;
    if (const LONG status = ResolveWithRight(key, KEY_SET_VALUE, target); status != ERROR_SUCCESS)
        return status;
    // Null data is accepted with a size of 0 and stores a value without bytes.
    if (!data && size)
        return ERROR_NOACCESS;
    HiveChange change;
    change.kind = HiveChange::Kind::SetValue;
    change.path = std::move(target.path);
    change.name = name ? name : "";
    change.type = type;
    // The bytes are stored as given: nothing is checked against the type, and no terminating zero
    // is added to a string.
    change.data.assign(data, data + size);
    return target.hive->Modify(change);
}

// Removing a value needs the same right as setting one.
LSTATUS RegDeleteValue(HKEY key, LPCSTR name)
{
    Target target;
    if (const LONG status = ResolveWithRight(key, KEY_SET_VALUE, target); status != ERROR_SUCCESS)
        return status;
    HiveChange change;
    change.kind = HiveChange::Kind::DeleteValue;
    change.path = std::move(target.path);
    change.name = name ? name : "";
    return target.hive->Modify(change);
}

LSTATUS RegDeleteKey(HKEY key, LPCSTR subKey)
{
    Target target;
    // Plain Resolve, so the rights the handle was opened with play no part in a deletion.
    LONG status = Resolve(key, target);
    if (status != ERROR_SUCCESS)
        return status;
    // An empty name would name the key itself: refuse rather than guess.
    if (!subKey || !*subKey)
        return ERROR_INVALID_PARAMETER;
    if ((status = AppendPath(subKey, target.path)) != ERROR_SUCCESS)
        return status;
    HiveChange change;
    // Only the last name is deleted: subkey B\C removes C and leaves B. A key that still has
    // subkeys is refused by DeleteKey, so a caller removes a tree from the leaves up.
    change.kind = HiveChange::Kind::DeleteKey;
    change.path = std::move(target.path);
    return target.hive->Modify(change);
}

LSTATUS RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPSTR keyClass,
                     LPDWORD classLength, FILETIME* lastWriteTime)
{
    Target target;
    if (const LONG status = ResolveWithRight(key, KEY_ENUMERATE_SUB_KEYS, target); status != ERROR_SUCCESS)
        return status;
    if (!name || !nameLength)
        return ERROR_INVALID_PARAMETER;
    return ReadKey(target, [&](const HiveKey& node) -> LONG {
        if (index >= node.children.size())
            return ERROR_NO_MORE_ITEMS;
        auto it = node.children.begin();
        // The index counts in folded-name order and is reached step by step from the first key.
        // Deleting a key moves later ones down by one, so a caller that deletes while enumerating
        // should go from the last index to the first.
        std::advance(it, index);
        const HiveKey& child = *it->second;
        LONG copied = CopyName(child.name, name, nameLength);
        // The name is already written when the class turns out not to fit. A class buffer without
        // a length fails in CopyName.
        if (copied == ERROR_SUCCESS && keyClass)
            copied = CopyName(child.keyClass, keyClass, classLength);
        // The tree keeps no write times, so the answer is a zero time, set even when a copy
        // failed.
        if (lastWriteTime)
            *lastWriteTime = FILETIME();
        return copied;
    });
}

LSTATUS RegEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPDWORD type, LPBYTE data,
                     LPDWORD size)
{
    Target target;
    if (const LONG status = ResolveWithRight(key, KEY_QUERY_VALUE, target); status != ERROR_SUCCESS)
        return status;
    if (!name || !nameLength || (data && !size))
        return ERROR_INVALID_PARAMETER;
    return ReadKey(target, [&](const HiveKey& node) -> LONG {
        if (index >= node.Values().size())
            return ERROR_NO_MORE_ITEMS;
        const HiveValue& value = node.Values()[index];
        // On success *nameLength no longer counts the buffer's room. If the data then does not
        // fit, the caller must reset it before trying again: after "Run" it holds 3, and a second
        // call needs 4.
        const LONG copied = CopyName(value.name, name, nameLength);
        if (copied != ERROR_SUCCESS)
            return copied;
        return CopyData(value, type, data, size);
    });
}

// Flushes the whole hive, whichever of its keys is given; neither the handle's rights nor the
// key's existence is checked.
LSTATUS RegFlushKey(HKEY key)
{
    Target target;
    const LONG status = Resolve(key, target);
    return status != ERROR_SUCCESS ? status : target.hive->Flush();
}

// Takes only a predefined root, not an opened key.
LSTATUS RegQueryHiveRecovery(HKEY root, LPSTR message, LPDWORD messageLength)
{
    Hive* hive = lum::registry::HiveOf(root);
    if (!hive || !messageLength)
        return ERROR_INVALID_PARAMETER;
    std::string text;
    if (!hive->RecoveryMessage(text))
        return ERROR_FILE_NOT_FOUND;
    // A null buffer asks for the length. For a message of 3 characters this answers 4, with room
    // for the zero, and the successful call then answers 3.
    if (!message || text.size() + 1 > *messageLength) {
        *messageLength = static_cast<DWORD>(text.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(message, text.c_str(), text.size() + 1);
    *messageLength = static_cast<DWORD>(text.size());
    return ERROR_SUCCESS;
}
