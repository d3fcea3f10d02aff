// Mapping a picture onto a quadrilateral: every destination pixel inside it is
// traced back to the source through the inverse of the bilinear map, so the
// quadrilateral is filled without gaps at any scale or angle.
#include "duzo_effect.h"

#include <algorithm>
#include <cmath>

namespace {

struct Vec {
    double x, y;
};

double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

// The (u, v) of point p in the quadrilateral q, both in [0, 1) when inside.
class InverseMap {
public:
    // The map is p = a + e*u + f*v + g*u*v, so q[0] is (0, 0), q[1] is (1, 0), q[2] is (1, 1) and
    // q[3] is (0, 1). g tells how far the shape is from a parallelogram; when it is negligible
    // beside the edge lengths, the map is treated as affine.
    explicit InverseMap(const double q[4][2])
    {
        a = { q[0][0], q[0][1] };
        e = { q[1][0] - a.x, q[1][1] - a.y };
        f = { q[3][0] - a.x, q[3][1] - a.y };
        g = { a.x - q[1][0] + q[2][0] - q[3][0], a.y - q[1][1] + q[2][1] - q[3][1] };
        det = Cross(e, f);
        double scale = std::fabs(e.x) + std::fabs(e.y) + std::fabs(f.x) + std::fabs(f.y);
        affine = std::fabs(g.x) + std::fabs(g.y) <= 1e-9 * std::max(scale, 1.0);
    }

    // The affine branch of Map divides by det, so a parallelogram without area is refused; the
    // other branch tests its own divisors.
    bool Valid() const { return std::fabs(det) > 1e-12 || !affine; }

    bool Map(double px, double py, double* u, double* v) const
    {
        Vec h { px - a.x, py - a.y };
        // With a = (0, 0), e = (4, 0) and f = (0, 2), the point (1, 1) gives det = 8, u = 2 / 8
        // and v = 4 / 8. Neither this branch nor the linear case below checks the range, so the
        // caller has to.
        if (affine) {
            *u = Cross(h, f) / det;
            *v = Cross(e, h) / det;
            return true;
        }
        // h - f*v and e + g*v are parallel, so their cross product is zero; that removes u and
        // leaves k2*v*v + k1*v + k0 = 0.
        double k2 = Cross(g, f), k1 = Cross(e, f) + Cross(h, g), k0 = Cross(h, e);
        if (std::fabs(k2) < 1e-12) {
            if (std::fabs(k1) < 1e-12)
                return false;
            *v = -k0 / k1;
            return SolveU(h, *v, u);
        }
        double w = k1 * k1 - 4.0 * k0 * k2;
        if (w < 0)
            return false;
        w = std::sqrt(w);
        // Both roots can be real, but a point counts as inside only through a root that puts v and
        // its matching u in [0, 1). The first such root is taken.
        for (double root : { (-k1 - w) / (2.0 * k2), (-k1 + w) / (2.0 * k2) }) {
            if (root >= 0 && root < 1 && SolveU(h, root, u) && *u >= 0 && *u < 1) {
                *v = root;
                return true;
            }
        }
        return false;
    }

private:
    bool SolveU(Vec h, double v, double* u) const
    {
        // u follows from h - f*v = u * (e + g*v) along either axis. Dividing by the larger
        // component keeps the result accurate, and that component is zero only when both are.
        double dx = e.x + g.x * v, dy = e.y + g.y * v;
        if (std::fabs(dx) >= std::fabs(dy)) {
            if (dx == 0)
                return false;
            *u = (h.x - f.x * v) / dx;
        } else {
            *u = (h.y - f.y * v) / dy;
        }
        return true;
    }

