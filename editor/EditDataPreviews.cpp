// The pickers' preview images: each builds the real glyph of its entry with
// the creation operations, renders it on a private canvas and copies the
// result, so a preview shows exactly what the tool would create.
#include "editor/BrushTable.h"
#include "editor/CanvasMapper.h"
#include "editor/EditDataStore.h"
#include "editor/GlyphMaterial.h"
#include "editor/MaterialStocker.h"
#include "editor/PenStroke.h"
#include "editor/PhotoFrame.h"

#include "env/AppEnv.h"
#include "env/RatioFit.h"

#include "duzo_brush.h"
#include "duzo_effect.h"
#include "duzo_image.h"

#include <algorithm>
#include <cstring>

namespace lum::editor {

namespace {

constexpr uint32_t kPreviewEdge = 0xFFE0ECEE;

// The glyph layer blended over a background whose colour (0xAABBGGRR) may
// change along x.
template <typename ColourAt> void ComposeOver(CanvasMapper& canvas, ColourAt colourAt)
{
    TImage* working = canvas.GetWorkingImage();
    TImage* composite = canvas.GetCompositeImage();
    if (!working || !composite)
        return;
    const LONG width = composite->GetWidth(), height = composite->GetHeight();
    const int n = composite->GetBitCount() / 8;
    // Columns form the outer loop because the colour depends on x alone, so colourAt runs once per
    // column.
    for (LONG x = 0; x < width; ++x) {
        const DWORD colour = colourAt(x, width);
        // The colour keeps red in its low byte, while image pixels start with blue.
        const BYTE b = BYTE(colour >> 16), g = BYTE(colour >> 8), r = BYTE(colour);
        for (LONG y = 0; y < height; ++y) {
            BYTE* out = composite->GetLine(y) + x * n;
            const BYTE* in = working->GetLine(y) + x * 4;
            // The fourth byte is transparency: 0 shows the glyph alone, 255 the background alone.
            // A glyph value of 100 over 200 with 51 here gives (100 * 204 + 200 * 51) / 255 = 120.
            const int t = in[3];
            out[0] = BYTE((in[0] * (255 - t) + b * t) / 255);
            out[1] = BYTE((in[1] * (255 - t) + g * t) / 255);
            out[2] = BYTE((in[2] * (255 - t) + r * t) / 255);
        }
    }
}

// Renders the glyph and shows it over a plain background.
void RenderOn(CanvasMapper& canvas, Glyph* glyph, COLORREF background)
{
    // Render draws only queued rectangles, so the whole canvas is queued first. ComposeOver then
    // writes the composite anew from the working image, replacing the blend Render made.
    canvas.Invalidate(nullptr);
    canvas.Render(glyph);
    const DWORD colour = DWORD(background) | 0xFF000000;
    ComposeOver(canvas, [colour](LONG, LONG) { return colour; });
}

// The composite painted with the pickers' light band in 64 steps, the glyph layer blended over it.
void Compose(CanvasMapper& canvas)
{
    // Two halves of 32 steps run from the edge colour to white and back. Scaling x to 64 keeps the
    // index within 0 to 63: in a width of 200, x = 100 gives 32 and x = 199 gives 63.
    TColorGradation band(TColor(kPreviewEdge), TColor(0xFFFFFFFF), 32);
    band.Append(TColor(kPreviewEdge), 32);
    ComposeOver(canvas, [&band](LONG x, LONG width) { return band.GetColor(int(x * 64 / std::max<LONG>(1, width))).GetRGBA(); });
}

// A new picture of the given size and depth holding the composite at (x, y).
std::unique_ptr<TImage> CopyOut(const CanvasMapper& canvas, LONG width, LONG height, int bits, LONG left = 0)
{
    const TImage* composite = canvas.GetCompositeImage();
    auto image = std::make_unique<TImage>();
    if (!composite || !image->Create(width, height, bits))
        return nullptr;
    const int in = composite->GetBitCount() / 8, out = bits / 8;
    for (LONG y = 0; y < height && y < composite->GetHeight(); ++y) {
        const BYTE* source = composite->GetLine(y);
        BYTE* target = image->GetLine(y);
        for (LONG x = 0; x < width; ++x) {
            // `left` is the composite column that lands in target column 0; target columns with no
            // source column stay as Create made them.
            const LONG sx = x + left;
            if (sx < 0 || sx >= composite->GetWidth())
                continue;
            // Colour takes three bytes at either depth; a 32-bit copy gets 0 as its fourth byte,
            // which ComposeOver would read as opaque.
            std::memcpy(target + x * out, source + sx * in, 3);
            if (out == 4)
                target[x * out + 3] = 0;
        }
    }
    image->SetNoHandleMode(1);
    return image;
}

// Null for an empty path or a picture that cannot be loaded; RenderPenPreview then falls back to
// the pen's plain colours.
std::unique_ptr<TBrush> TextureBrush(const std::string& path)
{
    TImage picture;
    if (path.empty() || picture.Open(path.c_str(), DUZO_OPEN_PATH) < 0 || picture.GetImage(0) < 0)
        return nullptr;
    auto brush = std::make_unique<TBrushTexture>();
    picture.Close();
    if (!brush->SetTextureImage(&picture))
        return nullptr;
    return brush;
}

std::string TextureFolder()
{
    AppEnv* env = AppEnv::Instance();
    const char* path = env ? env->GetTexturePath() : nullptr;
    // Building a std::string from a null pointer is undefined, so a missing environment or path
    // becomes an empty string.
    return path ? path : "";
}

} // namespace

std::unique_ptr<TImage> EditDataStore::RenderPenPreview(const PenStyle* pen) const
{
    if (!pen)
        return nullptr;
    const bool eraser = pen->kind == GlyphTag("PNAE");
    const int32_t P = eraser ? 19450 : 21950;
    const LONG S = eraser ? 194 : 219;
    // By default a third of the length is drawn, stretched about three times along x: 21950 / 3 =
    // 7316 units at 0.031 make about 226 pixels, enough for the 219 copied out. The eraser's 6483
    // units make about 200 for its 194.
    int32_t W = P / 3, width = 300, border = 0;
    float scaleX = 0.031f;
    std::unique_ptr<TBrush> brush;
    switch (pen->kind) {
    case GlyphTag("PNSR"):
    case GlyphTag("PNFM"):
    case GlyphTag("PNHA"):
        width = 400;
        break;
    case GlyphTag("PNEG"):
        width = 400, border = 40;
        break;
    case GlyphTag("PNAN"):
        width = 200;
        break;
    case GlyphTag("PNAA"):
        brush = std::make_unique<TBrushSolid>(DWORD(OpaqueColor(pen->color)));
        break;
    case GlyphTag("PNAB"):
    case GlyphTag("PNAL"):
        // Modes other than 1 and 4 leave the brush empty, so the stroke takes the pen's own
        // colours.
        if (pen->brushMode == 1) {
            brush = std::make_unique<TBrushSolid>(DWORD(OpaqueColor(pen->color)));
        } else if (pen->brushMode == 4) {
            width = 1000, border = 50, W = P, scaleX = 0.01f;
            brush = TextureBrush(pen->texturePath);
        }
        break;
    case GlyphTag("PNAP"):
        brush = TextureBrush(TextureFolder() + "/Paper3.bmp");
        break;
    case GlyphTag("PNAO"):
    case GlyphTag("PNCR"):
    case GlyphTag("PNHT"):
    case GlyphTag("PNST"):
    case GlyphTag("PNZZ"):
    case GlyphTag("PNSQ"):
    case GlyphTag("PNAC"):
    case GlyphTag("PNAE"):
    case GlyphTag("PNK2"):
    case GlyphTag("PNSD"):
    case GlyphTag("PNCH"):
        break;
    default:
        // Kinds not listed above are drawn at full length with equal scales, where a width of 900
        // units is 9 pixels.
        width = 900, W = P, scaleX = 0.01f;
        break;
    }
    std::unique_ptr<PenStroke> stroke = CreatePenStroke(pen->kind);
    if (!stroke)
        return nullptr;
    if (brush) {
        // The stroke gets a plain pointer; `brush` keeps ownership and, being declared first,
        // outlives the stroke.
        stroke->SetTexture(brush.get());
    } else {
        stroke->SetColor(pen->color);
        stroke->SetBorderColor(pen->borderColor);
    }
    stroke->SetWidth(width);
    stroke->SetBorderWidth(border);
    const int32_t margin = pen->kind == GlyphTag("PNRB") ? 2000 : 800;
    // A level line at half the height of 2550; on a page 7316 units wide with a margin of 800 it
    // runs from x = 800 to 6516.
    const POINT ends[2] = { { margin, 1275 }, { W - margin, 1275 } };
    const int32_t values[2] = { width, width };
    stroke->AppendPoints(ends, values, 2);
    RECT bounds;
    stroke->GetBounds(&bounds);
    auto glyph = CreatePenPathGlyph((bounds.left + bounds.right) / 2, 1275, bounds.right - bounds.left, 2550, 0,
        *stroke);
    if (!glyph)
        return nullptr;
    glyph->SetInt(tag::Color, int32_t(pen->color));
    glyph->SetInt(tag::PenBorderColor, int32_t(pen->borderColor));
    CanvasMapper canvas;
    if (!canvas.Create(W, 2550, scaleX, 0.01f))
        return nullptr;
    RenderOn(canvas, glyph.get(), RGB(255, 255, 255));
    Compose(canvas);
    // Centres the cut, so the surplus is dropped at both ends: 226 pixels cut to 219 start at
    // column 3.
    const LONG left = (canvas.GetViewWidth() - S) / 2;
    auto image = CopyOut(canvas, S, 25, 24, left);
    // Destroyed while the canvas still exists; at the end of the scope the canvas, declared later,
    // would go first.
    glyph.reset();
    return image;
}

std::unique_ptr<TImage> EditDataStore::RenderTextPreview(const TextItem* item) const
{
    if (!item)
        return nullptr;
    OwnedTextStyle style;
    MakeTextSettings(*item, &style);
    std::unique_ptr<Glyph> glyph = item->kind == GlyphTag("GETX")
        ? CreateTextExGlyph(11000, 1300, 21750, 2350, 0, style.style, item->texturePath.c_str())
        : CreateTextGlyph(11000, 1300, 21750, 2350, 0, style.style);
    if (!glyph)
        return nullptr;
    // c_str() is taken inside the call because a temporary string lives only until the statement
    // ends.
    glyph->SetString(tag::Text, sampleText.empty() ? EditDataString(18001, "Sample Text").c_str() : sampleText.c_str());
    glyph->SetString(tag::SecondText, "");
    glyph->SetBool(tag::AutoSize, true);
    glyph->SetInt(tag::Align, 33);
    const int32_t edge = item->edge1Width;
    // The factor depends on the width: 198 becomes 554, while 199 becomes 358.
    glyph->SetInt(tag::Edge1Width, edge > 198 ? int32_t(edge * 1.8) : int32_t(edge * 2.8));
    CanvasMapper canvas;
    if (!canvas.Create(22000, 2600, 0.01f, 0.01f))
        return nullptr;
    RenderOn(canvas, glyph.get(), RGB(255, 255, 255));
    Compose(canvas);
    auto image = CopyOut(canvas, canvas.GetViewWidth(), canvas.GetViewHeight(), 32);
    // 22000 by 2600 units at 0.01 come to 220 by 26 pixels; a view rounded to another size is
    // brought back to that.
    if (image && (image->GetWidth() != 220 || image->GetHeight() != 26))
        TEffectImage::Resize(image.get(), 220, 26);
    return image;
}

std::unique_ptr<TImage> EditDataStore::RenderShapePreview(const ShapeStyle* shape) const
{
    if (!shape)
        return nullptr;
    const int32_t w = shape->lineWidth;
    // At 0.01 pixel per unit a 50 unit line would be half a pixel, so lines are thickened: 50
    // becomes 100, 51 becomes 178 and 101 becomes 404.
    const int32_t line = w <= 50 ? w * 2 : w <= 100 ? int32_t(w * 3.5) : w * 4;
    auto glyph = CreateShapeGlyph(shape->kind, 3375, 3375, 6000, 6000, 0, shape->parameter, line, shape->lineColor,
        shape->fillMode, shape->fillColor);
    if (!glyph)
        return nullptr;
    const bool lineWhite = shape->lineColor == 0xFFFFFFFF, fillWhite = shape->fillColor == 0xFFFFFFFF;
    // Mode 0 is judged by the line alone, mode 1 by the fill alone and mode 2 by both. An
    // all-white shape would vanish on white, so it gets a grey background below.
    const bool allWhite = (shape->fillMode == 0 && lineWhite) || (shape->fillMode == 1 && fillWhite)
        || (shape->fillMode == 2 && lineWhite && fillWhite);
    CanvasMapper canvas;
    if (!canvas.Create(6750, 6750, 0.01f, 0.01f))
        return nullptr;
    RenderOn(canvas, glyph.get(), allWhite ? RGB(0xC0, 0xC0, 0xC0) : RGB(255, 255, 255));
    return CopyOut(canvas, 67, 67, 24);
}

std::unique_ptr<TImage> EditDataStore::RenderFramePreview(int32_t code, uint32_t parameter, const TImage* photo)
{
    if (!photo || !photo->IsValid())
        return nullptr;
    std::unique_ptr<PhotoFrame> frame = PhotoFrame::Create(code);
    // A code without a frame shows the photo itself, fitted into 67 by 67. The resize works on a
    // copy, leaving the caller's photo unchanged, and a side that fits to 0 is raised to 1.
    if (!frame) {
        int w = 0, h = 0;
        FitSize(photo->GetWidth(), photo->GetHeight(), 67, 67, &w, &h);
        auto image = std::make_unique<TImage>(*photo);
        TEffectImage::Resize(image.get(), std::max(1, w), std::max(1, h));
        return image;
    }
    frame->SetColor(parameter);
    CanvasMapper canvas;
    if (!canvas.Create(6750, 6750, 0.01f, 0.01f))
        return nullptr;
    // There is no glyph tree to render, so the steps are made by hand and in this order: queue the
    // canvas, erase the queued rectangle, draw the frame, blend the result. The rectangle stays
    // queued, so code that clips to it while drawing sees the whole canvas.
    canvas.Invalidate(nullptr);
    canvas.PrepareDirtyRect();
    frame->Draw(&canvas, 3375, 3375, 6750, 6750, 0, photo, nullptr, false);
    RECT all { 0, 0, 6750, 6750 };
    canvas.ComposeRect(all);
    return CopyOut(canvas, 67, 67, 24);
}

std::unique_ptr<TImage> EditDataStore::RenderPostmarkPreview(int32_t width, int32_t height, int32_t kind,
    uint32_t color, const char* line1, const char* line2, const char* line3, const char* face) const
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // Each requested pixel gets 400 units, or 4 pixels at 0.01, so a width of 50 is rendered at
    // 200 and reduced afterwards. The glyph is 200 units smaller than the canvas, leaving 1
    // rendered pixel free on each side.
    const int32_t cw = width * 400, ch = height * 400;
    auto glyph = CreatePostmarkGlyph(cw / 2, ch / 2, cw - 200, ch - 200, 0, kind, color, line1, line2, line3, face);
    CanvasMapper canvas;
    if (!glyph || !canvas.Create(cw, ch, 0.01f, 0.01f))
        return nullptr;
    RenderOn(canvas, glyph.get(), color == 0xFFFFFF ? RGB(0xC0, 0xC0, 0xC0) : RGB(255, 255, 255));
    auto image = CopyOut(canvas, canvas.GetViewWidth(), canvas.GetViewHeight(), 24);
    int fw = 0, fh = 0;
    // If FitSize answers false, the image is returned at its larger rendered size.
    if (image && FitSize(image->GetWidth(), image->GetHeight(), width, height, &fw, &fh))
        TEffectImage::Resize(image.get(), std::max(1, fw), std::max(1, fh));
    return image;
}

std::unique_ptr<TImage> EditDataStore::RenderCalendarPreview(const CalendarStyle* style) const
{
    if (!style)
        return nullptr;
    // An 8500 unit calendar centred on 9200 leaves 350 units, or 3.5 pixels, on each side of a 92
    // pixel square.
    auto glyph = CreateCalendarGlyph(4600, 4600, 8500, 8500, 0, *style);
    CanvasMapper canvas;
    if (!glyph || !canvas.Create(9200, 9200, 0.01f, 0.01f))
        return nullptr;
    RenderOn(canvas, glyph.get(), RGB(255, 255, 255));
    return CopyOut(canvas, canvas.GetViewWidth(), canvas.GetViewHeight(), 32);
}

} // namespace lum::editor
