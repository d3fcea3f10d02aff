/*
 * Maps an item's type to the cell subclass that shows it, then hands the new cell the item, its
 * path, the details look and its thumbnail state.
 */
#include "render/RenderCellFactory.h"

#include "render/RenderCellCaption.h"

#include <memory>

RenderCell* RenderCellFactory::CreateCell(WrapCore* item, BOOL details)
{
    if (!item)
        return nullptr;
    // Owned here until release(), so the cell is freed if a setter throws.
    std::unique_ptr<RenderCell> cell;
    switch (item->GetItemType()) {
    case ItemType::Image:
    case ItemType::FileIcon: cell = std::make_unique<RenderCellCaption>(); break;
    case ItemType::OnlinePhoto: cell = std::make_unique<RenderCellOnlinePhoto>(); break;
    case ItemType::MediaServerPhoto: cell = std::make_unique<RenderCellMediaServerPhoto>(); break;
    case ItemType::Folder: cell = std::make_unique<RenderCellFolder>(); break;
    default: return nullptr;
    }
    cell->SetPath(item->GetPath());
    cell->SetItem(item);
    cell->SetDetails(details);
    cell->SetImageReady(item->HasThumbnail());
    return cell.release();
}
