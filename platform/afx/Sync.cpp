/*
 * Wraps waitable kernel objects and critical sections behind a common Lock and Unlock, with lock
 * holders on top that remember what they acquired. Constructors of the handle-based kinds create
 * the handle, the base class waits on it and closes it, and derived classes supply the release
 * that fits their kind. The holders keep a flag for what they hold, so an unlock without a prior
 * successful lock releases nothing.
 */
#include "afxmt.h"

#include "kernel_handles.h"

IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)
IMPLEMENT_DYNAMIC(CSemaphore, CSyncObject)

namespace {

// An abandoned mutex counts as acquired, because the wait does hand over ownership. For one object
// the accepted results are 0 and 0x80; a timeout (0x102) or a failure (0xFFFFFFFF) is neither.
bool Acquired(DWORD result, DWORD count)
{
    return result < WAIT_OBJECT_0 + count || (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count);
}

} // namespace

CSyncObject::CSyncObject(LPCSTR) { }

CSyncObject::~CSyncObject()
{
    if (m_hObject)
        CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout)
{
    return m_hObject && Acquired(WaitForSingleObject(m_hObject, timeout), 1);
}

BOOL CSyncObject::Unlock(LONG, LPLONG)
{
    return TRUE;
}

CCriticalSection::CCriticalSection()
{
    InitializeCriticalSection(&m_sect);
}

CCriticalSection::~CCriticalSection()
{
    DeleteCriticalSection(&m_sect);
}

BOOL CCriticalSection::Lock()
{
    EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL CCriticalSection::Lock(DWORD)
{
    return Lock();
}

BOOL CCriticalSection::Unlock()
{
    LeaveCriticalSection(&m_sect);
    return TRUE;
}

CMutex::CMutex(BOOL initiallyOwn, LPCSTR name, LPSECURITY_ATTRIBUTES attributes) : CSyncObject(name)
{
    m_hObject = CreateMutexA(attributes, initiallyOwn, name);
}

BOOL CMutex::Unlock()
{
    return ReleaseMutex(m_hObject);
}

// Here initiallyOwn is the starting state, signalled or not, and the system call takes it after
// manualReset.
CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCSTR name, LPSECURITY_ATTRIBUTES attributes)
    : CSyncObject(name)
{
    m_hObject = CreateEventA(attributes, manualReset, initiallyOwn, name);
}

BOOL CEvent::SetEvent()
{
    return ::SetEvent(m_hObject);
}

BOOL CEvent::ResetEvent()
{
    return ::ResetEvent(m_hObject);
}

CSemaphore::CSemaphore(LONG initialCount, LONG maxCount, LPCSTR name, LPSECURITY_ATTRIBUTES attributes)
    : CSyncObject(name)
{
    m_hObject = CreateSemaphoreA(attributes, initialCount, maxCount, name);
}

BOOL CSemaphore::Unlock()
{
    return Unlock(1, nullptr);
}

BOOL CSemaphore::Unlock(LONG count, LPLONG previousCount)
{
    return ReleaseSemaphore(m_hObject, count, previousCount);
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_pObject(object)
{
    if (initialLock)
        Lock();
}

BOOL CSingleLock::Lock(DWORD timeout)
{
    // A second call while the lock is held returns TRUE without waiting again, so one Unlock
    // balances both.
    if (!m_pObject || m_bAcquired)
        return m_bAcquired;
    m_bAcquired = m_pObject->Lock(timeout);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    // A failed release leaves the flag set, so the call can be repeated.
    if (m_pObject && m_bAcquired)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG count, LPLONG previousCount)
{
    if (m_pObject && m_bAcquired)
        m_bAcquired = !m_pObject->Unlock(count, previousCount);
    return !m_bAcquired;
}

CMultiLock::CMultiLock(CSyncObject* objects[], DWORD count, BOOL initialLock)
{
    m_count = count < MAXIMUM_WAIT_OBJECTS ? count : MAXIMUM_WAIT_OBJECTS;
    for (DWORD i = 0; i < m_count; ++i) {
        m_objects[i] = objects[i];
        // A null object leaves a null handle in the array, which makes the whole wait fail.
        m_handles[i] = objects[i] ? objects[i]->m_hObject : nullptr;
    }
    if (initialLock)
        Lock();
}

DWORD CMultiLock::Lock(DWORD timeout, BOOL waitForAll)
{
    const DWORD result = WaitForMultipleObjects(m_count, m_handles, waitForAll, timeout);
    if (!Acquired(result, m_count))
        return result;
    if (waitForAll) {
        for (DWORD i = 0; i < m_count; ++i)
            m_acquired[i] = TRUE;
    } else {
        // The result carries the array index: with three objects, 1 and the abandoned 0x81 both
        // mark entry 1.
        const DWORD index = result >= WAIT_ABANDONED_0 ? result - WAIT_ABANDONED_0 : result - WAIT_OBJECT_0;
        m_acquired[index] = TRUE;
    }
    return result;
}

BOOL CMultiLock::Unlock()
{
    for (DWORD i = 0; i < m_count; ++i) {
        if (m_acquired[i] && m_objects[i])
            m_acquired[i] = !m_objects[i]->Unlock();
    }
    return TRUE;
}
