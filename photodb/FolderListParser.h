// The older version's folder list ("PhotoFolders.lst"): a "PATH" header and one
// "TRPT" chunk of nested group and folder records, little-endian. Only read.
#pragma once

#include "photodb/NameTree.h"

#include <cstddef>

// Parses the bytes into the tree; a damaged header parses nothing, and a
// damaged, unknown or unusable record is dropped while its siblings are kept.
// Folder records whose folder no longer exists are dropped. FALSE when the
// header was refused.
BOOL ParseFolderList(const BYTE* bytes, size_t size, NameTree& tree);
