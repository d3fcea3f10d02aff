// What a window shows, written as a PNG for a person to look at.
#pragma once

#include "duzo_image.h"
#include "user_harness.h"

#include <string>

namespace shelltest {

// FALSE when there are no pixels or the file cannot be written.
inline bool SavePixels(const lum::user::WindowPixels& pixels, const std::string& path)
{
    TImagePNG image;
    if (pixels.pixels.empty() || !image.Create(pixels.width, pixels.height, DUZO_PF_24BIT))
        return false;
    for (int y = 0; y < pixels.height; ++y) {
        BYTE* line = image.GetLine(y);
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint32_t p = pixels.At(x, y);
            line[x * 3] = static_cast<BYTE>(p);
            line[x * 3 + 1] = static_cast<BYTE>(p >> 8);
            line[x * 3 + 2] = static_cast<BYTE>(p >> 16);
        }
    }
    return image.SetImage(&image, path.c_str()) >= 0;
}

// What a window shows; FALSE when it shows nothing.
inline bool SaveWindowShot(HWND window, const std::string& path)
{
    return SavePixels(lum::user::GrabWindowPixels(window), path);
}

} // namespace shelltest
