// Private to the platform layer: blitting prepared source pixels.
#pragma once

#include "gdi/DeviceContext.h"

namespace lum::gdi {

// Draws `source` (Format_RGB32, the source rectangle's pixels; null for a
// code that uses no source) into the logical rectangle in `rop`, scaled and
// mirrored as the extents ask.
BOOL BlitImage(DeviceContext& d, int x, int y, int width, int height, const QImage& source, bool sourceMirrorX,
               bool sourceMirrorY, DWORD rop);

// A plain copy (SRCCOPY, same size, no mirroring) of `source`'s pixels from
// `sourceTopLeft` into the logical rectangle, each row converted straight into
// the target's pixels. False, with nothing drawn, when the copy needs the
// general path: a monochrome target, another mapping than a move, a size or
// mirroring the rectangle changes, a source outside its bitmap or sharing the
// target's memory.
bool CopyBitmapRows(DeviceContext& d, int x, int y, int width, int height, const BitmapObject& source,
                    QPoint sourceTopLeft);

} // namespace lum::gdi
