// CObject with run-time class information (IsKindOf, RUNTIME_CLASS, dynamic
// creation by class), the exceptions the class library raises, and the
// diagnostic macros.
#pragma once

#include <cassert>

#include "wintypes.h"

class CObject;
class CArchive;

struct CRuntimeClass {
    LPCSTR m_lpszClassName { nullptr };
    int m_nObjectSize { 0 };
    UINT m_wSchema { 0xFFFF };
    CObject* (*m_pfnCreateObject)() { nullptr };
    const CRuntimeClass* m_pBaseClass { nullptr };

    // Null for a class declared without DECLARE_DYNCREATE.
    CObject* CreateObject() const;
    // A new object of this class when it derives from `kind`, else null.
    CObject* CreateObjectOfKind(const CRuntimeClass* kind) const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* runtimeClass) const;
    virtual void Serialize(CArchive& archive);
    BOOL IsSerializable() const;
    virtual void AssertValid() const { }

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(className) (const_cast<CRuntimeClass*>(&className::class##className))

#define DECLARE_DYNAMIC(className)                       \
public:                                                  \
    static const CRuntimeClass class##className;         \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(className) \
    DECLARE_DYNAMIC(className)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(className) DECLARE_DYNCREATE(className)

#define LUM_IMPLEMENT_RUNTIMECLASS(className, baseClassName, schema, create)                                   \
    const CRuntimeClass className::class##className = { #className, static_cast<int>(sizeof(className)), schema, \
                                                        create, RUNTIME_CLASS(baseClassName) };                  \
    CRuntimeClass* className::GetRuntimeClass() const { return RUNTIME_CLASS(className); }

#define IMPLEMENT_DYNAMIC(className, baseClassName) \
    LUM_IMPLEMENT_RUNTIMECLASS(className, baseClassName, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(className, baseClassName)                        \
    CObject* className::CreateObject() { return new className; }              \
    LUM_IMPLEMENT_RUNTIMECLASS(className, baseClassName, 0xFFFF, className::CreateObject)

#define IMPLEMENT_SERIAL(className, baseClassName, schema)                   \
    CObject* className::CreateObject() { return new className; }              \
    LUM_IMPLEMENT_RUNTIMECLASS(className, baseClassName, schema, className::CreateObject)

#define DYNAMIC_DOWNCAST(className, object) \
    ((object) && (object)->IsKindOf(RUNTIME_CLASS(className)) ? static_cast<className*>(object) : nullptr)
#define STATIC_DOWNCAST(className, object) (static_cast<className*>(object))

// ---- Exceptions (raised by the class library only, caught where they arise) ----

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    // The thrower allocates with new; the catcher calls Delete.
    void Delete() { delete this; }
    // Fills `message` (at most maxLength bytes with its terminator).
    virtual BOOL GetErrorMessage(LPSTR message, UINT maxLength, UINT* helpContext = nullptr);
    // Shows the error through AfxMessageBox; answers the button pressed.
    virtual int ReportError(UINT type = 0x00000030L /* MB_ICONEXCLAMATION */, UINT messageId = 0);
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    BOOL GetErrorMessage(LPSTR message, UINT maxLength, UINT* helpContext = nullptr) override;
};

class CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)
};

class CResourceException : public CException {
    DECLARE_DYNAMIC(CResourceException)
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowResourceException();

// Exceptions travel as pointers, as the program catches them.
#define TRY try
#define CATCH(className, var) catch (className * var)
#define AND_CATCH(className, var) catch (className * var)
#define END_CATCH
#define CATCH_ALL(var) catch (CException * var)
#define AND_CATCH_ALL(var) catch (CException * var)
#define END_CATCH_ALL
#define THROW(e) throw e
#define THROW_LAST() throw

// ---- Diagnostics (no log: checks are active in debug builds only) ----
#ifndef ASSERT
#define ASSERT(f) assert(f)
#endif
#ifndef VERIFY
#ifdef NDEBUG
#define VERIFY(f) ((void)(f))
#else
#define VERIFY(f) assert(f)
#endif
#endif
#define ASSERT_VALID(object) ((void)0)
#define ASSERT_KINDOF(className, object) ASSERT((object)->IsKindOf(RUNTIME_CLASS(className)))
#define TRACE(...) ((void)0)
#define TRACE0(text) ((void)0)
#define TRACE1(text, a) ((void)0)
#define TRACE2(text, a, b) ((void)0)
