// JPEG fixtures the library itself never writes: progressive and CMYK files.
#pragma once

#include "ProgressiveScans.h"
#include "TestPictures.h"

#include <cstdio>
#include <jpeglib.h>

namespace duzotest {

// Writes `picture` (24-bit) as a JPEG with libjpeg directly; `cmyk` stores the
// inverse of each channel with K = 255 (plain, not Adobe-inverted), so it reads
// back as the same colours.
inline std::vector<BYTE> WriteJpeg(const TImage& picture, bool progressive, bool cmyk, int quality = 95)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr err {};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(picture.GetWidth());
    info.image_height = JDIMENSION(picture.GetHeight());
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    if (cmyk)
        jpeg_set_colorspace(&info, JCS_CMYK);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    info.write_Adobe_marker = FALSE;
    jpeg_start_compress(&info, TRUE);
    std::vector<BYTE> row(size_t(picture.GetWidth()) * 4);
    while (info.next_scanline < info.image_height) {
        const BYTE* src = picture.GetLine(LONG(info.next_scanline));
        JSAMPROW out = const_cast<BYTE*>(src);
        if (cmyk) {
            for (LONG x = 0; x < picture.GetWidth(); ++x) {
                row[x * 4 + 0] = BYTE(255 - src[x * 3 + 2]);
                row[x * 4 + 1] = BYTE(255 - src[x * 3 + 1]);
                row[x * 4 + 2] = BYTE(255 - src[x * 3 + 0]);
                row[x * 4 + 3] = 0;
            }
            out = row.data();
        }
        jpeg_write_scanlines(&info, &out, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<BYTE> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// A progressive grey JPEG of `scans` scans (at least 2): a DC scan and one
// first scan of every AC coefficient, that AC scan then repeated
// (WithAcScanRepeated).
inline std::vector<BYTE> ProgressiveJpegWithScans(const TImage& picture, int scans)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr err {};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(picture.GetWidth());
    info.image_height = JDIMENSION(picture.GetHeight());
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    static const jpeg_scan_info kScript[2] = { { 1, { 0 }, 0, 0, 0, 0 }, { 1, { 0 }, 1, 63, 0, 0 } };
    info.scan_info = kScript;
    info.num_scans = 2;
    jpeg_start_compress(&info, TRUE);
    std::vector<BYTE> row(size_t(picture.GetWidth()));
    while (info.next_scanline < info.image_height) {
        const BYTE* src = picture.GetLine(LONG(info.next_scanline));
        for (LONG x = 0; x < picture.GetWidth(); ++x)
            row[size_t(x)] = BYTE((src[x * 3] + src[x * 3 + 1] + src[x * 3 + 2]) / 3);
        JSAMPROW out = row.data();
        jpeg_write_scanlines(&info, &out, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<BYTE> bytes(buffer, buffer + size);
    std::free(buffer);
    return WithAcScanRepeated(bytes, scans);
}

} // namespace duzotest
