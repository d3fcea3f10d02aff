/*
 * Plays a picture's stored enhanced metafile into a DC, scaled to the given rectangle.
 */
#include "duzo_emf.h"

#include "gdi_metafile.h"

BOOL TImageEMF::DrawVector(HDC dc, const RECT* rect) const
{
    size_t size = 0;
    const void* bytes = FindItem("enhanced_meta_file", &size);
    // SetEnhMetaFileBits takes a UINT count, so a size the cast would cut short is refused.
    if (!dc || !rect || !bytes || size == 0 || size > UINT(-1))
        return FALSE;
    HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(size), static_cast<const BYTE*>(bytes));
    if (!metafile)
        return FALSE;
    const BOOL played = PlayEnhMetaFile(dc, metafile, rect);
    DeleteEnhMetaFile(metafile);
    return played;
}
