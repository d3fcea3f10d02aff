// The name library of the host's tests: two filters share position 3, one
// has 0 and one 300.
#include "adjust/filters/FilterKit.h"

#include <cstdio>

using lum::filters::Code;

extern "C" __attribute__((visibility("default"))) int32_t GetFilterName(uint32_t code, char* buffer,
                                                                        int32_t bufferSize)
{
    int32_t position = 0;
    if (code == Code("POS3") || code == Code("PS3B"))
        position = 3;
    else if (code == Code("P300"))
        position = 300;
    else if (code == Code("POS1"))
        position = 1;
    else if (code == Code("NONE"))
        position = 7;
    char code4[5] = {};
    std::memcpy(code4, &code, 4);
    if (buffer && bufferSize > 0)
        std::snprintf(buffer, static_cast<size_t>(bufferSize), "Name of %s", code4);
    return position;
}
