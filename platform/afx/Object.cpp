/*
 * Gives CObject classes run-time type information and defines the basic exceptions. A
 * CRuntimeClass points to its base, so IsKindOf walks that chain from the record GetRuntimeClass
 * returns, and CreateObject goes through the stored factory pointer.
 */
#include "afxobj.h"

#include <cstring>
#include <new>

#include "afxwin.h"

// Root of the class chain: the null base ends the walk in IsDerivedFrom, and schema 0xFFFF marks a
// class that cannot be serialized.
const CRuntimeClass CObject::classCObject = { "CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr };

CObject* CRuntimeClass::CreateObject() const
{
    if (!m_pfnCreateObject)
        return nullptr;
    // Only running out of memory turns into null; any other exception from a constructor reaches
    // the caller.
    try {
        return m_pfnCreateObject();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CObject* CRuntimeClass::CreateObjectOfKind(const CRuntimeClass* kind) const
{
    return IsDerivedFrom(kind) ? CreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return TRUE;
    return FALSE;
}

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

BOOL CObject::IsKindOf(const CRuntimeClass* runtimeClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

void CObject::Serialize(CArchive&) { }

BOOL CObject::IsSerializable() const
{
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)

BOOL CException::GetErrorMessage(LPSTR message, UINT maxLength, UINT* helpContext)
{
    if (helpContext)
        *helpContext = 0;
    if (message && maxLength)
        *message = '\0';
    // FALSE tells ReportError there is no text, so it falls back to messageId and then to a fixed
    // sentence.
    return FALSE;
}

int CException::ReportError(UINT type, UINT messageId)
{
    char text[512] {};
    if (GetErrorMessage(text, sizeof text))
        return AfxMessageBox(text, type);
    if (messageId)
        return AfxMessageBox(messageId, type);
    return AfxMessageBox("An unexpected error occurred.", type);
}

BOOL CMemoryException::GetErrorMessage(LPSTR message, UINT maxLength, UINT* helpContext)
{
    if (helpContext)
        *helpContext = 0;
    if (!message || !maxLength)
        return FALSE;
    std::strncpy(message, "Out of memory.", maxLength - 1);
    // strncpy leaves no terminator when it cuts the text; with this line a maxLength of 4 gives
    // "Out".
    message[maxLength - 1] = '\0';
    return TRUE;
}

void AfxThrowMemoryException()
{
    throw new CMemoryException;
}

void AfxThrowNotSupportedException()
{
    throw new CNotSupportedException;
}

void AfxThrowResourceException()
{
    throw new CResourceException;
}
