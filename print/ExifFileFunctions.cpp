#include "print/ExifFileFunctions.h"

#include "duzo_effect.h"
#include "duzo_exif.h"
#include "duzo_image.h"
#include "kernel_system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lum::print {
namespace {

constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kDateTimeTag = 306;
constexpr uint16_t kExifIfdTag = 34665;
constexpr uint16_t kDateTimeOriginalTag = 36867;
constexpr uint16_t kDateTimeDigitizedTag = 36868;
constexpr size_t kTiffHeader = 12;
constexpr size_t kDateTextSize = 20;

// A file mapped for reading and writing, with bounds-checked access in the
// byte order of its TIFF header.
class MappedExif {
public:
    explicit MappedExif(const char* path)
    {
        m_fd = ::open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0) {
            m_error = DWORD(errno);
            return;
        }
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 20) {
            m_error = ::fstat(m_fd, &st) != 0 ? DWORD(errno) : DWORD(EINVAL);
            return;
        }
        m_size = size_t(st.st_size);
        void* data = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        if (data == MAP_FAILED) {
            m_error = DWORD(errno);
            return;
        }
        m_data = static_cast<BYTE*>(data);
        m_big = m_data[12] == 'M' && m_data[13] == 'M';
    }
    ~MappedExif()
    {
        if (m_data) {
            ::msync(m_data, m_size, MS_SYNC);
            ::munmap(m_data, m_size);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MappedExif(const MappedExif&) = delete;
    MappedExif& operator=(const MappedExif&) = delete;

    bool IsOpen() const { return m_data != nullptr; }
    DWORD GetError() const { return m_error; }
    bool IsBigEndian() const { return m_big; }

    bool Read16(size_t at, uint32_t* value) const
    {
        if (at > m_size || m_size - at < 2)
            return false;
        *value = m_big ? uint32_t(m_data[at]) << 8 | m_data[at + 1] : uint32_t(m_data[at + 1]) << 8 | m_data[at];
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
    BYTE* Span(size_t at, size_t length)
    {
        return at <= m_size && m_size - at >= length ? m_data + at : nullptr;
    }
    int Fd() const { return m_fd; }

    // Calls visit(tag, entry file offset) for each entry of the IFD at the
    // TIFF offset; false when the IFD lies outside the file.
    template <class Visit> bool WalkIfd(uint32_t ifdOffset, Visit visit)
    {
        uint32_t count;
        size_t at = kTiffHeader + size_t(ifdOffset);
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
    bool Ifd0(uint32_t* offset) const { return Read32(16, offset); }

private:
    int m_fd { -1 };
    BYTE* m_data { nullptr };
    size_t m_size { 0 };
    bool m_big { false };
    DWORD m_error { 0 };
};

// Writes the date text at the TIFF offset an entry's value field names.
bool WriteDateAt(MappedExif& file, size_t entry, const char* text)
{
    uint32_t offset;
    if (!file.Read32(entry + 8, &offset))
        return false;
    BYTE* target = file.Span(kTiffHeader + size_t(offset), kDateTextSize);
    if (!target)
        return false;
    std::memcpy(target, text, kDateTextSize);
    return true;
}

bool CopyFileBytes(const char* from, int toFd)
{
    int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(toFd, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    return ok;
}

// A new empty file beside `destination`, removed again unless Commit renames
// it over the destination.
class SiblingTempFile {
public:
    explicit SiblingTempFile(const char* destination)
        : m_destination(destination)
    {
        std::string pattern = m_destination + ".lumtmp-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd >= 0)
            m_path = name.data();
    }
    ~SiblingTempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    // Keeps the destination's permissions (or the usual ones for a new file).
    bool Commit()
    {
        struct stat st {};
        mode_t mode = ::stat(m_destination.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
        ::fchmod(m_fd, mode);
        bool ok = ::fsync(m_fd) == 0;
        ::close(m_fd);
        m_fd = -1;
        if (!ok || ::rename(m_path.c_str(), m_destination.c_str()) != 0)
            return false;
        m_path.clear();
        return true;
    }

private:
    std::string m_destination;
    std::string m_path;
    int m_fd { -1 };
};

// A mirrored photo (orientations 2, 4, 5, 7) stays mirrored: the turn is of
// the picture as it shows.
bool TurnLossless(const char* source, const char* temporary, int quarterTurns)
{
    const int orientation = TExifFile::TurnedOrientation(TExifFile(source).GetOrientation(), quarterTurns);
    return SetExifOrientationInPlace(temporary, orientation, nullptr) == 1;
}

bool TurnByEncoding(const char* source, TImage& destinationCodec, const char* temporary, int quarterTurns)
{
    std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(source));
    if (!picture || picture->Open(source, DUZO_OPEN_PATH) < 0 || picture->GetImage(0) < 0 || !picture->IsValid())
        return false;
    picture->Close();
    if (quarterTurns == 1)
        TEffectImage::RotateLeft90(picture.get());
    else if (quarterTurns == 2)
        TEffectImage::RotateRight180(picture.get());
    else if (quarterTurns == 3)
        TEffectImage::RotateRight90(picture.get());
    AddDefaultMakerModel(picture.get());
    return picture->SetImage(&destinationCodec, temporary, 0) >= 0;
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
    {
        MappedExif file(path);
        lastError = file.GetError();
        uint32_t ifd0;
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
    }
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
    SiblingTempFile temporary(destination);
    if (!temporary.IsOpen())
        return 0;
    bool done = false;
    if (sourceCodec->GetImageType() == DUZO_IMAGE_JPEG && destinationCodec->GetImageType() == DUZO_IMAGE_JPEG
        && IsExifJpeg(source) && CopyFileBytes(source, temporary.Fd()) && ::fsync(temporary.Fd()) == 0)
        done = TurnLossless(source, temporary.Path().c_str(), turns);
    if (!done) {
        if (::ftruncate(temporary.Fd(), 0) != 0)
            return 0;
        done = TurnByEncoding(source, *destinationCodec, temporary.Path().c_str(), turns);
    }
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
    SiblingTempFile temporary(path);
    if (!temporary.IsOpen() || !CopyFileBytes(path, temporary.Fd()) || ::fsync(temporary.Fd()) != 0)
        return 0;
    bool written = false;
    {
        MappedExif file(temporary.Path().c_str());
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
        ::futimens(temporary.Fd(), times);
    }
    return temporary.Commit() ? 1 : 0;
}

} // namespace lum::print
