// A camera photo's embedded Exif thumbnail in place of a reduced decode.
#include "duzo_effect.h"
#include "duzo_image.h"
#include "duzo_preview.h"
#include "duzo/Codecs.h"
#include "kernel_files.h"
#include "kernel_read.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <string>

using namespace lum::duzo;

BOOL DecodeEmbeddedPreview(const void* head, size_t length, LONG boxWidth, LONG boxHeight, TImage* out)
{
    if (!head || !out || boxWidth <= 0 || boxHeight <= 0)
        return FALSE;
    const Span bytes { static_cast<const BYTE*>(head), length };
    Span embedded;
    LONG photoWidth = 0, photoHeight = 0;
    if (!JpegEmbeddedThumbnail(bytes, embedded, photoWidth, photoHeight))
        return FALSE;
    LONG thumbWidth = 0, thumbHeight = 0;
    if (!JpegSize(embedded, thumbWidth, thumbHeight) || thumbWidth <= 0 || thumbHeight <= 0)
        return FALSE;
    // The photo's aspect ratio to a pixel on the short side: a thumbnail of
    // another shape holds bars (a 4:3 thumbnail of a 3:2 photo) or is cropped.
    const LONGLONG longPhoto = std::max(photoWidth, photoHeight), shortPhoto = std::min(photoWidth, photoHeight);
    const LONGLONG longThumb = std::max(thumbWidth, thumbHeight), shortThumb = std::min(thumbWidth, thumbHeight);
    if ((photoWidth >= photoHeight) != (thumbWidth >= thumbHeight) || longThumb > longPhoto
        || std::llabs(shortThumb * longPhoto - longThumb * shortPhoto) > longPhoto)
        return FALSE;
    // At least as large as the photo fitted into the box, which is given for
    // the shown picture (the orientation may turn it).
    const int orientation = JpegOrientation(bytes);
    LONG shownWidth = photoWidth, shownHeight = photoHeight;
    if (orientation >= 5)
        std::swap(shownWidth, shownHeight);
    const double scale
        = std::min(1.0, std::min(double(boxWidth) / double(shownWidth), double(boxHeight) / double(shownHeight)));
    if (double(longThumb) + 0.5 < double(longPhoto) * scale)
        return FALSE;
    TImage picture;
    if (!JpegDecode(embedded, 0, 0, picture) || !picture.IsValid() || !TEffectImage::Rotate(&picture, orientation))
        return FALSE;
    picture.AddInt32("real_width", shownWidth);
    picture.AddInt32("real_height", shownHeight);
    *out = picture;
    return TRUE;
}

BOOL DecodeCameraPreview(const void* preview, size_t size, const void* exif, size_t exifSize, TImage* out)
{
    if (!preview || !out)
        return FALSE;
    TImage picture;
    if (picture.Open(preview, DUZO_OPEN_MEMORY, LONGLONG(size)) < 0 || picture.GetImage(0) < 0 || !picture.IsValid())
        return FALSE;
    // The decode turned a preview that says how it stands; one that does not
    // stands as the photo it shows.
    const int own = picture.GetOrientation();
    picture.Close();
    const int photo = exif ? ExifBlockOrientation({ static_cast<const BYTE*>(exif), exifSize }) : 0;
    if (own == 1 && photo > 1 && !TEffectImage::Rotate(&picture, photo))
        return FALSE;
    *out = picture;
    return TRUE;
}

BOOL DecodeEmbeddedPreview(const char* path, LONG boxWidth, LONG boxHeight, TImage* out)
{
    if (!path)
        return FALSE;
    // A FIFO named like a photo would hold the thumbnail worker.
    const int fd = lum::OpenRegularFile(path);
    if (fd < 0)
        return FALSE;
    std::string head;
    lum::ReadFileToEnd(fd, head, 0, kEmbeddedPreviewBytes); // empty when a read fails
    ::close(fd);
    return DecodeEmbeddedPreview(head.data(), head.size(), boxWidth, boxHeight, out);
}
