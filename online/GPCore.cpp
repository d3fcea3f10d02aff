/*
 * Passes a command's reports to its callback and holds the one installed core in an atomic
 * pointer, so any thread may read it.
 */
#include "online/GPCore.h"

#include <atomic>

namespace {
std::atomic<XGPCore*> g_core { nullptr };
}

void GPCommand::SetCallback(Callback callback)
{
    lum::MutexLock hold(m_lock);
    m_callback = std::move(callback);
}

void GPCommand::Report(int condition)
{
    Callback callback;
    {
        lum::MutexLock hold(m_lock);
        m_condition = condition;
        callback = m_callback;
    }
    // Runs on a copy after the lock is released, so the callback can call GetCondition or
    // SetCallback without deadlock.
    if (callback)
        callback(*this, condition, false);
}

void GPCommand::ReportCancelled()
{
    Callback callback;
    int condition = 0;
    {
        lum::MutexLock hold(m_lock);
        callback = m_callback;
        condition = m_condition;
    }
    if (callback)
        callback(*this, condition, true);
}

int GPCommand::GetCondition() const
{
    lum::MutexLock hold(m_lock);
    return m_condition;
}

XGPCore* XGPCore::Instance(HWND)
{
    return g_core.load();
}

void GPSetCore(XGPCore* core)
{
    g_core.store(core);
}
