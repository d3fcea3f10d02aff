// Small real JPEG files for the import's tests: the library enters only images.
#pragma once

#include "duzo_image.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Writes an 8x8 JPEG of one grey level (so files differ) at the path.
inline void WriteTestJpeg(const std::string& path, int level = 128)
{
    TImage picture;
    picture.Create(8, 8, 24);
    for (LONG y = 0; y < 8; ++y) {
        BYTE* row = picture.GetLine(y);
        for (int x = 0; x < 8 * 3; ++x)
            row[x] = static_cast<BYTE>(level);
    }
    std::vector<BYTE> bytes;
    TImageJPEG().Encode(picture, bytes);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
