// The class library's OLE data transfer classes over the layer's data
// objects, drag loop and drop targets.
#include "afxole.h"

#include "ole/ComObject.h"
#include "ole/FormatEnumerator.h"
#include "afx/OleDropTargets.h"

#include <cstring>

namespace {

// Gives a reader a block of its own, so the source's block can serve later requests. Returns null
// when the allocation fails.
HGLOBAL CopyBlock(HGLOBAL block)
{
    const SIZE_T size = GlobalSize(block);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    if (copy && size) {
        memcpy(GlobalLock(copy), GlobalLock(block), size);
        GlobalUnlock(block);
        GlobalUnlock(copy);
    }
    return copy;
}

// A given FORMATETC is used whole, and the format and tymed arguments then count for nothing.
// Without one, the request is for the content aspect and index -1, meaning all the data.
FORMATETC FormatOf(CLIPFORMAT format, LPFORMATETC given, DWORD tymed)
{
    if (given)
        return *given;
    return FORMATETC { format, nullptr, DVASPECT_CONTENT, -1, tymed };
}

// One shared medium bit is enough. An offer with index -1 answers a request for index 3, but an
// offer with index 0 answers only index 0. The aspect is not compared.
bool Matches(const FORMATETC& offered, const FORMATETC& asked)
{
    return offered.cfFormat == asked.cfFormat && (offered.tymed & asked.tymed)
        && (offered.lindex == -1 || offered.lindex == asked.lindex);
}

// The media a reader takes: one that asks only for a stream must not get
// global memory, which it would read as a stream.
DWORD MediaOf(const FORMATETC& format)
{
    // A request for TYMED_ISTREAM alone stays as it is, while one naming neither medium, such as
    // TYMED_FILE, becomes TYMED_HGLOBAL.
    return format.tymed & (TYMED_HGLOBAL | TYMED_ISTREAM) ? format.tymed : DWORD(TYMED_HGLOBAL);
}

// Offering a format again (same index and aspect) replaces what was offered,
// so readers get the newer data and the older block is freed.
void Offer(std::vector<COleDataSource::Entry>& entries, const COleDataSource::Entry& entry)
{
    for (COleDataSource::Entry& old : entries) {
        // The medium is left out of the comparison, so a delayed offer also replaces a cached
        // block of the same format, index and aspect.
        if (old.format.cfFormat == entry.format.cfFormat && old.format.lindex == entry.format.lindex
            && old.format.dwAspect == entry.format.dwAspect) {
            // Delayed entries have no block to free.
            if (old.data)
                GlobalFree(old.data);
            old = entry;
            return;
        }
    }
    // New formats go to the end, so the order of offering is kept. It matters because GetData
    // stops at the first entry that matches.
    entries.push_back(entry);
}

COleDataSource* g_clipboardOwner = nullptr; // the source put on the clipboard, GUI use only

// The source's face to OLE: renders cached or delayed formats.
} // namespace

class COleDataSource::DataObject final : public lum::ole::ReadOnlyDataObject {
public:
    explicit DataObject(COleDataSource* owner)
        : m_owner(owner)
    {
    }
    // Called by the source's destructor. From then on the object lists no formats, fails GetData
    // and passes no more counts to the source.
    void Orphan() { m_owner = nullptr; }

