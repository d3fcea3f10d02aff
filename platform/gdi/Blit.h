// Private to the platform layer: blitting prepared source pixels.
#pragma once

#include "gdi/DeviceContext.h"

namespace lum::gdi {

// Draws `source` (Format_RGB32, the source rectangle's pixels; null for a
// code that uses no source) into the logical rectangle in `rop`, scaled and
// mirrored as the extents ask.
BOOL BlitImage(DeviceContext& d, int x, int y, int width, int height, const QImage& source, bool sourceMirrorX,
               bool sourceMirrorY, DWORD rop);

} // namespace lum::gdi
