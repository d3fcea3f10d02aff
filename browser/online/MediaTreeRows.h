// The pictures and colours of the rows that show online albums and media
// servers in the browser's trees: one picture per server kind (and the
// folder picture for folders and albums), each loaded once per tree from the
// shared user-interface folder or else the resource library. A missing
// picture gives a set without a picture; the rows still show their texts.
#pragma once

#include "wintypes.h"

#include <vector>

class MediaContainerNode;
class UITreeCtrl;
class UITreeItem;
class UITreeItemRef;

// Tree item types of online albums and media servers.
enum : int {
    kTreeOnlineRoot = 3,
    kTreeAlbum = 4,
    kTreeNetworkRoot = 5,
    kTreeMediaServer = 6,
    kTreeMediaFolder = 7,
    kTreeSeparator = 8,
};

class MediaTreeImages {
public:
    // The row of a folder, album or server: 185 x 32.
    static const RECT kRow;

    // The image-set index of a server's icon kind (0-4; 0 is also every
    // folder and album).
    int ForKind(UITreeCtrl& tree, int kind);
    int Folder(UITreeCtrl& tree) { return ForKind(tree, 0); }

    // Rows of servers, folders and albums show their selection and hover in
    // the highlight colours (dark blue with white text, lilac), or, with
    // `control`, in the tree's own colours.
    void UseControlColours(bool control) { m_controlColours = control; }
    UITreeItem* InsertRow(UITreeCtrl& tree, const char* text, const char* uri, int type, int image,
                          UITreeItemRef parent, UITreeItemRef after);

private:
    bool m_controlColours { false };
    int m_sets[5] { -1, -1, -1, -1, -1 };
};

// Inserts a row whose colours never change (white behind, black text in
// every state) under `parent` after `after`.
UITreeItem* InsertPlainItem(UITreeCtrl& tree, const char* text, const char* uri, int type, int image,
                            const RECT& row, UITreeItemRef parent, UITreeItemRef after);

// Appends under `item` a folder row for each of `folders` (in their order)
// whose URI no child of `item` carries yet (compared without case); expands
// `item` after each when `expand`. The number appended.
int AppendMissingFolders(UITreeCtrl& tree, MediaTreeImages& images, UITreeItem* item,
                         const std::vector<MediaContainerNode*>& folders, bool expand);
// The same for the child folders of `node`, read under its lock; false when
// there is no node or it has no list yet (its first listing is started, and
// the media-server manager tells when it ends).
bool AppendListedFolders(UITreeCtrl& tree, MediaTreeImages& images, UITreeItem* item, MediaContainerNode* node,
                         bool expand);
// Appends under `parent` (null: the top level) a server row for each server
// the media-server manager knows that is not shown yet, and expands the
// parent. False when the manager has no server list.
bool AppendMissingServers(UITreeCtrl& tree, MediaTreeImages& images, UITreeItem* parent);
// The first child of `parent` (null: the top level) whose URI equals `uri`
// without regard to case.
UITreeItem* FindChildByURI(UITreeCtrl& tree, UITreeItem* parent, const char* uri);
// Whether the media-server manager knows at least one server.
bool AnyMediaServer();
