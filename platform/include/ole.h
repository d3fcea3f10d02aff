// COM and OLE: interfaces and reference counting, GUIDs, the task allocator,
// BSTR and VARIANT, data objects over the clipboard, and drag and drop.
// Interfaces are C++ abstract classes with the methods in their usual order.
#pragma once

#include "wintypes.h"
#include "winerror.h"
#include "kernel_memory.h"
#include "user_clipboard.h"

#define STDMETHODCALLTYPE
#define STDAPI HRESULT
// `STDMETHOD(Read)(void* b) PURE;` becomes `virtual HRESULT Read(void* b) = 0;`. The name goes in
// its own parentheses, with the parameter list after it.
#define STDMETHOD(method) virtual HRESULT method
#define STDMETHOD_(type, method) virtual type method
// Has no `virtual`, so it suits a definition outside the class, where that word is not allowed.
#define STDMETHODIMP HRESULT
#define STDMETHODIMP_(type) type
#define PURE = 0

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;
using CLIPFORMAT = WORD;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using DATE = double;
using SCODE = LONG;
using LPCLSID = CLSID*;

// True is -1, all sixteen bits set, so a comparison with TRUE (1) fails. Test against
// VARIANT_FALSE instead.
#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

// ---- HRESULTs of OLE ----
#define OLE_E_ADVISENOTSUPPORTED (static_cast<HRESULT>(0x80040003u))
#define OLE_E_NOTRUNNING (static_cast<HRESULT>(0x80040005u))
#define DV_E_FORMATETC (static_cast<HRESULT>(0x80040064u))
#define DV_E_LINDEX (static_cast<HRESULT>(0x80040068u))
#define DV_E_TYMED (static_cast<HRESULT>(0x80040069u))
#define DV_E_DVASPECT (static_cast<HRESULT>(0x8004006Bu))
#define DATA_S_SAMEFORMATETC (static_cast<HRESULT>(0x00040130))
// The high bit is clear in the three DRAGDROP_S_ codes, so SUCCEEDED holds for a cancelled drag as
// well as a completed one. Callers have to compare with the code itself.
#define DRAGDROP_S_DROP (static_cast<HRESULT>(0x00040100))
#define DRAGDROP_S_CANCEL (static_cast<HRESULT>(0x00040101))
#define DRAGDROP_S_USEDEFAULTCURSORS (static_cast<HRESULT>(0x00040102))
#define DRAGDROP_E_NOTREGISTERED (static_cast<HRESULT>(0x80040100u))
#define DRAGDROP_E_ALREADYREGISTERED (static_cast<HRESULT>(0x80040101u))
#define DRAGDROP_E_INVALIDHWND (static_cast<HRESULT>(0x80040102u))
#define CLASS_E_NOAGGREGATION (static_cast<HRESULT>(0x80040110u))
#define CLASS_E_CLASSNOTAVAILABLE (static_cast<HRESULT>(0x80040111u))
#define REGDB_E_CLASSNOTREG (static_cast<HRESULT>(0x80040154u))
#define CLIPBRD_E_CANT_OPEN (static_cast<HRESULT>(0x800401D0u))
#define CLIPBRD_E_CANT_EMPTY (static_cast<HRESULT>(0x800401D1u))
#define CLIPBRD_E_CANT_SET (static_cast<HRESULT>(0x800401D2u))
#define CLIPBRD_E_BAD_DATA (static_cast<HRESULT>(0x800401D3u))
#define CLIPBRD_E_CANT_CLOSE (static_cast<HRESULT>(0x800401D4u))
#define CO_E_NOTINITIALIZED (static_cast<HRESULT>(0x800401F0u))
#define CO_E_CLASSSTRING (static_cast<HRESULT>(0x800401F3u))
#define RPC_E_CHANGED_MODE (static_cast<HRESULT>(0x80010106u))
#define STG_E_INVALIDFUNCTION (static_cast<HRESULT>(0x80030001u))
#define STG_E_INVALIDPOINTER (static_cast<HRESULT>(0x80030009u))
#define STG_E_MEDIUMFULL (static_cast<HRESULT>(0x80030070u))
#define DISP_E_UNKNOWNINTERFACE (static_cast<HRESULT>(0x80020001u))
#define DISP_E_MEMBERNOTFOUND (static_cast<HRESULT>(0x80020003u))
#define DISP_E_PARAMNOTFOUND (static_cast<HRESULT>(0x80020004u))
#define DISP_E_TYPEMISMATCH (static_cast<HRESULT>(0x80020005u))
#define DISP_E_UNKNOWNNAME (static_cast<HRESULT>(0x80020006u))
#define DISP_E_EXCEPTION (static_cast<HRESULT>(0x80020009u))
#define DISP_E_BADPARAMCOUNT (static_cast<HRESULT>(0x8002000Eu))

