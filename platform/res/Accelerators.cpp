// Accelerator tables: loaded from resources or made by the program, and the
// translation of key messages into commands.
#include "res/Resources.h"

#include "kernel_handles.h"
#include "user.h"
#include "checked_mutex.h"

#include <cstring>
#include <map>
#include <vector>

namespace {

// Keeps accelerator tables in one process-wide map from handle number to a list of entries, and
// turns key messages into WM_COMMAND. Loading from a resource and creating from an array both
// build a vector and hand it to Store, which picks the handle. Readers go through Entries, which
// copies the list out under the lock, so TranslateAccelerator can send its message with the lock
// released. A handle stays valid until DestroyAcceleratorTable erases it.
constexpr BYTE kLastEntry = 0x80;

struct AcceleratorTables {
    lum::Mutex lock;
    std::map<uintptr_t, std::vector<ACCEL>> tables GUARDED_BY(lock);
    // Store adds 4 before using the value, so the first handle is 0x20004, and a destroyed handle
    // isn't given to the next table.
    uintptr_t next GUARDED_BY(lock) { 0x20000 };
};

AcceleratorTables& Tables()
{
    // Allocated once and not deleted, so the tables can still be used while static objects are
    // destroyed at exit.
    static AcceleratorTables* tables = new AcceleratorTables;
    return *tables;
}

HACCEL Store(std::vector<ACCEL> entries)
{
    auto& t = Tables();
    lum::MutexLock guard(t.lock);
    t.next += 4;
    t.tables[t.next] = std::move(entries);
    return reinterpret_cast<HACCEL>(t.next);
}

bool Entries(HACCEL table, std::vector<ACCEL>& out)
{
    auto& t = Tables();
    lum::MutexLock guard(t.lock);
    auto it = t.tables.find(reinterpret_cast<uintptr_t>(table));
    if (it == t.tables.end())
        return false;
    out = it->second;
    return true;
}

} // namespace

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR tableName)
{
    std::shared_ptr<lum::res::ResourceFile> keep;
    const lum::res::ResourceEntry* entry = lum::res::FindEntry(instance, RT_ACCELERATOR, tableName, &keep);
    if (!entry)
        return nullptr;
    // Entries of 8 bytes: WORD flags (0x80 on the last), WORD key, WORD command, WORD padding.
    std::vector<ACCEL> entries;
    // Stops at the marked entry or where fewer than 8 bytes are left: 20 bytes without a mark give
    // two entries, and the last 4 bytes are ignored.
    for (size_t at = 0; at + 8 <= entry->size; at += 8) {
        WORD flags, key, cmd;
        std::memcpy(&flags, entry->data + at, 2);
        std::memcpy(&key, entry->data + at + 2, 2);
        std::memcpy(&cmd, entry->data + at + 4, 2);
        // The end mark belongs to the resource format, so it is taken off before the flags become
        // fVirt.
        entries.push_back({ static_cast<BYTE>(flags & ~kLastEntry), key, cmd });
        if (flags & kLastEntry)
            break;
    }
    if (entries.empty()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return Store(std::move(entries));
}

HACCEL CreateAcceleratorTable(LPACCEL entries, int count)
{
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Store(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    auto& t = Tables();
    lum::MutexLock guard(t.lock);
    // The erase returns how many tables went, so an unknown or already destroyed handle gives 0
    // and takes the error path.
    if (!t.tables.erase(reinterpret_cast<uintptr_t>(table))) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return FALSE;
    }
    return TRUE;
}

int CopyAcceleratorTable(HACCEL table, LPACCEL entries, int count)
{
    std::vector<ACCEL> all;
    if (!Entries(table, all)) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return 0;
    }
    // A null buffer asks for the number of entries, so that the caller can allocate before a
    // second call.
    if (!entries)
        return static_cast<int>(all.size());
    int n = std::min(count, static_cast<int>(all.size()));
    for (int i = 0; i < n; ++i)
        entries[i] = all[static_cast<size_t>(i)];
    return n;
}

BOOL TranslateAccelerator(HWND window, HACCEL table, LPMSG msg)
{
    if (!msg || !window)
        return FALSE;
    const UINT m = msg->message;
    const bool key = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const bool character = m == WM_CHAR || m == WM_SYSCHAR;
    if (!key && !character)
        return FALSE;
    // A window a modal loop disabled takes no commands from the keyboard.
    if (!IsWindowEnabled(GetAncestor(window, GA_ROOT)) || !IsWindowEnabled(window))
        return FALSE;
    std::vector<ACCEL> entries;
    if (!Entries(table, entries)) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return FALSE;
    }
    // GetKeyState is negative while a key is down. With Ctrl alone held this is FCONTROL, so an
    // entry for Ctrl+S matches, but Ctrl+Shift+S does not.
    BYTE down = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        down |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        down |= FCONTROL;
    if (GetKeyState(VK_MENU) < 0)
        down |= FALT;
    for (const ACCEL& a : entries) {
        bool match;
        if (a.fVirt & FVIRTKEY)
            // A virtual key matches with exactly its modifiers held.
            match = key && a.key == (msg->wParam & 0xFFFF) && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == down;
        else
            // A character matches the character typed; ALT asks for it typed with Alt.
            match = character && a.key == (msg->wParam & 0xFFFF) && ((a.fVirt & FALT) != 0) == (m == WM_SYSCHAR);
        if (!match)
            continue;
        // The 1 in the high word marks the command as coming from an accelerator: command 100 is
        // sent as 0x10064. The first match wins, and TRUE is returned whatever the window answers.
        // The handler may destroy the table, since the loop runs over a copy.
        SendMessage(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return TRUE;
    }
    return FALSE;
}