    // Every reference to the interface is also one to its source, so the
    // clipboard or a drag keeps the source alive; the object's own count
    // (the source holds one) outlives a source deleted outright.
    ULONG AddRef() override
    {
        const ULONG count = ++m_own;
        if (m_owner)
            m_owner->InternalAddRef();
        return count;
    }
    ULONG Release() override
    {
        // The source must be released before the own count drops. Say the source and one reader
        // hold the object, so the own count is 2. If this deletes the source, its destructor takes
        // the count to 1, and the line below takes it to 0 and deletes the object. In the other
        // order the destructor would delete the object in the middle of this call.
        if (COleDataSource* owner = m_owner)
            owner->InternalRelease(); // may delete the source, which lets go of its own reference
        const ULONG left = --m_own;
        if (!left)
            delete this;
        return left;
    }

    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium)
            return E_INVALIDARG;
        if (!m_owner)
            return OLE_E_NOTRUNNING;
        // The first matching entry decides: if it cannot be rendered, later entries are not tried.
        for (const Entry& entry : m_owner->m_entries) {
            if (!Matches(entry.format, *format))
                continue;
            if (entry.data) {
                // The reader owns the medium it gets and frees it, so it must not be given the
                // cached block itself.
                HGLOBAL copy = CopyBlock(entry.data);
                return copy ? lum::ole::MediumOfBlock(copy, format->tymed, medium) : E_OUTOFMEMORY;
            }
            // Delayed data is rendered anew for each request and not cached. The local medium
            // keeps a failed rendering out of the caller's structure.
            STGMEDIUM rendered {};
            if (m_owner->OnRenderData(format, &rendered)) {
                *medium = rendered;
                return S_OK;
            }
            return DV_E_FORMATETC;
        }
        return DV_E_FORMATETC;
    }
    HRESULT QueryGetData(FORMATETC* format) override
    {
        if (!format || !m_owner)
            return E_INVALIDARG;
        for (const Entry& entry : m_owner->m_entries)
            if (entry.format.cfFormat == format->cfFormat && (entry.format.tymed & format->tymed))
                return S_OK;
        return DV_E_FORMATETC;
    }
    std::vector<FORMATETC> Formats() override
    {
        std::vector<FORMATETC> list;
        if (m_owner)
            for (const Entry& entry : m_owner->m_entries)
                list.push_back(entry.format);
        return list;
    }

private:
    // Not a counted reference; Orphan clears it before the source is gone.
    COleDataSource* m_owner;
    // Starts at one for the source's own reference. That one is not passed on to the source's
    // count, or the source would keep itself alive.
    std::atomic<ULONG> m_own { 1 };
};

namespace {

// COleDropSource's answers as an IDropSource.
class DropSourceBridge final : public IDropSource {
public:
    explicit DropSourceBridge(COleDropSource* source)
        : m_source(source)
    {
    }
    // Hands out the pointer without counting, as the fixed counts below have no effect on the
    // bridge's lifetime.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IDropSource) {
            *object = static_cast<IDropSource*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; } // lives on DoDragDrop's stack
    ULONG Release() override { return 1; }
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override { return m_source->QueryContinueDrag(escape, keys); }
    HRESULT GiveFeedback(DWORD effect) override { return m_source->GiveFeedback(effect); }

private:
    COleDropSource* m_source;
};

} // namespace

// ---- COleDataObject ----

COleDataObject::~COleDataObject() { Release(); }

// Adds no reference. With autoRelease TRUE the caller's reference passes to this object, so a
// caller that was only lent the pointer must call AddRef first, as the drop target does.
void COleDataObject::Attach(LPDATAOBJECT data, BOOL autoRelease)
{
    Release();
    m_lpDataObject = data;
    m_bAutoRelease = autoRelease;
}

// The caller takes over the pointer, along with its reference if there was one to release.
LPDATAOBJECT COleDataObject::Detach()
{
    LPDATAOBJECT data = m_lpDataObject;
    m_lpDataObject = nullptr;
    m_formats.clear();
    return data;
}

void COleDataObject::Release()
{
    if (m_lpDataObject && m_bAutoRelease)
        m_lpDataObject->Release();
    m_lpDataObject = nullptr;
    // The list describes the object just let go. While it is empty GetNextFormat returns FALSE,
    // until BeginEnumFormats fills it again.
    m_formats.clear();
}

BOOL COleDataObject::AttachClipboard()
{
    LPDATAOBJECT data = nullptr;
    if (FAILED(OleGetClipboard(&data)))
        return FALSE;
    // OleGetClipboard returns a counted pointer, hence TRUE.
    Attach(data, TRUE);
    return TRUE;
}

