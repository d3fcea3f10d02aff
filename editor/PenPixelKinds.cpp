// The pen kinds that stamp discs (dabs) straight into the working image's
// pixels: marker, speckle, airbrush, eraser, neon, paper, and the two texture
// brushes that collect the stroke in the canvas's mask and fill it at once.
//
// Pixels: blue, green, red and a transparency (255 untouched, 0 opaque). While
// the image's device context is out (a glyph drawing clipped through it) the
// fourth byte holds 255 - transparency; the dabs read and write through that.
#include "editor/PenKinds.h"

#include "editor/CanvasMapper.h"

#include "env/Rotation.h"

#include "duzo_brush.h"
#include "duzo_image.h"
#include "duzo_region.h"
#include "gdi.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lum::editor {

namespace {

// What a dab needs to know about the canvas, taken afresh for each segment because the meaning of
// the fourth byte depends on whether the device context is out at that moment. Code that goes
// through T and SetT can think in transparency alone: with flipped set, a stored 200 reads as 55.
struct DabTarget {
    TImage* image;
    TImage* mask;
    RECT clip;    // pixels that may change
    bool flipped; // the fourth byte holds alpha
    int T(const BYTE* p) const { return flipped ? 255 - p[3] : p[3]; }
    void SetT(BYTE* p, int t) const { p[3] = BYTE(flipped ? 255 - t : t); }
};

// The clip starts as the whole image and shrinks to the bounding box of the context's clip region,
// not to its exact shape. Without an image the clip stays empty; DrawSegmentOnCanvas tests the
// image itself, while EndRun stops because its area comes out empty.
DabTarget TargetOf(CanvasMapper* canvas, bool clipToDC)
{
    DabTarget t { canvas->GetWorkingImage(), canvas->GetMaskImage(), {}, false };
    if (!t.image)
        return t;
    t.clip = { 0, 0, t.image->GetWidth(), t.image->GetHeight() };
    t.flipped = t.image->HasDC();
    if (clipToDC && t.flipped) {
        RECT box;
        // If the clip box can't be read, the whole image stays open to change.
        if (GetClipBox(t.image->GetDC(), &box) != ERROR) {
            t.clip.left = std::max(t.clip.left, box.left), t.clip.top = std::max(t.clip.top, box.top);
            t.clip.right = std::min(t.clip.right, box.right), t.clip.bottom = std::min(t.clip.bottom, box.bottom);
        }
    }
    return t;
}

// blend by f: c + ((target - c) f >> 8), T - T f / 256.
void Blend(const DabTarget& t, BYTE* p, const BYTE colour[3], int f)
{
    // With c = 100, target = 200 and f = 128 the channel becomes 100 + (12800 >> 8) = 150, and a
    // transparency of 200 drops to 100. The shift rounds down, so even f = 255 stops one short of
    // a brighter target: 100 goes to 199.
    for (int k = 0; k < 3; ++k)
        p[k] = BYTE(p[k] + (((colour[k] - p[k]) * f) >> 8));
    const int T = t.T(p);
    t.SetT(p, T - T * f / 256);
}

// Calls visit(x, y, pixel, mask, d2) for each pixel of a disc of diameter w at (x, y).
template <typename Visit> void ForDisc(const DabTarget& t, int x, int y, int w, Visit visit)
{
    // For w = 5 at y = 10 the rows run from 8 to 13, and row 13 drops out because 25 / 4 - 9 is
    // negative. On the centre row r2 is 6 and half rounds to 2, so five pixels are visited.
    const int top = y - w / 2;
    for (int row = top; row <= top + w; ++row) {
        if (row < t.clip.top || row >= t.clip.bottom)
            continue;
        const int dy = row - y;
        const int r2 = w * w / 4 - dy * dy;
        if (r2 < 0)
            continue;
        const int half = int(std::lround(std::sqrt(double(r2))));
        // Here right is the last column visited, while clip.right is one past the end, hence the -
        // 1.
        const int left = std::max<int>(x - half, t.clip.left), right = std::min<int>(x + half, t.clip.right - 1);
        BYTE* line = t.image->GetLine(row);
        // The mask is optional, so a visitor must expect a null mask pointer. It is read at the
        // image's own rows and columns and so has to cover the same area.
        BYTE* maskLine = t.mask && t.mask->IsValid() ? t.mask->GetLine(row) : nullptr;
        if (!line)
            continue;
        for (int col = left; col <= right; ++col) {
            const int dx = col - x;
            visit(line + col * 4, maskLine ? maskLine + col : nullptr, dx * dx + dy * dy);
        }
    }
}

// The packed colour has red in its lowest byte, while pixels start with blue: 0xFF0000FF gives 0,
// 0, 255. The top byte is left to the kinds, several of which use it as opacity.
void ColourBytes(uint32_t color, BYTE out[3])
{
    out[0] = BYTE((color >> 16) & 0xFF), out[1] = BYTE((color >> 8) & 0xFF), out[2] = BYTE(color & 0xFF);
}

void ClearMask(CanvasMapper* canvas, BYTE value)
{
    TImage* mask = canvas ? canvas->GetMaskImage() : nullptr;
    if (mask && mask->IsValid())
        std::fill(mask->GetBits(), mask->GetBits() + mask->GetSize(), value);
}

// Turns a segment into a row of dabs and leaves the look of one dab to the kind. The mask is
// cleared in BeginDraw and not between segments, so a kind can tell which pixels earlier segments
// of the same stroke have already painted.
class DabPenStroke : public PenStroke {
public:
    void BeginDraw(CanvasMapper* canvas) override { ClearMask(canvas, 0); }

