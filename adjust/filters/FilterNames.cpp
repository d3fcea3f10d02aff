// The name library: the display name and position of each filter the program
// offers, and the name of the effect picker's "no effect" entry.
#include "adjust/filters/FilterKit.h"

namespace {

using lum::filters::Code;

struct Name {
    uint32_t code;
    const char* text;
    int32_t position;
};

constexpr Name kNames[] = {
    { Code("YBAL"), "Brightness and Contrast", 1 },
    { Code("GMMA"), "Gamma", 2 },
    { Code("HLS "), "Hue, Saturation and Lightness", 3 },
    { Code("SHRP"), "Sharpness", 4 },
    { Code("REDE"), "Red-Eye Correction", 5 },
    { Code("AUTO"), "Automatic Correction", 6 },
    { Code("NONE"), "No Effect", 0 },
};

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t GetFilterName(uint32_t code, char* buffer,
                                                                        int32_t bufferSize)
{
    const char* text = "Unknown Filter";
    int32_t position = 0;
    for (const Name& name : kNames)
        if (name.code == code) {
            text = name.text;
            position = name.position;
        }
    if (buffer && bufferSize > 0) {
        const size_t n = std::min(std::strlen(text), static_cast<size_t>(bufferSize) - 1);
        std::memcpy(buffer, text, n);
        buffer[n] = 0;
    }
    return position;
}
