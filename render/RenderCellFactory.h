// Makes the cell that shows an item of the browser's lists: a captioned cell
// for image files and other files, the online-album and media-server photo
// cells, a folder cell; no cell for any other kind (the grid skips the item).
#pragma once

#include "wintypes.h"

class RenderCell;
class WrapCore;

class RenderCellFactory {
public:
    virtual ~RenderCellFactory() = default;
    // A new cell owned by the caller, holding the item, its path and the
    // details look; null for a null item or a kind without a cell.
    virtual RenderCell* CreateCell(WrapCore* item, BOOL details);
};
