// What a window shows, written as a PNG for a person to look at.
#pragma once

#include "duzo_image.h"
#include "user_harness.h"

#include <string>

namespace shelltest {

// FALSE when the window shows nothing or the file cannot be written.
inline bool SaveWindowShot(HWND window, const std::string& path)
{
    const lum::user::WindowPixels pixels = lum::user::GrabWindowPixels(window);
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

} // namespace shelltest
