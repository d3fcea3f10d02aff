// A camera photo's embedded thumbnail in place of a reduced decode, a
// camera's own preview of a photo, and a JPEG decoded for a view of a given
// size, all standing as the photo does.
#pragma once

#include "wintypes.h"

#include <cstddef>

class TImage;

// In place of TImage::GetPreview's reduced decode, the JPEG thumbnail a camera
// embeds in the photo's Exif block, when it serves the box as well: with the
// photo's aspect ratio and at least as large as the photo fitted into the box
// (the box is the shown picture's). A thumbnail of another shape into which
// the camera letterboxed the photo (a 3:2 photo in 160 x 120, with black or
// near-black bars) serves cut to the picture within the bars; one without
// such bars (cropped or squeezed) does not. It stands as the
// photo's orientation asks, and "real_width"/"real_height" are the photo's
// shown size, as after GetPreview. Only the file's first kEmbeddedPreviewBytes
// are read. FALSE, `out` untouched, when there is no such thumbnail.
constexpr size_t kEmbeddedPreviewBytes = 128 * 1024;
BOOL DecodeEmbeddedPreview(const char* path, LONG boxWidth, LONG boxHeight, TImage* out);
// The same over the file's first bytes in memory.
BOOL DecodeEmbeddedPreview(const void* head, size_t length, LONG boxWidth, LONG boxHeight, TImage* out);

// The preview a camera hands out for a photo (usually its embedded thumbnail,
// stored as the photo is), decoded standing as the photo's orientation asks:
// `exif` is the photo's Exif block as the camera gives it (after "Exif\0\0"
// or from its byte-order mark; none: the preview as stored). A preview that
// says an orientation of its own stands as that says. FALSE, `out` untouched,
// when the preview does not decode.
BOOL DecodeCameraPreview(const void* preview, size_t size, const void* exif, size_t exifSize, TImage* out);

// The size the JPEG at `path` is shown at (its orientation applied), read
// from its frame header within the file's first kEmbeddedPreviewBytes: no
// decode. FALSE, `width` and `height` untouched, for a file that is no JPEG
// or whose header is not among those bytes.
BOOL ReadJpegShownSize(const char* path, LONG* width, LONG* height);

// The JPEG at `path` decoded for a view of boxWidth x boxHeight (the shown
// picture's box): at the smallest of its eighth scales (1/8 to 8/8) that still
// covers the photo fitted into the box, where TImage::GetPreview's halvings
// may decode nearly twice as many pixels on each side. It stands as the
// photo's orientation asks; "real_width"/"real_height" are the photo's shown
// size; GetFileName names the file, as after Open; "cut_short" (1) marks a
// photo cut off in its picture data, shown as far as it goes (TImage::GetImage).
// FALSE, `out` untouched, for a file that is no JPEG or does not decode.
BOOL DecodeJpegForView(const char* path, LONG boxWidth, LONG boxHeight, TImage* out);
// The same of a JPEG in memory.
BOOL DecodeJpegForView(const void* bytes, size_t length, LONG boxWidth, LONG boxHeight, TImage* out);