    void DrawSegmentOnCanvas(CanvasMapper* canvas, int32_t index, POINT p0, POINT p1, int32_t w, float scale) override
    {
        if (w == 0 || (p0.x == p1.x && p0.y == p1.y) || !CanDraw())
            return;
        const DabTarget target = TargetOf(canvas, ClipsToDC());
        if (!target.image || target.image->GetBitCount() != 32)
            return;
        const float* lengths = GetLengths();
        const double span = double(lengths[index + 1]) - lengths[index];
        // One dab per 50 units of length at first. If that puts them further apart than the pen is
        // wide, they are spaced by w instead: a span of 200 gives 4 dabs, but over 100 pixels with
        // w = 10 the step of 25 is too long, so the count becomes 20.
        int32_t count = std::max(1, int32_t(span / 50));
        const double sx = double(p1.x - p0.x) / count, sy = double(p1.y - p0.y) / count;
        if (std::lround(sx * sx + sy * sy) > int64_t(w) * w)
            count = std::max(1, int32_t(span / w));
        // Positions carry 16 fraction bits, in 64-bit so that large coordinates fit. The dabs
        // start on p0 and stop one step short of p1, which is where a following segment begins: 4
        // dabs over 100 pixels fall at 0, 25, 50 and 75.
        const int64_t stepX = (int64_t(p1.x - p0.x) << 16) / count, stepY = (int64_t(p1.y - p0.y) << 16) / count;
        int64_t x16 = int64_t(p0.x) << 16, y16 = int64_t(p0.y) << 16;
        for (int32_t i = 0; i < count; ++i, x16 += stepX, y16 += stepY)
            Dab(target, int(x16 >> 16), int(y16 >> 16), w, scale);
    }

protected:
    virtual void Dab(const DabTarget& target, int x, int y, int w, float scale) = 0;
    // A kind returns false when its dabs must not be held to the context's clip box, as the
    // texture brushes do; they apply the clip later, in EndRun.
    virtual bool ClipsToDC() const { return true; }
};

// Supplies Clone for the class named as Kind, which must be default constructible. Base lets one
// kind build on another and still clone as itself; without its own DabKind, the derived kind would
// be cloned as its parent.
template <typename Kind, typename Base = DabPenStroke> class DabKind : public Base {
public:
    std::unique_ptr<PenStroke> Clone() const override
    {
        auto copy = std::make_unique<Kind>();
        this->CopyDataTo(copy.get());
        return copy;
    }
};

// Paints a pixel at most once a stroke, so overlapping dabs don't darken it. An untouched pixel
// takes the colour outright, with A = 128 giving transparency 127; a painted one is blended once
// while its mask is 0. Without a mask, painted pixels stay as they are.
class PenMarker : public DabKind<PenMarker> {
public:
    int32_t GetType() const override { return GlyphTag("PNAO"); }

protected:
    void Dab(const DabTarget& t, int x, int y, int w, float) override
    {
        BYTE colour[3];
        ColourBytes(GetColor(), colour);
        const int A = int(GetColor() >> 24);
        ForDisc(t, x, y, w, [&](BYTE* p, BYTE* m, int) {
            if (t.T(p) == 255) {
                p[0] = colour[0], p[1] = colour[1], p[2] = colour[2];
                t.SetT(p, 255 - A);
                if (m)
                    *m = 255;
            } else if (m && *m == 0) {
                Blend(t, p, colour, A);
                *m = 255;
            }
        });
    }
};

// Each dab throws one square speck near the path, with random place, size, shade and opacity. The
// opacity comes from the roll F and not from the colour's top byte. The mask keeps later specks of
// the stroke off pixels that are already covered.
class PenSpeckle : public DabKind<PenSpeckle> {
public:
    int32_t GetType() const override { return GlyphTag("PNAC"); }

protected:
    void Dab(const DabTarget& t, int x, int y, int w, float) override
    {
        const int jx = Random(), jy = Random(), sizeRoll = Random();
        // With w = 30 an odd roll gives a speck of 10 and an even one 15. A roll of 47 for jx
        // moves it by 47 % 30 - 15 = 2; ww is at least 1 so that the remainder is defined.
        const int s = std::max(2, (sizeRoll & 1) ? w / 3 : w / 2);
        const int ww = std::max(1, w);
        const int cx = x + jx % ww - w / 2, cy = y + jy % ww - w / 2;
        const int left = std::max<int>(cx - s / 2, 0), right = std::min<int>(cx - s / 2 + s, t.image->GetWidth());
        const int top = std::max<int>(cy - s / 2, 0), bottom = std::min<int>(cy - s / 2 + s, t.image->GetHeight());
        if (left >= right || top >= bottom)
            return;
        // Setting the top bit keeps both rolls within 128 to 255. D = 128 halves a channel of 200
        // to 100, so the shade ranges from half to almost the full colour.
        const int D = (Random() & 0x7F) | 0x80, F = (Random() & 0x7F) | 0x80;
        BYTE colour[3];
        ColourBytes(GetColor(), colour);
        for (BYTE& c : colour)
            c = BYTE((c * D) >> 8);
        for (int row = top; row < bottom; ++row) {
            if (s * s / 4 - (row - cy) * (row - cy) < 0)
                continue;
            BYTE* line = t.image->GetLine(row);
            BYTE* maskLine = t.mask && t.mask->IsValid() ? t.mask->GetLine(row) : nullptr;
            for (int col = left; col < right; ++col) {
                BYTE* p = line + col * 4;
                BYTE* m = maskLine ? maskLine + col : nullptr;
                if (t.T(p) == 255) {
                    p[0] = colour[0], p[1] = colour[1], p[2] = colour[2];
                    t.SetT(p, 255 - F);
                    if (m)
                        *m = 255;
                } else if (m && *m == 0) {
                    Blend(t, p, colour, F);
                    *m = 255;
                }
            }
        }
    }
};

// The airbrush rule: each pixel rises to the strongest value G a dab gave it.
void Airbrush(const DabTarget& t, BYTE* p, BYTE* m, const BYTE colour[3], int G)
{
    // The mask holds the strength a pixel has reached, not just a painted flag. A dab of G = 160
    // over a mask of 100 blends by the missing 60 and raises the mask to 160; a weaker or equal
    // dab changes nothing.
    if (t.T(p) == 255) {
        p[0] = colour[0], p[1] = colour[1], p[2] = colour[2];
        t.SetT(p, 255 - G);
        if (m)
            *m = BYTE(G);
    } else if (m && *m < G) {
        Blend(t, p, colour, G - *m);
        *m = BYTE(G);
    }
}

class PenAirbrush : public DabKind<PenAirbrush> {
public:
    int32_t GetType() const override { return GlyphTag("PNAA"); }

protected:
    void Dab(const DabTarget& t, int x, int y, int w, float) override
    {
        BYTE colour[3];
        ColourBytes(GetColor(), colour);
        const int A = int(GetColor() >> 24);
        // The strength falls with the squared distance from the centre: w = 20 gives R2 = 100, so
        // A = 200 at d2 = 25 leaves 200 - 50 = 150. The lower limit of 1 avoids dividing by zero
        // at w = 1.
        const int R2 = std::max(1, w * w / 4);
        ForDisc(t, x, y, w, [&](BYTE* p, BYTE* m, int d2) { Airbrush(t, p, m, colour, BYTE(A - d2 * A / R2)); });
    }
};

// Halves the opacity with every dab and leaves the colour bytes alone. The mask is not consulted,
// so overlapping dabs erase further: transparency 55 means opacity 200, which becomes 100 and is
// stored as 155. The division rounds down, so eight dabs clear even an opaque pixel.
class PenEraser : public DabKind<PenEraser> {
public:
    int32_t GetType() const override { return GlyphTag("PNAE"); }

protected:
    void Dab(const DabTarget& t, int x, int y, int w, float) override
    {
        ForDisc(t, x, y, w, [&](BYTE* p, BYTE*, int) { t.SetT(p, 255 - (255 - t.T(p)) / 2); });
    }
};

// Lays a white, opaque core inside a coloured glow three times as wide as the pen. The core is
// painted whatever the mask says and sets it to 255, so the glow of later dabs can't tint it,
// while it does cover glow left by earlier ones.
class PenNeon : public DabKind<PenNeon> {
public:
    int32_t GetType() const override { return GlyphTag("PNAN"); }

protected:
    void Dab(const DabTarget& t, int x, int y, int w, float) override
    {
        BYTE colour[3];
        ColourBytes(GetColor(), colour);
        const int A = int(GetColor() >> 24);
        const int d = 3 * w;
        const int R2 = std::max(1, d * d / 4);
        const int core = (3 * w) / 8;
        // With w = 16, R2 is 576 and the core radius 6. For A = 200, d2 = 288 gives 100, doubled
        // to 200; closer in, d2 = 144 gives 150, and its double of 300 wraps to 44.
        ForDisc(t, x, y, d, [&](BYTE* p, BYTE* m, int d2) {
            if (d2 <= core * core) {
                p[0] = p[1] = p[2] = 255;
                t.SetT(p, 0);
                if (m)
                    *m = 255;
                return;
            }
            // 8-bit arithmetic: strong colours wrap into a second, outer ring.
            Airbrush(t, p, m, colour, BYTE(2 * BYTE(A - d2 * A / R2)));
        });
    }
};

class PenPaper : public DabKind<PenPaper> {
public:
    int32_t GetType() const override { return GlyphTag("PNAP"); }
    // The mask is neither read nor written by this kind, so there is nothing to clear, and
    // overlapping dabs build up.
    void BeginDraw(CanvasMapper*) override { }
    // The paper's grain is one byte a pixel; any other texture draws nothing.
    bool CanDraw() const override
    {
        // Dab casts the texture without looking, so these tests have to hold before it runs;
        // DrawSegmentOnCanvas calls CanDraw first.
        const TBrush* texture = GetTexture();
        if (!texture || texture->GetType() != TBrush::kTexture)
            return false;
        const TImage* image = static_cast<const TBrushTexture*>(texture)->GetTextureImage();
        return image && image->IsValid() && image->GetBitCount() == 8;
    }

protected:

