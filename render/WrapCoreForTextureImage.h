// A texture picture of the decoration editor and the print grids. A PNG with
// transparency is shown over grey 192 for the two light textures "aalightA"
// and "aalightB" (which would vanish on white) and over white otherwise.
#pragma once

#include "render/WrapCore.h"

class WrapCoreForTextureImage : public WrapCore {
public:
    static constexpr int kThumbnailBox = 72;
    static constexpr BYTE kLightTextureGrey = 192;

    WrapCoreForTextureImage(const char* path, HWND owner, DataCacheManager* manager, BOOL diskCache);

    int GetItemType() const override { return ItemType::Image; }
    BOOL CreateThumbnail() override;
    // At the cell size of SetCellSize; tells the owner window only.
    void MakeSecondImage() override;
    TImage* GetFullImage(ItemProgressProc progress = nullptr, void* context = nullptr) override;

    void SetThumbnailBox(int width, int height);

    // The texture's picture for a box: fitted, on its background, 24 bits.
    static std::shared_ptr<const TImage> MakePicture(const char* path, int boxWidth, int boxHeight);

private:
    SIZE m_box { kThumbnailBox, kThumbnailBox }; // set before the item is shared
};
