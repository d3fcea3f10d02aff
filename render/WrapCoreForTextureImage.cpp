/*
 * Makes the pictures of textures at two sizes from one routine. CreateThumbnail calls MakePicture
 * with m_box, MakeSecondImage with the cell size, and each passes the result on to the base class.
 * MakePicture decodes the file, fits it to the box and either blends it over a plain ground or
 * converts it to 24 bits. It is static and touches no item state.
 */
#include "render/WrapCoreForTextureImage.h"

#include "render/ItemPictures.h"

#include "duzo_effect.h"
#include "duzo_image.h"
#include "env/PathFunctions.h"

#include <cstring>

WrapCoreForTextureImage::WrapCoreForTextureImage(const char* path, HWND owner, DataCacheManager* manager,
                                                 BOOL diskCache)
    : WrapCore(path, owner, manager)
{
    SetDiskCacheFlag(diskCache);
}

// Sizes that are not positive are ignored. m_box is read without a lock, so this has to be called
// before other threads can see the item.
void WrapCoreForTextureImage::SetThumbnailBox(int width, int height)
{
    if (width > 0 && height > 0)
        m_box = { width, height };
}

std::shared_ptr<const TImage> WrapCoreForTextureImage::MakePicture(const char* path, int boxWidth, int boxHeight)
{
    std::unique_ptr<TImage> decoded = ItemPictures::Decode(path, boxWidth, boxHeight);
    SIZE fitted {};
    if (!decoded || !ItemPictures::FitInto(*decoded, boxWidth, boxHeight, &fitted))
        return nullptr;
    auto picture = std::make_shared<TImage>();
    // Only a 32-bit PNG takes the blending path; a 32-bit picture of another type is converted
    // like the rest.
    if (decoded->GetBitCount() == 32 && decoded->GetImageType() == DUZO_IMAGE_PNG) {
        // Resized while still 32-bit, so that its alpha is there for the blend at the final size.
        TImage scaled;
        const std::string base = GetFileBaseName(path);
        const BYTE grey = base == "aalightA" || base == "aalightB" ? kLightTextureGrey : 0xFF;
        if (!scaled.Create(fitted.cx, fitted.cy, 32) || !TEffectImage::Resize(&scaled, decoded.get())
            || !picture->Create(fitted.cx, fitted.cy, 24))
            return nullptr;
        // One value for every byte gives equal blue, green and red, hence a neutral grey or white.
        std::memset(picture->GetBits(), grey, picture->GetSize());
        if (!TAlphaBlend::BltAlpha(picture.get(), 0, 0, fitted.cx, fitted.cy, &scaled, 0, 0))
            return nullptr;
    } else {
        decoded = ItemPictures::To24Bits(std::move(decoded), fitted);
        if (!decoded || !picture->Create(fitted.cx, fitted.cy, 24) || !TEffectImage::Resize(picture.get(), decoded.get()))
            return nullptr;
    }
    picture->SetNoHandleMode(1);
    return picture;
}

BOOL WrapCoreForTextureImage::CreateThumbnail()
{
    if (!BeginCreate())
        return FALSE;
    std::shared_ptr<const TImage> thumbnail = MakePicture(GetPath(), m_box.cx, m_box.cy);
    if (!thumbnail)
        return FALSE;
    SetThumbnail(std::move(thumbnail));
    return TRUE;
}

void WrapCoreForTextureImage::MakeSecondImage()
{
    const SIZE cell = GetSecondImageSize();
    // A height of 0 means there is no second size to draw, so nothing is decoded or delivered.
    if (cell.cy != 0)
        DeliverSecondImage(MakePicture(GetPath(), cell.cx, cell.cy));
}

TImage* WrapCoreForTextureImage::GetFullImage(ItemProgressProc, void*) { return ItemPictures::DecodeWhole(GetPath()); }
