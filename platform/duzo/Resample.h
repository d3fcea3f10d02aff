// Private to the imaging library: separable resampling of 8-bit channels.
#pragma once

#include "wintypes.h"

namespace lum::duzo {

// A window onto pixel rows: `data` is the first row, rows `stride` bytes apart.
struct Plane {
    BYTE* data { nullptr };
    LONG stride { 0 };
    LONG width { 0 };
    LONG height { 0 };
    int channels { 0 }; // 1, 3 or 4
};

enum class Filter {
    Nearest,
    Linear, // area averaging where a side shrinks, linear where it grows
    Cubic,  // area averaging where a side shrinks, cubic where it grows
};

// Scales `source` into `destination` (same channel count, or 3 into 4, which
// gives the fourth byte 255). False for other channel counts or an empty side.
// A negative stride walks the rows backwards (a bottom-up picture read top row
// first).
bool Resample(const Plane& source, const Plane& destination, Filter filter);

} // namespace lum::duzo
