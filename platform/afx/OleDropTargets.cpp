/*
 * Maps each window to its registered drop target behind one lock, so that the target can be
 * revoked when only the window is known.
 */
#include "afx/OleDropTargets.h"

#include "afxole.h"
#include "checked_mutex.h"

#include <map>

namespace lum::afx {
namespace {

struct DropTargetTable {
    lum::Mutex lock;
    std::map<HWND, COleDropTarget*> targets GUARDED_BY(lock);
};

DropTargetTable& Table()
{
    static DropTargetTable* table = new DropTargetTable; // used until the process ends
    return *table;
}

} // namespace

void RememberDropTarget(HWND hwnd, COleDropTarget* target)
{
    DropTargetTable& table = Table();
    lum::MutexLock guard(table.lock);
    table.targets[hwnd] = target;
}

void ForgetDropTarget(HWND hwnd, COleDropTarget* target)
{
    DropTargetTable& table = Table();
    lum::MutexLock guard(table.lock);
    // A different target registered later for the same window stays.
    if (const auto it = table.targets.find(hwnd); it != table.targets.end() && it->second == target)
        table.targets.erase(it);
}

void RevokeDropTargetOf(HWND hwnd)
{
    // Copied out so that the lock is free during Revoke, and code it runs can call
    // ForgetDropTarget, which takes the same lock.
    COleDropTarget* target = nullptr;
    {
        DropTargetTable& table = Table();
        lum::MutexLock guard(table.lock);
        const auto it = table.targets.find(hwnd);
        if (it == table.targets.end())
            return;
        target = it->second;
    }
    // Called on the window's own thread, which also owns the target.
    target->Revoke();
}

} // namespace lum::afx
