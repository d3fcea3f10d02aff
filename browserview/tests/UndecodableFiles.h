// Files a folder of photos may hold beside good ones that do not decode: an
// empty file, random bytes, a JPEG cut off where its picture data begins
// (nothing of the picture to show; one cut off further shows what it holds,
// the rest grey), a PNG whose header claims 60000 x 60000 pixels and a link
// to a file that is gone. Each keeps a photo's extension, so that it is
// listed as a photo.
#pragma once

#include "test_cut_photos.h"
#include "test_png_chunk.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace undecodable {

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string BigEndian(uint32_t value)
{
    return { static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
             static_cast<char>(value) };
}

inline std::string PngChunk(const std::string& type, const std::string& data)
{
    return BigEndian(static_cast<uint32_t>(data.size())) + type + data + BigEndian(lum::test::PngChunkCrc(type + data));
}

// The undecodable files written into `folder`, by full path, in name order;
// `goodJpeg` is a whole JPEG whose segments before its picture data make the
// cut-off one.
inline std::vector<std::string> Write(const std::string& folder, const std::string& goodJpeg)
{
    const std::string empty = folder + "/empty.jpg";
    WriteBytes(empty, "");

    const std::string random = folder + "/random.jpg";
    std::mt19937 numbers(5000);
    std::string noise(5000, '\0');
    for (char& c : noise)
        c = static_cast<char>(numbers() & 0xFF);
    WriteBytes(random, noise);

    const std::string truncated = folder + "/truncated.jpg";
    std::ifstream in(goodJpeg, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WriteBytes(truncated, whole.substr(0, lum::test::PictureDataStart(std::vector<BYTE>(whole.begin(), whole.end()))));

    const std::string huge = folder + "/huge.png";
    std::string header = BigEndian(60000) + BigEndian(60000);
    header += std::string { 8, 2, 0, 0, 0 }; // 8 bits, RGB, deflate, no filter, no interlace
    WriteBytes(huge, std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", std::string(16, '\0'))
                         + PngChunk("IEND", ""));

    const std::string link = folder + "/link.jpg";
    std::error_code failed;
    std::filesystem::create_symlink(folder + "/gone.jpg", link, failed);
    return { empty, huge, link, random, truncated };
}

} // namespace undecodable
