/*
 * Owns one GDI region handle. Both creators pass their result to Reset, which deletes the previous
 * handle before keeping the new one, so a failed creation leaves the object without a region. The
 * queries treat a missing handle as an empty region.
 */
#include "duzo_region.h"

#include <algorithm>
#include <cstring>
#include <vector>

BOOL TRegion::CreatePolygon(const POINT* points, int count)
{
    Reset(count >= 3 && points ? CreatePolygonRgn(points, count, WINDING) : nullptr);
    return m_region != nullptr;
}

BOOL TRegion::Create(const RECT* rects, int count)
{
    if (!rects || count <= 0) {
        Reset(nullptr);
        return FALSE;
    }
    std::vector<char> data(sizeof(RGNDATAHEADER) + sizeof(RECT) * size_t(count));
    auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
    *header = RGNDATAHEADER {};
    header->nCount = DWORD(count);
    header->nRgnSize = DWORD(sizeof(RECT) * size_t(count));
    // Starting from the first rectangle instead of zeros keeps the origin out of the bounds:
    // (10,10,20,20) and (30,5,40,15) give (10,5,40,20).
    RECT bound = rects[0];
    for (int i = 0; i < count; ++i) {
        bound.left = std::min(bound.left, rects[i].left), bound.top = std::min(bound.top, rects[i].top);
        bound.right = std::max(bound.right, rects[i].right), bound.bottom = std::max(bound.bottom, rects[i].bottom);
    }
    header->rcBound = bound;
    std::memcpy(data.data() + sizeof(RGNDATAHEADER), rects, sizeof(RECT) * size_t(count));
    Reset(ExtCreateRegion(nullptr, DWORD(data.size()), reinterpret_cast<const RGNDATA*>(data.data())));
    return m_region != nullptr;
}

void TRegion::Reset(HRGN region)
{
    // The old handle is deleted first, so the argument must not be the handle already held.
    if (m_region)
        DeleteObject(m_region);
    m_region = region;
}

HRGN TRegion::Detach()
{
    // Ownership passes to the caller, who must delete the region; the destructor or a later Reset
    // no longer reaches it.
    HRGN region = m_region;
    m_region = nullptr;
    return region;
}

BOOL TRegion::IsEmpty() const
{
    RECT box = GetBox();
    return box.right <= box.left || box.bottom <= box.top;
}

RECT TRegion::GetBox() const
{
    RECT box {};
    if (m_region)
        GetRgnBox(m_region, &box);
    return box;
}

BOOL TRegion::Contains(int x, int y) const { return m_region && PtInRegion(m_region, x, y); }

std::vector<RECT> TRegion::GetRects() const
{
    std::vector<RECT> rects;
    if (!m_region)
        return rects;
    // With no buffer, the call returns the number of bytes needed.
    DWORD size = GetRegionData(m_region, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER))
        return rects;
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(m_region, size, data) != size)
        return rects;
    DWORD count = data->rdh.nCount;
    // The count must fit the bytes received: with a 32-byte header and 16-byte rectangles, 64
    // bytes hold at most 2.
    if (count > (size - sizeof(RGNDATAHEADER)) / sizeof(RECT))
        return rects;
    rects.resize(count);
    if (count)
        std::memcpy(rects.data(), buffer.data() + sizeof(RGNDATAHEADER), count * sizeof(RECT));
    return rects;
}
