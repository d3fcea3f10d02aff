// Writing a reviewed photo: turning an image file (an Exif JPEG through its
// Orientation tag, any other picture decoded, turned and encoded again) and
// writing a picture to a file. Both write a temporary file beside the target
// and rename it over the target only when it is complete, so that a failure
// leaves the photo that was there as it was.
#pragma once

#include "wintypes.h"

#include <string>

class TImage;

namespace importui {

// Turns the source by counter-clockwise quarter turns (any integer) into the
// target, which may be the source. TRUE on success.
BOOL RotateImageFile(const char* source, const char* target, int turns);
// Writes the picture, which stands as it is shown, in the target's format (by
// its extension); a JPEG keeps the Exif block of the file the picture was
// decoded from, with an upright orientation. TRUE on success.
BOOL WriteImageFile(const TImage& picture, const char* target);

} // namespace importui
