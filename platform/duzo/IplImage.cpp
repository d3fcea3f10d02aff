/*
 * Scales a region of one picture into a region of another. GetRect clips the wanted region to the
 * picture, RegionPlane turns it into a pointer and stride into the image's own pixels, and
 * Resample works on two such planes. No pixels are copied in between, so both images must stay
 * alive and unchanged in size during the call.
 */
#include "duzo_effect.h"
#include "duzo/Resample.h"

#include <algorithm>

using namespace lum::duzo;

void TIplImage::SetROI(LONG x, LONG y, LONG width, LONG height)
{
    // Kept unclipped; GetRect clips at each call, against the image as it is then. On a picture
    // 100 wide, x = 90 and width = 20 give columns 90 to 100.
    m_hasRoi = true;
    m_roi = RECT { x, y, x + width, y + height };
}

RECT TIplImage::GetRect() const
{
    if (!m_image || !m_image->IsValid())
        return RECT {};
    RECT whole { 0, 0, m_image->GetWidth(), m_image->GetHeight() };
    if (!m_hasRoi)
        return whole;
    RECT r { std::max(m_roi.left, whole.left), std::max(m_roi.top, whole.top), std::min(m_roi.right, whole.right),
             std::min(m_roi.bottom, whole.bottom) };
    if (r.right <= r.left || r.bottom <= r.top)
        return RECT {};
    return r;
}

namespace {

// The region as a plane in stored-row order (RECT top/bottom are stored rows).
bool RegionPlane(const TIplImage& ipl, Plane& plane)
{
    TImage* image = ipl.GetImage();
    if (!image || !image->IsValid())
        return false;
    const int bits = image->GetBitCount();
    // Channels are whole bytes, so only depths of 1, 3 or 4 bytes a pixel can be described.
    if (bits != 8 && bits != 24 && bits != 32)
        return false;
    RECT r = ipl.GetRect();
    if (r.right <= r.left || r.bottom <= r.top)
        return false;
    const int c = bits / 8;
    plane.channels = c;
    plane.stride = image->GetWidthBytes();
    plane.width = r.right - r.left;
    plane.height = r.bottom - r.top;
    // With 24 bits, stride 300, top 2 and left 10, the plane starts at byte 2 * 300 + 10 * 3 =
    // 630.
    plane.data = image->GetBits() + size_t(r.top) * plane.stride + size_t(r.left) * c;
    return true;
}

} // namespace

BOOL TIplImage::Resize(const TIplImage& source, const TIplImage& destination, int interpolation)
{
    Plane from, to;
    if (!RegionPlane(source, from) || !RegionPlane(destination, to))
        return FALSE;
    if (source.GetImage() == destination.GetImage())
        return FALSE; // overlapping regions would read what they already wrote
    // The low four bits choose the filter; any mode but nearest and cubic means linear.
    const int mode = interpolation & 0x0F;
    Filter filter = mode == kNearest ? Filter::Nearest : mode == kCubic ? Filter::Cubic : Filter::Linear;
    return Resample(from, to, filter) ? TRUE : FALSE;
}

BOOL TIplImage::Shrink(const TIplImage& source, const TIplImage& destination, int)
{
    TImage* target = destination.GetImage();
    TImage* origin = source.GetImage();
    if (!target || !origin || !origin->IsValid())
        return FALSE;
    // An empty target is made at half the source region, rounded down but at least 1: 101 x 1
    // becomes 50 x 1. A valid target keeps its size, and its region sets the scale.
    if (!target->IsValid()) {
        RECT r = source.GetRect();
        if (!target->Create(std::max<LONG>((r.right - r.left) / 2, 1), std::max<LONG>((r.bottom - r.top) / 2, 1),
                            origin->GetPixelFormat()))
            return FALSE;
        if (origin->GetPaletteCount())
            target->SetPalette(origin->GetPalette(), origin->GetPaletteCount());
    }
    // Area averaging is what a reduction wants whatever the interpolation code.
    Plane from, to;
    // The planes are taken only now because Create sets up the pixels that the destination plane
    // points to.
    if (!RegionPlane(source, from) || !RegionPlane(destination, to) || origin == target)
        return FALSE;
    return Resample(from, to, Filter::Linear) ? TRUE : FALSE;
}
