// A picture for the imaging benchmarks: soft gradients, a few hard edges and
// grain, something like a photo (grain keeps a JPEG of it as large as a
// camera's). The same for the same arguments.
#pragma once

#include "duzo_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

inline TImage MakeBenchPhoto(int width, int height, int grain, unsigned seed)
{
    TImage image;
    image.Create(width, height, 24);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* line = image.GetLine(y);
        for (int x = 0; x < width; ++x) {
            const int noise = static_cast<int>(random() % static_cast<unsigned>(2 * grain + 1)) - grain;
            const bool block = ((x / 250) + (y / 250)) % 3 == 0;
            const int r = 40 + x * 160 / width + (block ? 50 : 0) + noise;
            const int g = 60 + y * 140 / height + noise;
            const int b = 90 + static_cast<int>(60 * std::sin(x * 0.003 + y * 0.002)) + noise;
            line[x * 3] = static_cast<uint8_t>(std::clamp(b, 0, 255));
            line[x * 3 + 1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
            line[x * 3 + 2] = static_cast<uint8_t>(std::clamp(r, 0, 255));
        }
    }
    return image;
}