    void Dab(const DabTarget& t, int x, int y, int w, float scale) override
    {
        const TImage* texture = static_cast<const TBrushTexture*>(GetTexture())->GetTextureImage();
        // Texture pixels per image pixel, about 1/33 at scale 1, so image row 340 reads texture
        // row 10. Rows and columns are counted from the image's corner and not from the dab, so
        // the grain lines up between neighbouring dabs.
        const double ratio = 1.0 / (double(scale) * 33.0);
        const int64_t step = int64_t(ratio * 4096);
        const int tw = texture->GetWidth(), th = texture->GetHeight();
        BYTE colour[3];
        ColourBytes(GetColor(), colour);
        const int A = int(GetColor() >> 24);
        const int top = y - w / 2;
        for (int row = top; row <= top + w; ++row) {
            if (row < t.clip.top || row >= t.clip.bottom)
                continue;
            const int dy = row - y, r2 = w * w / 4 - dy * dy;
            if (r2 < 0)
                continue;
            const int half = int(std::lround(std::sqrt(double(r2))));
            const int left = std::max<int>(x - half, t.clip.left), right = std::min<int>(x + half, t.clip.right - 1);
            if (left > right)
                continue;
            const BYTE* source = texture->GetLine(int(int64_t(row * ratio) % th));
            BYTE* line = t.image->GetLine(row);
            const int64_t wrap = int64_t(tw) << 12;
            // The texture column has 12 fraction bits and wraps at the texture's width, which
            // tiles the grain sideways; at scale 1 the step is 124.
            int64_t u = (int64_t(left * ratio * 4096)) % wrap;
            for (int col = left; col <= right; ++col, u = (u + step) % wrap) {
                BYTE* p = line + col * 4;
                const int I = (source[u >> 12] * A) >> 8;
                const int T = t.T(p);
                // The first touch lays a faint white. Grain 200 with A = 255 gives I = 199 and a
                // transparency of 255 - 49 = 206. A result of 255 is stored as 254, or the pixel
                // would still count as untouched and the colour would never be blended in.
                if (T == 255) {
                    p[0] = p[1] = p[2] = 255;
                    int value = 255 - (I >> 2);
                    t.SetT(p, value == 255 ? 254 : value);
                } else {
                    // Later touches blend in the colour, faster where the pixel is still
                    // transparent: I = 199 and T = 206 give f = 406 >> 3 = 50, which takes T down
                    // to 166. A factor of 0 is raised to 1.
                    int f = (I + T + 1) >> 3;
                    if ((f & 0xFF) == 0)
                        f = 1;
                    Blend(t, p, colour, f);
                }
            }
        }
    }
};

// Dabs only mark the mask and widen m_area; EndRun turns the marks into a region and fills it in
// one go, so overlapping dabs don't apply the texture twice. A mask byte is 0 when free, 1 when
// marked in this run and 255 once filled. BeginRun doesn't clear the mask, so a later run of the
// stroke leaves filled pixels alone.
class PenTextureBrush : public DabKind<PenTextureBrush> {
public:
    int32_t GetType() const override { return GlyphTag("PNAB"); }
    void BeginDraw(CanvasMapper* canvas) override { ClearMask(canvas, 0); }
    void BeginRun(CanvasMapper*) override { m_areaEmpty = true; }

