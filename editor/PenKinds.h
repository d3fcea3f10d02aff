// The pen kinds behind CreatePenStroke (PenStroke.h): the kinds that draw
// lines and marks on the working image's device context (PenKinds.cpp) and the
// kinds that paint its pixels, through the canvas's 8-bit mask where they must
// not paint a pixel twice (PenPixelKinds.cpp).
#pragma once

#include "editor/GlyphTag.h"
#include "editor/PenStroke.h"

class TImage;
class TRegion;

namespace lum::editor {

// The pixel-painting kinds ("PNAO", "PNAC", "PNAA", "PNAE", "PNAN", "PNAP",
// "PNAB", "PNAL"); null for any other tag.
std::unique_ptr<PenStroke> CreatePixelPenStroke(int32_t kindTag);

// Regions of an 8-bit mask inside `rect`, row by row: runs of pixels equal to
// `value` (overwritten with `mark`), or with none of `bits` set (`mark`'s bits
// then set). True when the region has a handle.
bool MaskRunsToRegion(TRegion* region, TImage* image, RECT rect, BYTE value, BYTE mark);
bool MaskClearBitsToRegion(TRegion* region, TImage* image, RECT rect, BYTE bits, BYTE mark);

} // namespace lum::editor
