// Exif through exiv2. Every exiv2 call sits behind a catch-all: a damaged block
// makes the file "without Exif", never an error that escapes.
#include "duzo_exif.h"

#include "Codecs.h"
#include "duzo_effect.h"
#include "kernel_files.h"
#include "kernel_read.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

#include <exiv2/exiv2.hpp>

namespace {

// The largest photo whose orientation is rewritten: it is held in memory whole.
constexpr off_t kMostRewrittenBytes = off_t(1) << 30;

void MuteExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // The XMP toolkit is set up on first use without a lock: photos are
        // read and written on several threads at once.
        Exiv2::XmpParser::initialize();
    });
}

// A photo opened as a regular file only. exiv2 opens what it is given by
// name and would wait for ever on a FIFO named like a photo: it is given the
// descriptor's name instead, which names the very file opened here.
class OpenedPhoto {
public:
    explicit OpenedPhoto(const char* path) : m_fd(lum::OpenRegularFile(path)) { }
    ~OpenedPhoto()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenedPhoto(const OpenedPhoto&) = delete;
    OpenedPhoto& operator=(const OpenedPhoto&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    std::string Name() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    const int m_fd;
};

// How far into a JPEG its segments are walked for a later Exif block, and
// how many: those before the picture data lie well within both.
constexpr off_t kMostHeadBytes = off_t(16) << 20;
constexpr int kMostSegments = 4096;

bool ReadAt(int descriptor, off_t at, void* into, size_t size)
{
    auto* bytes = static_cast<char*>(into);
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pread(descriptor, bytes + done, size - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool DecodeExifBlock(lum::duzo::Span block, Exiv2::ExifData& out)
{
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, block.data, static_cast<uint32_t>(block.size));
        if (exif.empty())
            return false;
        out = std::move(exif);
        return true;
    } catch (...) {
        return false;
    }
}

// The first of a JPEG's Exif blocks that decodes. exiv2 reads only the first
// Exif segment and gives up on the file when that one is broken, though an
// editor may have put a block of its own in front of the camera's sound one.
// The segments' headers are read one by one (a file without Exif costs a few
// small reads), the Exif ones whole.
bool LaterExifBlock(int descriptor, Exiv2::ExifData& out)
{
    BYTE head[10];
    if (!ReadAt(descriptor, 0, head, 2) || head[0] != 0xFF || head[1] != 0xD8)
        return false;
    off_t at = 2;
    for (int segments = 0; segments < kMostSegments && at < kMostHeadBytes; ++segments) {
        if (!ReadAt(descriptor, at, head, 4) || head[0] != 0xFF)
            return false;
        if (head[1] == 0xFF) {
            ++at; // a fill byte
            continue;
        }
        if (head[1] == 0xDA || head[1] == 0xD9)
            return false;
        const size_t length = size_t(head[2]) << 8 | head[3];
        if (length < 2)
            return false;
        if (head[1] == 0xE1 && length >= 8 && ReadAt(descriptor, at + 4, head + 4, 6)
            && std::memcmp(head + 4, "Exif\0\0", 6) == 0) {
            std::vector<BYTE> block(length - 8);
            if (ReadAt(descriptor, at + 10, block.data(), block.size())
                && DecodeExifBlock({ block.data(), block.size() }, out))
                return true;
        }
        at += static_cast<off_t>(2 + length);
    }
    return false;
}

// A JPEG's Exif segments that do not decode, taken out when a later one
// does: exiv2 would refuse the file at the first of them.
void DropBrokenExifSegments(std::string& bytes)
{
    const lum::duzo::Span whole { reinterpret_cast<const BYTE*>(bytes.data()), bytes.size() };
    std::vector<lum::duzo::Span> broken;
    bool sound = false;
    Exiv2::ExifData scratch;
    for (const lum::duzo::Span& block : lum::duzo::JpegExifBlocks(whole)) {
        if (DecodeExifBlock(block, scratch))
            sound = true;
        else
            broken.push_back(block);
    }
    if (!sound)
        return;
    // From the last, so that the places of the earlier ones hold; each
    // segment from its marker (ten bytes before its block) to its end.
    for (auto it = broken.rbegin(); it != broken.rend(); ++it) {
        const size_t end = static_cast<size_t>(it->data - whole.data) + it->size;
        const size_t begin = static_cast<size_t>(it->data - whole.data) - 10;
        bytes.erase(begin, end - begin);
    }
}

// The Exif of the photo file, empty when it has none that decodes.
bool ReadExifOf(const char* path, Exiv2::ExifData& out)
{
    MuteExiv2();
    const OpenedPhoto photo(path);
    if (!photo.IsOpen())
        return false;
    try {
        auto image = Exiv2::ImageFactory::open(photo.Name());
        if (image.get()) {
            image->readMetadata();
            if (!image->exifData().empty()) {
                out = image->exifData();
                return true;
            }
        }
    } catch (...) {
    }
    return LaterExifBlock(photo.Descriptor(), out);
}

bool FindText(const Exiv2::ExifData& data, const char* key, std::string& out)
{
    try {
        auto it = data.findKey(Exiv2::ExifKey(key));
        if (it == data.end() || it->count() == 0)
            return false;
        out = it->toString();
        // ASCII values may carry their terminating NUL and padding.
        while (!out.empty() && (out.back() == '\0' || out.back() == ' '))
            out.pop_back();
        return !out.empty();
    } catch (...) {
        return false;
    }
}

bool FindRational(const Exiv2::ExifData& data, const char* key, double& out)
{
    try {
        auto it = data.findKey(Exiv2::ExifKey(key));
        if (it == data.end() || it->count() == 0)
            return false;
        Exiv2::Rational r = it->toRational(0);
        if (r.second == 0)
            return false;
        out = double(r.first) / r.second;
        return true;
    } catch (...) {
        return false;
    }
}

bool FindLong(const Exiv2::ExifData& data, const char* key, LONG& out)
{
    try {
        auto it = data.findKey(Exiv2::ExifKey(key));
        if (it == data.end() || it->count() == 0)
            return false;
        out = static_cast<LONG>(it->toLong(0));
        return true;
    } catch (...) {
        return false;
    }
}

// The number the photo's Exif holds under `key` (a rational as a double, an
// integer as a LONG) into `out` when one is asked for; FALSE without the tag
// or a sound value.
template <class Number>
BOOL GiveNumber(const Exiv2::ExifData& data, const char* key, Number* out)
{
    Number value = 0;
    bool found = false;
    if constexpr (std::is_same_v<Number, double>)
        found = FindRational(data, key, value);
    else
        found = FindLong(data, key, value);
    if (!found)
        return FALSE;
    if (out)
        *out = value;
    return TRUE;
}

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1601-01-01 to the given date.
LONGLONG DaysSince1601(int year, int month, int day)
{
    static const int before[] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 };
    LONGLONG y = year - 1601;
    LONGLONG days = y * 365 + y / 4 - y / 100 + y / 400;
    days += before[month - 1] + (month > 2 && IsLeap(year) ? 1 : 0);
    return days + day - 1;
}

