// Helpers of the image adjustment tests: temporary folders of plug-ins,
// small pictures, and the machine hive that points the program's filter host
// at the built filters.
#pragma once

#include "duzo_image.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lum::adjust::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::string String() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// Copies the named test plug-ins ("IFTestA.so", "FResource.so", ...) into
// `folder`.
void CopyTestPlugIns(const TempFolder& folder, const std::vector<std::string>& names);

// A 24-bit picture filled with one colour (blue, green, red).
TImage SolidImage(int width, int height, uint8_t blue, uint8_t green, uint8_t red);
// A 24-bit picture of pseudo-random pixels (the same for the same seed).
TImage NoiseImage(int width, int height, uint32_t seed);
// A 24-bit photo of skin colour with a red pupil of radius 20 around (cx, cy).
TImage RedEyePhoto(int width, int height, int cx, int cy);
// Pixel x, y counted from the top-left: B, G, R.
const uint8_t* PixelAt(const TImage& image, int x, int y);
uint8_t* PixelAt(TImage& image, int x, int y);
void SetPixel(TImage& image, int x, int y, uint8_t blue, uint8_t green, uint8_t red);
// Same size and the same visible pixels (row padding not compared).
bool SamePixels(const TImage& a, const TImage& b);

} // namespace lum::adjust::test
