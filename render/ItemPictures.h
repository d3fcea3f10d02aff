// How the image kinds turn a source file into a thumbnail or second image.
#pragma once

#include "wintypes.h"

#include <memory>
#include <string>

class TImage;

namespace ItemPictures {

// The file decoded for a box: a camera photo's embedded thumbnail when it
// serves the box as well (duzo_preview.h), else the codec's reduced decode
// that still covers it, else the whole picture. Null when no codec takes the file or it cannot
// be decoded.
std::unique_ptr<TImage> Decode(const char* path, int boxWidth, int boxHeight);

// The whole picture of the file (the caller owns it); null when no codec
// takes the file or it cannot be decoded.
TImage* DecodeWhole(const char* path);

// The size of the picture fitted into the box (it may be larger than the
// picture); FALSE for an empty picture or box.
BOOL FitInto(const TImage& picture, int boxWidth, int boxHeight, SIZE* fitted);

// A picture that is not 24 bits goes through a 24-bit one of twice the target
// size (a plain stretch): answers that one, or the picture itself when it
// already has 24 bits. Null when the stretch cannot be made.
std::unique_ptr<TImage> To24Bits(std::unique_ptr<TImage> picture, SIZE fitted);

// Decode, fit into the box, make 24 bits and resize smoothly to the fitted
// size: the image kinds' thumbnail and second image.
std::shared_ptr<const TImage> MakeFitted(const char* path, int boxWidth, int boxHeight);
// The same of a camera photo's embedded thumbnail, from the first bytes of
// the file at `path` (kEmbeddedPreviewBytes); null when it has none that
// serves the box.
std::shared_ptr<const TImage> MakeFittedFromEmbedded(const char* path, const std::string& head, int boxWidth,
                                                     int boxHeight);

} // namespace ItemPictures
