/*
 * Maps handle values to shared objects in one process-wide table, with every access under its
 * lock. A lookup hands out a shared reference, so deleting a handle removes the name at once while
 * the object lives on for whoever still holds it.
 */
#include "gdi/GdiObject.h"
#include "checked_mutex.h"

#include <unordered_map>

namespace lum::gdi {
namespace {

struct Entry {
    std::shared_ptr<GdiObject> object;
    bool permanent { false };
};

struct Table {
    lum::Mutex lock;
    std::unordered_map<uintptr_t, Entry> entries GUARDED_BY(lock);
    uintptr_t next GUARDED_BY(lock) { 0x10000 }; // values are never reused
};

Table& table()
{
    // Built on the first call, so handles can be made even during static initialisation elsewhere.
    static Table t;
    return t;
}

} // namespace

void* NewGdiHandle(std::shared_ptr<GdiObject> object, bool permanent)
{
    if (!object)
        return nullptr;
    Table& t = table();
    lum::MutexLock guard(t.lock);
    uintptr_t value = t.next;
    // Handles step by 16: 0x10000, then 0x10010.
    t.next += 0x10;
    t.entries.emplace(value, Entry { std::move(object), permanent });
    return reinterpret_cast<void*>(value);
}

std::shared_ptr<GdiObject> LookupGdi(const void* handle)
{
    if (!handle)
        return nullptr;
    Table& t = table();
    lum::MutexLock guard(t.lock);
    auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.entries.end() ? nullptr : it->second.object;
}

bool DeleteGdiHandle(const void* handle)
{
    // Declared before the guard because locals are destroyed in reverse order: the mutex is
    // released first, then the object's destructor runs and may use the table itself.
    std::shared_ptr<GdiObject> doomed; // released outside the lock
    Table& t = table();
    lum::MutexLock guard(t.lock);
    auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.entries.end() || it->second.permanent)
        return false;
    doomed = std::move(it->second.object);
    t.entries.erase(it);
    return true;
}

bool IsPermanentGdiHandle(const void* handle)
{
    Table& t = table();
    lum::MutexLock guard(t.lock);
    auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
    return it != t.entries.end() && it->second.permanent;
}

} // namespace lum::gdi