    void DrawRange(HDC hdc, CanvasMapper* canvas, int32_t from, int32_t to) override
    {
        if (TBrushTexture* texture = Texture()) {
            // View pixels per logical unit times 33: a view of 800 over 1600 logical units gives
            // 16.5.
            const float r = float(canvas->GetViewWidth()) / float(canvas->GetLogicalWidth()) * 33;
            texture->SetTextureRatio(r, r);
        }
        PenStroke::DrawRange(hdc, canvas, from, to);
    }

    void DrawTransformed(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t sx, int32_t sy, int32_t sw,
        int32_t angle) override
    {
        if (TBrushTexture* texture = Texture()) {
            texture->SetAngle(angle);
            // The extra value packs the texture's offset as two signed 16-bit numbers, x in the
            // low half. With cx = 100, ox = 10 and sx = 8192, a scale of 2.0, the origin lies at x
            // = 80 before it is turned about the centre and mapped to the view. This ties the
            // texture to the stroke when its glyph is moved, resized or turned.
            const DWORD extra = texture->GetExtraType();
            const int16_t ox = int16_t(extra & 0xFFFF), oy = int16_t(extra >> 16);
            POINT origin { cx - LONG((int64_t(sx) * ox) >> 12), cy - LONG((int64_t(sy) * oy) >> 12) };
            RotatePoint(&origin, cx, cy, angle);
            canvas->LogicalToView(&origin, 1);
            texture->SetOrigin(origin);
            const double v = double(canvas->GetViewWidth()) / canvas->GetLogicalWidth();
            texture->SetTextureRatio(float(v * sx * 33 / 4096), float(v * sy * 33 / 4096));
        }
        PenStroke::DrawTransformed(canvas, cx, cy, sx, sy, sw, angle);
    }

