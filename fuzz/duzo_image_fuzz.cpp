// Fuzzes the imaging library the way the program opens a picture, with the
// program's own limits: the format is sniffed, then the size, a reduced decode
// and the whole picture are asked for. A small input that makes a decoder
// allocate beyond the fuzzer's memory limit is a finding.
#include "duzo.h"

#include <cstdint>
#include <vector>

std::vector<std::vector<uint8_t>> LumFuzzSeeds()
{
    TImage picture;
    picture.Create(23, 17, DUZO_PF_24BIT);
    for (DWORD i = 0; i < picture.GetSize(); ++i)
        picture.GetBits()[i] = BYTE(i * 37 + (i >> 5));
    TImage indexed(picture);
    TEffectImage::ConvertDepth(&indexed, 8);
    TImageJPEG jpeg(75);
    TImagePNG png;
    TImageBMP bmp;
    TImageGIF gif;
    TImageTIFF tiff;
    std::vector<std::vector<uint8_t>> seeds;
    for (const TImage* codec : std::initializer_list<const TImage*> { &jpeg, &png, &bmp, &gif, &tiff }) {
        std::vector<BYTE> bytes;
        if (codec->Encode(codec == &gif ? indexed : picture, bytes))
            seeds.emplace_back(bytes.begin(), bytes.end());
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TImage image;
    if (size == 0 || image.Open(data, DUZO_OPEN_MEMORY, LONGLONG(size), 0) < 0)
        return 0;
    LONG width = 0, height = 0;
    image.GetDimension(width, height);
    image.GetPreview(128, 128);
    if (image.GetImage(0) >= 0 && image.IsValid()) {
        // A decoded picture must be whole: touch every row.
        volatile BYTE sink = 0;
        for (LONG y = 0; y < image.GetHeight(); ++y)
            sink = sink ^ image.GetLine(y)[image.GetWidthBytes() - 1];
    }
    return 0;
}