bool ToFileTime(const std::string& text, FILETIME* time)
{
    SYSTEMTIME st;
    if (!TExifFile::ConvertExifTimeToSysTime(text.c_str(), &st))
        return false;
    if (time) {
        LONGLONG seconds = DaysSince1601(st.wYear, st.wMonth, st.wDay) * 86400LL + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
        ULONGLONG ticks = static_cast<ULONGLONG>(seconds) * 10000000ULL;
        time->dwLowDateTime = static_cast<DWORD>(ticks);
        time->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    }
    return true;
}

// The largest side of the thumbnail put into a written photo's Exif block.
constexpr LONG kThumbnailSide = 160;
constexpr int kThumbnailQuality = 75;
// What a JPEG segment holds of an Exif block, and what the thumbnail's own
// directory adds to the block besides its bytes.
constexpr size_t kMostExifBytes = 65527;
constexpr size_t kThumbnailDirectoryBytes = 256;

std::vector<BYTE> ThumbnailOf(const TImage& picture)
{
    const LONG width = picture.GetWidth(), height = picture.GetHeight();
    const double scale = std::min(1.0, double(kThumbnailSide) / double(std::max(width, height)));
    TImage small;
    std::vector<BYTE> jpeg;
    if (!small.Create(std::max<LONG>(1, std::lround(width * scale)), std::max<LONG>(1, std::lround(height * scale)), DUZO_PF_24BIT)
        || !TEffectImage::Resize(&small, &picture) || !lum::duzo::JpegEncode(small, kThumbnailQuality, jpeg))
        jpeg.clear();
    return jpeg;
}

