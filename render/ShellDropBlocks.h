// The two blocks by which other programs learn which files are dragged or
// copied out of the program: CF_HDROP (a DROPFILES header, the names, each
// ending in a zero, and one more zero) and "Shell IDList Array" (a CIDA: the
// count, the offsets, the desktop's empty list as parent, then each file's
// absolute item ID list). The data sources render them on demand into a
// memory file; both write at the file's current position.
//
// Write errors of the file are the file class's exceptions.
#pragma once

#include "wintypes.h"

class CFile;
class CStringArray;
class WrapCoreList;

// FALSE, and nothing written, for an empty list.
BOOL WriteHDrop(const CStringArray& paths, CFile& file);
// A path that has no item ID list (not an absolute path) is left out of the
// count and the table: an entry for it could only point at nothing or name
// another place (the desktop) for the receiver to copy. TRUE.
BOOL WriteShellIdList(const CStringArray& paths, CFile& file);
// The same from the paths of the items, in list order; items without a path
// (a picker's preview, a metafile) are left out.
BOOL WriteItemsAsHDrop(const WrapCoreList& items, CFile& file);
BOOL WriteItemsAsShellIdList(const WrapCoreList& items, CFile& file);
