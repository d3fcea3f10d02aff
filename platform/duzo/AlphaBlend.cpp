/*
 * Draws a rectangle of one picture over another, with the source's own transparency scaled by an
 * overall opacity. The rectangle is first cut to both pictures, then each pixel is mixed into the
 * destination in place. The fourth byte of a 32-bit pixel holds transparency: 0 is opaque, 255
 * clear.
 */
#include "duzo_effect.h"

#include <algorithm>

BOOL TAlphaBlend::BltAlpha(TImage* destination, LONG x, LONG y, LONG width, LONG height, const TImage* source,
                           LONG sourceX, LONG sourceY, int opacity)
{
    if (!destination || !source || !destination->IsValid() || !source->IsValid())
        return FALSE;
    const int dBits = destination->GetBitCount(), sBits = source->GetBitCount();
    if ((dBits != 24 && dBits != 32) || (sBits != 24 && sBits != 32))
        return FALSE;
    opacity = std::clamp(opacity, 0, 255);
    // Clip against both pictures, moving both origins together.
    if (x < 0) {
        // With x = -5 the source starts 5 columns later and 5 fewer are drawn; x is reset last
        // because both sums use it.
        sourceX -= x;
        width += x;
        x = 0;
    }
    if (y < 0) {
        sourceY -= y;
        height += y;
        y = 0;
    }
    if (sourceX < 0) {
        x -= sourceX;
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0) {
        y -= sourceY;
        height += sourceY;
        sourceY = 0;
    }
    width = std::min({ width, destination->GetWidth() - x, source->GetWidth() - sourceX });
    height = std::min({ height, destination->GetHeight() - y, source->GetHeight() - sourceY });
    if (width <= 0 || height <= 0)
        return TRUE;
    const int dc = dBits / 8, sc = sBits / 8;
    for (LONG row = 0; row < height; ++row) {
        BYTE* d = destination->GetLine(y + row) + size_t(x) * dc;
        const BYTE* s = source->GetLine(sourceY + row) + size_t(sourceX) * sc;
        for (LONG i = 0; i < width; ++i, d += dc, s += sc) {
            const int cover = sc == 4 ? 255 - s[3] : 255;
            const int weight = cover * opacity / 255; // 0..255 of the source shown
            if (weight == 0)
                continue;
            // The 127 rounds to nearest in either direction: 10 towards 20 at weight 128 is 10 +
            // 1407 / 255 = 15.
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<BYTE>(d[k] + ((s[k] - d[k]) * weight + (s[k] > d[k] ? 127 : -127)) / 255);
            if (dc == 4)
                d[3] = static_cast<BYTE>(d[3] * (255 - weight) / 255);
        }
    }
    return TRUE;
}