    void EndRun(CanvasMapper* canvas) override
    {
        const TBrush* brush = GetTexture();
        if (!brush || m_areaEmpty)
            return;
        const DabTarget target = TargetOf(canvas, true);
        // m_area includes its right and bottom pixels and the fill area doesn't, hence the + 1.
        // The context's clip box is applied here because the dabs ignored it.
        RECT area { m_area.left, m_area.top, m_area.right + 1, m_area.bottom + 1 };
        area.left = std::max(area.left, target.clip.left), area.top = std::max(area.top, target.clip.top);
        area.right = std::min(area.right, target.clip.right), area.bottom = std::min(area.bottom, target.clip.bottom);
        if (area.right <= area.left || area.bottom <= area.top || !target.mask)
            return;
        FillArea(target, *brush, area);
    }

    bool CanDraw() const override { return GetTexture() != nullptr; }

protected:
    bool ClipsToDC() const override { return false; }

    virtual void FillArea(const DabTarget& target, const TBrush& brush, const RECT& area)
    {
        TRegion region;
        // Taking the 1s and leaving 255 is what keeps these pixels out of the next run's region.
        if (MaskRunsToRegion(&region, target.mask, area, 1, 255))
            FillRegion(target, brush, region, nullptr);
    }

    // The fill goes through pixels, so the fourth bytes must hold the transparency.
    void FillRegion(const DabTarget& target, const TBrush& brush, const TRegion& region, const TImage* mask)
    {
        // The whole image is flipped, not just the region, and flipped back after the fill, so a
        // pixel the fill doesn't touch gets its old byte again: 200 becomes 55, then 200.
        if (target.flipped)
            FlipFourth(target.image);
        if (mask)
            brush.Fill(target.image, region, mask, 1);
        else
            brush.Fill(target.image, region, 1);
        if (target.flipped)
            FlipFourth(target.image);
    }

