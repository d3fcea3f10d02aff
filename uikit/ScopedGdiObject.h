// Owns a GDI object (a pen, brush, font, bitmap or region) or a memory DC for a
// scope and deletes it on every path out, so a function that can return early
// needs no clean-up by hand. Declare it before any GdiObjectSelector that selects
// the object, so that the selector puts the old object back first.
//
//     ScopedGdiObject<HDC> mem(::CreateCompatibleDC(target));
//     ScopedGdiObject<HBITMAP> bitmap(::CreateCompatibleBitmap(target, w, h));
//     if (!mem || !bitmap)
//         return;
//     GdiObjectSelector selected(mem, bitmap);
//
// A DC from GetDC belongs to its window and is released, not deleted: it has no
// place here.
#pragma once

#include "gdi_dc.h"

#include <utility>

template <class Handle> class ScopedGdiObject {
public:
    ScopedGdiObject() = default;
    explicit ScopedGdiObject(Handle handle) : m_handle(handle) { }
    ~ScopedGdiObject() { Reset(); }
    ScopedGdiObject(const ScopedGdiObject&) = delete;
    ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
    ScopedGdiObject(ScopedGdiObject&& other) noexcept : m_handle(other.Release()) { }
    ScopedGdiObject& operator=(ScopedGdiObject&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }

    Handle Get() const { return m_handle; }
    operator Handle() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

    // Hands the object over to the caller, who deletes it from now on.
    Handle Release() { return std::exchange(m_handle, nullptr); }
    // Deletes the held object and holds `handle` instead.
    void Reset(Handle handle = nullptr)
    {
        if (Handle old = std::exchange(m_handle, handle))
            Delete(old);
    }

private:
    static void Delete(HDC dc) { ::DeleteDC(dc); }
    template <class Object> static void Delete(Object object) { ::DeleteObject(object); }

    Handle m_handle { nullptr };
};
