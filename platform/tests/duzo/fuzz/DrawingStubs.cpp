// The fuzz build has no drawing layer, no file layer and no Exif writer: TImage's
// handle operations do nothing, files are never opened (the decoders are fed
// from memory) and an encoding carries no Exif block.
#include "duzo_image.h"
#include "duzo/Codecs.h"
#include "kernel_files.h"

#include <cerrno>

int lum::OpenRegularFile(const char*)
{
    errno = ENOENT;
    return -1;
}

void lum::duzo::CarryExif(const TImage&, std::vector<BYTE>&) { }

HBITMAP TImage::GetHandle() { return nullptr; }
void TImage::SyncHandlePalette() { }
HDC TImage::GetDC() { return nullptr; }
void TImage::ReleaseDC() { }
void TImage::Release() { }
BOOL TImage::Blt(HDC, int, int, DWORD) const { return FALSE; }
BOOL TImage::Blt(HDC, int, int, int, int, int, int, DWORD) const { return FALSE; }
BOOL TImage::Stretch(HDC, int, int, int, int, DWORD) const { return FALSE; }
