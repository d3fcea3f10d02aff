// The per-image thumbnail cache file, filed by the disk cache. Little-endian:
//   "FWC1", 32-bit offset of the image data,
//   chunks {4-character tag, 32-bit length n, n bytes} up to that offset
//   ("UPRT", empty: the thumbnail stands as the photo's Exif orientation
//   shows it; "UPAF", empty: so does a TIFF's or a PNG's, by the TIFF's own
//   tag and the PNG's Exif chunk; "PTDT": the photo date, an 8-byte FILETIME),
//   the thumbnail as a JPEG to the end of the file.
// The file carries its source's creation and last-write times, which is what
// keeps it valid (DiskCache).
//
// Cache files are outside input (they sit on memory cards and shares): a file
// that is short, foreign, inconsistent, claims a picture far larger than a
// thumbnail or does not decode at the reduced size is a miss, and is deleted
// so that the thumbnail is made from the source again and the file written
// anew. So is a file without "UPRT": its thumbnail was made of the picture as
// stored, and a photo taken upright would show on its side; and the file of a
// TIFF or PNG source without "UPAF", made when only a JPEG's orientation
// counted (a TIFF of orientation 5 to 8, or a PNG saying one, stood wrong).
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

class DiskCache;
class TImage;

class ThumbnailCacheFile {
public:
    static constexpr char kMagic[5] = "FWC1";
    static constexpr char kUprightTag[5] = "UPRT";
    static constexpr char kEveryFormatUprightTag[5] = "UPAF";
    static constexpr char kPhotoDateTag[5] = "PTDT";
    static constexpr DWORD kHeaderSize = 8;
    static constexpr DWORD kChunkHeaderSize = 8;
    // The box asked of the JPEG decoder's reduced decode.
    static constexpr int kPreviewBox = 128;
    // The largest side that the reduced decode (at most 1/8) still brings into
    // the box. Thumbnails are far smaller; a file claiming more is not one of
    // ours and is refused before anything is decoded.
    static constexpr LONG kMaxThumbnailSide = 8 * kPreviewBox;
    // Thumbnails take a few kilobytes; anything far larger is not ours.
    static constexpr LONGLONG kMaxFileSize = 16LL << 20;

    // The file's bytes for a thumbnail (any depth; stored as 24 bits) and a
    // photo date (zero: no "PTDT" chunk). FALSE when it cannot be encoded.
    static BOOL Compose(const TImage& thumbnail, const FILETIME& photoDate, std::vector<BYTE>& out);
    // Reads a whole cache file: the thumbnail at 24 bits, and the photo date
    // (zero when the file has none). FALSE for anything else. `everyFormat`
    // tells whether it carries "UPAF".
    static BOOL Parse(const BYTE* bytes, size_t size, TImage& thumbnail, FILETIME& photoDate,
                      bool* everyFormat = nullptr);

    // Writes the cache file of a source image unless a valid one exists. The
    // item passes its thumbnail and its photo date (after asking for the Exif
    // date when it had none). Written under a temporary name and renamed, with
    // the source's times and hidden; TRUE when a file was put in place.
    static BOOL Save(DiskCache& cache, const char* sourcePath, const TImage& thumbnail, const FILETIME& photoDate);

    struct Content {
        FILETIME photoDate {}; // zero when the file carries none
        std::string dateText;  // built from the photo date; empty without one
    };
    // Reads the valid cache file of a source image into the thumbnail (24
    // bits). FALSE when there is none or it was damaged (then deleted).
    static BOOL Load(DiskCache& cache, const char* sourcePath, TImage& thumbnail, Content& content);
};
