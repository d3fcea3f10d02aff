// For tests of photos cut off in their picture data, as a memory card pulled
// out during a copy leaves them: a camera-like JPEG (light across the frame,
// sensor noise, so that its coded data spreads over the rows as a camera's
// does), optionally with a 160 x 120 Exif thumbnail letterboxed as cameras
// write it for a 3:2 photo; the file cut at a share of its picture data, or
// where that data begins; and how a decode of it compares with the whole one.
#pragma once

#include "duzo_image.h"
#include "test_oriented_photos.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace lum::test {

// The picture of a camera-like photo: a slow wave of light, a coarse pattern
// and noise of up to +-12 levels; the same for the same seed.
inline TImage CameraLikePicture(LONG width, LONG height, uint32_t seed)
{
    TImage picture;
    picture.Create(width, height, DUZO_PF_24BIT);
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = picture.GetLine(y);
        for (LONG x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int((seed >> 24) % 25) - 12;
                const int light = 60 + int((x * 97 / width + y * 131 / height + c * 40) % 140);
                const int pattern = ((x / 37 + y / 23) % 3) * 12;
                row[x * 3 + c] = BYTE(std::clamp(light + pattern + noise, 0, 255));
            }
    }
    return picture;
}

// The photo as a camera writes it (quality 92); with a 160 x 120 Exif
// thumbnail when `thumbnail`, the picture fitted across its width between
// black bars (letterboxed, for a photo wider than 4:3).
inline std::vector<BYTE> CameraLikeJpeg(LONG width, LONG height, uint32_t seed, bool thumbnail)
{
    const TImage picture = CameraLikePicture(width, height, seed);
    std::vector<BYTE> jpeg;
    TImageJPEG(92).Encode(picture, jpeg);
    if (!thumbnail)
        return jpeg;
    const LONG content = std::min<LONG>(120, std::max<LONG>(1, 160 * height / width));
    const LONG top = (120 - content) / 2;
    TImage small;
    small.Create(160, 120, DUZO_PF_24BIT);
    for (LONG y = 0; y < content; ++y)
        for (LONG x = 0; x < 160; ++x) {
            const BYTE* from = picture.GetLine(y * height / content) + (x * width / 160) * 3;
            std::copy(from, from + 3, small.GetLine(top + y) + x * 3);
        }
    std::vector<BYTE> embedded;
    TImageJPEG(75).Encode(small, embedded);
    return WithEmbeddedThumbnail(std::move(jpeg), embedded, 1);
}

// Where the coded data of the first scan begins: after its SOS segment. 0
// when there is none.
inline size_t PictureDataStart(const std::vector<BYTE>& jpeg)
{
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const size_t length = (size_t(jpeg[at + 2]) << 8) | jpeg[at + 3];
        if (jpeg[at + 1] == 0xDA)
            return at + 2 + length;
        at += 2 + length;
    }
    return 0;
}

// The file cut `share` of the way through its picture data (0: where it
// begins, nothing of it kept).
inline std::vector<BYTE> CutJpeg(const std::vector<BYTE>& jpeg, double share)
{
    const size_t begin = PictureDataStart(jpeg);
    const size_t end = jpeg.size() - 2; // before the end marker
    const size_t at = begin + size_t(double(end - begin) * share);
    return std::vector<BYTE>(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(std::min(at, jpeg.size())));
}

// A decode of a cut photo against the decode of the whole one, both 24-bit
// and of one size: the rows from the top that are the whole one's (within a
// level or two: the decoder's rounding), and whether the rows below the row
// of blocks where they end are flat grey.
struct CutComparison {
    LONG sameRows { 0 };
    bool greyBelow { false };
};

inline CutComparison CompareCut(const TImage& whole, const TImage& cut, LONG blockRows = 16)
{
    CutComparison result;
    if (whole.GetWidth() != cut.GetWidth() || whole.GetHeight() != cut.GetHeight() || whole.GetBitCount() != 24
        || cut.GetBitCount() != 24)
        return result;
    const LONG width = whole.GetWidth(), height = whole.GetHeight();
    auto sameRow = [&](LONG y) {
        for (LONG i = 0; i < width * 3; ++i)
            if (std::abs(int(whole.GetLine(y)[i]) - int(cut.GetLine(y)[i])) > 2)
                return false;
        return true;
    };
    while (result.sameRows < height && sameRow(result.sameRows))
        ++result.sameRows;
    result.greyBelow = true;
    // The row of blocks cut across, and a row of blocks either side of it
    // that the smoothing of the halved colour may blend with it, are left out.
    for (LONG y = std::min(height, (result.sameRows / blockRows + 3) * blockRows); y < height; ++y)
        for (LONG i = 0; i < width * 3; ++i)
            if (std::abs(int(cut.GetLine(y)[i]) - 128) > 1)
                result.greyBelow = false;
    return result;
}

} // namespace lum::test
