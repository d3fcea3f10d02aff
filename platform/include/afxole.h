// The class library's OLE data transfer: a data source for the clipboard and
// drags (with data cached now or rendered when asked), a data object reading
// what was dropped or pasted, and a drop target handing a window's drags to
// overridable members.
#pragma once

#include "afxfile.h"
#include "afxwin.h"
#include "ole.h"

#include <atomic>
#include <vector>

#ifndef PASCAL
#define PASCAL
#endif

using DROPEFFECT = DWORD;

class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject();
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    void Attach(LPDATAOBJECT data, BOOL autoRelease = TRUE);
    LPDATAOBJECT Detach();
    void Release();
    // The clipboard's current contents.
    BOOL AttachClipboard();

    void BeginEnumFormats();
    BOOL GetNextFormat(LPFORMATETC format);
    BOOL IsDataAvailable(CLIPFORMAT format, LPFORMATETC formatEtc = nullptr);
    BOOL GetData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC formatEtc = nullptr);
    // A copy of the data in global memory (the caller frees it), or null.
    HGLOBAL GetGlobalData(CLIPFORMAT format, LPFORMATETC formatEtc = nullptr);
    // A memory file with the data (the caller deletes it), or null.
    CFile* GetFileData(CLIPFORMAT format, LPFORMATETC formatEtc = nullptr);

    LPDATAOBJECT m_lpDataObject { nullptr };
    BOOL m_bAutoRelease { TRUE };

private:
    std::vector<FORMATETC> m_formats;
    size_t m_nextFormat { 0 };
};

// An automation object reached through its IDispatch: created from its
// class, its members invoked by number. Failures are answered, not thrown.
class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    explicit COleDispatchDriver(LPDISPATCH dispatch, BOOL autoRelease = TRUE);
    ~COleDispatchDriver();
    COleDispatchDriver(const COleDispatchDriver&) = delete;
    COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;

    // Creates the object (a class registered in this process) and keeps its
    // IDispatch; FALSE when it cannot be made or has no IDispatch.
    BOOL CreateDispatch(REFCLSID clsid);
    void AttachDispatch(LPDISPATCH dispatch, BOOL autoRelease = TRUE);
    LPDISPATCH DetachDispatch();
    void ReleaseDispatch();

    // Invokes a member that takes no arguments. The result is converted to
    // `returnType` into `result`: VT_EMPTY (none), VT_BSTR (a CString),
    // VT_I4 (a long), VT_BOOL (a BOOL). S_OK, the object's failure, or
    // DISP_E_TYPEMISMATCH when the answer cannot be converted.
    HRESULT InvokeHelper(DISPID member, WORD flags, VARTYPE returnType, void* result);

    LPDISPATCH m_lpDispatch { nullptr };
    BOOL m_bAutoRelease { TRUE };
};

class COleDropSource : public CCmdTarget {
public:
    // Cancels on Esc, drops when the buttons are released.
    virtual SCODE QueryContinueDrag(BOOL escapePressed, DWORD keyState);
    virtual SCODE GiveFeedback(DROPEFFECT effect);
    virtual BOOL OnBeginDrag(CWnd* wnd);
};

class COleDataSource : public CCmdTarget {
public:
    COleDataSource();
    ~COleDataSource() override;

    // Takes the block (freed with the source).
    void CacheGlobalData(CLIPFORMAT format, HGLOBAL data, LPFORMATETC formatEtc = nullptr);
    void CacheData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC formatEtc = nullptr);
    // The format is rendered by OnRenderGlobalData / OnRenderFileData / OnRenderData when asked.
    void DelayRenderData(CLIPFORMAT format, LPFORMATETC formatEtc = nullptr);
    void DelayRenderFileData(CLIPFORMAT format, LPFORMATETC formatEtc = nullptr);
    void Empty();

    DROPEFFECT DoDragDrop(DWORD effects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, LPCRECT startDragRect = nullptr,
                          COleDropSource* dropSource = nullptr);
    // Puts the source on the clipboard and hands the creator's reference to
    // it: the clipboard keeps the source until other contents replace it.
    void SetClipboard();
    static void PASCAL FlushClipboard();
    static COleDataSource* PASCAL GetClipboardOwner();

    // The source's IDataObject, with a new reference.
    LPDATAOBJECT GetDataObject();

    virtual BOOL OnRenderGlobalData(LPFORMATETC formatEtc, HGLOBAL* global);
    // `file` is a memory file whose contents become the data.
    virtual BOOL OnRenderFileData(LPFORMATETC formatEtc, CFile* file);
    virtual BOOL OnRenderData(LPFORMATETC formatEtc, LPSTGMEDIUM medium);

    // The source is counted: one reference is the creator's, the clipboard and
    // a running drag hold their own, and the last release deletes it
    // (OnFinalRelease). Deleting it while the clipboard still holds it puts
    // its cached formats on the clipboard first.
    ULONG InternalAddRef();
    ULONG InternalRelease();
    ULONG ExternalAddRef() { return InternalAddRef(); }
    ULONG ExternalRelease() { return InternalRelease(); }
    virtual void OnFinalRelease();

    // Private to the class library.
    struct Entry {
        FORMATETC format {};
        HGLOBAL data { nullptr }; // cached data, or null to render
    };
    std::vector<Entry> m_entries;
    class DataObject;
    DataObject* m_dataObject { nullptr }; // holds a pointer back while COM references it
    std::atomic<ULONG> m_dwRef { 1 };
    bool m_bDestroying { false };
};

class COleDropTarget : public CCmdTarget {
public:
    COleDropTarget();
    ~COleDropTarget() override;

    // The target is revoked when the window is destroyed (a window bound to
    // its CWnd), so the window's object may own it.
    BOOL Register(CWnd* wnd);
    void Revoke();

    // Points are in the window's client coordinates.
    virtual DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point);
    virtual void OnDragLeave(CWnd* wnd);
    virtual BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point);
    // Answers -1 to let OnDrop handle the drop (the default).
    virtual DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList, CPoint point);
    // Answers DROPEFFECT_SCROLL (with the effect) while it scrolls; then
    // OnDragEnter/OnDragOver are not asked. Default: no scrolling.
    virtual DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point);

    CWnd* m_pWnd { nullptr };

    // Private to the class library.
    class Target;
    Target* m_target { nullptr };
};
