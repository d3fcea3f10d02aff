// Fuzzes the reader of thumbnail cache files, which sit on memory cards and
// shares: every input is parsed as a whole cache file with the program's own
// limits.
#include "render/ThumbnailCacheFile.h"

#include "duzo.h"

#include <cstdint>
#include <vector>

std::vector<std::vector<uint8_t>> LumFuzzSeeds()
{
    TImage picture;
    picture.Create(72, 54, DUZO_PF_24BIT);
    for (DWORD i = 0; i < picture.GetSize(); ++i)
        picture.GetBits()[i] = BYTE(i * 7 + (i >> 7));
    std::vector<std::vector<uint8_t>> seeds;
    for (FILETIME date : { FILETIME {}, FILETIME { 0x89ABCDEF, 0x01C34E5A } }) {
        std::vector<BYTE> bytes;
        if (ThumbnailCacheFile::Compose(picture, date, bytes))
            seeds.emplace_back(bytes.begin(), bytes.end());
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TImage thumbnail;
    FILETIME date {};
    if (ThumbnailCacheFile::Parse(data, size, thumbnail, date)) {
        volatile BYTE sink = 0;
        for (LONG y = 0; y < thumbnail.GetHeight(); ++y)
            sink = sink ^ thumbnail.GetLine(y)[thumbnail.GetWidthBytes() - 1];
    }
    return 0;
}
