// A page rendered tile by tile: one tile-sized back buffer, reused for every
// tile, copied into the printer's device context after each tile. The print
// preview draws its page image the same way.
#pragma once

#include "editor/CanvasMapper.h"

#include "gdi.h"

namespace lum::print {

class BandedCanvas : public editor::CanvasMapper {
public:
    int32_t GetCanvasKind() const override { return kPrintCanvas; }

    // The page of logical size in page units drawn at pixel size, its top-left
    // pixel at origin in the device; tiles of tileWidth x tileHeight.
    bool Setup(int32_t logicalWidth, int32_t logicalHeight, int32_t pixelWidth, int32_t pixelHeight, int32_t originX,
        int32_t originY, int32_t tileWidth, int32_t tileHeight, int bitCount);
    int GetTileCount() const { return m_columns * m_rows; }
    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    // Moves the view to tile i and queues the whole canvas.
    bool PrepareTile(int i);
    // Copies the tile, white beyond the page, to the device.
    void BlitTile(HDC dc);
    // Page units.
    void SetPageOffset(int32_t x, int32_t y);
    void GetPageOffset(int32_t* x, int32_t* y) const;
    virtual void Release();

private:
    int m_columns { 0 };
    int m_rows { 0 };
    int m_tileWidth { 0 };
    int m_tileHeight { 0 };
    int m_pageOffsetX { 0 };
    int m_pageOffsetY { 0 };
    int m_originX { 0 };
    int m_originY { 0 };
};

} // namespace lum::print
