#include "render/ThumbnailCacheFile.h"

#include "render/DiskCache.h"
#include "render/PhotoDateText.h"

#include "duzo_effect.h"
#include "duzo_image.h"
#include "env/TempFiles.h"
#include "kernel_files.h"
#include "kernel_handles.h"

#include <cstring>

namespace {

// The writer's codec settings; the quality clamps to the codec's best.
constexpr int kJpegQuality = 1200;

void PutU32(std::vector<BYTE>& out, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

DWORD GetU32(const BYTE* bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}

bool IsZero(const FILETIME& time)
{
    return time.dwLowDateTime == 0 && time.dwHighDateTime == 0;
}

// The whole file, or false when it cannot be read or is too large to be ours.
bool ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes)
{
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size {};
    bool read = GetFileSizeEx(file, &size) && size.QuadPart <= ThumbnailCacheFile::kMaxFileSize;
    if (read) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD count = 0;
        read = bytes.empty()
            || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr) && count == bytes.size());
    }
    CloseHandle(file);
    return read;
}

bool WriteWholeFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD count = 0;
    const bool written = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr)
        && count == bytes.size();
    return CloseHandle(file) && written;
}

// Gives the cache file its source's creation and last-write times and hides
// it; without the source's times it keeps its own (and will read as stale).
void CopySourceTimes(const char* sourcePath, const std::string& cachePath)
{
    HANDLE source = CreateFile(sourcePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return;
    FILETIME creation {}, lastWrite {};
    const bool known = GetFileTime(source, &creation, nullptr, &lastWrite);
    CloseHandle(source);
    if (!known)
        return;
    HANDLE cache = CreateFile(cachePath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (cache == INVALID_HANDLE_VALUE)
        return;
    SetFileTime(cache, &creation, nullptr, &lastWrite);
    CloseHandle(cache);
    SetFileAttributes(cachePath.c_str(), FILE_ATTRIBUTE_HIDDEN);
}

}

BOOL ThumbnailCacheFile::Compose(const TImage& thumbnail, const FILETIME& photoDate, std::vector<BYTE>& out)
{
    out.clear();
    if (!thumbnail.IsValid())
        return FALSE;
    TImage picture(thumbnail);
    if (picture.GetBitCount() != 24 && !TEffectImage::ConvertDepth(&picture, 24))
        return FALSE;

    out.insert(out.end(), kMagic, kMagic + 4);
    PutU32(out, 0); // the data offset, known once the chunks are written
    out.insert(out.end(), kUprightTag, kUprightTag + 4);
    PutU32(out, 0);
    out.insert(out.end(), kEveryFormatUprightTag, kEveryFormatUprightTag + 4);
    PutU32(out, 0);
    if (!IsZero(photoDate)) {
        out.insert(out.end(), kPhotoDateTag, kPhotoDateTag + 4);
        PutU32(out, 8);
        PutU32(out, photoDate.dwLowDateTime);
        PutU32(out, photoDate.dwHighDateTime);
    }
    const DWORD dataOffset = static_cast<DWORD>(out.size());
    const TImageJPEG jpeg(kJpegQuality, 0, 0);
    if (!jpeg.Encode(picture, out) || out.size() == dataOffset) {
        out.clear();
        return FALSE;
    }
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<BYTE>(dataOffset >> (8 * i));
    return TRUE;
}

BOOL ThumbnailCacheFile::Parse(const BYTE* bytes, size_t size, TImage& thumbnail, FILETIME& photoDate,
                               bool* everyFormat)
{
    photoDate = {};
    if (everyFormat)
        *everyFormat = false;
    if (!bytes || size < kHeaderSize || size > static_cast<size_t>(kMaxFileSize) || std::memcmp(bytes, kMagic, 4) != 0)
        return FALSE;
    const DWORD dataOffset = GetU32(bytes + 4);
    if (dataOffset < kHeaderSize || dataOffset >= size)
        return FALSE;

    // Chunks are skipped by their length, unknown tags included; one that runs
    // into the image means the file is not what it claims.
    FILETIME date {};
    bool upright = false, uprightEveryFormat = false;
    for (DWORD at = kHeaderSize; dataOffset - at >= kChunkHeaderSize;) {
        const DWORD length = GetU32(bytes + at + 4);
        if (length > dataOffset - at - kChunkHeaderSize)
            return FALSE;
        upright = upright || std::memcmp(bytes + at, kUprightTag, 4) == 0;
        uprightEveryFormat = uprightEveryFormat || std::memcmp(bytes + at, kEveryFormatUprightTag, 4) == 0;
        if (std::memcmp(bytes + at, kPhotoDateTag, 4) == 0 && length == 8) {
            date.dwLowDateTime = GetU32(bytes + at + 8);
            date.dwHighDateTime = GetU32(bytes + at + 12);
        }
        at += kChunkHeaderSize + length;
    }
    if (!upright)
        return FALSE;

    // The thumbnail written here always ends in its end marker: a file
    // without it was cut off while written, even where every line survived.
    if (size - dataOffset < 2 || bytes[size - 2] != 0xFF || bytes[size - 1] != 0xD9)
        return FALSE;
    TImage picture;
    if (picture.Open(bytes + dataOffset, DUZO_OPEN_MEMORY, static_cast<LONGLONG>(size - dataOffset)) < 0)
        return FALSE;
    // Only JPEG is written here; other content, or a picture far larger than
    // a thumbnail, is not decoded at all. A thumbnail that the reduced decode
    // cannot read is damaged: decoding it whole would not mend it. One cut
    // short (a write cut off) would show grey where its data ends, for good:
    // a miss, made again from the photo.
    LONG width = 0, height = 0;
    const bool decoded = picture.GetImageType() == DUZO_IMAGE_JPEG && picture.GetDimension(width, height) >= 0
        && width <= kMaxThumbnailSide && height <= kMaxThumbnailSide
        && picture.GetPreview(kPreviewBox, kPreviewBox) >= 0 && picture.IsValid()
        && picture.FindInt32("cut_short", 0) == 0;
    picture.Close();
    if (!decoded || (picture.GetBitCount() != 24 && !TEffectImage::ConvertDepth(&picture, 24)))
        return FALSE;
    thumbnail.SwapPixels(picture);
    photoDate = date;
    if (everyFormat)
        *everyFormat = uprightEveryFormat;
    return TRUE;
}

BOOL ThumbnailCacheFile::Save(DiskCache& cache, const char* sourcePath, const TImage& thumbnail,
                              const FILETIME& photoDate)
{
    if (!sourcePath || !thumbnail.IsValid() || cache.HasValidCache(sourcePath))
        return FALSE;
    std::vector<BYTE> bytes;
    std::string name;
    if (!Compose(thumbnail, photoDate, bytes) || !cache.GetCacheName(&name, sourcePath, TRUE))
        return FALSE;

    // Written beside its final name and renamed over it, so that a crash never
    // leaves half a file under the name.
    const std::string folder = name.substr(0, name.rfind('/'));
    char temporary[MAX_PATH];
    if (!MakeTempFileInFolder(folder.c_str(), temporary))
        return FALSE;
    if (!WriteWholeFile(temporary, bytes)) {
        DeleteFile(temporary);
        return FALSE;
    }
    CopySourceTimes(sourcePath, temporary);
    if (!MoveFileEx(temporary, name.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFile(temporary);
        return FALSE;
    }
    return TRUE;
}

BOOL ThumbnailCacheFile::Load(DiskCache& cache, const char* sourcePath, TImage& thumbnail, Content& content)
{
    content = {};
    std::string name;
    if (!sourcePath || !cache.GetCacheName(&name, sourcePath, FALSE))
        return FALSE;
    std::vector<BYTE> bytes;
    FILETIME photoDate {};
    bool everyFormat = false;
    if (!ReadWholeFile(name, bytes) || !Parse(bytes.data(), bytes.size(), thumbnail, photoDate, &everyFormat)) {
        cache.RemoveCacheFile(sourcePath);
        return FALSE;
    }
    // Made when only a JPEG's orientation counted: a TIFF's or a PNG's
    // thumbnail may stand wrong, and is made again from the source. The
    // source's content is read only for such older files.
    if (!everyFormat) {
        const int type = TImageGenerator::GetImageType(sourcePath, DUZO_IMAGE_TIFF | DUZO_IMAGE_PNG, 1);
        if (type == DUZO_IMAGE_TIFF || type == DUZO_IMAGE_PNG) {
            thumbnail.Destroy();
            cache.RemoveCacheFile(sourcePath);
            return FALSE;
        }
    }
    content.photoDate = photoDate;
    content.dateText = MakePhotoDateText(photoDate);
    return TRUE;
}
