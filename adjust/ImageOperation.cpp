/*
 * Carries out the recorded adjustments on the image an operation holds. The caller hands an image
 * over with SetImage, calls Do and fetches the outcome with TakeImage. The filter and the trim
 * build a second image and swap it in only once it is complete, so their failures leave the held
 * one as it was; the rotation works on the held image directly.
 */
#include "adjust/ImageOperation.h"

#include "adjust/FilterPlugInManager.h"
#include "duzo_effect.h"
#include "duzo_image.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace lum::adjust {

namespace {

constexpr int32_t kFullScale = 0x10000;

// Copies `count` pixels of `bits` bits each from pixel `from` of one row to
// pixel `to` of another, for the formats whose pixels share bytes.
void CopyPackedPixels(const BYTE* source, LONG from, BYTE* destination, LONG to, LONG count, int bits)
{
    const int perByte = 8 / bits;
    const BYTE mask = static_cast<BYTE>((1 << bits) - 1);
    for (LONG i = 0; i < count; ++i) {
        const LONG s = from + i;
        const LONG d = to + i;
        // The first pixel of a byte sits in its highest bits. For 1-bit pixels, s = 10 is the
        // third pixel of byte 1, so the shift is 8 - 1 * (2 + 1) = 5. This holds for sizes that
        // divide 8 evenly.
        const int sShift = 8 - bits * (static_cast<int>(s % perByte) + 1);
        const int dShift = 8 - bits * (static_cast<int>(d % perByte) + 1);
        const BYTE value = static_cast<BYTE>((source[s / perByte] >> sShift) & mask);
        BYTE& target = destination[d / perByte];
        // Clears only this pixel's bits before setting them, because its neighbours share the
        // byte.
        target = static_cast<BYTE>((target & ~(mask << dShift)) | (value << dShift));
    }
}

} // namespace

ImageOperation::~ImageOperation() = default;

void ImageOperation::SetImage(TImage* image) { m_image.reset(image); }

bool ImageOperationFilter::Do()
{
    if (!m_image)
        return false;
    const std::string fileName = m_image->GetFileName();
    FilterPlugInManager* host = GetFilterPlugInManager();
    ImageFilter* filter = host->FindFilter(m_code);
    // Parsing has to come before ApplyFilter, which gets the code and the images but no command:
    // the parameters can only reach it through the filter object.
    if (!filter || !filter->ParseParams(m_command.c_str()))
        return false;
    auto result = std::make_unique<TImage>(*m_image);
    if (!host->ApplyFilter(m_code, m_image.get(), result.get(), kFullScale))
        return false;
    result->SetFileName(fileName.c_str());
    m_image = std::move(result);
    return true;
}

bool ImageOperationTrim::Do()
{
    if (!m_image || !m_image->IsValid())
        return false;
    // In 64 bits: the corners are the caller's numbers and may be far apart; the
    // area is compared by division, since the product of two such sides overflows.
    const int64_t width = static_cast<int64_t>(m_right) - m_left;
    const int64_t height = static_cast<int64_t>(m_bottom) - m_top;
    if (width <= 0 || height <= 0 || width > TImage::kMaxPixels / height)
        return false;
    auto trimmed = std::make_unique<TImage>();
    if (!trimmed->Create(static_cast<LONG>(width), static_cast<LONG>(height), m_image->GetPixelFormat()))
        return false;
    if (const int count = m_image->GetPaletteCount())
        trimmed->SetPalette(m_image->GetPalette(), count);

    // The part of the area that lies on the image; the rest stays blank.
    const LONG sourceLeft = std::max<LONG>(m_left, 0);
    const LONG sourceRight = std::min<LONG>(m_right, m_image->GetWidth());
    const LONG sourceTop = std::max<LONG>(m_top, 0);
    const LONG sourceBottom = std::min<LONG>(m_bottom, m_image->GetHeight());
    const int bits = m_image->GetBitCount();
    if (sourceLeft < sourceRight && sourceTop < sourceBottom) {
        const LONG count = sourceRight - sourceLeft;
        const LONG to = sourceLeft - m_left;
        for (LONG y = sourceTop; y < sourceBottom; ++y) {
            const BYTE* from = m_image->GetLine(y);
            BYTE* into = trimmed->GetLine(y - m_top);
            // Whole-byte pixels are copied a row at a time; smaller ones may start in the middle
            // of a byte and need shifting.
            if (bits >= 8) {
                const int bytes = bits / 8;
                std::memcpy(into + static_cast<size_t>(to) * bytes, from + static_cast<size_t>(sourceLeft) * bytes,
                            static_cast<size_t>(count) * bytes);
            } else {
                CopyPackedPixels(from, sourceLeft, into, to, count, bits);
            }
        }
    }
    trimmed->SetFileName(m_image->GetFileName());
    m_image = std::move(trimmed);
    return true;
}

// The remainder keeps the sign of turns, so negative results are lifted by 4: -6 % 4 is -2, held
// as 2.
ImageOperationRotate::ImageOperationRotate(int32_t turns)
    : m_turns(turns % 4 < 0 ? turns % 4 + 4 : turns % 4)
{
}

bool ImageOperationRotate::Do()
{
    if (!m_image)
        return false;
    switch (m_turns) {
    case 1: return TEffectImage::RotateLeft90(m_image.get());
    case 2: return TEffectImage::RotateRight180(m_image.get());
    // Three quarter turns to the left equal one to the right.
    case 3: return TEffectImage::RotateRight90(m_image.get());
    default: return true;
    }
}

} // namespace lum::adjust
