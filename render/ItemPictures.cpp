/*
 * Turns a source file, or just its first bytes, into a 24-bit picture of the size that fits a box.
 * MakeFitted and MakeFittedFromEmbedded differ in where the pixels come from and share Fitted,
 * which works out the size, converts and resizes. A step that fails answers null and the next
 * passes it on, so callers test only the end result. The picture has a single owner on the way and
 * is shared as const once finished.
 */
#include "render/ItemPictures.h"

#include "duzo_effect.h"
#include "duzo_image.h"
#include "duzo_preview.h"
#include "env/RatioFit.h"
#include "gdi.h"

namespace ItemPictures {

std::unique_ptr<TImage> Decode(const char* path, int boxWidth, int boxHeight)
{
    if (!path)
        return nullptr;
    std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(path, 0xFFFF));
    if (!picture)
        return nullptr;
    picture->SetNoHandleMode(1);
    // A camera's photo embeds a thumbnail in its first bytes: when it serves
    // the box, it saves reading the whole file and a reduced decode (a
    // fraction of a millisecond against some 50 for a 12-megapixel photo).
    if (DecodeEmbeddedPreview(path, boxWidth, boxHeight, picture.get()))
        return picture;
    if (picture->Open(path, DUZO_OPEN_PATH, -1, 0) < 0)
        return nullptr;
    // A negative answer means no reduced decode, so the whole picture is read instead. Whether
    // that worked is left to IsValid below.
    if (picture->GetPreview(boxWidth, boxHeight) < 0)
        picture->GetImage(0);
    picture->Close();
    if (!picture->IsValid())
        return nullptr;
    return picture;
}

TImage* DecodeWhole(const char* path)
{
    if (!path)
        return nullptr;
    std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(path, 0xFFFF));
    if (!picture || picture->Open(path, DUZO_OPEN_PATH, -1, 0) < 0)
        return nullptr;
    picture->GetImage(0);
    picture->Close();
    // release hands the picture to the caller; on failure the smart pointer frees it.
    return picture->IsValid() ? picture.release() : nullptr;
}

BOOL FitInto(const TImage& picture, int boxWidth, int boxHeight, SIZE* fitted)
{
    int width = 0, height = 0;
    // On FALSE the caller's size stays untouched. Sides of zero are refused too, since no picture
    // could be made of them.
    if (!picture.IsValid() || boxWidth <= 0 || boxHeight <= 0
        || !FitSize(picture.GetWidth(), picture.GetHeight(), boxWidth, boxHeight, &width, &height) || width <= 0
        || height <= 0)
        return FALSE;
    *fitted = { width, height };
    return TRUE;
}

std::unique_ptr<TImage> To24Bits(std::unique_ptr<TImage> picture, SIZE fitted)
{
    // A null picture passes through as null.
    if (!picture || picture->GetBitCount() == 24)
        return picture;
    auto stretched = std::make_unique<TImage>();
    // For a fitted size of 160 by 120 this is 320 by 240, which leaves the smooth resize detail to
    // average after the plain stretch.
    if (!stretched->Create(fitted.cx * 2, fitted.cy * 2, 24))
        return nullptr;
    HDC dc = stretched->GetDC();
    const BOOL drawn = dc && picture->Stretch(dc, 0, 0, fitted.cx * 2, fitted.cy * 2, SRCCOPY);
    // Released whether or not the stretch worked, and before the picture is passed on.
    stretched->ReleaseDC();
    return drawn ? std::move(stretched) : nullptr;
}

namespace {

std::shared_ptr<const TImage> Fitted(std::unique_ptr<TImage> picture, int boxWidth, int boxHeight)
{
    SIZE fitted {};
    if (!picture || !FitInto(*picture, boxWidth, boxHeight, &fitted))
        return nullptr;
    // The size was taken from the original first, because this step may replace the picture with
    // one twice the fitted size. Resize brings either to the same result.
    picture = To24Bits(std::move(picture), fitted);
    if (!picture || !TEffectImage::Resize(picture.get(), fitted.cx, fitted.cy))
        return nullptr;
    picture->SetNoHandleMode(1);
    return std::shared_ptr<const TImage>(std::move(picture));
}

} // namespace

std::shared_ptr<const TImage> MakeFitted(const char* path, int boxWidth, int boxHeight)
{
    return Fitted(Decode(path, boxWidth, boxHeight), boxWidth, boxHeight);
}

std::shared_ptr<const TImage> MakeFittedFromEmbedded(const char* path, const std::string& head, int boxWidth,
                                                     int boxHeight)
{
    std::unique_ptr<TImage> picture(
        TImageGenerator::CreateInstance(reinterpret_cast<const BYTE*>(head.data()), head.size(), 0xFFFF));
    if (!path || !picture)
        return nullptr;
    // A picture created from memory has no name of its own. The path only supplies one; the pixels
    // come from the given bytes.
    picture->SetFileName(path);
    picture->SetNoHandleMode(1);
    // There is no fall back to a full decode here: null leaves that to the caller.
    if (!DecodeEmbeddedPreview(head.data(), head.size(), boxWidth, boxHeight, picture.get()))
        return nullptr;
    return Fitted(std::move(picture), boxWidth, boxHeight);
}

} // namespace ItemPictures