// ---- GUIDs ----
inline BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)

inline constexpr GUID GUID_NULL {};
inline constexpr IID IID_NULL {};
// In text form this is {00000000-0000-0000-C000-000000000046}. The first field is zero, yet the
// tail keeps it distinct from IID_NULL. The neighbours sharing this tail differ in the first field
// alone, so one wrong digit there names another interface.
inline constexpr IID IID_IUnknown { 0x00000000, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
inline constexpr IID IID_IClassFactory { 0x00000001, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
inline constexpr IID IID_IMalloc { 0x00000002, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
inline constexpr IID IID_IStream { 0x0000000C, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
inline constexpr IID IID_ISequentialStream { 0x0C733A30, 0x2A1C, 0x11CE, { 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D } };
inline constexpr IID IID_IEnumUnknown { 0x00000100, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
inline constexpr IID IID_IDispatch { 0x00020400, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
inline constexpr IID IID_IEnumFORMATETC { 0x00000103, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
inline constexpr IID IID_IDataObject { 0x0000010E, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
inline constexpr IID IID_IDropSource { 0x00000121, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
inline constexpr IID IID_IDropTarget { 0x00000122, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };

// ---- Interfaces ----
struct IUnknown {
    // A successful call hands out a pointer that already carries a reference, which the caller
    // must Release. Asking one object for IID_IUnknown has to give the same pointer every time,
    // because that is how two interface pointers are compared for identity.
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    // The object may destroy itself when its count reaches zero, so the pointer must not be used
    // after the caller's last Release.
    virtual ULONG Release() = 0;

protected:
    // Protected, so a `delete` through an IUnknown pointer does not compile in outside code. It is
    // not virtual either: the implementing class must delete itself through its own type.
    ~IUnknown() = default; // objects go through Release
};
using LPUNKNOWN = IUnknown*;

// The standard enumerator of objects.
struct IEnumUnknown : IUnknown {
    // S_OK means that all `count` items were delivered and S_FALSE that fewer were, so a loop that
    // stops at S_FALSE must still handle the last partial batch. The items carry references for
    // the caller to release.
    virtual HRESULT Next(ULONG count, IUnknown** items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumUnknown** copy) = 0;
};

struct IClassFactory : IUnknown {
    // A non-null `outer` asks for aggregation; a class that does not support it answers
    // CLASS_E_NOAGGREGATION.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

struct IMalloc : IUnknown {
    virtual void* Alloc(SIZE_T bytes) = 0;
    virtual void* Realloc(void* block, SIZE_T bytes) = 0;
    virtual void Free(void* block) = 0;
    virtual SIZE_T GetSize(void* block) = 0;
    virtual int DidAlloc(void* block) = 0;
    virtual void HeapMinimize() = 0;
};
using LPMALLOC = IMalloc*;

// These three are numbers, not separate bits: STGM_READ | STGM_WRITE is 1, which is plain
// STGM_WRITE. An `&` with STGM_READ gives zero for whatever mode is tested.
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2
#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1
#define STGTY_STREAM 2

struct STATSTG {
    // Allocated by Stat for the caller, who frees it with CoTaskMemFree. STATFLAG_NONAME spares
    // both sides that work.
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

struct ISequentialStream : IUnknown {
    virtual HRESULT Read(void* buffer, ULONG bytes, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
    // `move` is signed: in a stream of 100 bytes, -10 from STREAM_SEEK_END leads to position 90. A
    // move of 0 from STREAM_SEEK_CUR just reports the position.
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD type) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD type) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    // The copy shares the bytes of this stream but has a position of its own, so a write through
    // one is seen through the other.
    virtual HRESULT Clone(IStream** copy) = 0;
};
using LPSTREAM = IStream*;

// Declared without a body, which is enough for the pointers to it in STGMEDIUM; the same goes for
// the next three types and the pointers in FORMATETC and IDataObject.
struct IStorage; // not offered
struct IAdviseSink;
struct IEnumSTATDATA;
struct DVTARGETDEVICE;

// The values are single bits. A FORMATETC may join several to say what the caller accepts
// (TYMED_HGLOBAL | TYMED_ISTREAM is 5), while a filled STGMEDIUM names the one that was used.
#define TYMED_NULL 0
#define TYMED_HGLOBAL 1
#define TYMED_FILE 2
#define TYMED_ISTREAM 4
#define TYMED_ISTORAGE 8
#define TYMED_GDI 16
#define TYMED_MFPICT 32
#define TYMED_ENHMF 64

#define DVASPECT_CONTENT 1
#define DVASPECT_THUMBNAIL 2
#define DVASPECT_ICON 4
#define DVASPECT_DOCPRINT 8

#define DATADIR_GET 1
#define DATADIR_SET 2

struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    // -1 stands for the whole of the data. For CFSTR_FILECONTENTS it is the zero-based index of
    // the wanted file in the group descriptor.
    LONG lindex;
    DWORD tymed;
};
using LPFORMATETC = FORMATETC*;

struct STGMEDIUM {
    // Tells which union member is valid: TYMED_HGLOBAL goes with hGlobal, TYMED_ISTREAM with pstm,
    // TYMED_GDI with hBitmap. Read it before touching the union, since the members share their
    // storage.
    DWORD tymed;
    union {
        HBITMAP hBitmap;
        HENHMETAFILE hEnhMetaFile;
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    // Whoever fills the medium must set this, to null when the receiver is to own the contents. A
    // stray value left here would be called as an interface on release.
    IUnknown* pUnkForRelease;
};
using LPSTGMEDIUM = STGMEDIUM*;

// Frees what the medium holds (through pUnkForRelease when it is set).
void ReleaseStgMedium(LPSTGMEDIUM medium);

struct IEnumFORMATETC : IUnknown {
    virtual HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC** copy) = 0;
};

struct IDataObject : IUnknown {
    // The object supplies the medium and the caller frees it with ReleaseStgMedium. In GetDataHere
    // the caller supplies the medium and the object just fills it.
    virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(FORMATETC* format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
    // With `release` TRUE the object owns the medium once the call succeeds, and the caller must
    // not free it. After a failure, or with FALSE, it remains the caller's.
    virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
    virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
    virtual HRESULT DUnadvise(DWORD connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** advise) = 0;
};
using LPDATAOBJECT = IDataObject*;

// ---- Drag and drop ----
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
// Joined to an effect while the target scrolls, so mask it off before comparing: 0x80000001
// without this bit is DROPEFFECT_COPY.
#define DROPEFFECT_SCROLL 0x80000000

#ifndef MK_ALT
#define MK_ALT 0x0020
#endif

struct POINTL {
    LONG x;
    LONG y;
};

struct IDropSource : IUnknown {
    // S_OK continues the drag, DRAGDROP_S_DROP ends it with a drop and DRAGDROP_S_CANCEL abandons
    // it.
    virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
    virtual HRESULT GiveFeedback(DWORD effect) = 0;
};
using LPDROPSOURCE = IDropSource*;

struct IDropTarget : IUnknown {
    // `effect` holds what the source allows on entry and the target's choice on return. DragOver
    // is not given the data object, so a target that needs it there must keep it, with a
    // reference, or remember its decision. The point is in screen coordinates.
    virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
    // Not called when the drag ends in Drop, so whatever DragEnter kept has to be let go in both
    // methods.
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
};
using LPDROPTARGET = IDropTarget*;

// ---- Initialisation ----
#define COINIT_MULTITHREADED 0x0
// The multithreaded model is the absence of this bit, not a bit of its own: 0x6 (with
// COINIT_DISABLE_OLE1DDE) asks for an apartment, 0x4 alone does not.
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
// 0x1 | 0x2 | 0x4 | 0x10 is 0x17; CLSCTX_SERVER leaves out the handler bit and is 0x15.
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1

// Counted per thread: S_OK the first time, S_FALSE again; RPC_E_CHANGED_MODE
// when the thread asks for the other model. Each success needs an uninitialise.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

// Classes are those registered in this process (there is no system registry
// of classes): REGDB_E_CLASSNOTREG otherwise.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags, LPDWORD cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object);

// ---- GUIDs, the task allocator ----
// A random (version 4) GUID.
HRESULT CoCreateGuid(GUID* guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; the characters written with the
// zero, or 0 when the buffer is shorter than 39.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size);
// The text takes 39 characters: 32 hexadecimal digits, 4 hyphens, 2 braces and the zero.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text); // free with CoTaskMemFree
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);

LPVOID CoTaskMemAlloc(SIZE_T bytes);
// The block may move. Keep the old pointer until the result is known to be non-null, because a
// failed call leaves the old block allocated.
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes);
void CoTaskMemFree(LPVOID block);
HRESULT CoGetMalloc(DWORD context, LPMALLOC* malloc);

// ---- BSTR ----
// The text follows a 32-bit byte count and ends in a zero character.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `length` counts bytes, and they are copied without conversion to wide characters, so the result
// may hold binary data.
BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length);
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// Read from the stored count rather than by looking for a zero, so embedded zeros are included.
// For "abc" in UTF-16 this gives 3 and SysStringByteLen gives 6.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// ---- VARIANT ----
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    // Days since 30 December 1899, with the time of day as the fraction: 1.5 is noon on 31
    // December 1899.
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    // A flag joined to a base type: VT_BYREF | VT_I4 is 0x4003, and the value then lies behind a
    // pointer. A switch on the plain types does not match such a variant.
    VT_BYREF = 0x4000,
};

struct VARIANT {
    VARTYPE vt;
    // With `vt`, the three reserved words fill 8 bytes, which puts the union on an 8-byte
    // boundary.
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        void* byref;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

// Needed before a fresh variant is passed to VariantClear or used as a copy's target: a stray type
// left in `vt` could make those free a stray pointer.
void VariantInit(VARIANT* value);
// Frees a BSTR, releases an interface, and leaves VT_EMPTY.
HRESULT VariantClear(VARIANT* value);
// A deep copy: a BSTR is copied, an interface gets a reference.
HRESULT VariantCopy(VARIANT* target, const VARIANT* source);

// ---- Automation ----
using DISPID = LONG;
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4

struct DISPPARAMS {
    // Arguments are stored last first: for f(a, b, c), rgvarg[0] is c and rgvarg[2] is a.
    // Positional parameter i, counted from zero, is at cArgs - 1 - i.
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    // This string and the next two pass to the caller of Invoke, who frees them with
    // SysFreeString.
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    SCODE scode;
};

struct ITypeInfo; // not offered: members are called by their numbers

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    // names[0] is the member and any further names are its parameters. A name without a match gets
    // DISPID_UNKNOWN and the call answers DISP_E_UNKNOWNNAME.
    virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
    // `exception` is meaningful when the answer is DISP_E_EXCEPTION. `argumentError` goes with
    // DISP_E_TYPEMISMATCH or DISP_E_PARAMNOTFOUND and is an index into rgvarg, so it follows the
    // reversed order.
    virtual HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                           VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;
};
using LPDISPATCH = IDispatch*;

// ---- Streams over global memory ----
// A stream over the block (a new growing one when null); the block is freed
// with the stream when deleteOnRelease.
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, LPSTREAM* stream);
// For streams made by CreateStreamOnHGlobal. The handle remains the stream's, and the block can be
// larger than the stream's contents, so take the length from Stat.
HRESULT GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* block);

// ---- The clipboard through data objects ----
// Puts the object's formats (as its EnumFormatEtc lists them) on the
// clipboard; each is asked of the object when first read. Null empties it.
HRESULT OleSetClipboard(LPDATAOBJECT data);
// A data object over the clipboard's current contents.
HRESULT OleGetClipboard(LPDATAOBJECT* data);
// Renders every format of the object set with OleSetClipboard into the
// clipboard and lets the object go.
HRESULT OleFlushClipboard();
// S_OK while `data` is the clipboard's object.
HRESULT OleIsCurrentClipboard(LPDATAOBJECT data);

// ---- Drag and drop ----
HRESULT RegisterDragDrop(HWND hwnd, LPDROPTARGET target);
// Call it before the window is destroyed; it also gives up the reference to the target that the
// registration held.
HRESULT RevokeDragDrop(HWND hwnd);
// Runs the drag until the source drops or cancels it: DRAGDROP_S_DROP with
// the target's effect, or DRAGDROP_S_CANCEL.
HRESULT DoDragDrop(LPDATAOBJECT data, LPDROPSOURCE source, DWORD okEffects, LPDWORD effect);
