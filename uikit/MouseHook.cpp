/*
 * Fans one thread-level mouse hook out to a list of owner and callback pairs. The free functions
 * forward to a single shared instance, and HookProc offers each mouse action to the owners in
 * order of registration until one claims it. The hook belongs to the thread that made the first
 * registration.
 */
#include "uikit/MouseHook.h"

#include "kernel.h"

#include <algorithm>

MouseHookImp& MouseHookImp::Instance()
{
    // Its destructor removes a hook still installed at exit.
    static MouseHookImp instance;
    return instance;
}

MouseHookImp::~MouseHookImp()
{
    if (m_hook)
        UnhookWindowsHookEx(m_hook);
}

BOOL MouseHookImp::AddCallback(void* owner, MouseHookCallback callback)
{
    if (!m_hook) {
        m_hook = SetWindowsHookEx(WH_MOUSE, &MouseHookImp::HookProc, nullptr, GetCurrentThreadId());
        if (!m_hook)
            return FALSE;
    }
    const bool known = std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.owner == owner; });
    if (!known)
        m_entries.push_back({ owner, callback });
    return TRUE;
}

BOOL MouseHookImp::RemoveCallback(void* owner)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.owner == owner; });
    if (it != m_entries.end())
        m_entries.erase(it);
    // An unknown owner gets this far too: the answer depends on who is left, not on whether
    // anything was erased.
    if (!m_entries.empty())
        return TRUE;
    if (!m_hook)
        return FALSE;
    const BOOL removed = UnhookWindowsHookEx(m_hook);
    m_hook = nullptr;
    return removed;
}

LRESULT CALLBACK MouseHookImp::HookProc(int code, WPARAM wParam, LPARAM lParam)
{
    MouseHookImp& self = Instance();
    if (code == HC_ACTION) {
        // A callback may remove itself or others (an editor ending on a click):
        // walk a copy and skip owners that left meanwhile.
        const std::vector<Entry> entries = self.m_entries;
        for (const Entry& entry : entries) {
            // The callback is compared as well, so an owner that registered again with another
            // function during the walk is passed over.
            const bool stillThere = std::any_of(self.m_entries.begin(), self.m_entries.end(), [&](const Entry& e) {
                return e.owner == entry.owner && e.callback == entry.callback;
            });
            if (stillThere && entry.callback
                && entry.callback(entry.owner, static_cast<UINT>(wParam), reinterpret_cast<MOUSEHOOKSTRUCT*>(lParam)))
                return 1;
        }
    }
    // m_hook is null when the last owner left during the walk; the message then goes on with 0.
    return self.m_hook ? CallNextHookEx(self.m_hook, code, wParam, lParam) : 0;
}

BOOL RegisterMouseHookCallback(void* owner, MouseHookCallback callback)
{
    return MouseHookImp::Instance().AddCallback(owner, callback);
}

BOOL UnregisterMouseHookCallback(void* owner)
{
    return MouseHookImp::Instance().RemoveCallback(owner);
}
