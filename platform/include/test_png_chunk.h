// For tests that write PNG chunks of their own (an Exif chunk, a chunk a
// reader must carry, a header that lies about the size): the checksum every
// chunk ends with, which a PNG reader checks before it looks at the chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lum::test {

// The CRC-32 of a chunk's type and data (the bytes after its length).
inline uint32_t PngChunkCrc(const void* typeAndData, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(typeAndData);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline uint32_t PngChunkCrc(const std::string& typeAndData)
{
    return PngChunkCrc(typeAndData.data(), typeAndData.size());
}

} // namespace lum::test
