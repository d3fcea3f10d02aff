// The framing styles of PhotoFrame::Create: stamp paper with perforated or
// zigzag edges, pinked edges, oval and heart cut-outs, a soft drop shadow, a
// mat, and the frames of the suite's frame library. Each style gives margins
// around the photo area, paints its decoration into a saved copy of the area
// being drawn, and sets the photo's visible shape.
#pragma once

#include "editor/GlyphTag.h"
#include "editor/PhotoFrame.h"

#include "duzo_region.h"

#include <vector>

namespace lum::editor {

// What a style's decoration works with. Page rectangles: outer (frame),
// work (the area drawn) and inner (the photo area); pixel rectangles R, P, S
// of the same. The temporary image is the saved working image over P.
struct FrameDrawing {
    CanvasMapper* canvas { nullptr };
    int32_t cx { 0 }, cy { 0 }, ow { 0 }, oh { 0 }, angle { 0 };
    TImage* temp { nullptr };
    RECT outer {}, work {}, inner {};
    RECT R {}, P {}, S {};
    // The photo's visible shape in the temporary image's pixels; none set
    // means the whole area shows the photo.
    TRegion shape;
    bool hasShape { false };

    // A page point turned with the glyph and mapped to working or temporary pixels.
    POINT ToWorking(POINT page) const;
    POINT ToTemp(POINT page) const;
    // White paper with a 1-pixel grey outline, in temporary pixels.
    void PaintPaper(const POINT* points, int count, bool bezier);
    void SetShape(const POINT* points, int count, bool bezier);
    // A shape given in working pixels, turned about the glyph's mapped centre.
    void ShapeFromPixels(std::vector<POINT> points, bool bezier);
    // The photo area's turned rectangle as the shape.
    void ClipToInner();
};

class StyledPhotoFrame : public PhotoFrame {
public:
    void Draw(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t angle,
        const TImage* image, const RECT* crop, bool fill) override;
    // Left, top, right, bottom in page units.
    virtual void GetMargins(RECT* margins) const = 0;
    virtual void DrawDecoration(FrameDrawing& drawing) = 0;
};

// A styled frame for a built-in style code or a code of the frame library; null otherwise.
std::unique_ptr<PhotoFrame> CreateStyledPhotoFrame(int32_t code);

// The stamp paper's perforated outline over `outer` (page units): a start
// point, then three points per Bezier segment.
std::vector<POINT> StampFramePath(const RECT& outer);
// The zigzag outline over `outer` less `inset` on the right and bottom.
std::vector<POINT> ZigzagFramePolygon(const RECT& outer, LONG inset);

} // namespace lum::editor