void COleDataObject::BeginEnumFormats()
{
    // Takes a snapshot that GetNextFormat then walks, so formats offered later show up only after
    // another call to this method.
    m_formats = lum::ole::FormatsOfDataObject(m_lpDataObject);
    m_nextFormat = 0;
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC format)
{
    if (!format || m_nextFormat >= m_formats.size())
        return FALSE;
    *format = m_formats[m_nextFormat++];
    return TRUE;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format, LPFORMATETC formatEtc)
{
    if (!m_lpDataObject)
        return FALSE;
    FORMATETC asked = FormatOf(format, formatEtc, TYMED_HGLOBAL | TYMED_ISTREAM | TYMED_FILE);
    // Compared with S_OK because S_FALSE, though a success code, is not a yes.
    return m_lpDataObject->QueryGetData(&asked) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC formatEtc)
{
    if (!m_lpDataObject || !medium)
        return FALSE;
    FORMATETC asked = FormatOf(format, formatEtc, TYMED_HGLOBAL | TYMED_ISTREAM);
    // On success the caller owns the medium and must release it with ReleaseStgMedium.
    return SUCCEEDED(m_lpDataObject->GetData(&asked, medium));
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format, LPFORMATETC formatEtc)
{
    if (!m_lpDataObject)
        return nullptr;
    return lum::ole::RenderToGlobal(m_lpDataObject, FormatOf(format, formatEtc, TYMED_HGLOBAL | TYMED_ISTREAM));
}

// The file is allocated here, and the caller must delete it.
CFile* COleDataObject::GetFileData(CLIPFORMAT format, LPFORMATETC formatEtc)
{
    HGLOBAL data = GetGlobalData(format, formatEtc);
    if (!data)
        return nullptr;
    auto* file = new CSharedFile;
    file->SetHandle(data, FALSE);
    return file;
}

// ---- COleDropSource ----

SCODE COleDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    // Escape is tested first, so it cancels even when the button is let go at the same moment.
    if (escapePressed)
        return DRAGDROP_S_CANCEL;
    // Either button keeps the drag going. MK_LBUTTON with MK_CONTROL continues it; MK_CONTROL
    // alone means the button was let go, so the data is dropped.
    if (!(keyState & (MK_LBUTTON | MK_RBUTTON)))
        return DRAGDROP_S_DROP;
    return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return DRAGDROP_S_USEDEFAULTCURSORS; }

BOOL COleDropSource::OnBeginDrag(CWnd*) { return TRUE; }

// ---- COleDataSource ----

COleDataSource::COleDataSource()
    : m_dataObject(new DataObject(this))
{
}

COleDataSource::~COleDataSource()
{
    // Set first, because the steps below can bring the reference count to zero, and
    // InternalRelease would then delete the source a second time.
    m_bDestroying = true;
    // Deleted outright while the clipboard holds it (not through the last
    // release, which the clipboard may make under its own lock): the cached
    // formats go onto the clipboard now, the clipboard lets go of the object.
    if (m_dwRef > 0 && OleIsCurrentClipboard(m_dataObject) == S_OK)
        OleFlushClipboard();
    if (g_clipboardOwner == this)
        g_clipboardOwner = nullptr;
    // Comes after the flush, which still reads the entries through the data object.
    Empty();
    // Orphan must come before Release, so that this release touches only the object's own count.
    // If a reader still holds the object, it lives on without a source.
    m_dataObject->Orphan();
    m_dataObject->Release();
}

// Takes ownership of the block: it is freed when the format is offered again or the source is
// emptied, so the caller must not free it.
void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL data, LPFORMATETC formatEtc)
{
    Entry entry;
    entry.format = FormatOf(format, formatEtc, TYMED_HGLOBAL);
    entry.data = data;
    Offer(m_entries, entry);
}