    void Dab(const DabTarget& t, int x, int y, int w, float) override
    {
        if (!t.mask || !t.mask->IsValid())
            return;
        DabTarget bounds = t;
        // Marks may fall anywhere on the image, whatever the context's clip box is.
        bounds.clip = { 0, 0, t.image->GetWidth(), t.image->GetHeight() };
        const int top = y - w / 2;
        RECT box { std::max(x - w / 2, 0), std::max(top, 0), std::min<int>(x + w / 2, bounds.clip.right - 1),
            std::min<int>(top + w, bounds.clip.bottom - 1) };
        if (box.left > box.right || box.top > box.bottom)
            return;
        for (int row = box.top; row <= box.bottom; ++row) {
            const int dy = row - y, r2 = w * w / 4 - dy * dy;
            if (r2 < 0)
                continue;
            const int half = int(std::lround(std::sqrt(double(r2))));
            BYTE* m = t.mask->GetLine(row);
            for (int col = std::max<int>(x - half, 0); col <= std::min<int>(x + half, bounds.clip.right - 1); ++col)
                MaskDab(m + col, (col - x) * (col - x) + dy * dy, w);
        }
        // The first dab of a run sets the area, since the old one belongs to an earlier run; later
        // dabs widen it.
        if (m_areaEmpty) {
            m_area = box, m_areaEmpty = false;
        } else {
            m_area.left = std::min(m_area.left, box.left), m_area.top = std::min(m_area.top, box.top);
            m_area.right = std::max(m_area.right, box.right), m_area.bottom = std::max(m_area.bottom, box.bottom);
        }
    }

    // Only a free pixel is marked, so a 255 from an earlier run survives. The distance and width
    // are there for the soft brush.
    virtual void MaskDab(BYTE* m, int, int)
    {
        if (*m == 0)
            *m = 1;
    }

    // Assumes four bytes a pixel. DrawSegmentOnCanvas makes no dabs on other depths, so
    // m_areaEmpty stays set and EndRun returns before getting here.
    static void FlipFourth(TImage* image)
    {
        BYTE* bits = image->GetBits();
        for (DWORD i = 3; i < image->GetSize(); i += 4)
            bits[i] = BYTE(255 - bits[i]);
    }

    TBrushTexture* Texture()
    {
        TBrush* brush = const_cast<TBrush*>(GetTexture());
        return brush && brush->GetType() == TBrush::kTexture ? static_cast<TBrushTexture*>(brush) : nullptr;
    }

