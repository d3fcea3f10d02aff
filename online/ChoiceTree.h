// The list a dialog offers for choosing an album or a media-server folder: a
// tree made in place of a placeholder control, white with a lilac selection
// and hover.
#pragma once

#include "wintypes.h"

class CWnd;
class UITreeCtrl;

// Destroys the placeholder `placeholderId` of `dialog` and makes the tree
// over its rectangle (owned by the caller); null when it cannot be made.
UITreeCtrl* MakeChoiceTree(CWnd* dialog, int placeholderId, UINT treeId, int treeStyle);