// Takes over the medium, which the caller must not release afterwards.
void COleDataSource::CacheData(CLIPFORMAT format, LPSTGMEDIUM medium, LPFORMATETC formatEtc)
{
    if (!medium)
        return;
    // Without pUnkForRelease the handle belongs to whoever receives the medium, so the block can
    // be kept without copying.
    if (medium->tymed == TYMED_HGLOBAL && !medium->pUnkForRelease) {
        CacheGlobalData(format, medium->hGlobal, formatEtc);
        return;
    }
    // Other media are read into global memory now.
    STGMEDIUM copy = *medium;
    HGLOBAL block = nullptr;
    if (copy.tymed == TYMED_ISTREAM && copy.pstm) {
        IStream* out = nullptr;
        // FALSE keeps the memory alive when the stream is released, so the block can become the
        // entry's.
        CreateStreamOnHGlobal(nullptr, FALSE, &out);
        LARGE_INTEGER start {};
        // The stream may have been left at any position, and CopyTo starts from the current one.
        copy.pstm->Seek(start, STREAM_SEEK_SET, nullptr);
        ULARGE_INTEGER all;
        // The largest signed 64-bit value, 2^63 - 1, so that the copy runs to the end of the
        // stream without its length being known.
        all.QuadPart = ~ULONGLONG(0) >> 1;
        copy.pstm->CopyTo(out, all, nullptr, nullptr);
        GetHGlobalFromStream(out, &block);
        out->Release();
    }
    ReleaseStgMedium(&copy);
    if (block)
        CacheGlobalData(format, block, formatEtc);
}

// Stores the format without a block, which makes the data object call OnRenderData when a reader
// asks for it.
void COleDataSource::DelayRenderData(CLIPFORMAT format, LPFORMATETC formatEtc)
{
    Entry entry;
    entry.format = FormatOf(format, formatEtc, TYMED_HGLOBAL | TYMED_ISTREAM);
    Offer(m_entries, entry);
}

void COleDataSource::DelayRenderFileData(CLIPFORMAT format, LPFORMATETC formatEtc) { DelayRenderData(format, formatEtc); }

// Frees the cached blocks and forgets the delayed formats too. A data object still in use then has
// nothing to offer.
void COleDataSource::Empty()
{
    for (Entry& entry : m_entries)
        if (entry.data)
            GlobalFree(entry.data);
    m_entries.clear();
}

ULONG COleDataSource::InternalAddRef() { return ++m_dwRef; }

ULONG COleDataSource::InternalRelease()
{
    const ULONG left = --m_dwRef;
    // During destruction the count may reach zero again, and that must not start another delete.
    if (!left && !m_bDestroying)
        OnFinalRelease();
    return left;
}

// A source whose count can reach zero must therefore have been created with new.
void COleDataSource::OnFinalRelease() { delete this; }

