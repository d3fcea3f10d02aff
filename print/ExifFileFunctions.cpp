#include "print/ExifFileFunctions.h"

#include "env/ReplaceFile.h"

#include "duzo_effect.h"
#include "duzo_exif.h"
#include "duzo_image.h"
#include "kernel_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lum::print {
namespace {

constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kDateTimeTag = 306;
constexpr uint16_t kExifIfdTag = 34665;
constexpr uint16_t kDateTimeOriginalTag = 36867;
constexpr uint16_t kDateTimeDigitizedTag = 36868;
constexpr size_t kDateTextSize = 20;

// Where the TIFF header of a JPEG's Exif block lies and where its segment
// ends: the APP1 "Exif" segment may come after others (a JFIF APP0 first is
// the common layout). False when the file has no Exif block before its image.
bool FindExifBlock(const BYTE* data, size_t size, size_t* tiff, size_t* end)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF)
            return false;
        const BYTE marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            at += 2;
            continue;
        }
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || size - at - 2 < length)
            return false;
        // A block that does not start as TIFF does is passed over: an
        // editor may have put a broken one in front of the camera's.
        if (marker == 0xE1 && length >= 2 + 6 + 8 && std::memcmp(data + at + 4, "Exif\0\0", 6) == 0
            && (std::memcmp(data + at + 10, "II*\0", 4) == 0 || std::memcmp(data + at + 10, "MM\0*", 4) == 0)) {
            *tiff = at + 10;
            *end = at + 2 + length;
            return true;
        }
        at += 2 + length;
    }
    return false;
}

// A file's Exif block mapped for reading and writing, with access in the byte
// order of its TIFF header that stays inside the block. Offsets are the
// block's own (from its TIFF header).
class MappedExif {
public:
    // The descriptor stays the caller's.
    explicit MappedExif(int fd)
    {
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 20) {
            m_error = fd < 0 ? DWORD(EBADF) : DWORD(EINVAL);
            return;
        }
        m_size = size_t(st.st_size);
        void* data = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            m_error = DWORD(errno);
            return;
        }
        m_data = static_cast<BYTE*>(data);
        m_fd = fd;
        size_t tiff = 0, end = 0;
        if (!FindExifBlock(m_data, m_size, &tiff, &end) || end - tiff < 8) {
            m_error = DWORD(EINVAL);
            return;
        }
        m_block = m_data + tiff;
        m_blockSize = end - tiff;
        m_big = m_block[0] == 'M' && m_block[1] == 'M';
    }
    ~MappedExif()
    {
        if (m_data) {
            ::msync(m_data, m_size, MS_SYNC);
            ::munmap(m_data, m_size);
        }
    }
    MappedExif(const MappedExif&) = delete;
    MappedExif& operator=(const MappedExif&) = delete;

    bool IsOpen() const { return m_block != nullptr; }
    DWORD GetError() const { return m_error; }
    bool IsBigEndian() const { return m_big; }

    bool Read16(size_t at, uint32_t* value) const
    {
        const BYTE* p = Span(at, 2);
        if (!p)
            return false;
        *value = m_big ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
        return true;
    }
    bool Read32(size_t at, uint32_t* value) const
    {
        uint32_t a, b;
        if (!Read16(at, &a) || !Read16(at + 2, &b))
            return false;
        *value = m_big ? a << 16 | b : b << 16 | a;
        return true;
    }
    BYTE* Span(size_t at, size_t length) const
    {
        return m_block && at <= m_blockSize && m_blockSize - at >= length ? m_block + at : nullptr;
    }
    int Fd() const { return m_fd; }

    // Calls visit(tag, entry offset) for each entry of the IFD at the
    // offset; false when the IFD lies outside the block.
    template <class Visit> bool WalkIfd(uint32_t ifdOffset, Visit visit)
    {
        uint32_t count;
        const size_t at = size_t(ifdOffset);
        if (!Read16(at, &count))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            size_t entry = at + 2 + size_t(i) * 12;
            uint32_t tag;
            if (!Span(entry, 12) || !Read16(entry, &tag))
                return true;
            if (!visit(uint16_t(tag), entry))
                return true;
        }
        return true;
    }
    bool Ifd0(uint32_t* offset) const { return Read32(4, offset); }

private:
    int m_fd { -1 };
    BYTE* m_data { nullptr };
    size_t m_size { 0 };
    BYTE* m_block { nullptr };
    size_t m_blockSize { 0 };
    bool m_big { false };
    DWORD m_error { 0 };
};

// Writes the date text at the offset an entry's value field names.
bool WriteDateAt(MappedExif& file, size_t entry, const char* text)
{
    uint32_t offset;
    if (!file.Read32(entry + 8, &offset))
        return false;
    BYTE* target = file.Span(size_t(offset), kDateTextSize);
    if (!target)
        return false;
    std::memcpy(target, text, kDateTextSize);
    return true;
}

