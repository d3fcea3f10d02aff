// Volume identifiers, which key the disk cache by the volume a photo lies on:
// the filesystem's serial number as "%4X-%4X", or for a volume without one the
// text of the identifier file "fwvolid" (else "Framewright/identifier") in the
// volume's root. The root of a volume is its mount point.
#pragma once

#include "wintypes.h"

// Buffers of identifiers hold at least 261 bytes.
constexpr size_t kVolumeIdSize = 261;

// Nonzero when the identifier of the path's volume is in the buffer.
DWORD GetVolumeId(const char* path, char* buffer);
// Reads the identifier file of the volume whose root (mount point) is given.
BOOL ReadVolumeIdFile(const char* root, char* buffer);
// Writes a new identifier file (a fresh GUID text) into the root of the path's
// volume; FALSE when one exists already or it cannot be written.
BOOL CreateVolumeIdFile(const char* path);