void SetIfPresent(Exiv2::ExifData& exif, const char* key, uint32_t value)
{
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end())
        it->setValue(std::to_string(value));
}

// The block as it describes the written picture: its size, its orientation (as
// the writer says its pixels stand, "exif_orientation", else upright), and a thumbnail
// made from it in place of the old one, which would show the photo unchanged.
void FitToPicture(Exiv2::ExifData& exif, const TImage& picture)
{
    const auto width = static_cast<uint32_t>(picture.GetWidth());
    const auto height = static_cast<uint32_t>(picture.GetHeight());
    SetIfPresent(exif, "Exif.Photo.PixelXDimension", width);
    SetIfPresent(exif, "Exif.Photo.PixelYDimension", height);
    SetIfPresent(exif, "Exif.Image.ImageWidth", width);
    SetIfPresent(exif, "Exif.Image.ImageLength", height);
    // Decoded pictures stand upright (the decoder turned them): unless the
    // writer says otherwise, the block says so too, or the photo would be
    // turned a second time by whatever shows it.
    const LONG orientation = picture.FindInt32("exif_orientation", 0);
    if (orientation >= 1 && orientation <= 8)
        exif["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
    else if (exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) != exif.end())
        exif["Exif.Image.Orientation"] = uint16_t(1);
    if (exif.findKey(Exiv2::ExifKey("Exif.Thumbnail.JPEGInterchangeFormat")) == exif.end())
        return;
    Exiv2::ExifThumb thumb(exif);
    thumb.erase();
    // A block too large for its segment loses tags to exiv2, the camera's
    // maker note among them: the thumbnail goes first.
    Exiv2::Blob without;
    Exiv2::ExifParser::encode(without, Exiv2::littleEndian, exif);
    const std::vector<BYTE> small = ThumbnailOf(picture);
    if (!small.empty() && without.size() + small.size() + kThumbnailDirectoryBytes <= kMostExifBytes)
        thumb.setJpegThumbnail(small.data(), static_cast<long>(small.size()));
}

// `jpeg` with the block in it; false (and `jpeg` untouched) when exiv2 refuses.
bool Embed(const Exiv2::ExifData& exif, std::vector<BYTE>& jpeg)
{
    try {
        auto image = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()));
        if (!image.get())
            return false;
        image->setExifData(exif);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.seek(0, Exiv2::BasicIo::beg);
        Exiv2::DataBuf written = io.read(static_cast<long>(io.size()));
        if (written.size_ <= 0 || lum::duzo::SniffType({ written.pData_, size_t(written.size_) }) != DUZO_IMAGE_JPEG)
            return false;
        jpeg.assign(written.pData_, written.pData_ + written.size_);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

namespace lum::duzo {

void CarryExif(const TImage& picture, std::vector<BYTE>& jpeg)
{
    const char* source = picture.GetFileName();
    if (!source || !*source)
        return;
    Exiv2::ExifData exif;
    if (!ReadExifOf(source, exif))
        return;
    try {
        FitToPicture(exif, picture);
    } catch (...) {
        return;
    }
    Embed(exif, jpeg);
}

} // namespace lum::duzo

