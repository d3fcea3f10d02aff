// A stand-in for one printer maker's Exif-print library, built by the print
// tests: the print information is a fixed record, and the correction writes
// the complement of every byte, so that a test sees that it ran and on what.
#include <cstddef>
#include <cstring>

extern "C" {

__attribute__((visibility("default"))) int dmGetDiPSInfo(const char* path, void* information)
{
    if (!path || !*path)
        return -1;
    if (!information)
        return 16;
    std::memcpy(information, "DIPS", 4);
    return 0;
}

__attribute__((visibility("default"))) int dmGetExifPrintImage(
    const void* source, int width, int height, int reserved, const void* information, void* destination)
{
    if (reserved != 0 || !information || std::memcmp(information, "DIPS", 4) != 0 || width <= 0 || height <= 0)
        return 1;
    const size_t bytes = ((size_t(width) * 3 + 3) & ~size_t(3)) * size_t(height);
    const auto* in = static_cast<const unsigned char*>(source);
    auto* out = static_cast<unsigned char*>(destination);
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(255 - in[i]);
    return 0;
}

__attribute__((visibility("default"))) int dmGetEpmanVersion()
{
    return 0x100;
}
}
