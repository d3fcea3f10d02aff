// The adjustments recorded for the photo on show, in the order they were
// made, with the photo's size as the reference for their rectangles. A scene
// pushes each operation after its Do succeeded, asks for the current trim and
// rotation when it draws, and replays the list on the full-size photo when it
// saves; every operation in the list counts as applied.
#pragma once

#include "env/UndoHistory.h"
#include "wintypes.h"

#include <cstdint>

class TImage;

namespace lum::adjust {

class ImageOperationList : public UndoHistory {
public:
    // Never drops an operation for depth: the list is what a save replays.
    ImageOperationList();

    void SetImageSize(int32_t width, int32_t height);
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

    // Runs every operation but the trims on `image`, in order, and answers the
    // final image (the caller's). A failing step leaves the image as it was.
    TImage* ApplyExceptTrim(TImage* image) const;
    // The trim area in the coordinates of the photo of the reference size
    // turned as the list turns it; the whole photo without a trim.
    RECT GetTrimRect() const;
    // The sum of the quarter turns, 0..3.
    int32_t GetRotation() const;
    // True when the list is empty or holds nothing but rotations.
    bool IsRotateOnly() const;

    // Where a rectangle of a width x height picture lands after `turns`
    // counter-clockwise quarter turns (0..3).
    static RECT MapRect(int32_t width, int32_t height, const RECT& rect, int32_t turns);

private:
    int32_t m_width { 0 };
    int32_t m_height { 0 };
};

} // namespace lum::adjust
