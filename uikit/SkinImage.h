// Skin pictures of the controls: a file of the suite's shared user-interface
// folder, or, when that folder has no file of the name (a missing or partial
// installation), the same-named bitmap of the resource library.
#pragma once

#include "wintypes.h"

class TImage;

// `name` is a bare file name ("WizArrow.bmp"). TRUE when `image` holds a picture.
BOOL LoadSkinImage(TImage& image, const char* name);
// The picture of a file; FALSE when there is none or it does not decode.
BOOL LoadImageFile(TImage& image, const char* path);
// Only the file of the shared user-interface folder: FALSE when it is missing
// or does not decode.
BOOL LoadSharedSkinFile(TImage& image, const char* name);
// Only the bitmap resource, by name or number (MAKEINTRESOURCE).
BOOL LoadBitmapResourceImage(TImage& image, LPCSTR name);
// The module the controls' cursors and bitmaps come from: the class
// library's resource handle, else the resource library (a null module would
// name the system's own cursors).
HINSTANCE ToolkitResources();