// Writes the Orientation value of IFD0 where it stands; false when there is
// no such entry.
bool WriteOrientation(MappedExif& file, int orientation)
{
    uint32_t ifd0;
    bool written = false;
    if (file.IsOpen() && file.Ifd0(&ifd0)) {
        file.WalkIfd(ifd0, [&](uint16_t tag, size_t entry) {
            if (tag != kOrientationTag)
                return true;
            BYTE* value = file.Span(entry + 8, 4);
            if (!value)
                return false;
            const uint16_t v = uint16_t(orientation);
            value[0] = file.IsBigEndian() ? BYTE(v >> 8) : BYTE(v);
            value[1] = file.IsBigEndian() ? BYTE(v) : BYTE(v >> 8);
            value[2] = value[3] = 0;
            ::futimens(file.Fd(), nullptr);
            written = true;
            return false;
        });
    }
    return written;
}

// A mirrored photo (orientations 2, 4, 5, 7) stays mirrored: the turn is of
// the picture as it shows.
bool TurnLossless(const char* source, lum::ReplacementFile& temporary, int quarterTurns)
{
    const int orientation = TExifFile::TurnedOrientation(TExifFile(source).GetOrientation(), quarterTurns);
    if (!temporary.CopyFrom(source))
        return false;
    MappedExif file(temporary.Descriptor());
    return WriteOrientation(file, orientation);
}

// The luminance table that the usual quality scale scales (its values in
// any order: only their scaled set is compared).
constexpr int kBaseLuminance[64] = { 16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40,
    57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49,
    64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99 };

// The first quantisation table (id 0, the luminance's) of a JPEG file, read
// from the segments before its image data; empty when there is none.
std::vector<int> LuminanceTable(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return {};
    std::vector<int> table;
    BYTE head[4];
    if (std::fread(head, 1, 2, file) == 2 && head[0] == 0xFF && head[1] == 0xD8) {
        while (table.empty() && std::fread(head, 1, 4, file) == 4 && head[0] == 0xFF && head[1] != 0xDA) {
            const size_t length = size_t(head[2]) << 8 | head[3];
            if (length < 2)
                break;
            std::vector<BYTE> segment(length - 2);
            if (std::fread(segment.data(), 1, segment.size(), file) != segment.size())
                break;
            for (size_t at = 0; head[1] == 0xDB && at < segment.size();) {
                const bool wide = segment[at] >> 4;
                const size_t size = wide ? 128 : 64;
                if (at + 1 + size > segment.size())
                    break;
                if ((segment[at] & 0x0F) == 0) {
                    for (size_t i = 0; i < 64; ++i)
                        table.push_back(wide ? segment[at + 1 + 2 * i] << 8 | segment[at + 2 + 2 * i] : segment[at + 1 + i]);
                    break;
                }
                at += 1 + size;
            }
        }
    }
    std::fclose(file);
    return table;
}

// The quality (1..100) a JPEG was saved at, judged by its luminance table: the
// quality whose table it is, else the one whose table is nearest in sum (a
// camera's own tables). 0 when the file has no table.
int EstimateJpegQuality(const char* path)
{
    std::vector<int> table = LuminanceTable(path);
    if (table.size() != 64)
        return 0;
    std::sort(table.begin(), table.end());
    long sum = 0;
    for (int value : table)
        sum += value;
    int nearest = 0;
    long nearestDistance = 0;
    for (int quality = 1; quality <= 100; ++quality) {
        const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        std::vector<int> scaled;
        long scaledSum = 0;
        for (int base : kBaseLuminance) {
            scaled.push_back(int(std::clamp((base * scale + 50) / 100, 1L, 255L)));
            scaledSum += scaled.back();
        }
        std::sort(scaled.begin(), scaled.end());
        if (scaled == table)
            return quality;
        const long distance = std::labs(scaledSum - sum);
        if (!nearest || distance < nearestDistance)
            nearest = quality, nearestDistance = distance;
    }
    return nearest;
}

