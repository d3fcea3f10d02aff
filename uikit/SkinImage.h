// Skin pictures of the controls: a file of the suite's shared user-interface
// folder, or, when that folder has no file of the name that decodes (a missing,
// partial or damaged installation), the same-named picture of the resource
// library (a bitmap, or a PNG kept whole for a picture with alpha).
#pragma once

#include "wintypes.h"

class TImage;

// `name` is a bare file name ("WizArrow.bmp"). TRUE when `image` holds a picture.
BOOL LoadSkinImage(TImage& image, const char* name);
// The same from another user-interface folder (the program's own).
BOOL LoadSkinImageFrom(TImage& image, const char* folder, const char* name);
// The picture of a file; FALSE when there is none or it does not decode.
BOOL LoadImageFile(TImage& image, const char* path);
// Only the file of the shared user-interface folder: FALSE when it is missing
// or does not decode.
BOOL LoadSharedSkinFile(TImage& image, const char* name);
// Only the bitmap resource, by name or number (MAKEINTRESOURCE).
BOOL LoadBitmapResourceImage(TImage& image, LPCSTR name);
// Only the resource library's PNG of the name (resource type "PNG").
BOOL LoadPngResourceImage(TImage& image, const char* name);
// The file of `folder` when it has one of the name, else the resource
// library's picture of the name; TRUE only for a 32-bit picture (with alpha).
// A file that is there but damaged gives none: the installation's own
// picture is not replaced behind its back.
BOOL LoadAlphaSkinImage(TImage& image, const char* folder, const char* name);
// The module the controls' cursors and bitmaps come from: the class
// library's resource handle, else the resource library (a null module would
// name the system's own cursors).
HINSTANCE ToolkitResources();
