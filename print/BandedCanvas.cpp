/*
 * Tiles are produced in a fixed order: Setup fixes the scale and the grid, PrepareTile moves the
 * view to one tile and queues a redraw, and BlitTile copies the composite image out at that view
 * position. The drawing itself has to happen between the last two. Page offsets are stored in
 * pixels and converted from and to page units.
 */
#include "print/BandedCanvas.h"

#include "duzo_image.h"

#include <algorithm>
#include <cstring>

namespace lum::print {
namespace {

// The product is formed in 64 bits so it cannot overflow, and the quotient is cut toward zero.
int32_t MulDiv32(int32_t a, int32_t b, int32_t c)
{
    return c == 0 ? 0 : int32_t(int64_t(a) * b / c);
}

} // namespace

bool BandedCanvas::Setup(int32_t logicalWidth, int32_t logicalHeight, int32_t pixelWidth, int32_t pixelHeight,
    int32_t originX, int32_t originY, int32_t tileWidth, int32_t tileHeight, int bitCount)
{
    if (logicalWidth <= 0 || logicalHeight <= 0 || tileWidth <= 0 || tileHeight <= 0)
        return false;
    if (!Create(logicalWidth, logicalHeight, float(double(pixelWidth) / logicalWidth),
            float(double(pixelHeight) / logicalHeight), tileWidth, tileHeight, bitCount))
        return false;
    m_tileWidth = tileWidth;
    m_tileHeight = tileHeight;
    m_originX = originX;
    m_originY = originY;
    // Rounds up so a partial tile counts: a view 1000 wide with tiles of 256 gives 1255 / 256 = 4
    // columns.
    m_columns = (GetViewWidth() + tileWidth - 1) / tileWidth;
    m_rows = (GetViewHeight() + tileHeight - 1) / tileHeight;
    return true;
}

bool BandedCanvas::PrepareTile(int i)
{
    if (i < 0 || i >= GetTileCount())
        return false;
    // Tiles run row by row: with 4 columns, tile 6 is column 2 of row 1.
    SetViewOrigin(POINT { (i % m_columns) * m_tileWidth, (i / m_columns) * m_tileHeight });
    Invalidate(nullptr);
    return true;
}

void BandedCanvas::BlitTile(HDC dc)
{
    TImage* buffer = GetCompositeImage();
    if (!buffer || !buffer->IsValid())
        return;
    const POINT view = GetViewOrigin();
    const RECT tile { view.x, view.y, view.x + m_tileWidth, view.y + m_tileHeight };
    POINT corners[2] = { { 0, 0 }, { GetLogicalWidth(), GetLogicalHeight() } };
    ViewMapping::LogicalToView(corners, 2);
    const RECT inside { std::max(tile.left, corners[0].x), std::max(tile.top, corners[0].y),
        std::min(tile.right, corners[1].x), std::min(tile.bottom, corners[1].y) };
    if (inside.right <= inside.left || inside.bottom <= inside.top)
        return;
    if (inside.right - inside.left < m_tileWidth || inside.bottom - inside.top < m_tileHeight) {
        // Beyond the page's right or bottom edge the buffer is paper white.
        const int bytes = buffer->GetBitCount() / 8;
        // Made relative to the tile, because the buffer starts at the tile's corner. With a tile
        // at 768 and the page edge at 1000, pixels from 232 on turn white.
        const LONG insideRight = inside.right - tile.left, insideBottom = inside.bottom - tile.top;
        for (LONG y = 0; y < buffer->GetHeight(); ++y) {
            BYTE* row = buffer->GetLine(y);
            if (y >= insideBottom)
                std::memset(row, 0xFF, size_t(buffer->GetWidth()) * bytes);
            else if (insideRight < buffer->GetWidth())
                std::memset(row + size_t(insideRight) * bytes, 0xFF, size_t(buffer->GetWidth() - insideRight) * bytes);
        }
    }
    StretchDIBits(dc, m_originX + m_pageOffsetX + view.x, m_originY + m_pageOffsetY + view.y, m_tileWidth, m_tileHeight, 0,
        0, m_tileWidth, m_tileHeight, buffer->GetBits(), buffer->GetBITMAPINFO(), DIB_RGB_COLORS, SRCCOPY);
}

void BandedCanvas::SetPageOffset(int32_t x, int32_t y)
{
    // Both conversions cut off fractions, so an offset may read back smaller: at 2540 units for
    // 1000 pixels, 10 is stored as 3 and returned as 7.
    m_pageOffsetX = MulDiv32(x, GetViewWidth(), GetLogicalWidth());
    m_pageOffsetY = MulDiv32(y, GetViewHeight(), GetLogicalHeight());
}

void BandedCanvas::GetPageOffset(int32_t* x, int32_t* y) const
{
    if (x)
        *x = MulDiv32(m_pageOffsetX, GetLogicalWidth(), GetViewWidth());
    if (y)
        *y = MulDiv32(m_pageOffsetY, GetLogicalHeight(), GetViewHeight());
}

void BandedCanvas::Release()
{
    CanvasMapper::Release();
    // An empty grid makes PrepareTile refuse every index until the next Setup.
    m_columns = m_rows = m_tileWidth = m_tileHeight = 0;
}

} // namespace lum::print
