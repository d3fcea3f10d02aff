// Small photo files made in the test: JPEGs with chosen Exif dates, and files
// that are not images.
#pragma once

#include "duzo.h"

#include <fstream>
#include <string>
#include <vector>

namespace phototest {

inline std::vector<BYTE> PlainJpeg()
{
    TImage picture;
    picture.Create(16, 16, DUZO_PF_24BIT);
    TImageJPEG writer(90);
    TStreamMemory stream;
    picture.SetImage(&writer, &stream, 1);
    return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// A JPEG whose Exif block holds the given dates ("YYYY:MM:DD hh:mm:ss"); an
// empty text leaves that tag out.
inline std::vector<BYTE> ExifJpeg(const std::string& dateTime, const std::string& original,
                                  const std::string& digitized)
{
    struct Tag {
        uint16_t id;
        std::string text;
    };
    std::vector<Tag> ifd0, exif;
    if (!dateTime.empty())
        ifd0.push_back({ 0x0132, dateTime });
    if (!original.empty())
        exif.push_back({ 0x9003, original });
    if (!digitized.empty())
        exif.push_back({ 0x9004, digitized });

    std::vector<BYTE> tiff = { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    auto u16 = [&](uint16_t v) { tiff.push_back(BYTE(v)); tiff.push_back(BYTE(v >> 8)); };
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) tiff.push_back(BYTE(v >> (8 * i))); };
    // One more than the given tags, because IFD0 also holds the pointer to the Exif block.
    const uint32_t ifd0Entries = uint32_t(ifd0.size() + 1);
    // Header 8, entry count 2, 12 for each entry and 4 for the next-directory offset. With
    // dateTime given there are 2 entries, so the Exif block starts at 8 + 2 + 24 + 4 = 38; with
    // one Exif tag the texts start at 38 + 2 + 12 + 4 = 56.
    const uint32_t exifOffset = 8 + 2 + 12 * ifd0Entries + 4;
    uint32_t data = exifOffset + 2 + 12 * uint32_t(exif.size()) + 4;
    std::vector<std::string> texts;
    // Gives each tag the next 20-byte slot and queues its text in the same order, so the texts
    // appended at the end land on the offsets stored here.
    auto entries = [&](const std::vector<Tag>& tags) {
        for (const Tag& tag : tags) {
            u16(tag.id);
            u16(2);
            u32(20);
            u32(data);
            data += 20;
            texts.push_back(tag.text);
        }
    };
    u16(uint16_t(ifd0Entries));
    entries(ifd0);
    u16(0x8769);
    u16(4);
    u32(1);
    u32(exifOffset);
    u32(0);
    u16(uint16_t(exif.size()));
    entries(exif);
    u32(0);
    for (std::string text : texts) {
        // The 19 characters of a date plus a closing zero make the 20 bytes each entry announces.
        text.resize(20, '\0');
        tiff.insert(tiff.end(), text.begin(), text.end());
    }

    std::vector<BYTE> segment = { 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The segment length counts its own two bytes but not the two marker bytes.
    const size_t length = segment.size() - 2;
    segment[2] = BYTE(length >> 8);
    segment[3] = BYTE(length);
    std::vector<BYTE> jpeg = PlainJpeg();
    // The segment goes right behind the two-byte start-of-image marker, which has to stay first.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

inline void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace phototest
