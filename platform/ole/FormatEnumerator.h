// Private to the platform layer: an IEnumFORMATETC over a list of formats.
#pragma once

#include "ole.h"

#include <vector>

namespace lum::ole {

IEnumFORMATETC* NewFormatEnumerator(std::vector<FORMATETC> formats);
// The formats a data object lists for reading (empty when it lists none).
std::vector<FORMATETC> FormatsOfDataObject(IDataObject* data);
// A new global block with the bytes of a format asked of the object as
// global memory or a stream; null when the object has none.
HGLOBAL RenderToGlobal(IDataObject* data, const FORMATETC& format);

} // namespace lum::ole