struct TExifFile::Data {
    Exiv2::ExifData exif;
};

TExifFile::TExifFile(const char* path)
{
    if (!path || !*path)
        return;
    auto data = std::make_unique<Data>();
    if (ReadExifOf(path, data->exif))
        m_data = std::move(data);
}

TExifFile::~TExifFile() = default;

BOOL TExifFile::isExifFile() const
{
    return m_data ? TRUE : FALSE;
}

BOOL TExifFile::ConvertExifTimeToSysTime(const char* text, SYSTEMTIME* time)
{
    if (!text)
        return FALSE;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    if (std::sscanf(text, "%4d:%2d:%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 || used != 19)
        return FALSE;
    for (const char* rest = text + used; *rest; ++rest)
        if (*rest != ' ')
            return FALSE;
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (y < 1601 || y > 9999 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
        return FALSE;
    if (d > days[mo - 1] + (mo == 2 && IsLeap(y) ? 1 : 0))
        return FALSE;
    if (time) {
        *time = SYSTEMTIME {};
        time->wYear = WORD(y);
        time->wMonth = WORD(mo);
        time->wDay = WORD(d);
        time->wHour = WORD(h);
        time->wMinute = WORD(mi);
        time->wSecond = WORD(s);
        // 1601-01-01 was a Monday.
        time->wDayOfWeek = WORD((DaysSince1601(y, mo, d) + 1) % 7);
    }
    return TRUE;
}

BOOL TExifFile::GetDateTime(FILETIME* time) const
{
    std::string text;
    return m_data && FindText(m_data->exif, "Exif.Image.DateTime", text) && ToFileTime(text, time) ? TRUE : FALSE;
}

BOOL TExifFile::GetDateTimeOriginal(FILETIME* time) const
{
    std::string text;
    return m_data && FindText(m_data->exif, "Exif.Photo.DateTimeOriginal", text) && ToFileTime(text, time) ? TRUE : FALSE;
}

BOOL TExifFile::GetDateTimeDigitized(FILETIME* time) const
{
    std::string text;
    return m_data && FindText(m_data->exif, "Exif.Photo.DateTimeDigitized", text) && ToFileTime(text, time) ? TRUE : FALSE;
}

TString TExifFile::GetDateTime() const
{
    if (!m_data)
        return {};
    for (const char* key : { "Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized", "Exif.Image.DateTime" }) {
        std::string text;
        if (FindText(m_data->exif, key, text) && ConvertExifTimeToSysTime(text.c_str(), nullptr))
            return TString(text);
    }
    return {};
}

int TExifFile::GetOrientation() const
{
    LONG value = 0;
    if (!m_data || !FindLong(m_data->exif, "Exif.Image.Orientation", value) || value < 1 || value > 8)
        return 0;
    return value;
}

TString TExifFile::GetExifVersion() const
{
    if (!m_data)
        return TString();
    try {
        auto it = m_data->exif.findKey(Exiv2::ExifKey("Exif.Photo.ExifVersion"));
        if (it == m_data->exif.end() || it->count() != 4)
            return TString();
        std::string text;
        for (long i = 0; i < 4; ++i) {
            const long c = it->toLong(i);
            if (c < 0x20 || c > 0x7E)
                return TString();
            text += char(c);
        }
        return TString(text);
    } catch (...) {
        return TString();
    }
}

TString TExifFile::GetMaker() const
{
    std::string text;
    return m_data && FindText(m_data->exif, "Exif.Image.Make", text) ? TString(text) : TString();
}

TString TExifFile::GetModel() const
{
    std::string text;
    return m_data && FindText(m_data->exif, "Exif.Image.Model", text) ? TString(text) : TString();
}

BOOL TExifFile::GetFNumber(double* value) const
{
    return m_data ? GiveNumber(m_data->exif, "Exif.Photo.FNumber", value) : FALSE;
}

BOOL TExifFile::GetApertureValue(double* value) const
{
    return m_data ? GiveNumber(m_data->exif, "Exif.Photo.ApertureValue", value) : FALSE;
}

BOOL TExifFile::GetMaxApertureValue(double* value) const
{
    return m_data ? GiveNumber(m_data->exif, "Exif.Photo.MaxApertureValue", value) : FALSE;
}

BOOL TExifFile::GetFocalLength(double* millimetres) const
{
    return m_data ? GiveNumber(m_data->exif, "Exif.Photo.FocalLength", millimetres) : FALSE;
}

BOOL TExifFile::GetISOSpeed(LONG* value) const
{
    return m_data ? GiveNumber(m_data->exif, "Exif.Photo.ISOSpeedRatings", value) : FALSE;
}

BOOL TExifFile::GetExposureTime(double* seconds) const
{
    return m_data ? GiveNumber(m_data->exif, "Exif.Photo.ExposureTime", seconds) : FALSE;
}

BOOL TExifFile::GetExposureBias(double* ev) const
{
    return m_data ? GiveNumber(m_data->exif, "Exif.Photo.ExposureBiasValue", ev) : FALSE;
}

BOOL TExifFile::GetFlash(LONG* value) const
{
    return m_data ? GiveNumber(m_data->exif, "Exif.Photo.Flash", value) : FALSE;
}

BOOL TExifFile::GetLightSource(LONG* value) const
{
    return m_data ? GiveNumber(m_data->exif, "Exif.Photo.LightSource", value) : FALSE;
}

int TExifFile::TurnedOrientation(int orientation, int turns)
{
    // Each orientation shows the stored picture mirrored left to right or not,
    // then turned clockwise by a number of quarters.
    struct Shown {
        bool mirrored;
        int clockwise;
    };
    static constexpr Shown kShown[9] = { { false, 0 }, { false, 0 }, { true, 0 }, { false, 2 }, { true, 2 },
                                         { true, 3 },  { false, 1 }, { true, 1 }, { false, 3 } };
    static constexpr int kPlain[4] = { 1, 6, 3, 8 };
    static constexpr int kMirrored[4] = { 2, 7, 4, 5 };
    const Shown shown = kShown[orientation >= 1 && orientation <= 8 ? orientation : 1];
    const int counterClockwise = ((turns % 4) + 4) % 4;
    const int clockwise = (shown.clockwise + 4 - counterClockwise) % 4;
    return shown.mirrored ? kMirrored[clockwise] : kPlain[clockwise];
}

BOOL TExifFile::SetOrientation(int descriptor, int orientation)
{
    if (descriptor < 0 || orientation < 1 || orientation > 8)
        return FALSE;
    MuteExiv2();
    // exiv2 is handed the bytes, never a name: the file is the one open here,
    // whatever its name has become meanwhile in a folder others may write to.
    struct stat st {};
    if (::fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMostRewrittenBytes)
        return FALSE;
    std::string bytes;
    if (!lum::ReadFileToEnd(descriptor, bytes, 0, static_cast<size_t>(kMostRewrittenBytes)) || bytes.empty())
        return FALSE;
    DropBrokenExifSegments(bytes);
    Exiv2::DataBuf written;
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                               static_cast<long>(bytes.size()));
        if (!image.get())
            return FALSE;
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        if (exif.empty())
            return FALSE;
        exif["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.seek(0, Exiv2::BasicIo::beg);
        written = io.read(static_cast<long>(io.size()));
    } catch (...) {
        return FALSE;
    }
    if (written.size_ <= 0)
        return FALSE;
    // Back through the descriptor, then cut to the new length.
    const size_t size = static_cast<size_t>(written.size_);
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(descriptor, written.pData_ + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return FALSE;
        done += static_cast<size_t>(n);
    }
    return ::ftruncate(descriptor, static_cast<off_t>(size)) == 0 ? TRUE : FALSE;
}