    // While this is true, m_area holds nothing usable.
    bool m_areaEmpty { true };
    RECT m_area {};
};

// Uses the mask the other way round: it starts at 255 and dabs lower it, most at their centre,
// which gives the fill a soft edge. The lowest bit is a flag, clear on pixels that wait to be
// filled. An untouched 255 has it set and is passed over.
class PenSoftTextureBrush : public DabKind<PenSoftTextureBrush, PenTextureBrush> {
public:
    int32_t GetType() const override { return GlyphTag("PNAL"); }
    void BeginDraw(CanvasMapper* canvas) override { ClearMask(canvas, 255); }

protected:
    void FillArea(const DabTarget& target, const TBrush& brush, const RECT& area) override
    {
        TRegion region;
        // Setting the lowest bit marks a pixel as filled and keeps its level, so 128 becomes 129.
        // A later dab that lowers the level clears the bit, and the pixel is filled again.
        if (MaskClearBitsToRegion(&region, target.mask, area, 1, 1))
            FillRegion(target, brush, region, target.mask);
    }

    void MaskDab(BYTE* m, int d2, int w) override
    {
        // r grows from 0 at the centre towards 255 at the rim: w = 20 and d2 = 50 give 127. From o
        // = 255 the mask drops to 255 - 128 * 255 / 256 = 128. The lower o already is, the smaller
        // the share of the gap taken, so repeated dabs level off.
        const int r = d2 * 255 / std::max(w * w / 4, 1);
        const int o = *m;
        if (r < o)
            *m = BYTE((o - (o - r) * o / 256) & ~1);
    }
};

template <typename Match, typename Mark>
bool MaskToRegion(TRegion* region, TImage* image, RECT rect, Match match, Mark mark)
{
    // Reset comes first so that an early return leaves no old region behind.
    region->Reset();
    if (!image || !image->IsValid())
        return false;
    rect.left = std::max<LONG>(rect.left, 0), rect.top = std::max<LONG>(rect.top, 0);
    rect.right = std::min<LONG>(rect.right, image->GetWidth());
    rect.bottom = std::min<LONG>(rect.bottom, image->GetHeight());
    if (rect.right <= rect.left || rect.bottom <= rect.top || image->GetBitCount() != 8)
        return false;
    std::vector<RECT> runs;
    runs.reserve(1024 / sizeof(RECT));
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        BYTE* line = image->GetLine(y);
        for (LONG x = rect.left; x < rect.right;) {
            if (!match(line[x])) {
                ++x;
                continue;
            }
            const LONG start = x;
            // Each pixel is tested before it is marked, so marking can't cut a run short. For
            // value 1, a row 7 holding 0 1 1 0 1 gives the rectangles (1, 7, 3, 8) and (4, 7, 5,
            // 8).
            while (x < rect.right && match(line[x]))
                mark(line[x++]);
            runs.push_back({ start, y, x, y + 1 });
        }
    }
    region->Create(runs.data(), int(runs.size()));
    return region->GetHandle() != nullptr;
}

} // namespace

bool MaskRunsToRegion(TRegion* region, TImage* image, RECT rect, BYTE value, BYTE mark)
{
    return region && MaskToRegion(
               region, image, rect, [value](BYTE b) { return b == value; }, [mark](BYTE& b) { b = mark; });
}

bool MaskClearBitsToRegion(TRegion* region, TImage* image, RECT rect, BYTE bits, BYTE mark)
{
    return region && MaskToRegion(
               region, image, rect, [bits](BYTE b) { return (b & bits) == 0; }, [mark](BYTE& b) { b |= mark; });
}

// Each tag must equal what its class returns from GetType, because a stroke's stored kind is used
// to create it again.
std::unique_ptr<PenStroke> CreatePixelPenStroke(int32_t kindTag)
{
    switch (kindTag) {
    case GlyphTag("PNAO"): return std::make_unique<PenMarker>();
    case GlyphTag("PNAC"): return std::make_unique<PenSpeckle>();
    case GlyphTag("PNAA"): return std::make_unique<PenAirbrush>();
    case GlyphTag("PNAE"): return std::make_unique<PenEraser>();
    case GlyphTag("PNAN"): return std::make_unique<PenNeon>();
    case GlyphTag("PNAP"): return std::make_unique<PenPaper>();
    case GlyphTag("PNAB"): return std::make_unique<PenTextureBrush>();
    case GlyphTag("PNAL"): return std::make_unique<PenSoftTextureBrush>();
    default: return nullptr;
    }
}

} // namespace lum::editor
