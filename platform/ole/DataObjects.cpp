// Storage media, format enumerators, and the clipboard seen through data
// objects (OleSetClipboard, OleGetClipboard).
#include "ole.h"
#include "checked_mutex.h"
#include "kernel.h"

#include "ole/ClipboardStore.h"
#include "ole/ComObject.h"
#include "ole/FormatEnumerator.h"

#include <atomic>
#include <cstring>
#include <memory>

namespace lum::ole {
namespace {

// Carries data between the process's clipboard and COM data objects, in both directions.
// OleSetClipboard lists an object's formats and registers a renderer, which calls RenderToGlobal
// when a format is wanted and keeps the object alive through a shared pointer. OleGetClipboard
// hands out an object that opens the clipboard anew for each GetData, copies the block and lets
// MediumOfBlock wrap it. Current() remembers which object was set and at which sequence;
// OleIsCurrentClipboard and OleFlushClipboard consult both under its lock.
FORMATETC SameFormat(const FORMATETC& format) { return format; }

using FormatEnumerator = ListEnumerator<IEnumFORMATETC, IID_IEnumFORMATETC, FORMATETC, FORMATETC, SameFormat>;

FORMATETC ContentFormat(UINT format, DWORD tymed)
{
    return FORMATETC { CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, tymed };
}

// The caller owns the copy and must free it; null means failure. A block of size 0 skips the
// locking and gives an empty copy, not null.
HGLOBAL CopyGlobalBlock(HGLOBAL block)
{
    const SIZE_T size = GlobalSize(block);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (copy && size) {
        const void* from = GlobalLock(block);
        if (!from) {
            GlobalFree(copy);
            return nullptr;
        }
        memcpy(GlobalLock(copy), from, size);
        GlobalUnlock(copy);
        GlobalUnlock(block);
    }
    return copy;
}

// The data object whose formats the clipboard holds, while it holds them.
struct CurrentObject {
    lum::Mutex lock;
    // Compared and tested for null but not called through, so it may dangle once the clipboard has
    // dropped the object.
    IDataObject* object GUARDED_BY(lock) { nullptr }; // no reference of its own
    DWORD sequence GUARDED_BY(lock) { 0 };
};

CurrentObject& Current()
{
    // Never deleted, so the lock still exists for calls made while the process's statics are being
    // destroyed.
    static CurrentObject* current = new CurrentObject;
    return *current;
}

// A data object over whatever the clipboard holds when it is asked.
class ClipboardDataObject final : public ReadOnlyDataObject {
public:
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium)
            return E_INVALIDARG;
        if (!(format->tymed & (TYMED_HGLOBAL | TYMED_ISTREAM)))
            return DV_E_TYMED;
        if (!OpenClipboard(nullptr))
            return CLIPBRD_E_CANT_OPEN;
        // The handle from GetClipboardData stays the clipboard's, so it must be copied before
        // CloseClipboard lets others replace the contents.
        HGLOBAL copy = nullptr;
        if (HANDLE data = GetClipboardData(format->cfFormat))
            copy = CopyGlobalBlock(data);
        CloseClipboard();
        if (!copy)
            return DV_E_FORMATETC;
        return MediumOfBlock(copy, format->tymed, medium);
    }
    HRESULT QueryGetData(FORMATETC* format) override
    {
        if (!format)
            return E_INVALIDARG;
        if (!(format->tymed & (TYMED_HGLOBAL | TYMED_ISTREAM)))
            return DV_E_TYMED;
        return IsClipboardFormatAvailable(format->cfFormat) ? S_OK : DV_E_FORMATETC;
    }

protected:
    std::vector<FORMATETC> Formats() override
    {
        std::vector<FORMATETC> list;
        // A clipboard that can't be opened gives an empty list, which the caller can't tell from
        // an empty clipboard.
        if (OpenClipboard(nullptr)) {
            for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
                list.push_back(ContentFormat(f, TYMED_HGLOBAL));
            CloseClipboard();
        }
        return list;
    }
};

} // namespace

IEnumFORMATETC* NewFormatEnumerator(std::vector<FORMATETC> formats) { return new FormatEnumerator(std::move(formats)); }

HRESULT ReadOnlyDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats)
{
    if (!formats)
        return E_INVALIDARG;
    if (direction != DATADIR_GET)
        return E_NOTIMPL;
    *formats = NewFormatEnumerator(Formats());
    return S_OK;
}

HRESULT MediumOfBlock(HGLOBAL block, DWORD tymed, STGMEDIUM* medium)
{
    // With no releasing object named, ReleaseStgMedium frees the content itself, according to
    // tymed.
    medium->pUnkForRelease = nullptr;
    // Global memory wins when both are allowed: TYMED_HGLOBAL | TYMED_ISTREAM gives a block,
    // TYMED_ISTREAM alone a stream.
    if (tymed & TYMED_HGLOBAL) {
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        return S_OK;
    }
    if (tymed & TYMED_ISTREAM) {
        medium->tymed = TYMED_ISTREAM;
        // TRUE makes the stream free the block with its last reference.
        return CreateStreamOnHGlobal(block, TRUE, &medium->pstm);
    }
    GlobalFree(block);
    return DV_E_TYMED;
}

std::vector<FORMATETC> FormatsOfDataObject(IDataObject* data)
{
    std::vector<FORMATETC> formats;
    IEnumFORMATETC* enumerator = nullptr;
    if (!data || FAILED(data->EnumFormatEtc(DATADIR_GET, &enumerator)) || !enumerator)
        return formats;
    FORMATETC format;
    ULONG fetched = 0;
    // Asks for one element at a time; the end shows as S_FALSE with nothing fetched.
    while (enumerator->Next(1, &format, &fetched) == S_OK && fetched == 1)
        formats.push_back(format);
    enumerator->Release();
    return formats;
}

