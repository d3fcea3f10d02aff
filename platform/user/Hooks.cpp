// Thread hooks: chains per thread and hook kind, the newest hook first.
#include "user/MessageQueue.h"
#include "user/Window.h"
#include "checked_mutex.h"

#include <algorithm>
#include <atomic>
#include <map>

using namespace lum::user;

namespace {

// Keeps the kind and thread it was installed for, so that UnhookWindowsHookEx and CallNextHookEx
// can find its chain from the handle alone.
struct Hook {
    int kind { 0 };
    HOOKPROC proc { nullptr };
    DWORD threadId { 0 };
};

// A handle is the number of an entry in hooks; chains hold the same numbers in calling order. Both
// maps change together under the lock.
struct HookTable {
    lum::Mutex lock;
    std::map<uintptr_t, Hook> hooks GUARDED_BY(lock);
    std::map<std::pair<DWORD, int>, std::vector<uintptr_t>> chains GUARDED_BY(lock); // newest first
    uintptr_t next GUARDED_BY(lock) { 1 };
    // Hooks of all threads and kinds together. It is atomic because HasHooks reads it before
    // taking the lock.
    std::atomic<int> count { 0 };
};

HookTable& Hooks()
{
    static HookTable* table = new HookTable; // used by thread-exit clean-up
    return *table;
}

bool KnownKind(int kind)
{
    switch (kind) {
    case WH_MSGFILTER:
    case WH_KEYBOARD:
    case WH_GETMESSAGE:
    case WH_CALLWNDPROC:
    case WH_CBT:
    case WH_MOUSE:
    case WH_CALLWNDPROCRET:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace lum::user {

bool HasHooks(int kind)
{
    auto& table = Hooks();
    if (table.count.load(std::memory_order_relaxed) == 0)
        return false;
    lum::MutexLock guard(table.lock);
    auto it = table.chains.find({ CurrentThreadId(), kind });
    return it != table.chains.end() && !it->second.empty();
}

LRESULT CallHooks(int kind, int code, WPARAM wParam, LPARAM lParam)
{
    uintptr_t first = 0;
    HOOKPROC proc = nullptr;
    {
        auto& table = Hooks();
        lum::MutexLock guard(table.lock);
        auto it = table.chains.find({ CurrentThreadId(), kind });
        // An emptied chain stays in the map, so both a missing and an empty one mean that there is
        // nothing to call.
        if (it == table.chains.end() || it->second.empty())
            return 0;
        first = it->second.front();
        proc = table.hooks[first].proc;
    }
    // Called after the lock is released, since a hook procedure may itself call CallNextHookEx or
    // install and remove hooks, which take the same lock.
    return proc ? proc(code, wParam, lParam) : 0;
}

} // namespace lum::user

HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE, DWORD threadId)
{
    if (!proc || !KnownKind(kind)) {
        SetLastError(!proc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    // Zero means the calling thread here, not every thread: chains are keyed by a real thread id.
    if (threadId == 0)
        threadId = CurrentThreadId();
    auto& table = Hooks();
    lum::MutexLock guard(table.lock);
    uintptr_t id = table.next++;
    table.hooks[id] = Hook { kind, proc, threadId };
    auto& chain = table.chains[{ threadId, kind }];
    // With hook 1 installed and then hook 2, the chain is {2, 1}: CallHooks runs 2, CallNextHookEx
    // from 2 runs 1, and from 1 it returns 0.
    chain.insert(chain.begin(), id);
    ++table.count;
    return reinterpret_cast<HHOOK>(id);
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    auto& table = Hooks();
    lum::MutexLock guard(table.lock);
    uintptr_t id = reinterpret_cast<uintptr_t>(hook);
    auto it = table.hooks.find(id);
    if (it == table.hooks.end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    // The chain is looked up through the hook's entry, so this must come before the entry is
    // erased.
    auto& chain = table.chains[{ it->second.threadId, it->second.kind }];
    chain.erase(std::remove(chain.begin(), chain.end(), id), chain.end());
    table.hooks.erase(it);
    --table.count;
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    HOOKPROC next = nullptr;
    {
        auto& table = Hooks();
        lum::MutexLock guard(table.lock);
        uintptr_t id = reinterpret_cast<uintptr_t>(hook);
        auto it = table.hooks.find(id);
        if (it == table.hooks.end())
            return 0;
        auto& chain = table.chains[{ it->second.threadId, it->second.kind }];
        auto pos = std::find(chain.begin(), chain.end(), id);
        // Steps to the next older hook; the oldest one has no successor and gets 0.
        if (pos == chain.end() || ++pos == chain.end())
            return 0;
        next = table.hooks[*pos].proc;
    }
    return next ? next(code, wParam, lParam) : 0;
}
