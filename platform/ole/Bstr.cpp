// BSTR: a 32-bit byte count, the characters, and a zero character, the
// pointer naming the first character. VARIANT copies and clears.
#include "ole.h"

#include <cstdlib>
#include <cstring>

namespace {

// Keeps each string in one heap block behind a prefix that holds its byte count, so its length is
// read rather than searched for and embedded zeros survive. Allocation goes through one helper
// that returns the address just past the prefix; freeing and measuring step back by the same
// amount, so they need a pointer made here. The variant functions build on this and give a copy
// its own string or interface reference.
BSTR AllocateBytes(const void* bytes, UINT byteLength)
{
    // An odd byte length needs the extra byte: for 3 bytes, zeros at offsets 3 to 5 still leave a
    // whole zero character at offset 4.
    auto* block = static_cast<char*>(malloc(sizeof(UINT) + size_t(byteLength) + sizeof(OLECHAR) + 1));
    if (!block)
        return nullptr;
    memcpy(block, &byteLength, sizeof byteLength);
    char* text = block + sizeof(UINT);
    if (bytes)
        memcpy(text, bytes, byteLength);
    else
        memset(text, 0, byteLength);
    memset(text + byteLength, 0, sizeof(OLECHAR) + 1);
    return reinterpret_cast<BSTR>(text);
}

UINT Length(const OLECHAR* text)
{
    UINT length = 0;
    while (text[length])
        ++length;
    return length;
}

} // namespace

BSTR SysAllocString(const OLECHAR* text) { return text ? SysAllocStringLen(text, Length(text)) : nullptr; }

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // Keeps the byte count from wrapping: 0x3FFFFFFF characters take 0x7FFFFFFE bytes, but
    // 0x80000000 would double to 0.
    if (length > 0x3FFFFFFF)
        return nullptr;
    return AllocateBytes(text, length * UINT(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) { return AllocateBytes(bytes, length); }

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length)
{
    if (!target)
        return FALSE;
    // Copied before the old string is freed, so `text` may point into it and a failed allocation
    // leaves the target as it was.
    BSTR copy = SysAllocStringLen(text, length);
    if (!copy)
        return FALSE;
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

INT SysReAllocString(BSTR* target, const OLECHAR* text) { return SysReAllocStringLen(target, text, text ? Length(text) : 0); }

void SysFreeString(BSTR text)
{
    if (text)
        free(reinterpret_cast<char*>(text) - sizeof(UINT));
}

UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    UINT bytes;
    memcpy(&bytes, reinterpret_cast<const char*>(text) - sizeof(UINT), sizeof bytes);
    return bytes;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / UINT(sizeof(OLECHAR)); }

void VariantInit(VARIANT* value)
{
    memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value)
{
    if (!value)
        return E_INVALIDARG;
    // A by-reference variant doesn't own what it points to, so it is only reset.
    if (!(value->vt & VT_BYREF)) {
        if (value->vt == VT_BSTR)
            SysFreeString(value->bstrVal);
        else if ((value->vt == VT_UNKNOWN || value->vt == VT_DISPATCH) && value->punkVal)
            value->punkVal->Release();
    }
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source)
{
    if (!target || !source)
        return E_INVALIDARG;
    if (target == source)
        return S_OK;
    if (source->vt & VT_ARRAY)
        return DISP_E_TYPEMISMATCH; // no safe arrays are offered
    // The duplicate is finished before the target is cleared, so running out of memory leaves the
    // target untouched.
    VARIANT copy = *source;
    if (!(source->vt & VT_BYREF)) {
        if (source->vt == VT_BSTR && source->bstrVal) {
            copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source->bstrVal), SysStringByteLen(source->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
            source->punkVal->AddRef();
        }
    }
    VariantClear(target);
    *target = copy;
    return S_OK;
}
