// The fuzz build has no drawing layer: TImage's handle operations do nothing.
#include "duzo_image.h"

HBITMAP TImage::GetHandle() { return nullptr; }
void TImage::SyncHandlePalette() { }
HDC TImage::GetDC() { return nullptr; }
void TImage::ReleaseDC() { }
void TImage::Release() { }
BOOL TImage::Blt(HDC, int, int, DWORD) const { return FALSE; }
BOOL TImage::Blt(HDC, int, int, int, int, int, int, DWORD) const { return FALSE; }
BOOL TImage::Stretch(HDC, int, int, int, int, DWORD) const { return FALSE; }