// The added reference also counts for the source, so the caller must release the pointer or the
// source stays alive.
LPDATAOBJECT COleDataSource::GetDataObject()
{
    m_dataObject->AddRef();
    return m_dataObject;
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD effects, LPCRECT, COleDropSource* dropSource)
{
    COleDropSource standard;
    DropSourceBridge bridge(dropSource ? dropSource : &standard);
    DWORD effect = DROPEFFECT_NONE;
    InternalAddRef(); // alive for the whole drag, whatever a target does meanwhile
    const HRESULT result = ::DoDragDrop(m_dataObject, &bridge, effects, &effect);
    // This may delete the source if it was the last reference, so only local variables are used
    // from here on.
    InternalRelease();
    // The effect counts only after a real drop; a cancelled or failed drag reports none.
    return result == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

// Gives up the caller's reference whether or not the clipboard accepts the source, so the caller
// must not use the source afterwards unless it holds another one.
void COleDataSource::SetClipboard()
{
    if (SUCCEEDED(OleSetClipboard(m_dataObject)))
        g_clipboardOwner = this;
    // The clipboard holds its own reference (none when it refused the source).
    InternalRelease();
}

void COleDataSource::FlushClipboard()
{
    // OLE puts the data itself on the clipboard and lets go of the data object, so delayed formats
    // are rendered now.
    OleFlushClipboard();
    g_clipboardOwner = nullptr;
}

COleDataSource* COleDataSource::GetClipboardOwner()
{
    // Another program may have taken the clipboard since, so the remembered source is checked on
    // each call and forgotten when it is no longer current.
    if (g_clipboardOwner && OleIsCurrentClipboard(g_clipboardOwner->m_dataObject) != S_OK)
        g_clipboardOwner = nullptr;
    return g_clipboardOwner;
}

BOOL COleDataSource::OnRenderGlobalData(LPFORMATETC, HGLOBAL*) { return FALSE; }

BOOL COleDataSource::OnRenderFileData(LPFORMATETC, CFile*) { return FALSE; }

// Tries OnRenderGlobalData first and falls back to OnRenderFileData, so a derived class need only
// supply one of them. Both decline by default, which makes the request fail.
BOOL COleDataSource::OnRenderData(LPFORMATETC formatEtc, LPSTGMEDIUM medium)
{
    HGLOBAL global = nullptr;
    if (OnRenderGlobalData(formatEtc, &global) && global)
        return SUCCEEDED(lum::ole::MediumOfBlock(global, MediaOf(*formatEtc), medium));
    CSharedFile file;
    if (!OnRenderFileData(formatEtc, &file))
        return FALSE;
    // The file's block grows in steps: the data is what was written.
    const SIZE_T length = SIZE_T(file.GetLength());
    // Takes the block away from the file, whose destructor would otherwise free it.
    HGLOBAL block = file.Detach();
    // A reader may take the block's size for the data's length: 10 bytes written into a 4096-byte
    // block would bring 4086 stray bytes along. If trimming fails, the larger block is still used.
    if (block && GlobalSize(block) != length)
        if (HGLOBAL trimmed = GlobalReAlloc(block, length, GMEM_MOVEABLE))
            block = trimmed;
    return block && SUCCEEDED(lum::ole::MediumOfBlock(block, MediaOf(*formatEtc), medium));
}

// ---- COleDropTarget ----

class COleDropTarget::Target final : public lum::ole::ComObject<IDropTarget, IID_IDropTarget> {
public:
    explicit Target(COleDropTarget* owner)
        : m_owner(owner)
    {
    }
    // OLE may hold this object longer than its owner lives. Later calls then find no owner and
    // answer DROPEFFECT_NONE.
    void Orphan() { m_owner = nullptr; }

    HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override
    {
        if (!m_owner || !m_owner->m_pWnd) {
            *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        // OLE only lends the pointer for this call, while m_data keeps it until the drag leaves or
        // drops, so it needs a reference of its own.
        data->AddRef();
        m_data.Attach(data, TRUE);
        const CPoint at = Client(point);
        // Scrolling is asked about first. When the answer has the scroll bit, OnDragEnter is not
        // called for this event.
        DROPEFFECT scroll = m_owner->OnDragScroll(m_owner->m_pWnd, keys, at);
        m_current = (scroll & DROPEFFECT_SCROLL) ? scroll : m_owner->OnDragEnter(m_owner->m_pWnd, &m_data, keys, at);
        *effect = Filter(m_current, *effect);
        return S_OK;
    }
    HRESULT DragOver(DWORD keys, POINTL point, DWORD* effect) override
    {
        // There is no data object when DragEnter found no window, and the handler must not be
        // called without one.
        if (!m_owner || !m_owner->m_pWnd || !m_data.m_lpDataObject) {
            *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        const CPoint at = Client(point);
        DROPEFFECT scroll = m_owner->OnDragScroll(m_owner->m_pWnd, keys, at);
        m_current = (scroll & DROPEFFECT_SCROLL) ? scroll : m_owner->OnDragOver(m_owner->m_pWnd, &m_data, keys, at);
        *effect = Filter(m_current, *effect);
        return S_OK;
    }
    HRESULT DragLeave() override
    {
        if (m_owner && m_owner->m_pWnd)
            m_owner->OnDragLeave(m_owner->m_pWnd);
        // Done even without an owner, so the source's data object is not held after the drag.
        m_data.Release();
        return S_OK;
    }
    HRESULT Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override
    {
        if (!m_owner || !m_owner->m_pWnd) {
            *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        // Normally DragEnter's object is still attached; this covers a drop that arrives without
        // it.
        if (!m_data.m_lpDataObject) {
            data->AddRef();
            m_data.Attach(data, TRUE);
        }
        const CPoint at = Client(point);
        // On entry the effect holds what the source allows, and on return what was done.
        const DWORD allowed = *effect;
        // Asks once more at the drop point, since the keys or position may differ from the last
        // DragOver.
        const DROPEFFECT dropDefault = Filter(m_owner->OnDragOver(m_owner->m_pWnd, &m_data, keys, at), allowed);
        DROPEFFECT done = m_owner->OnDropEx(m_owner->m_pWnd, &m_data, dropDefault, allowed, at);
        // -1 means OnDropEx did not handle the drop. OnDrop then gets its turn, but only if an
        // effect was agreed, and its TRUE is reported as that effect.
        if (done == DROPEFFECT(-1))
            done = dropDefault != DROPEFFECT_NONE && m_owner->OnDrop(m_owner->m_pWnd, &m_data, dropDefault, at) ? dropDefault : DROPEFFECT_NONE;
        // A refused drop ends like a drag that left, so the window can remove any drag feedback.
        if (done == DROPEFFECT_NONE)
            m_owner->OnDragLeave(m_owner->m_pWnd);
        *effect = done & allowed;
        m_data.Release();
        return S_OK;
    }

private:
    // OLE passes screen coordinates and the handlers expect client ones. Callers must have checked
    // the owner and its window first.
    CPoint Client(POINTL point) const
    {
        POINT at { point.x, point.y };
        ::ScreenToClient(m_owner->m_pWnd->m_hWnd, &at);
        return CPoint(at.x, at.y);
    }
    // Move is preferred to copy, and copy to link. Wanted copy and link with move and link allowed
    // gives link; wanted copy with only move allowed gives none. The scroll bit passes through
    // whatever the source allows.
    static DROPEFFECT Filter(DROPEFFECT wanted, DWORD allowed)
    {
        const DROPEFFECT scroll = wanted & DROPEFFECT_SCROLL;
        wanted &= ~DROPEFFECT_SCROLL;
        // One effect: the first the source allows of what the target wants.
        for (DROPEFFECT one : { DWORD(DROPEFFECT_MOVE), DWORD(DROPEFFECT_COPY), DWORD(DROPEFFECT_LINK) })
            if ((wanted & one) && (allowed & one))
                return one | scroll;
        return scroll;
    }

    COleDropTarget* m_owner;
    COleDataObject m_data;
    DROPEFFECT m_current { DROPEFFECT_NONE };
};

COleDropTarget::COleDropTarget()
    : m_target(new Target(this))
{
}

COleDropTarget::~COleDropTarget()
{
    // Ends the registration while the window is still known, and only then cuts the target off
    // from its owner.
    Revoke();
    m_target->Orphan();
    m_target->Release();
}

BOOL COleDropTarget::Register(CWnd* wnd)
{
    // One target serves one window at a time; Revoke must come before registering it again.
    if (!wnd || m_pWnd)
        return FALSE;
    if (FAILED(RegisterDragDrop(wnd->m_hWnd, m_target)))
        return FALSE;
    // Set only after OLE has accepted the target, so Revoke does not undo a registration that was
    // not made.
    m_pWnd = wnd;
    lum::afx::RememberDropTarget(wnd->m_hWnd, this);
    return TRUE;
}

void COleDropTarget::Revoke()
{
    // Reads the handle through the window object, so Revoke must run while that CWnd still exists.
    // A second call does nothing.
    if (m_pWnd) {
        lum::afx::ForgetDropTarget(m_pWnd->m_hWnd, this);
        RevokeDragDrop(m_pWnd->m_hWnd);
    }
    m_pWnd = nullptr;
}

// The defaults refuse every drag; a derived class overrides them to accept data.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) { }
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
// The -1 sends Drop on to OnDrop, so a class that overrides only OnDrop still gets its call.
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) { return DROPEFFECT(-1); }
// Without the scroll bit, OnDragEnter and OnDragOver decide the effect.
DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) { return DROPEFFECT_NONE; }