    Vec a {}, e {}, f {}, g {};
    double det { 0 };
    bool affine { true };
};

struct Surface {
    BYTE* bits;
    LONG stride;
    int channels;
    LONG width, height;
};

bool SurfaceOf(TImage* image, Surface* s)
{
    if (!image || !image->IsValid())
        return false;
    int bits = image->GetBitCount();
    if (bits != 24 && bits != 32)
        return false;
    *s = { image->GetBits(), image->GetWidthBytes(), bits / 8, image->GetWidth(), image->GetHeight() };
    return true;
}

// One source pixel's channels (B, G, R, fourth) at stored coordinates, bilinear or nearest.
void Sample(const Surface& src, const RECT& area, double sx, double sy, bool linear, int out[4])
{
    if (!linear) {
        LONG ix = std::clamp<LONG>(LONG(std::floor(sx)), area.left, area.right - 1);
        LONG iy = std::clamp<LONG>(LONG(std::floor(sy)), area.top, area.bottom - 1);
        const BYTE* p = src.bits + size_t(iy) * src.stride + size_t(ix) * src.channels;
        for (int c = 0; c < 4; ++c)
            out[c] = c < src.channels ? p[c] : 0;
        return;
    }
    // Pixel centres sit at half coordinates, hence the shift: sx = 2.75 becomes 2.25, which is
    // pixel 2 with weight 192 and pixel 3 with weight 64 out of 256. The clamp repeats the edge
    // pixels of the area instead of reading beyond it.
    double fx = std::clamp(sx - 0.5, double(area.left), double(area.right - 1));
    double fy = std::clamp(sy - 0.5, double(area.top), double(area.bottom - 1));
    LONG x0 = LONG(fx), y0 = LONG(fy);
    LONG x1 = std::min<LONG>(x0 + 1, area.right - 1), y1 = std::min<LONG>(y0 + 1, area.bottom - 1);
    int wx = int((fx - x0) * 256), wy = int((fy - y0) * 256);
    const BYTE* r0 = src.bits + size_t(y0) * src.stride;
    const BYTE* r1 = src.bits + size_t(y1) * src.stride;
    const int n = src.channels;
    for (int c = 0; c < 4; ++c) {
        if (c >= n) {
            out[c] = 0;
            continue;
        }
        int top = r0[x0 * n + c] * (256 - wx) + r0[x1 * n + c] * wx;
        int bottom = r1[x0 * n + c] * (256 - wx) + r1[x1 * n + c] * wx;
        // The weights of both directions multiply up to 65536, so adding half of that before the
        // shift rounds to the nearest value.
        out[c] = (top * (256 - wy) + bottom * wy + 32768) >> 16;
    }
}

// Writes the quadrilateral's pixels inside `clip` (stored rows of the
// destination); `blend` blends a 32-bit source by its fourth byte.
void Warp(const Surface& src, const RECT& area, const Surface& dst, const RECT& clip, const double q[4][2],
          bool linear, bool blend)
{
    InverseMap map(q);
    if (!map.Valid())
        return;
    double minX = q[0][0], maxX = q[0][0], minY = q[0][1], maxY = q[0][1];
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, q[i][0]), maxX = std::max(maxX, q[i][0]);
        minY = std::min(minY, q[i][1]), maxY = std::max(maxY, q[i][1]);
    }
    LONG x0 = std::max<LONG>(clip.left, LONG(std::floor(minX)));
    LONG x1 = std::min<LONG>(clip.right, LONG(std::ceil(maxX)) + 1);
    LONG y0 = std::max<LONG>(clip.top, LONG(std::floor(minY)));
    LONG y1 = std::min<LONG>(clip.bottom, LONG(std::ceil(maxY)) + 1);
    const double sw = area.right - area.left, sh = area.bottom - area.top;
    // A picture reduced by more than half is averaged over up to 4 x 4 points
    // of each destination pixel, so that a large photo does not alias.
    const double span = std::max(std::hypot(q[1][0] - q[0][0], q[1][1] - q[0][1]) / sw,
                                 std::hypot(q[3][0] - q[0][0], q[3][1] - q[0][1]) / sh);
    // span is the number of destination pixels for each source pixel along the less reduced edge:
    // 0.5 gives n = 1, 0.25 gives 2, and 0.1 gives 5, which is cut to 4.
    const int n = linear && span > 0 ? std::clamp(int(std::ceil(0.5 / span)), 1, 4) : 1;
    int px[4];
    for (LONG y = y0; y < y1; ++y) {
        BYTE* row = dst.bits + size_t(y) * dst.stride;
        for (LONG x = x0; x < x1; ++x) {
            double u = 0, v = 0;
            // The pixel's centre alone decides whether it is drawn, also when several points are
            // averaged below.
            if (!map.Map(x + 0.5, y + 0.5, &u, &v) || u < 0 || u >= 1 || v < 0 || v >= 1)
                continue;
            if (n == 1) {
                Sample(src, area, area.left + u * sw, area.top + v * sh, linear, px);
            } else {
                int sum[4] = {}, count = 0;
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i) {
                        double su = 0, sv = 0;
                        // Near an edge some of the points can fall outside the quadrilateral.
                        // Those without a solution are left out of count, and the rest are pulled
                        // to the border by the clamp.
                        if (!map.Map(x + (i + 0.5) / n, y + (j + 0.5) / n, &su, &sv))
                            continue;
                        Sample(src, area, area.left + std::clamp(su, 0.0, 1.0) * sw,
                               area.top + std::clamp(sv, 0.0, 1.0) * sh, true, px);
                        for (int c = 0; c < 4; ++c)
                            sum[c] += px[c];
                        ++count;
                    }
                for (int c = 0; c < 4; ++c)
                    px[c] = count ? (sum[c] + count / 2) / count : 0;
            }
            BYTE* d = row + size_t(x) * dst.channels;
            if (!blend) {
                d[0] = BYTE(px[0]), d[1] = BYTE(px[1]), d[2] = BYTE(px[2]);
                if (dst.channels == 4)
                    d[3] = BYTE(px[3]);
                continue;
            }
            // The fourth byte is transparency, so 55 shows 200 parts of 255: a source value of 200
            // over 100 gives (100 * 55 + 200 * 200 + 127) / 255 = 178.
            const int shown = 255 - px[3];
            for (int c = 0; c < 3; ++c)
                d[c] = BYTE((d[c] * (255 - shown) + px[c] * shown + 127) / 255);
            // Transparencies multiply: 128 over 128 leaves 64.
            if (dst.channels == 4)
                d[3] = BYTE((d[3] * px[3] + 127) / 255);
        }
    }
}

} // namespace

