// Private to the platform layer: the reference counting and QueryInterface
// that every COM object of the layer shares, and a storage medium made from a
// global block.
#pragma once

#include "ole.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace lum::ole {

// An object of one interface `I` (named by `iid`), deleted with its last
// reference. Objects start with one reference, the creator's.
template <class I, const IID& iid>
class ComObject : public I {
public:
    virtual ~ComObject() = default;
    HRESULT QueryInterface(REFIID asked, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (asked == IID_IUnknown || asked == iid) {
            *object = static_cast<I*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (!left)
            delete this;
        return left;
    }

private:
    std::atomic<ULONG> m_references { 1 };
};

// An enumerator (IEnumFORMATETC, IEnumIDList, ...) over a list of elements,
// each handed out as `make` turns it into what Next answers.
template <class I, const IID& iid, class Element, class Out, Out (*make)(const Element&)>
class ListEnumerator final : public ComObject<I, iid> {
public:
    explicit ListEnumerator(std::vector<Element> elements)
        : m_elements(std::move(elements))
    {
    }
    HRESULT Next(ULONG count, Out* out, ULONG* fetched) override
    {
        if (!out || (count > 1 && !fetched))
            return E_INVALIDARG;
        ULONG done = 0;
        while (done < count && m_next < m_elements.size())
            out[done++] = make(m_elements[m_next++]);
        if (fetched)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        m_next = std::min(m_elements.size(), m_next + count);
        return m_next < m_elements.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_next = 0;
        return S_OK;
    }
    HRESULT Clone(I** copy) override
    {
        if (!copy)
            return E_INVALIDARG;
        auto* clone = new ListEnumerator(m_elements);
        clone->m_next = m_next;
        *copy = clone;
        return S_OK;
    }

private:
    std::vector<Element> m_elements;
    size_t m_next { 0 };
};

// A data object that is only read: the members nobody here calls answer as
// such objects do, and EnumFormatEtc lists Formats().
class ReadOnlyDataObject : public ComObject<IDataObject, IID_IDataObject> {
public:
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out)
            out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

protected:
    virtual std::vector<FORMATETC> Formats() = 0;
};

// Hands `block` (which the medium then owns) over as global memory when the
// format allows it, else as a stream over it; DV_E_TYMED for neither.
HRESULT MediumOfBlock(HGLOBAL block, DWORD tymed, STGMEDIUM* medium);

} // namespace lum::ole
