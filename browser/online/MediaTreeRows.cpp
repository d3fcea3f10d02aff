/*
 * Finds and inserts the tree rows for media servers and their folders. MediaTreeImages loads a
 * picture when a row first needs it and chooses the row's colours, while the append functions
 * compare node URIs with the rows present and insert what is missing. They can therefore run again
 * after each report from the manager. Titles and URIs are read under the lock of the node or
 * manager concerned.
 */
#include "browser/online/MediaTreeRows.h"

#include "online/MediaNodes.h"
#include "online/VespraManager.h"

#include "uikit/UITreeCtrl.h"

#include <strings.h>

namespace {

// Indexed by icon kind, so the order matters. The names are passed on exactly as spelled here.
constexpr const char* kKindFiles[5] = { "PhotoFolderNromal.bmp", "PhotoFolderp3.bmp", "PhotoFolderp3_.bmp",
                                        "PhotoFolderp2.bmp", "PhotoFolderUEtc.bmp" };
// DT_VCENTER | DT_SINGLELINE
constexpr UINT kTextFormat = 36;

} // namespace

const RECT MediaTreeImages::kRow = { 0, 0, 185, 32 };

int MediaTreeImages::ForKind(UITreeCtrl& tree, int kind)
{
    // An unknown kind gets the folder picture, which also keeps the index inside the five entries
    // of both arrays.
    if (kind < 0 || kind > 4)
        kind = 0;
    // The index belongs to the tree it was loaded for, so one MediaTreeImages must serve one tree
    // only. A negative result does not count as loaded, and the next call tries again.
    if (m_sets[kind] >= 0)
        return m_sets[kind];
    const RECT image { 0, 0, 32, 32 };
    // The picture ends at 32 and the text starts at 34, a gap of two pixels; 185 is the right edge
    // of kRow.
    const RECT text { 34, 0, 185, 32 };
    m_sets[kind] = tree.AddSkinImage(kKindFiles[kind], nullptr, image, text, kTextFormat, 255);
    return m_sets[kind];
}

UITreeItem* MediaTreeImages::InsertRow(UITreeCtrl& tree, const char* text, const char* uri, int type, int image,
                                       UITreeItemRef parent, UITreeItemRef after)
{
    if (m_controlColours)
        return tree.InsertItem(text, uri, type, nullptr, image, kRow, parent, after, TRUE);
    // Without their pictures the rows would not show which one is chosen.
    const COLORREF blue = RGB(24, 24, 119), lilac = RGB(209, 208, 255), white = RGB(255, 255, 255),
                   black = RGB(0, 0, 0);
    return tree.InsertItemWithColors(text, uri, type, nullptr, image, kRow, parent, after, TRUE, blue, blue, lilac,
                                     blue, white, white, black, white);
}

UITreeItem* InsertPlainItem(UITreeCtrl& tree, const char* text, const char* uri, int type, int image,
                            const RECT& row, UITreeItemRef parent, UITreeItemRef after)
{
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    return tree.InsertItemWithColors(text, uri, type, nullptr, image, row, parent, after, TRUE, white, white, white,
                                     white, black, black, black, black);
}

UITreeItem* FindChildByURI(UITreeCtrl& tree, UITreeItem* parent, const char* uri)
{
    UITreeItemRef from = parent ? UITreeItemRef(parent) : UITreeItemRef(TVI_ROOT);
    for (UITreeItem* child = tree.GetChildItem(from); child; child = tree.GetNextSiblingItem(child)) {
        const char* text = child->GetURI();
        // A row without a URI never matches, and a null uri finds nothing.
        if (text && uri && strcasecmp(text, uri) == 0)
            return child;
    }
    return nullptr;
}

int AppendMissingFolders(UITreeCtrl& tree, MediaTreeImages& images, UITreeItem* item,
                         const std::vector<MediaContainerNode*>& folders, bool expand)
{
    int added = 0;
    for (MediaContainerNode* folder : folders) {
        // Rows added earlier in this loop are seen too, so a folder listed twice gets one row.
        if (!folder || FindChildByURI(tree, item, folder->GetURI()))
            continue;
        images.InsertRow(tree, folder->GetTitle(), folder->GetURI(), kTreeMediaFolder, images.Folder(tree), item,
                         TVI_LAST);
        ++added;
        // Sits inside the loop, so an item that gains no row is not opened.
        if (expand)
            tree.Expand(item, UITREE_EXPAND);
    }
    return added;
}

bool AppendListedFolders(UITreeCtrl& tree, MediaTreeImages& images, UITreeItem* item, MediaContainerNode* node,
                         bool expand)
{
    std::vector<MediaContainerNode*> folders;
    if (!node || !node->Browse(&folders))
        return false;
    lum::MutexLock hold(node->GetLock());
    AppendMissingFolders(tree, images, item, folders, expand);
    // True says that a list was read, even if every folder in it was already shown and no row was
    // added.
    return true;
}

bool AppendMissingServers(UITreeCtrl& tree, MediaTreeImages& images, UITreeItem* parent)
{
    VespraManager* manager = VespraManager::Instance();
    // This points at the manager's own list, not a copy, so its contents are read under the
    // manager's lock below.
    const auto* servers = manager->GetServers(false);
    if (!servers)
        return false;
    {
        // The inner block releases the lock before the parent is expanded.
        lum::MutexLock hold(manager->GetLock());
        for (const auto& server : *servers) {
            if (FindChildByURI(tree, parent, server->GetURI()))
                continue;
            images.InsertRow(tree, server->GetTitle(), server->GetURI(), kTreeMediaServer,
                             images.ForKind(tree, server->GetIconKind()),
                             parent ? UITreeItemRef(parent) : UITreeItemRef(TVI_ROOT), TVI_LAST);
        }
    }
    tree.Expand(parent ? UITreeItemRef(parent) : UITreeItemRef(TVI_ROOT), UITREE_EXPAND);
    return true;
}

bool AnyMediaServer()
{
    VespraManager* manager = VespraManager::Instance();
    const auto* servers = manager->GetServers(false);
    if (!servers)
        return false;
    lum::MutexLock hold(manager->GetLock());
    return !servers->empty();
}