bool TurnByEncoding(const char* source, TImage& destinationCodec, lum::ReplacementFile& temporary, int quarterTurns)
{
    // A JPEG is encoded again at the quality it was saved at: finer would
    // only make the file larger, coarser would lose detail with each turn.
    if (auto* jpeg = dynamic_cast<TImageJPEG*>(&destinationCodec))
        if (const int quality = EstimateJpegQuality(source))
            jpeg->SetQuality(quality);
    std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(source));
    if (!picture || picture->Open(source, DUZO_OPEN_PATH) < 0 || picture->GetImage(0) < 0 || !picture->IsValid())
        return false;
    picture->Close();
    // A photo cut off shows grey where its data ends: turned by encoding it
    // again, that grey would replace what is left of the file for good. It
    // stays as it is, and the caller tells the user it was not turned.
    if (picture->FindInt32("cut_short", 0) != 0)
        return false;
    if (quarterTurns == 1)
        TEffectImage::RotateLeft90(picture.get());
    else if (quarterTurns == 2)
        TEffectImage::RotateRight180(picture.get());
    else if (quarterTurns == 3)
        TEffectImage::RotateRight90(picture.get());
    AddDefaultMakerModel(picture.get());
    return ::ftruncate(temporary.Descriptor(), 0) == 0 && ::lseek(temporary.Descriptor(), 0, SEEK_SET) == 0
        && picture->SetImage(&destinationCodec, &temporary.Stream(), 0) >= 0;
}

} // namespace

bool IsExifJpeg(const char* path)
{
    return path && TImageJPEG::GetJPEGType(path) == 2;
}

int SetExifOrientationInPlace(const char* path, int orientation, DWORD* error)
{
    if (!path) {
        if (error)
            *error = DWORD(EINVAL);
        return 0;
    }
    bool written = false;
    DWORD lastError = 0;
    // Changed where it is: never through a link.
    const int fd = ::open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        lastError = DWORD(errno);
    } else {
        MappedExif file(fd);
        lastError = file.GetError();
        written = WriteOrientation(file, orientation);
    }
    if (fd >= 0)
        ::close(fd);
    if (error)
        *error = lastError;
    return written ? 1 : 0;
}

int RotateImageFile(const char* source, const char* destination, int quarterTurns)
{
    if (!source || !destination)
        return 0;
    const int turns = ((quarterTurns % 4) + 4) % 4;
    std::unique_ptr<TImage> sourceCodec(TImageGenerator::CreateInstance(source, -1));
    std::unique_ptr<TImage> destinationCodec(TImageGenerator::CreateInstance(destination, -1));
    if (!sourceCodec || !destinationCodec)
        return 0;
    lum::ReplacementFile temporary(destination);
    if (!temporary.IsOpen())
        return 0;
    bool done = false;
    if (sourceCodec->GetImageType() == DUZO_IMAGE_JPEG && destinationCodec->GetImageType() == DUZO_IMAGE_JPEG
        && IsExifJpeg(source))
        done = TurnLossless(source, temporary, turns);
    if (!done)
        done = TurnByEncoding(source, *destinationCodec, temporary, turns);
    return done && temporary.Commit() ? 1 : 0;
}

TImage* AddDefaultMakerModel(TImage* image)
{
    if (!image)
        return image;
    if (!image->ExistsAttr("maker"))
        image->AddString("maker", kDefaultMaker);
    if (!image->ExistsAttr("model"))
        image->AddString("model", kDefaultModel);
    return image;
}

int FileTimeToExifDateText(const FILETIME& time, char* buffer)
{
    SYSTEMTIME st {};
    FileTimeToSystemTime(&time, &st);
    std::snprintf(buffer, kDateTextSize, "%04d:%02d:%02d %02d:%02d:%02d", st.wYear % 10000, st.wMonth % 100, st.wDay % 100,
        st.wHour % 100, st.wMinute % 100, st.wSecond % 100);
    return 19;
}

int UpdateExifDateTime(const char* path, const FILETIME& time)
{
    if (!path)
        return 0;
    char text[kDateTextSize + 1] = {};
    FileTimeToExifDateText(time, text);
    lum::ReplacementFile temporary(path);
    if (!temporary.CopyFrom(path))
        return 0;
    bool written = false;
    {
        MappedExif file(temporary.Descriptor());
        uint32_t ifd0;
        if (!file.IsOpen() || !file.Ifd0(&ifd0))
            return 0;
        uint32_t exifIfd = 0;
        bool hasExifIfd = false;
        file.WalkIfd(ifd0, [&](uint16_t tag, size_t entry) {
            if (tag == kDateTimeTag)
                written |= WriteDateAt(file, entry, text);
            else if (tag == kExifIfdTag)
                hasExifIfd = file.Read32(entry + 8, &exifIfd);
            return true;
        });
        if (hasExifIfd)
            file.WalkIfd(exifIfd, [&](uint16_t tag, size_t entry) {
                if (tag == kDateTimeOriginalTag || tag == kDateTimeDigitizedTag)
                    written |= WriteDateAt(file, entry, text);
                return true;
            });
    }
    if (!written)
        return 0;
    // The file's own times stay as they were.
    struct stat st {};
    if (::stat(path, &st) == 0) {
        const struct timespec times[2] = { st.st_atim, st.st_mtim };
        ::futimens(temporary.Descriptor(), times);
    }
    return temporary.Commit() ? 1 : 0;
}

} // namespace lum::print
