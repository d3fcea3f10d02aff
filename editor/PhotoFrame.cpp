/*
 * Chooses a photo frame by its code and draws the plain one. Create makes the plain frame itself
 * and leaves other codes to CreateStyledPhotoFrame, while the style list joins the built-in codes
 * with the library's. Draw works out which part of the photo to show and at what size, then leaves
 * the turned drawing to MaterialImage.
 */
#include "editor/PhotoFrame.h"

#include "editor/CanvasMapper.h"
#include "editor/GlyphTag.h"
#include "editor/MaterialImage.h"
#include "editor/PhotoFrameStyles.h"
#include "editor/VArededorLib.h"

#include "env/RatioFit.h"

#include "duzo_image.h"

namespace lum::editor {

namespace {

// The order is the picker's: indexes 0 to 6 come from here, and index 7 is the library's frame 0.
constexpr int32_t kStyleCodes[PhotoFrame::kBuiltInStyles] = { GlyphTag("PFST"), GlyphTag("PFS2"), GlyphTag("PFS3"),
    GlyphTag("PFCC"), GlyphTag("PFHT"), GlyphTag("PFSD"), GlyphTag("PFNO") };

} // namespace

std::unique_ptr<PhotoFrame> PhotoFrame::Create(int32_t code)
{
    if (code == 0)
        return std::make_unique<PhotoFrame>();
    if (code == -1)
        return nullptr;
    return CreateStyledPhotoFrame(code);
}

int32_t PhotoFrame::GetStyleCount() { return VArededorLib::Instance().GetPhotoFrameCount() + kBuiltInStyles; }

int32_t PhotoFrame::GetStyleCode(int32_t index)
{
    if (index < 0)
        return 0;
    if (index < kBuiltInStyles)
        return kStyleCodes[index];
    return VArededorLib::Instance().GetPhotoFrameCode(index - kBuiltInStyles);
}

void PhotoFrame::Draw(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t angle,
    const TImage* image, const RECT* crop, bool fill)
{
    if (w < 1 || h < 1 || !canvas || !image || !image->IsValid())
        return;
    RECT source = crop ? *crop : RECT { 0, 0, image->GetWidth(), image->GetHeight() };
    const int64_t cw = source.right - source.left, ch = source.bottom - source.top;
    if (cw <= 0 || ch <= 0)
        return;
    int fw = 0, fh = 0;
    int32_t boxW = w, boxH = h;
    if (fill) {
        FillSize(int(cw), int(ch), w, h, &fw, &fh);
        if (fw <= 0 || fh <= 0)
            return;
        // Keeps the middle of the photo: if 400 x 200 covers a 100 x 100 box at 200 x 100, the
        // columns kept are 100 to 300 and the rows 0 to 200.
        source = { LONG(source.left + (fw - w) * cw / 2 / fw), LONG(source.top + (fh - h) * ch / 2 / fh),
            LONG(source.left + (fw + w) * cw / 2 / fw), LONG(source.top + (fh + h) * ch / 2 / fh) };
    } else {
        FitSize(int(cw), int(ch), w, h, &fw, &fh);
        boxW = fw, boxH = fh;
    }
    if (boxW < 1 || boxH < 1)
        return;
    // The crop counts rows from the top; the warp reads stored rows.
    const LONG rows = image->GetHeight();
    // With 600 rows, a crop from 100 to 250 becomes stored rows 350 to 500.
    RECT stored { source.left, rows - source.bottom, source.right, rows - source.top };
    MaterialImage::WarpIntoCanvas(canvas, cx, cy, boxW, boxH, angle, false, image, &stored,
        canvas->GetCanvasKind() == CanvasMapper::kPrintCanvas);
}

} // namespace lum::editor
