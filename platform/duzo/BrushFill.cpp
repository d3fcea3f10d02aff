// Filling a region of a picture with a brush. Every kind answers one colour per
// pixel: a solid brush its colour, a texture the picture repeated from its
// origin, turned by its angle and scaled by its ratio, a gradation the step for
// the pixel's place in the region's box.
#include "duzo_brush.h"
#include "duzo_fonttext.h"
#include "duzo_region.h"

#include <algorithm>
#include <cmath>

namespace {

struct Bgra {
    int b, g, r, opacity; // opacity 0..255
};

// The low byte is red and the top one opacity: 0x80112233 gives r 0x33, g 0x22, b 0x11 and opacity
// 128.
Bgra FromRgba(DWORD rgba)
{
    return { int((rgba >> 16) & 0xFF), int((rgba >> 8) & 0xFF), int(rgba & 0xFF), int(rgba >> 24) };
}

// Answers the brush's colour for a pixel. What doesn't change from pixel to pixel is worked out
// once in the constructor. It refers to the brush, its picture and its steps without owning them,
// so it must not outlive the brush. The box matters to gradations alone.
class ColourSource {
public:
    ColourSource(const TBrush& brush, const RECT& box) : m_brush(brush), m_box(box)
    {
        if (brush.GetType() == TBrush::kTexture) {
            const auto& texture = static_cast<const TBrushTexture&>(brush);
            m_texture = texture.GetTextureImage();
            // The angle counts tenths of a degree: 900 is a quarter turn.
            double angle = texture.GetAngle() * M_PI / 1800.0;
            m_cos = std::cos(angle), m_sin = std::sin(angle);
            m_ratioX = texture.GetTextureRatioX() > 0 ? texture.GetTextureRatioX() : 1.0;
            m_ratioY = texture.GetTextureRatioY() > 0 ? texture.GetTextureRatioY() : 1.0;
            m_origin = texture.GetOrigin();
        } else if (brush.GetType() != TBrush::kSolid) {
            // Anything neither texture nor solid is taken for a gradation; a new kind needs a
            // branch of its own here and in At.
            m_gradation = &static_cast<const TBrushGradation&>(brush).GetGradation();
        }
    }

    Bgra At(LONG x, LONG y) const
    {
        switch (m_brush.GetType()) {
        case TBrush::kSolid:
            return FromRgba(static_cast<const TBrushSolid&>(m_brush).GetColor().GetRGBA());
        case TBrush::kTexture:
            return Texture(x, y);
        default:
            return FromRgba(m_gradation->GetColor(GradationStep(x, y)).GetRGBA());
        }
    }

private:
    Bgra Texture(LONG x, LONG y) const
    {
        if (!m_texture || !m_texture->IsValid())
            return { 0, 0, 0, 0 };
        // Turn the pixel back about the origin, then into texture pixels.
        double dx = x + 0.5 - m_origin.x, dy = y + 0.5 - m_origin.y;
        double tx = (dx * m_cos - dy * m_sin) / m_ratioX;
        double ty = (dx * m_sin + dy * m_cos) / m_ratioY;
        LONG w = m_texture->GetWidth(), h = m_texture->GetHeight();
        // floor and the correction below keep the repeat even left of and above the origin: with w
        // = 8, tx = -0.5 gives -1, then 7.
        LONG ix = LONG(std::floor(tx)) % w, iy = LONG(std::floor(ty)) % h;
        ix = ix < 0 ? ix + w : ix;
        iy = iy < 0 ? iy + h : iy;
        const int n = m_texture->GetBitCount() / 8;
        if (n < 3)
            return { 0, 0, 0, 0 };
        const BYTE* p = m_texture->GetLine(iy) + size_t(ix) * n;
        return { p[0], p[1], p[2], n == 4 ? 255 - p[3] : 255 };
    }

    // Maps the pixel's place t, from 0 to 1 across the box, to a step. With 11 steps and a box
    // from 0 to 101, row 50 gives t = 0.5 and step int(5.5) = 5, and row 100 the last, 10. The
    // extent is one less than the box for that reason, and at least 1 so that a thin box doesn't
    // divide by zero.
    int GradationStep(LONG x, LONG y) const
    {
        const int last = std::max(0, m_gradation->GetStepCount() - 1);
        const double w = std::max<LONG>(1, m_box.right - m_box.left - 1);
        const double h = std::max<LONG>(1, m_box.bottom - m_box.top - 1);
        double t = 0;
        if (m_brush.GetType() == TBrush::kTopDownGradation) {
            t = (y - m_box.top) / h;
        } else if (m_brush.GetType() == TBrush::kLeftRightGradation) {
            t = (x - m_box.left) / w;
        } else {
            // Step 0 lies at the centre and the last near the corners, half a diagonal away.
            double cx = (m_box.left + m_box.right) / 2.0, cy = (m_box.top + m_box.bottom) / 2.0;
            double radius = std::max(1.0, std::hypot(w / 2, h / 2));
            t = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
        }
        return std::clamp(int(t * last + 0.5), 0, last);
    }

    const TBrush& m_brush;
    RECT m_box;
    const TImage* m_texture { nullptr };
    const TColorGradation* m_gradation { nullptr };
    double m_cos { 1 }, m_sin { 0 }, m_ratioX { 1 }, m_ratioY { 1 };
    POINT m_origin {};
};

} // namespace

