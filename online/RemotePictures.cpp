/*
 * Makes a small 24-bit thumbnail of a picture file that fits a given box. The decoded picture is
 * resized to twice the final size, blurred, shrunk by half and sharpened, so that the blur smooths
 * the detail before the shrink and the sharpening restores the edges. A step whose failure is
 * checked ends the work with a null result.
 */
#include "online/RemotePictures.h"

#include "duzo_effect.h"
#include "duzo_image.h"
#include "env/RatioFit.h"

#include <algorithm>

namespace {

// 3 x 3 sharpening (-1 around, 16 in the middle, divided by 8), edges
// replicated.
std::shared_ptr<TImage> Sharpen(const TImage& source)
{
    const LONG width = source.GetWidth(), height = source.GetHeight();
    auto result = std::make_shared<TImage>();
    if (!result->Create(width, height, 24))
        return nullptr;
    for (LONG y = 0; y < height; ++y) {
        const BYTE* rows[3] = { source.GetLine(std::max<LONG>(0, y - 1)), source.GetLine(y),
                                source.GetLine(std::min<LONG>(height - 1, y + 1)) };
        BYTE* out = result->GetLine(y);
        for (LONG x = 0; x < width; ++x) {
            const LONG xs[3] = { std::max<LONG>(0, x - 1), x, std::min<LONG>(width - 1, x + 1) };
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int j = 0; j < 3; ++j) {
                    for (int i = 0; i < 3; ++i)
                        sum += rows[j][xs[i] * 3 + c] * (i == 1 && j == 1 ? 16 : -1);
                }
                // The weights add up to 8, so flat areas keep their value. A 200 among 100s gives
                // (3200 - 800) / 8 = 300, clamped to 255; a 50 among 200s gives -100, clamped to
                // 0.
                out[x * 3 + c] = static_cast<BYTE>(std::clamp(sum / 8, 0, 255));
            }
        }
    }
    return result;
}

} // namespace

std::shared_ptr<const TImage> MakeRemoteThumbnail(const char* path, int boxWidth, int boxHeight)
{
    std::unique_ptr<TImage> decoded(TImageGenerator::CreateInstance(path, 0xFFFF));
    if (!decoded || decoded->Open(path, DUZO_OPEN_PATH, -1, 0) < 0)
        return nullptr;
    // The full image is decoded only when no preview can be had.
    if (decoded->GetPreview(boxWidth, boxHeight) < 0 && decoded->GetImage(0) < 0) {
        decoded->Close();
        return nullptr;
    }
    decoded->Close();
    if (!decoded->IsValid())
        return nullptr;
    int w = 0, h = 0;
    if (!FitSize(decoded->GetWidth(), decoded->GetHeight(), boxWidth, boxHeight, &w, &h) || w < 1 || h < 1)
        return nullptr;
    // Sharpen steps three bytes per pixel, so the work is done at 24 bits from here on.
    TEffectImage::ConvertDepth(decoded.get(), 24);
    TImage doubled;
    if (!doubled.Create(w * 2, h * 2, 24) || !TEffectImage::Resize(&doubled, decoded.get()))
        return nullptr;
    TEffectImage::Blur3x3(&doubled);
    TImage halved;
    if (!halved.Create(w, h, 24) || !TIplImage::Shrink(&doubled, &halved, TIplImage::kSuper))
        return nullptr;
    return Sharpen(halved);
}
