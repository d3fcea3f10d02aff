// A filter object made by a plug-in, seen through the plug-in interface's
// function table. The host owns it; the object is freed through the plug-in.
#pragma once

#include "adjust/FilterPlugInAbi.h"

#include <cstdint>

namespace lum::adjust {

// The four characters of a filter code as the 32-bit integer the plug-ins use.
constexpr uint32_t MakeFilterCode(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<unsigned char>(text[0]))
        | static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 8
        | static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 16
        | static_cast<uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

// The first four characters of a text as a code (the text must hold them).
uint32_t FilterCodeOf(const char* text);

class ImageFilter {
public:
    // Takes ownership of a filter whose table IsUsable accepts.
    explicit ImageFilter(LumFilter* object) : m_object(object) { }
    ~ImageFilter();
    ImageFilter(const ImageFilter&) = delete;
    ImageFilter& operator=(const ImageFilter&) = delete;

    // True for a table of this host's interface version with every function.
    static bool IsUsable(const LumFilter* object);

    uint32_t GetId() const;
    // Pixels as the plug-in interface describes them; nonzero on success.
    int Apply(int32_t width, int32_t height, const uint8_t* source, uint8_t* destination, int32_t scale);
    // The filter's default command text, owned by the filter (may be null).
    const char* GetDefaultCommand() const;
    // Just past the entry at `entry`, or null when the entry is malformed.
    const char* ParseParams(const char* entry);

private:
    LumFilter* m_object { nullptr };
};

} // namespace lum::adjust