// Flag 0 replaces the pixels, transparency included; another value blends by the paint's opacity.
// Pictures without 3 or 4 bytes a pixel are refused.
BOOL TBrush::Fill(TImage* image, HRGN region, int flag) const
{
    if (!image || !image->IsValid() || !region)
        return FALSE;
    const int n = image->GetBitCount() / 8;
    if (n != 3 && n != 4)
        return FALSE;
    // CombineRgn needs an existing region to write to, hence the empty one. The caller's region is
    // only read.
    TRegion area(CreateRectRgn(0, 0, 0, 0));
    CombineRgn(area.GetHandle(), region, nullptr, RGN_COPY);
    // The box is taken before clipping to the picture, so a gradation keeps its spread when part
    // of the region lies outside.
    ColourSource colours(*this, area.GetBox());
    for (const RECT& r : area.GetRects()) {
        LONG top = std::max<LONG>(0, r.top), bottom = std::min(image->GetHeight(), r.bottom);
        LONG left = std::max<LONG>(0, r.left), right = std::min(image->GetWidth(), r.right);
        for (LONG y = top; y < bottom; ++y) {
            BYTE* p = image->GetLine(y) + size_t(left) * n;
            for (LONG x = left; x < right; ++x, p += n) {
                Bgra c = colours.At(x, y);
                if (flag == 0) {
                    p[0] = BYTE(c.b), p[1] = BYTE(c.g), p[2] = BYTE(c.r);
                    if (n == 4)
                        p[3] = BYTE(255 - c.opacity);
                    continue;
                }
                // Adding 127 rounds: 100 towards 200 at opacity 128 gives (12700 + 25600 + 127) /
                // 255 = 150.
                const int o = c.opacity;
                p[0] = BYTE((p[0] * (255 - o) + c.b * o + 127) / 255);
                p[1] = BYTE((p[1] * (255 - o) + c.g * o + 127) / 255);
                p[2] = BYTE((p[2] * (255 - o) + c.r * o + 127) / 255);
                if (n == 4)
                    p[3] = BYTE((p[3] * (255 - o) + 127) / 255);
            }
        }
    }
    return TRUE;
}

BOOL TBrush::Fill(TImage* image, const TRegion& region, int flag) const
{
    return Fill(image, region.GetHandle(), flag);
}

namespace {

// Blends one paint into a pixel by a strength of 0..255 (times the paint's opacity).
inline void BlendPixel(BYTE* p, int n, const Bgra& c, int strength)
{
    const int o = c.opacity * strength / 255;
    if (o <= 0)
        return;
    p[0] = BYTE((p[0] * (255 - o) + c.b * o + 127) / 255);
    p[1] = BYTE((p[1] * (255 - o) + c.g * o + 127) / 255);
    p[2] = BYTE((p[2] * (255 - o) + c.r * o + 127) / 255);
    if (n == 4)
        p[3] = BYTE((p[3] * (255 - o) + 127) / 255);
}

} // namespace

BOOL TBrush::Fill(TImage* image, const TRegion& region, const TImage* mask, int flag) const
{
    // flag has a say in the fill without a mask; with one the paint is blended.
    if (!mask)
        return Fill(image, region, flag);
    if (!image || !image->IsValid() || !region.GetHandle() || !mask->IsValid() || mask->GetBitCount() != 8)
        return FALSE;
    const int n = image->GetBitCount() / 8;
    if (n != 3 && n != 4)
        return FALSE;
    ColourSource colours(*this, region.GetBox());
    for (const RECT& r : region.GetRects()) {
        LONG top = std::max<LONG>(0, r.top), bottom = std::min({ image->GetHeight(), mask->GetHeight(), r.bottom });
        LONG left = std::max<LONG>(0, r.left), right = std::min({ image->GetWidth(), mask->GetWidth(), r.right });
        for (LONG y = top; y < bottom; ++y) {
            BYTE* p = image->GetLine(y) + size_t(left) * n;
            const BYTE* m = mask->GetLine(y) + left;
            // Mask 0 lets the paint through in full and 255 holds it back.
            for (LONG x = left; x < right; ++x, p += n, ++m)
                BlendPixel(p, n, colours.At(x, y), 255 - *m);
        }
    }
    return TRUE;
}

// Paints through coverage of 0 for none to 255 for full, the reverse of the mask above. Its first
// byte belongs to the top left of area and rows are stride bytes apart. paintBox spreads a
// gradation separately from area, so several areas can share one run of colours.
BOOL FillCoverage(const TBrush& brush, TImage* image, const RECT& area, const BYTE* coverage, int stride,
    const RECT& paintBox)
{
    if (!image || !image->IsValid() || !coverage)
        return FALSE;
    const int n = image->GetBitCount() / 8;
    if (n != 3 && n != 4)
        return FALSE;
    ColourSource colours(brush, paintBox);
    const LONG top = std::max<LONG>(0, area.top), bottom = std::min(image->GetHeight(), area.bottom);
    const LONG left = std::max<LONG>(0, area.left), right = std::min(image->GetWidth(), area.right);
    for (LONG y = top; y < bottom; ++y) {
        BYTE* p = image->GetLine(y) + size_t(left) * n;
        // If area.left is -3, left is 0 and reading starts 3 bytes into the row.
        const BYTE* c = coverage + size_t(y - area.top) * stride + (left - area.left);
        for (LONG x = left; x < right; ++x, p += n, ++c)
            if (*c)
                BlendPixel(p, n, colours.At(x, y), *c);
    }
    return TRUE;
}
