// Small pictures and files made by the imaging tests themselves.
#pragma once

#include "duzo.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace duzotest {

// A 24-bit picture whose every pixel is a function of its position, so that any
// misplaced row, column or channel shows.
inline TImage Pattern(LONG width, LONG height, int format = DUZO_PF_24BIT)
{
    TImage image;
    image.Create(width, height, format);
    // Bytes per pixel, which selects the layout below: 1 for a single value, 3 for colour, 4 for
    // colour with a fourth varying byte.
    const int c = image.GetBitCount() / 8;
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = image.GetLine(y);
        for (LONG x = 0; x < width; ++x) {
            BYTE* p = row + x * c;
            if (c == 1) {
                p[0] = static_cast<BYTE>((x * 7 + y * 13) & 0xFF);
                continue;
            }
            // The casts keep the low eight bits, so values wrap in larger pictures. Pixel (2, 1)
            // gets 35, 32 and 33.
            p[0] = static_cast<BYTE>(x * 17 + y);
            p[1] = static_cast<BYTE>(y * 29 + 3);
            p[2] = static_cast<BYTE>((x ^ y) * 11);
            if (c == 4)
                p[3] = static_cast<BYTE>((x * 40 + y * 20) & 0xFF);
        }
    }
    return image;
}

// A smooth picture (gradients) that lossy codecs keep well.
inline TImage Smooth(LONG width, LONG height)
{
    TImage image;
    image.Create(width, height, DUZO_PF_24BIT);
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = image.GetLine(y);
        for (LONG x = 0; x < width; ++x) {
            row[x * 3] = static_cast<BYTE>(x * 255 / width);
            row[x * 3 + 1] = static_cast<BYTE>(y * 255 / height);
            // Stays within a byte while x - y is below 512; at 512 the sum is 256 and wraps to 0.
            row[x * 3 + 2] = static_cast<BYTE>(128 + (x - y) / 4);
        }
    }
    return image;
}

inline bool SamePixels(const TImage& a, const TImage& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitCount() != b.GetBitCount())
        return false;
    // Counts pixel bytes only, so padding at the end of a row cannot make equal pictures differ.
    const size_t bytes = size_t(a.GetWidth()) * a.GetBitCount() / 8;
    for (LONG y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetLine(y), b.GetLine(y), bytes) != 0)
            return false;
    return true;
}

// Peak signal-to-noise ratio in decibels over all channel bytes. Both pictures must be 24-bit and
// b at least as large as a, as nothing here checks it. Every byte off by 1 gives about 48.1;
// identical pictures give 99 in place of infinity.
inline double Psnr(const TImage& a, const TImage& b)
{
    double sum = 0;
    size_t n = 0;
    for (LONG y = 0; y < a.GetHeight(); ++y)
        for (LONG x = 0; x < a.GetWidth() * 3; ++x) {
            double d = double(a.GetLine(y)[x]) - b.GetLine(y)[x];
            sum += d * d;
            ++n;
        }
    double mse = sum / n;
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The writer's type and settings choose the format. A failure gives an empty vector, which Decode
// turns into an invalid picture.
inline std::vector<BYTE> Encode(const TImage& picture, const TImage& writer)
{
    TStreamMemory stream;
    if (const_cast<TImage&>(picture).SetImage(&writer, &stream, 1) < 0)
        return {};
    return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// Decodes bytes in full; an invalid picture when that fails.
inline TImage Decode(const std::vector<BYTE>& bytes)
{
    TImage image;
    if (bytes.empty() || image.Open(bytes.data(), DUZO_OPEN_MEMORY, LONGLONG(bytes.size()), 0) < 0 || image.GetImage(0) < 0)
        return TImage();
    image.Close();
    return image;
}

// A scratch folder removed with the object.
struct Folder {
    std::string path;
    Folder()
    {
        const char* base = std::getenv("TMPDIR");
        // mkdtemp replaces the six X characters in place, so it needs this writable string, which
        // then holds the real name.
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/duzo-test-XXXXXX";
        path = ::mkdtemp(tmpl.data()) ? tmpl : "";
    }
    ~Folder()
    {
        // An empty path means no folder was made, so nothing is removed. A copy of a Folder would
        // remove the same directory a second time.
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string File(const std::string& name) const { return path + "/" + name; }
};

inline void WriteFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are flushed before a
    // test opens the file. Write errors are not reported.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace duzotest
