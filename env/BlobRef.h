// A borrowed block: two pointers and a byte count, none of them owned; copies
// share what they point at. The photo database's command records gather these
// from their child records.
#pragma once

#include "wintypes.h"

class BlobRef {
public:
    BlobRef() = default;
    BlobRef(const void* firstPtr, const void* secondPtr, DWORD bytes) : first(firstPtr), second(secondPtr), size(bytes) { }
    virtual ~BlobRef() = default;
    BlobRef(const BlobRef&) = default;
    BlobRef& operator=(const BlobRef&) = default;

    const void* first { nullptr };
    const void* second { nullptr };
    DWORD size { 0 };
};
