// For tests of photos whose files store them turned or mirrored: a picture of
// four coloured quarters written as a JPEG whose Exif block says how it is to
// be shown (as cameras write portrait photos), or as a TIFF with its own
// Orientation tag, or as a PNG with an Exif chunk; the quarter each corner of
// the shown picture holds for each orientation, and a reader of the corners a
// window, a page or a picture shows.
#pragma once

#include "duzo_image.h"
#include "test_png_chunk.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace lum::test {

// The quarters as stored: red top left, green top right, blue bottom left,
// yellow bottom right.
enum class Quarter { Red, Green, Blue, Yellow, None };

inline COLORREF ColourOf(Quarter quarter)
{
    switch (quarter) {
    case Quarter::Red: return RGB(220, 40, 40);
    case Quarter::Green: return RGB(40, 190, 60);
    case Quarter::Blue: return RGB(40, 70, 220);
    case Quarter::Yellow: return RGB(235, 215, 40);
    default: return RGB(128, 128, 128);
    }
}

inline const char* NameOf(Quarter quarter)
{
    static const char* const kNames[] = { "red", "green", "blue", "yellow", "none" };
    return kNames[static_cast<int>(quarter)];
}

struct Corners {
    Quarter topLeft { Quarter::None }, topRight { Quarter::None }, bottomLeft { Quarter::None },
        bottomRight { Quarter::None };
    bool operator==(const Corners&) const = default;
    std::string Text() const
    {
        return std::string(NameOf(topLeft)) + " " + NameOf(topRight) + " / " + NameOf(bottomLeft) + " "
            + NameOf(bottomRight);
    }
    friend std::ostream& operator<<(std::ostream& out, const Corners& c) { return out << c.Text(); }
};

// What the corners of the photo show, standing as taken, for an Exif
// orientation (1 to 8; anything else is 1). Written out by hand from the
// orientations' meaning: 2 mirrored left to right, 3 half a turn, 4 mirrored
// top to bottom, 5 mirrored about the falling diagonal, 6 stored a quarter
// turn to the left (shown turned right), 7 mirrored about the rising
// diagonal, 8 stored a quarter turn to the right (shown turned left).
inline Corners ShownCorners(int orientation)
{
    using Q = Quarter;
    static const Corners kShown[9] = {
        { Q::Red, Q::Green, Q::Blue, Q::Yellow }, { Q::Red, Q::Green, Q::Blue, Q::Yellow },
        { Q::Green, Q::Red, Q::Yellow, Q::Blue }, { Q::Yellow, Q::Blue, Q::Green, Q::Red },
        { Q::Blue, Q::Yellow, Q::Red, Q::Green }, { Q::Red, Q::Blue, Q::Green, Q::Yellow },
        { Q::Blue, Q::Red, Q::Yellow, Q::Green }, { Q::Yellow, Q::Green, Q::Blue, Q::Red },
        { Q::Green, Q::Yellow, Q::Red, Q::Blue },
    };
    return kShown[orientation >= 1 && orientation <= 8 ? orientation : 0];
}

// The same corners after a quarter turn to the right.
inline Corners TurnedRight(const Corners& c) { return { c.bottomLeft, c.topLeft, c.bottomRight, c.topRight }; }

// Whether the photo, shown, stands taller than wide (stored wider than tall).
inline bool ShownUpright(int orientation) { return orientation >= 5 && orientation <= 8; }

// The quarter whose colour `colour` is near (each channel within 60), else None.
inline Quarter QuarterOf(COLORREF colour)
{
    for (Quarter q : { Quarter::Red, Quarter::Green, Quarter::Blue, Quarter::Yellow }) {
        const COLORREF c = ColourOf(q);
        if (std::abs(GetRValue(colour) - GetRValue(c)) < 60 && std::abs(GetGValue(colour) - GetGValue(c)) < 60
            && std::abs(GetBValue(colour) - GetBValue(c)) < 60)
            return q;
    }
    return Quarter::None;
}

// The colour of the stored picture at (x, y) from the top: the four quarters,
// or one grey when `quarters` is false.
inline COLORREF QuartersAt(LONG x, LONG y, LONG width, LONG height, bool quarters = true)
{
    const int index = (x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0);
    return quarters ? ColourOf(static_cast<Quarter>(index)) : RGB(128, 128, 128);
}

