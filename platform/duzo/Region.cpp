#include "duzo_region.h"

#include <cstring>

BOOL TRegion::CreatePolygon(const POINT* points, int count)
{
    Reset(count >= 3 && points ? CreatePolygonRgn(points, count, WINDING) : nullptr);
    return m_region != nullptr;
}

void TRegion::Reset(HRGN region)
{
    if (m_region)
        DeleteObject(m_region);
    m_region = region;
}

HRGN TRegion::Detach()
{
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
    DWORD size = GetRegionData(m_region, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER))
        return rects;
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(m_region, size, data) != size)
        return rects;
    DWORD count = data->rdh.nCount;
    if (count > (size - sizeof(RGNDATAHEADER)) / sizeof(RECT))
        return rects;
    rects.resize(count);
    if (count)
        std::memcpy(rects.data(), buffer.data() + sizeof(RGNDATAHEADER), count * sizeof(RECT));
    return rects;
}
