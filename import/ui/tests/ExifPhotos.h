// Small camera photos for the wizard's tests: JPEGs of a chosen size whose
// Exif block holds a shooting time and, if asked, a thumbnail of its own (the
// preview a camera hands out).
#pragma once

#include "duzo.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace wiztest {

inline std::vector<BYTE> PlainJpeg(int width, int height, int level)
{
    TImage picture;
    picture.Create(width, height, DUZO_PF_24BIT);
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = picture.GetLine(y);
        for (int x = 0; x < width * 3; ++x)
            row[x] = static_cast<BYTE>(x < width / 2 * 3 ? level : 255 - level);
    }
    TImageJPEG writer(90);
    TStreamMemory stream;
    picture.SetImage(&writer, &stream, 1);
    return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// A width x height JPEG (left half `level`, right half its opposite) with the
// time ("YYYY:MM:DD hh:mm:ss") as its date, original and digitized times.
inline std::vector<BYTE> ExifPhoto(int width, int height, int level, const std::string& time, bool withThumbnail)
{
    const std::vector<BYTE> thumbnail = withThumbnail ? PlainJpeg(16, 12, level) : std::vector<BYTE> {};
    std::vector<BYTE> tiff = { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    auto u16 = [&](uint32_t v) { tiff.push_back(BYTE(v)); tiff.push_back(BYTE(v >> 8)); };
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) tiff.push_back(BYTE(v >> (8 * i))); };
    auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) { u16(tag); u16(type); u32(count); u32(value); };
    constexpr uint32_t kExif = 38, kIfd1 = 68, kData = 110;
    // IFD0: the date and the Exif block; then the thumbnail's IFD.
    u16(2);
    entry(0x0132, 2, 20, kData);
    entry(0x8769, 4, 1, kExif);
    u32(withThumbnail ? kIfd1 : 0);
    u16(2);
    entry(0x9003, 2, 20, kData + 20);
    entry(0x9004, 2, 20, kData + 40);
    u32(0);
    u16(3);
    entry(0x0103, 3, 1, 6);
    entry(0x0201, 4, 1, kData + 60);
    entry(0x0202, 4, 1, static_cast<uint32_t>(thumbnail.size()));
    u32(0);
    for (int i = 0; i < 3; ++i) {
        std::string text = time;
        text.resize(20, '\0');
        tiff.insert(tiff.end(), text.begin(), text.end());
    }
    tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());

    std::vector<BYTE> segment = { 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    const size_t length = segment.size() - 2;
    segment[2] = BYTE(length >> 8);
    segment[3] = BYTE(length);
    std::vector<BYTE> jpeg = PlainJpeg(width, height, level);
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

inline void WriteExifPhoto(const std::string& path, int width, int height, int level, const std::string& time,
                           bool withThumbnail = false)
{
    const std::vector<BYTE> bytes = ExifPhoto(width, height, level, time, withThumbnail);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace wiztest