// Makes `picture` the four quarters, 24 bits, width x height as stored (or
// one grey when `quarters` is false).
inline void DrawQuarters(TImage& picture, LONG width, LONG height, bool quarters = true)
{
    picture.Create(width, height, DUZO_PF_24BIT);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            const COLORREF c = QuartersAt(x, y, width, height, quarters);
            BYTE* p = picture.GetLine(y) + x * 3;
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
}

// A JPEG of the four quarters, width x height as stored (or of one grey when
// `quarters` is false); quality 95.
inline std::vector<BYTE> QuartersJpeg(LONG width, LONG height, bool quarters = true)
{
    TImage picture;
    DrawQuarters(picture, width, height, quarters);
    std::vector<BYTE> jpeg;
    TImageJPEG(95).Encode(picture, jpeg);
    return jpeg;
}

// The JPEG with an Exif block put first that holds the orientation and, as a
// camera embeds it, `thumbnail` (a JPEG, under 64 KB).
inline std::vector<BYTE> WithEmbeddedThumbnail(std::vector<BYTE> jpeg, const std::vector<BYTE>& thumbnail,
                                               int orientation)
{
    auto le16 = [](std::vector<BYTE>& out, unsigned v) { out.insert(out.end(), { BYTE(v), BYTE(v >> 8) }); };
    auto le32 = [&](std::vector<BYTE>& out, size_t v) { le16(out, unsigned(v & 0xFFFF)), le16(out, unsigned(v >> 16)); };
    // A little-endian TIFF header; IFD0 at 8 of one entry (Orientation) and a
    // link to IFD1 at 26, which names the thumbnail (compression 6: JPEG) lying
    // after it, at 68.
    std::vector<BYTE> tiff { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    le16(tiff, 1);
    le16(tiff, 0x0112), le16(tiff, 3), le32(tiff, 1), le16(tiff, unsigned(orientation)), le16(tiff, 0);
    le32(tiff, 26);
    le16(tiff, 3);
    le16(tiff, 0x0103), le16(tiff, 3), le32(tiff, 1), le16(tiff, 6), le16(tiff, 0);
    le16(tiff, 0x0201), le16(tiff, 4), le32(tiff, 1), le32(tiff, 68);
    le16(tiff, 0x0202), le16(tiff, 4), le32(tiff, 1), le32(tiff, thumbnail.size());
    le32(tiff, 0);
    tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());
    std::vector<BYTE> app1 { 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0 };
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    app1[2] = BYTE((app1.size() - 2) >> 8);
    app1[3] = BYTE(app1.size() - 2);
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

// A photo of one grey, width x height as stored, whose Exif block holds the
// orientation and an embedded thumbnail of the four quarters, thumbWidth x
// thumbHeight as stored: whatever shows the quarters came from the
// thumbnail, whatever shows grey from the photo.
inline std::vector<BYTE> JpegWithEmbeddedThumbnail(int orientation, LONG width, LONG height, LONG thumbWidth,
                                                   LONG thumbHeight)
{
    return WithEmbeddedThumbnail(QuartersJpeg(width, height, false), QuartersJpeg(thumbWidth, thumbHeight),
                                 orientation);
}

// A thumbnail as a camera letterboxes a photo of another shape into it:
// width x height as stored, the four quarters within `content` (left, top,
// right, bottom) and every pixel outside it of the grey `bar` (0: black);
// quality 75, as cameras write thumbnails. The first `blackRows` rows are
// black, the picture's own top too when they reach into it.
inline std::vector<BYTE> LetterboxedQuartersJpeg(LONG width, LONG height, const RECT& content, BYTE bar = 0,
                                                 LONG blackRows = 0)
{
    TImage picture;
    picture.Create(width, height, DUZO_PF_24BIT);
    const LONG w = content.right - content.left, h = content.bottom - content.top;
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            const bool inside = x >= content.left && x < content.right && y >= content.top && y < content.bottom;
            const COLORREF c = y < blackRows ? RGB(0, 0, 0)
                : inside                     ? QuartersAt(x - content.left, y - content.top, w, h)
                                             : RGB(bar, bar, bar);
            BYTE* p = picture.GetLine(y) + x * 3;
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
    std::vector<BYTE> jpeg;
    TImageJPEG(75).Encode(picture, jpeg);
    return jpeg;
}

// A JPEG of the four quarters, width x height as stored, with an Exif block
// holding the orientation (0: a block without the tag); quality 95.
inline std::vector<BYTE> OrientedJpeg(int orientation, LONG width, LONG height)
{
    std::vector<BYTE> jpeg = QuartersJpeg(width, height);
    // APP1 "Exif", a little-endian TIFF header and IFD0 of one entry:
    // Orientation, a SHORT, or an empty IFD0 without it.
    std::vector<BYTE> app1 { 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0 };
    if (orientation) {
        app1.insert(app1.end(), { 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0 });
        app1.insert(app1.end(), { BYTE(orientation), 0, 0, 0 });
    } else {
        app1.insert(app1.end(), { 0, 0 });
    }
    app1.insert(app1.end(), { 0, 0, 0, 0 });
    app1[2] = BYTE((app1.size() - 2) >> 8);
    app1[3] = BYTE(app1.size() - 2);
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

// An uncompressed 8-bit RGB TIFF of the four quarters, width x height as
// stored, whose Orientation tag holds `orientation` (0: no tag). Its samples
// lie pixel by pixel, or, with `planes`, in a plane per colour (a layout the
// general reader takes).
inline std::vector<BYTE> OrientedTiff(int orientation, LONG width, LONG height, bool planes = false)
{
    std::vector<BYTE> out { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    auto le16 = [&](unsigned v) { out.insert(out.end(), { BYTE(v), BYTE(v >> 8) }); };
    auto le32 = [&](size_t v) { le16(unsigned(v & 0xFFFF)), le16(unsigned(v >> 16)); };
    const unsigned entries = orientation ? 11 : 10;
    const size_t strips = planes ? 3 : 1, plane = size_t(width) * size_t(height);
    // After the directory: the three bits per sample, the strips' offsets
    // and byte counts when there are three, then the samples.
    const size_t bitsAt = 8 + 2 + 12 * entries + 4, offsetsAt = bitsAt + 6, countsAt = offsetsAt + 4 * strips;
    const size_t samplesAt = planes ? countsAt + 4 * strips : bitsAt + 6;
    auto entry = [&](unsigned tag, unsigned type, size_t count, size_t value) {
        le16(tag), le16(type), le32(count);
        if (type == 3 && count == 1)
            le16(unsigned(value)), le16(0);
        else
            le32(value);
    };
    le16(entries);
    entry(256, 4, 1, size_t(width));
    entry(257, 4, 1, size_t(height));
    entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 4, strips, planes ? offsetsAt : samplesAt);
    if (orientation)
        entry(274, 3, 1, size_t(orientation));
    entry(277, 3, 1, 3);
    entry(278, 4, 1, size_t(height));
    entry(279, 4, strips, planes ? countsAt : 3 * plane);
    entry(284, 3, 1, planes ? 2 : 1);
    le32(0);
    le16(8), le16(8), le16(8);
    if (planes) {
        for (size_t i = 0; i < 3; ++i)
            le32(samplesAt + i * plane);
        for (size_t i = 0; i < 3; ++i)
            le32(plane);
    }
    auto sample = [&](LONG x, LONG y, int channel) {
        const COLORREF c = QuartersAt(x, y, width, height);
        return BYTE(channel == 0 ? GetRValue(c) : channel == 1 ? GetGValue(c) : GetBValue(c));
    };
    for (int channel = 0; channel < (planes ? 3 : 1); ++channel)
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                if (planes)
                    out.push_back(sample(x, y, channel));
                else
                    out.insert(out.end(), { sample(x, y, 0), sample(x, y, 1), sample(x, y, 2) });
    return out;
}

// A PNG of the four quarters, width x height as stored, with an Exif chunk
// ("eXIf", after the header) holding the orientation (0: no chunk).
inline std::vector<BYTE> OrientedPng(int orientation, LONG width, LONG height)
{
    TImage picture;
    DrawQuarters(picture, width, height);
    std::vector<BYTE> png;
    TImagePNG().Encode(picture, png);
    if (!orientation || png.size() < 33)
        return png;
    // Length, type, a big-endian TIFF block of one entry (Orientation) and
    // the CRC of type and data.
    std::vector<BYTE> chunk { 0, 0, 0, 26, 'e', 'X', 'I', 'f', 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3,
                              0, 0, 0, 1, 0, BYTE(orientation), 0, 0, 0, 0, 0, 0 };
    const uint32_t crc = PngChunkCrc(chunk.data() + 4, chunk.size() - 4);
    chunk.insert(chunk.end(), { BYTE(crc >> 24), BYTE(crc >> 16), BYTE(crc >> 8), BYTE(crc) });
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

// The formats a photo's orientation is read from.
enum class PhotoFormat { Jpeg, Tiff, TiffPlanes, Png };
constexpr PhotoFormat kPhotoFormats[] = { PhotoFormat::Jpeg, PhotoFormat::Tiff, PhotoFormat::TiffPlanes,
                                          PhotoFormat::Png };

inline const char* NameOf(PhotoFormat format)
{
    static const char* const kNames[] = { "JPEG", "TIFF", "TIFF in planes", "PNG" };
    return kNames[static_cast<int>(format)];
}

inline const char* ExtensionOf(PhotoFormat format)
{
    static const char* const kExtensions[] = { ".jpg", ".tif", ".tif", ".png" };
    return kExtensions[static_cast<int>(format)];
}

// The four quarters in the format, width x height as stored, saying the
// orientation as the format does (0: not at all).
inline std::vector<BYTE> OrientedPhoto(PhotoFormat format, int orientation, LONG width, LONG height)
{
    switch (format) {
    case PhotoFormat::Tiff: return OrientedTiff(orientation, width, height);
    case PhotoFormat::TiffPlanes: return OrientedTiff(orientation, width, height, true);
    case PhotoFormat::Png: return OrientedPng(orientation, width, height);
    default: return OrientedJpeg(orientation, width, height);
    }
}

inline bool WriteJpegBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out.flush());
}

inline bool WriteOrientedJpeg(const std::string& path, int orientation, LONG width, LONG height)
{
    return WriteJpegBytes(path, OrientedJpeg(orientation, width, height));
}

inline bool WriteOrientedPhoto(const std::string& path, PhotoFormat format, int orientation, LONG width, LONG height)
{
    return WriteJpegBytes(path, OrientedPhoto(format, orientation, width, height));
}

// What a picture shows of the four quarters: the box around its coloured
// points (far from grey, white and black) and the quarter seen a quarter of
// the box in from each corner.
struct SeenPhoto {
    RECT box { 0, 0, 0, 0 };
    Corners corners;
    LONG Width() const { return box.right - box.left; }
    LONG Height() const { return box.bottom - box.top; }
    std::string Text() const
    {
        return corners.Text() + " in " + std::to_string(Width()) + " x " + std::to_string(Height()) + " at ("
            + std::to_string(box.left) + ", " + std::to_string(box.top) + ")";
    }
};

// Over the area (left, top, right, bottom) of something read through
// `at(x, y)`, which answers a COLORREF.
template <typename At> SeenPhoto SeePhoto(const RECT& area, At at)
{
    SeenPhoto seen;
    LONG left = area.right, top = area.bottom, right = area.left - 1, bottom = area.top - 1;
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
            const COLORREF c = at(x, y);
            const int high = std::max({ GetRValue(c), GetGValue(c), GetBValue(c) });
            const int low = std::min({ GetRValue(c), GetGValue(c), GetBValue(c) });
            if (high - low < 90)
                continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < left)
        return seen;
    seen.box = { left, top, right + 1, bottom + 1 };
    const LONG w = right + 1 - left, h = bottom + 1 - top;
    auto quarter = [&](LONG fx, LONG fy) { return QuarterOf(at(left + w * fx / 4, top + h * fy / 4)); };
    seen.corners = { quarter(1, 1), quarter(3, 1), quarter(1, 3), quarter(3, 3) };
    return seen;
}

// The same over a whole picture.
inline SeenPhoto SeePhoto(const TImage& picture)
{
    const int step = picture.GetBitCount() / 8;
    return SeePhoto(RECT { 0, 0, picture.GetWidth(), picture.GetHeight() }, [&](LONG x, LONG y) {
        const BYTE* p = picture.GetLine(y) + x * step;
        return step >= 3 ? RGB(p[2], p[1], p[0]) : RGB(p[0], p[0], p[0]);
    });
}

} // namespace lum::test
