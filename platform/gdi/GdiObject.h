// Private to the platform layer: the object behind every drawing-layer handle.
//
// Pens, brushes, fonts, bitmaps, regions, DCs and metafiles live in one
// process-wide table of their own (apart from the kernel's). A DC keeps shared
// references to what is selected in it, so an object deleted while still
// selected stays usable there until it is deselected.
#pragma once

#include "wintypes.h"

#include <memory>

namespace lum::gdi {

class GdiObject {
public:
    virtual ~GdiObject() = default;
    virtual DWORD Type() const = 0;
};

// Stores the object and answers its handle; permanent handles (stock objects,
// system colour brushes) ignore DeleteObject.
void* NewGdiHandle(std::shared_ptr<GdiObject> object, bool permanent = false);
std::shared_ptr<GdiObject> LookupGdi(const void* handle);
// Removes a handle; false for an unknown or permanent one.
bool DeleteGdiHandle(const void* handle);
bool IsPermanentGdiHandle(const void* handle);

template <class T>
std::shared_ptr<T> LookupGdiAs(const void* handle)
{
    return std::dynamic_pointer_cast<T>(LookupGdi(handle));
}

} // namespace lum::gdi