BOOL TIplImage::Bilinear(const TIplImage& source, const TIplImage& destination, const double quadrilateral[4][2],
                         int interpolation)
{
    Surface src, dst;
    if (!SurfaceOf(source.GetImage(), &src) || !SurfaceOf(destination.GetImage(), &dst))
        return FALSE;
    // Warp reads the source while it writes the destination, so within one picture it would sample
    // pixels it had already replaced.
    if (source.GetImage() == destination.GetImage())
        return FALSE;
    RECT area = source.GetRect(), clip = destination.GetRect();
    if (area.right <= area.left || area.bottom <= area.top)
        return FALSE;
    if (clip.right <= clip.left || clip.bottom <= clip.top)
        return TRUE;
    // The low four bits choose the sampling, and a value other than kNearest there means linear.
    Warp(src, area, dst, clip, quadrilateral, (interpolation & 0x0F) != kNearest, false);
    return TRUE;
}

BOOL TAlphaBlend::BltAlpha(TImage* destination, LONG centerX, LONG centerY, LONG width, LONG height, int turn,
                           const TImage* source, const RECT* clipRect)
{
    Surface src, dst;
    if (!SurfaceOf(const_cast<TImage*>(source), &src) || !SurfaceOf(destination, &dst) || src.channels != 4)
        return FALSE;
    if (width <= 0 || height <= 0)
        return TRUE;
    // The box's corners counted from the top, turned counter-clockwise on the
    // screen (y grows downwards), then in stored rows: the source's bottom stored
    // row (its last line) goes to the box's bottom edge.
    const double angle = turn * (2.0 * M_PI / 4096.0);
    // A full turn is 4096 units, so 1024 is a quarter turn.
    const double c = std::cos(angle), s = std::sin(angle);
    const double hw = width / 2.0, hh = height / 2.0;
    const double corners[4][2] = { { -hw, hh }, { hw, hh }, { hw, -hh }, { -hw, -hh } };
    double quad[4][2];
    for (int i = 0; i < 4; ++i) {
        double x = corners[i][0] * c + corners[i][1] * s;
        double y = -corners[i][0] * s + corners[i][1] * c;
        quad[i][0] = centerX + x;
        // The centre is counted from the top but rows are stored from the bottom: in a picture 100
        // high, an unturned box 20 high centred at 30 spans stored rows 60 to 80.
        quad[i][1] = destination->GetHeight() - (centerY + y);
    }
    RECT area { 0, 0, src.width, src.height };
    RECT clip { 0, 0, dst.width, dst.height };
    if (clipRect) {
        clip.left = std::max<LONG>(0, clipRect->left);
        clip.right = std::min<LONG>(dst.width, clipRect->right);
        // The clip is flipped the same way, which swaps its ends: top 10 and bottom 40 in a height
        // of 100 become 60 and 90.
        clip.top = std::max<LONG>(0, dst.height - clipRect->bottom);
        clip.bottom = std::min<LONG>(dst.height, dst.height - clipRect->top);
    }
    Warp(src, area, dst, clip, quad, true, true);
    return TRUE;
}
