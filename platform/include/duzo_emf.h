// The vector form of a picture: an image whose "enhanced_meta_file" item holds
// the bytes of an enhanced metafile, drawn as vectors at any size.
#pragma once

#include "duzo_image.h"

class TImageEMF : public TImage {
public:
    TImageEMF() = default;

    // Plays the "enhanced_meta_file" item with its frame fitted to `rect`
    // (logical units of dc). FALSE without the item or when its bytes are not
    // a metafile.
    BOOL DrawVector(HDC dc, const RECT* rect) const;
};
