// Private to the imaging library: the codecs behind TImage.
#pragma once

#include "duzo_image.h"

#include <cstddef>
#include <vector>

namespace lum::duzo {

struct Span {
    const BYTE* data { nullptr };
    size_t size { 0 };
};

// The image type of the first bytes of a file; 0 when none is recognised.
int SniffType(Span bytes);

// The pixel limit in force (TImage::kMaxPixels unless a fuzz driver lowers it).
LONGLONG MaxPixels();
void SetMaxPixels(LONGLONG pixels);
bool SizeAllowed(LONGLONG width, LONGLONG height);

// The most bytes of samples that one byte of a coding can unpack to. Stored
// samples, PackBits, deflate (258 bytes for two bits) and LZW (at most 4096
// bytes for a code of two bits or more in GIF, nine or more in TIFF) have hard
// limits; codings that can skip or repeat without bound (JPEG, run lengths
// with skips, fax) are held to the loosest of them, far beyond what any real
// picture reaches (a blank fax page of 600 dpi unpacks about 4000 times).
constexpr LONGLONG kStoredExpansion = 1;
constexpr LONGLONG kPackBitsExpansion = 64;
constexpr LONGLONG kDeflateExpansion = 1032;
constexpr LONGLONG kTiffLzwExpansion = 4096;
constexpr LONGLONG kMostExpansion = 16384;

// Whether `codedBytes` of a coding that unpacks each byte to at most
// `expansion` bytes can hold a picture of width x height at bitsPerPixel, and
// the picture is within the pixel limit. Every reader asks this of a header
// before it allocates anything for the picture, so a header that lies about
// the size costs nothing.
inline bool ClaimFits(LONGLONG width, LONGLONG height, int bitsPerPixel, size_t codedBytes, LONGLONG expansion)
{
    if (!SizeAllowed(width, height) || bitsPerPixel <= 0 || bitsPerPixel > 1024)
        return false;
    // Sides are at most 2^20, pixels at most 2^10 bits and files at most 2^30
    // bytes: no product overflows.
    const LONGLONG rowBytes = (width * bitsPerPixel + 7) / 8;
    return rowBytes * height <= static_cast<LONGLONG>(codedBytes) * expansion;
}

// Each reader answers false for damaged or hostile content and never reads
// outside `bytes`. Decoders fill `out` through TImage's public interface.
bool JpegSize(Span bytes, LONG& width, LONG& height);
// box 0 x 0: full size; else the smallest scale that still covers the box once
// the picture is fitted into it: of 1/2, 1/4 and 1/8, or of the eighths 1/8 to
// 8/8 (decoded as small as a view shows the picture, never enlarged).
enum class JpegScales { Halvings, Eighths };
// A photo cut off in its picture data decodes as far as its data goes, the
// rest grey, and says so in `cutShort`; one cut off before a whole row of
// blocks of its picture is refused.
bool JpegDecode(Span bytes, LONG boxWidth, LONG boxHeight, TImage& out, JpegScales scales = JpegScales::Halvings,
                bool* cutShort = nullptr);
bool JpegEncode(const TImage& picture, int quality, std::vector<BYTE>& out);
// The scans of coded data that the last JpegDecode of this thread began to
// read (1 for a baseline picture). A progressive picture of more than 500
// scans is refused at its 501st.
int LastJpegScanCount();
int JpegKind(Span bytes); // 0 none, 1 JPEG, 2 JPEG with Exif
// The TIFF blocks (after "Exif\0\0") of every APP1 Exif segment before the
// first scan, in file order; each lies within `bytes`.
std::vector<Span> JpegExifBlocks(Span bytes);
// The Orientation (1..8) in the first directory of an Exif block (from its
// byte-order mark on, or after the JPEG segment's "Exif\0\0"): how the stored
// picture is turned or mirrored to stand as taken. 0 without the tag or a
// sound value (one SHORT of 1..8), or when the block is damaged before it.
int ExifBlockOrientation(Span block);
// The Exif Orientation of a JPEG; 1 without Exif, the tag, or a sound value.
int JpegOrientation(Span bytes);
// The JPEG thumbnail a camera embeds in a photo's Exif block (the one its
// second directory points to, within the block) and the photo's stored size
// from its frame header: both lie in the file's first bytes. False when either
// is missing or reaches outside `bytes`.
bool JpegEmbeddedThumbnail(Span bytes, Span& thumbnail, LONG& photoWidth, LONG& photoHeight);

bool PngSize(Span bytes, LONG& width, LONG& height);
bool PngDecode(Span bytes, TImage& out);
bool PngEncode(const TImage& picture, std::vector<BYTE>& out);
// The orientation of a PNG's Exif chunk (eXIf); 1 without one or a sound value.
int PngOrientation(Span bytes);

bool BmpSize(Span bytes, LONG& width, LONG& height);
bool BmpDecode(Span bytes, TImage& out);
bool BmpEncode(const TImage& picture, std::vector<BYTE>& out);

bool GifSize(Span bytes, LONG& width, LONG& height);
bool GifDecode(Span bytes, TImage& out);
bool GifEncode(const TImage& picture, std::vector<BYTE>& out);

bool TiffSize(Span bytes, LONG& width, LONG& height);
bool TiffDecode(Span bytes, TImage& out);
bool TiffEncode(const TImage& picture, int compressMode, std::vector<BYTE>& out);
// The Orientation tag of a TIFF's first picture (1..8); 1 without a sound one.
// TiffDecode gives the picture as stored, rows in the file's order.
int TiffOrientation(Span bytes);

// How a picture of the type (DUZO_IMAGE_*) is turned or mirrored to stand as
// taken, read where its format keeps it (JPEG: the Exif block; TIFF: its own
// Orientation tag, of the same codes; PNG: the Exif chunk); 1 for none. The
// one reader of it that every decode asks before TEffectImage::Rotate.
int ShownOrientation(int type, Span bytes);

// Puts the Exif block of the file `picture` was decoded from into `jpeg`, an
// encoding of that picture, fitted to it (see TImage::SetImage). Leaves `jpeg`
// as it was when there is nothing to carry or it cannot be done: a photo is
// never refused for its Exif.
void CarryExif(const TImage& picture, std::vector<BYTE>& jpeg);

// A copy of `picture` at 24 bits, 32 bits or 8-bit grey (for encoders whose
// formats cannot hold every layout); false when it cannot be made.
bool CopyAtDepth(const TImage& picture, int bitCount, TImage& out);

} // namespace lum::duzo
