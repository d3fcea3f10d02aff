// libFuzzer target for one decoder, chosen at build time with -DDUZO_FUZZ_FORMAT
// (DUZO_IMAGE_JPEG, _PNG, _BMP, _GIF or _TIFF). Built and run by
// scripts/fuzz-imaging; not part of the normal build.
//
// The input goes straight to that format's decoder (no sniffing). The pixel
// limit is lowered so that an allowed lie fits the sanitizer's memory limit,
// unless DUZO_FUZZ_REAL_LIMITS=1 asks for the program's own limits: then a
// small input that makes the decoder allocate beyond the memory limit is a
// finding. With DUZO_FUZZ_SEEDS=<folder> set, it writes a few valid files of
// its format there as a starting corpus and exits.
#include "duzo.h"
#include "duzo/Codecs.h"
#include "tests/duzo/ProgressiveScans.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

using namespace lum::duzo;

namespace {

bool Decode(Span bytes, TImage& out)
{
    LONG w = 0, h = 0;
    switch (DUZO_FUZZ_FORMAT) {
    case DUZO_IMAGE_JPEG: JpegSize(bytes, w, h); JpegDecode(bytes, 64, 64, out); return JpegDecode(bytes, 0, 0, out);
    case DUZO_IMAGE_PNG: PngSize(bytes, w, h); return PngDecode(bytes, out);
    case DUZO_IMAGE_BMP: BmpSize(bytes, w, h); return BmpDecode(bytes, out);
    case DUZO_IMAGE_GIF: GifSize(bytes, w, h); return GifDecode(bytes, out);
    case DUZO_IMAGE_TIFF: TiffSize(bytes, w, h); return TiffDecode(bytes, out);
    default: return false;
    }
}

// A progressive grey JPEG of a DC scan and one AC scan, that AC scan then
// repeated until there are `scans` (each copy with its table): progressive
// decoding, and its scan limit, start from these.
std::vector<BYTE> ProgressiveSeed(int scans)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr err {};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 40;
    info.image_height = 24;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    static const jpeg_scan_info kScript[2] = { { 1, { 0 }, 0, 0, 0, 0 }, { 1, { 0 }, 1, 63, 0, 0 } };
    info.scan_info = kScript;
    info.num_scans = 2;
    jpeg_start_compress(&info, TRUE);
    std::vector<BYTE> row(40);
    while (info.next_scanline < info.image_height) {
        for (size_t x = 0; x < row.size(); ++x)
            row[x] = BYTE(x * 6 + info.next_scanline * 9);
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<BYTE> bytes(buffer, buffer + size);
    std::free(buffer);
    return duzotest::WithAcScanRepeated(bytes, scans);
}

void WriteSeeds(const std::string& folder)
{
    if (DUZO_FUZZ_FORMAT == DUZO_IMAGE_JPEG)
        for (int scans : { 2, 12, 499, 502 }) {
            const std::vector<BYTE> seed = ProgressiveSeed(scans);
            std::ofstream(folder + "/progressive" + std::to_string(scans), std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
        }
    TImageJPEG jpeg(75);
    TImagePNG png;
    TImageBMP bmp;
    TImageGIF gif;
    TImageTIFF tiff;
    TImage* writer = TImageGenerator::CreateByType(DUZO_FUZZ_FORMAT);
    const int formats[] = { DUZO_PF_24BIT, DUZO_PF_32BIT, DUZO_PF_8BIT, DUZO_PF_4BIT, DUZO_PF_1BIT, DUZO_PF_GREY8 };
    int n = 0;
    for (int format : formats) {
        TImage picture;
        picture.Create(23, 17, format);
        BYTE* bits = picture.GetBits();
        for (DWORD i = 0; i < picture.GetSize(); ++i)
            bits[i] = BYTE(i * 37 + (i >> 5));
        TStreamMemory stream;
        if (picture.SetImage(writer, &stream, 1) < 0)
            continue;
        std::ofstream(folder + "/seed" + std::to_string(n++), std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.GetBuffer()), std::streamsize(stream.GetLength()));
    }
    delete writer;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* real = std::getenv("DUZO_FUZZ_REAL_LIMITS");
    if (!real || std::string(real) != "1")
        SetMaxPixels(16LL * 1000 * 1000);
    if (const char* seeds = std::getenv("DUZO_FUZZ_SEEDS")) {
        WriteSeeds(seeds);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TImage out;
    if (Decode(Span { data, size }, out) && out.IsValid()) {
        // A decoded picture must be whole: touch every row.
        volatile BYTE sink = 0;
        for (LONG y = 0; y < out.GetHeight(); ++y)
            sink = sink ^ out.GetLine(y)[out.GetWidthBytes() - 1];
    }
    return 0;
}
