#include "import/ui/ReviewSave.h"

#include "env/ReplaceFile.h"

#include "duzo_effect.h"
#include "duzo_exif.h"
#include "duzo_image.h"
#include "kernel.h"
#include "winerror.h"

#include <filesystem>
#include <memory>
#include <string>

namespace importui {

namespace {

bool IsExifJpeg(const char* path)
{
    return TImageGenerator::GetImageType(path, -1, 1) == TImageGenerator::GetTypeByExtension("x.jpg")
        && TExifFile(path).isExifFile();
}

std::unique_ptr<TImage> Decode(const char* path)
{
    std::unique_ptr<TImage> image(TImageGenerator::CreateInstance(path));
    if (!image || image->Open(path, DUZO_OPEN_PATH) < 0)
        return nullptr;
    const int decoded = image->GetImage(0);
    image->Close();
    return decoded >= 0 && image->IsValid() ? std::move(image) : nullptr;
}

} // namespace

BOOL WriteImageFile(const TImage& picture, const char* target)
{
    if (!target || !picture.IsValid())
        return FALSE;
    TImage copy(picture);
    // Its pixels already show the photo upright: the Exif block carried over
    // must not turn it a second time.
    copy.AddInt32("exif_orientation", 1);
    return lum::ReplaceWithPicture(target, copy) ? TRUE : FALSE;
}

BOOL RotateImageFile(const char* source, const char* target, int turns)
{
    if (!source || !target)
        return FALSE;
    // An Exif JPEG turns without losing a pixel: only its Orientation tag
    // changes. A target of another format gets its own encoding.
    if (IsExifJpeg(source) && TImageGenerator::GetTypeByExtension(target) == DUZO_IMAGE_JPEG) {
        lum::ReplacementFile turned(target);
        const int orientation = TExifFile::TurnedOrientation(TExifFile(source).GetOrientation(), turns);
        if (turned.CopyFrom(source) && TExifFile::SetOrientation(turned.Descriptor(), orientation) && turned.Commit())
            return TRUE;
    }
    std::unique_ptr<TImage> image = Decode(source);
    if (!image)
        return FALSE;
    // A file cut short decodes grey below its break: turned and written over
    // itself, that grey would become the photo.
    std::error_code sameError;
    const bool overSource = std::string(source) == target || std::filesystem::equivalent(source, target, sameError);
    if (overSource && image->FindInt32("cut_short", 0) != 0) {
        SetLastError(ERROR_FILE_CORRUPT);
        return FALSE;
    }
    for (int i = 0; i < ((turns % 4) + 4) % 4; ++i)
        if (!TEffectImage::RotateLeft90(image.get()))
            return FALSE;
    return WriteImageFile(*image, target);
}

} // namespace importui