HGLOBAL RenderToGlobal(IDataObject* data, const FORMATETC& wanted)
{
    FORMATETC format = wanted;
    // Narrows the request to the media handled below: TYMED_FILE | TYMED_HGLOBAL becomes
    // TYMED_HGLOBAL, while TYMED_FILE alone becomes 0 and falls back to TYMED_HGLOBAL.
    format.tymed &= TYMED_HGLOBAL | TYMED_ISTREAM;
    if (!format.tymed)
        format.tymed = TYMED_HGLOBAL;
    STGMEDIUM medium {};
    if (FAILED(data->GetData(&format, &medium)))
        return nullptr;
    HGLOBAL result = nullptr;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        result = CopyGlobalBlock(medium.hGlobal);
    } else if (medium.tymed == TYMED_ISTREAM && medium.pstm) {
        IStream* out = nullptr;
        // The stream allocates its own block, and FALSE leaves that block alive after Release, so
        // it can be returned.
        if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, FALSE, &out))) {
            LARGE_INTEGER start {};
            // The source may have left its stream at the end after writing; without rewinding,
            // nothing would be copied.
            medium.pstm->Seek(start, STREAM_SEEK_SET, nullptr);
            ULARGE_INTEGER all;
            // The largest positive signed 64-bit value, so CopyTo runs until the source ends.
            all.QuadPart = ~ULONGLONG(0) >> 1;
            const bool copied = SUCCEEDED(medium.pstm->CopyTo(out, all, nullptr, nullptr));
            GetHGlobalFromStream(out, &result);
            out->Release();
            // A partial copy is discarded, so the caller gets the whole data or null.
            if (!copied) {
                GlobalFree(result);
                result = nullptr;
            }
        }
    }
    ReleaseStgMedium(&medium);
    return result;
}

} // namespace lum::ole

using namespace lum::ole;

void ReleaseStgMedium(LPSTGMEDIUM medium)
{
    if (!medium)
        return;
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else {
        switch (medium->tymed) {
        case TYMED_HGLOBAL:
            GlobalFree(medium->hGlobal);
            break;
        case TYMED_FILE:
            CoTaskMemFree(medium->lpszFileName);
            break;
        case TYMED_ISTREAM:
            if (medium->pstm)
                medium->pstm->Release();
            break;
        default:
            break;
        }
    }
    // Once reset, a second call on the same medium finds TYMED_NULL and frees nothing.
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}

HRESULT OleSetClipboard(LPDATAOBJECT data)
{
    CurrentObject& current = Current();
    if (!data) {
        if (!OpenClipboard(nullptr))
            return CLIPBRD_E_CANT_OPEN;
        EmptyClipboard();
        CloseClipboard();
        lum::MutexLock guard(current.lock);
        current.object = nullptr;
        return S_OK;
    }
    std::vector<UINT> formats;
    for (const FORMATETC& format : FormatsOfDataObject(data))
        if ((format.tymed & (TYMED_HGLOBAL | TYMED_ISTREAM)) && format.dwAspect == DVASPECT_CONTENT)
            formats.push_back(format.cfFormat);
    // This one reference is shared by `held` and the renderer's copy of it, and given back when
    // the last of them goes, also when setting the clipboard fails.
    data->AddRef();
    // The renderer holds the object's reference: it is released when the
    // clipboard gets other contents.
    std::shared_ptr<IDataObject> held(data, [](IDataObject* object) { object->Release(); });
    const bool set = SetClipboardFromRenderer(nullptr, formats, [held](UINT format) {
        return RenderToGlobal(held.get(), FORMATETC { CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM });
    });
    if (!set)
        return CLIPBRD_E_CANT_OPEN;
    lum::MutexLock guard(current.lock);
    current.object = data;
    current.sequence = ClipboardSequence();
    return S_OK;
}

HRESULT OleIsCurrentClipboard(LPDATAOBJECT data)
{
    CurrentObject& current = Current();
    lum::MutexLock guard(current.lock);
    // The pointer alone isn't enough: a new object could have the address of one already released,
    // so the clipboard must also still hold the renderer of that sequence.
    return data && current.object == data && ClipboardHoldsRenderer(current.sequence) ? S_OK : S_FALSE;
}

HRESULT OleFlushClipboard()
{
    IDataObject* object = nullptr;
    {
        CurrentObject& current = Current();
        lum::MutexLock guard(current.lock);
        if (current.object && ClipboardHoldsRenderer(current.sequence))
            object = current.object;
        current.object = nullptr;
    }
    if (!object)
        return S_OK;
    if (!OpenClipboard(nullptr))
        return CLIPBRD_E_CANT_OPEN;
    // Every format is fetched and copied before EmptyClipboard, since afterwards neither the
    // object nor the old blocks can be relied on.
    std::vector<std::pair<UINT, HGLOBAL>> rendered;
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format))
        if (HANDLE data = GetClipboardData(format))
            rendered.emplace_back(format, CopyGlobalBlock(data));
    EmptyClipboard(); // lets the object go
    // A block that SetClipboardData accepts belongs to the clipboard; a refused one is still ours
    // to free. Formats whose copy failed are dropped.
    for (auto& [format, block] : rendered)
        if (block && !SetClipboardData(format, block))
            GlobalFree(block);
    CloseClipboard();
    return S_OK;
}

HRESULT OleGetClipboard(LPDATAOBJECT* data)
{
    if (!data)
        return E_INVALIDARG;
    *data = new ClipboardDataObject;
    return S_OK;
}
