// One thread mouse hook shared by several owners: installed with the first
// registration, removed when the last owner leaves.
#pragma once

#include "user.h"

#include <vector>

// Called for each mouse message the hook sees; nonzero swallows the message.
using MouseHookCallback = int (*)(void* owner, UINT message, MOUSEHOOKSTRUCT* data);

class MouseHookImp {
public:
    static MouseHookImp& Instance();
    ~MouseHookImp();

    // FALSE when the hook cannot be installed; an owner already registered
    // keeps its first callback.
    BOOL AddCallback(void* owner, MouseHookCallback callback);
    // Nonzero while owners remain; for the last one, the result of removing
    // the hook; 0 when no hook is installed.
    BOOL RemoveCallback(void* owner);

    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);

    bool IsInstalled() const { return m_hook != nullptr; }

private:
    MouseHookImp() = default;

    struct Entry {
        void* owner;
        MouseHookCallback callback;
    };
    // User-interface thread only, as the hook itself.
    std::vector<Entry> m_entries;
    HHOOK m_hook { nullptr };
};

BOOL RegisterMouseHookCallback(void* owner, MouseHookCallback callback);
BOOL UnregisterMouseHookCallback(void* owner);
