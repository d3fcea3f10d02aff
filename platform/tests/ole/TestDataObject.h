// A data object for tests: formats with fixed bytes, handed out as global
// memory, counting how often each is asked for and its own references.
#pragma once

#include "ole.h"
#include "ole/FormatEnumerator.h"

#include <cstring>
#include <map>
#include <string>

namespace oletest {

// Add stores the bytes, GetData copies them into a new movable block for each successful request
// and counts it, and Renders reads that count back. The reference count begins at 1 for the owning
// test and Release never deletes, so a test can compare References() before and after to see
// whether a consumer gave back what it took.
class TestDataObject final : public IDataObject {
public:
    void Add(UINT format, std::string bytes) { m_data[format] = std::move(bytes); }
    int Renders(UINT format) const
    {
        // Looked up with find, so asking about a format never rendered answers 0 without adding an
        // entry.
        const auto it = m_renders.find(format);
        return it == m_renders.end() ? 0 : it->second;
    }
    ULONG References() const { return m_references; }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IDataObject) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override { return --m_references; } // lives on the test's stack

    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        const auto it = m_data.find(format->cfFormat);
        if (it == m_data.end())
            return DV_E_FORMATETC;
        if (!(format->tymed & TYMED_HGLOBAL))
            return DV_E_TYMED;
        // Counted only after both checks, so refused requests do not show up in Renders.
        ++m_renders[format->cfFormat];
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE, it->second.size());
        // A zero-byte movable block has no memory to lock, so an empty format is handed out as an
        // empty block without a copy.
        if (!it->second.empty()) {
            memcpy(GlobalLock(medium->hGlobal), it->second.data(), it->second.size());
            GlobalUnlock(medium->hGlobal);
        }
        // With no release object the receiver owns the block and must free it, as ReleaseStgMedium
        // does.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* format) override { return m_data.count(format->cfFormat) ? S_OK : DV_E_FORMATETC; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return DATA_S_SAMEFORMATETC; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override
    {
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        std::vector<FORMATETC> list;
        // The map is ordered by format number, so formats are listed in ascending order, not in
        // the order they were added.
        for (const auto& [format, bytes] : m_data)
            list.push_back(FORMATETC { CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL });
        *formats = lum::ole::NewFormatEnumerator(std::move(list));
        return S_OK;
    }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::map<UINT, std::string> m_data;
    std::map<UINT, int> m_renders;
    ULONG m_references { 1 };
};

} // namespace oletest
