// A camera photo's embedded Exif thumbnail in place of a reduced decode, and
// a JPEG decoded at the scale a view shows it.
#include "duzo_effect.h"
#include "duzo_image.h"
#include "duzo_preview.h"
#include "duzo/Codecs.h"
#include "kernel_files.h"
#include "kernel_read.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

using namespace lum::duzo;

namespace {

// A line of a thumbnail (a row or a column) by the brightest channel of each
// pixel: its mean and its brightest pixel.
struct LineLevel {
    int mean, brightest;
};

LineLevel LevelOf(const TImage& picture, bool rows, LONG index)
{
    const LONG length = rows ? picture.GetWidth() : picture.GetHeight();
    long sum = 0;
    int brightest = 0;
    for (LONG i = 0; i < length; ++i) {
        const BYTE* p = rows ? picture.GetLine(index) + i * 3 : picture.GetLine(i) + index * 3;
        const int value = std::max({ p[0], p[1], p[2] });
        brightest = std::max(brightest, value);
        sum += value;
    }
    return { int(sum / std::max<LONG>(1, length)), brightest };
}

// A bar is black or near-black, as its outermost line shows, and flat: each
// of its lines within a few levels of that one, its brightest pixels too, or
// all but black on the whole and at most near-black (a black bar beside fine bright detail, a fence or a
// pattern, rings with it through the blocks they share, a few lines deep, to
// some 30 levels). The two lines next to the picture may ring with the edge
// (the JPEG's blocks and halved colour straddle it) and are only held to
// stay well below the picture.
constexpr int kDarkestBar = 40;
constexpr int kEdgeLines = 2;
bool IsFlatBarLine(LineLevel line, int bar)
{
    return line.mean <= std::max(bar + 8, kDarkestBar / 2) && line.brightest <= std::max(bar + 24, kDarkestBar);
}
bool IsRingingBarLine(LineLevel line, int bar) { return line.mean <= bar + 48 && line.brightest <= bar + 96; }

// The lines from one end of the picture (`fromStart`) that may belong to a
// bar, up to `most`; empty when that end is not dark enough for one.
std::vector<LineLevel> DarkRun(const TImage& picture, bool rows, LONG lines, LONG most, bool fromStart)
{
    std::vector<LineLevel> run;
    for (LONG i = 0; i < most; ++i) {
        const LineLevel line = LevelOf(picture, rows, fromStart ? i : lines - 1 - i);
        if (run.empty() ? line.mean > kDarkestBar : !IsRingingBarLine(line, run.front().mean))
            break;
        run.push_back(line);
    }
    return run;
}

// Whether the run's first `size` lines make a bar: flat but for the lines
// next to the picture.
bool IsBar(const std::vector<LineLevel>& run, LONG size)
{
    if (size > LONG(run.size()))
        return false;
    for (LONG i = 0; i + kEdgeLines < size; ++i)
        if (!IsFlatBarLine(run[size_t(i)], run.front().mean))
            return false;
    return true;
}

// Where the picture lies in a thumbnail into which the camera fitted a photo
// of another shape with uniform black (or near-black) bars on two opposite
// sides: `content` lines of the thumbnail's `lines` across the bars, centred
// give or take a line or two. The bars must end where the picture begins on
// at least one side: a thumbnail whose own picture is dark at both edges may
// be no letterbox at all (a filled thumbnail of a night sky), and is left
// alone. Answers the picture's lines [first, end), or false.
bool FindLetterboxed(const TImage& picture, bool rows, LONG lines, LONG content, LONG& first, LONG& end)
{
    const LONG bars = lines - content;
    const LONG least = std::max<LONG>(1, bars / 2 - 1), most = std::min<LONG>(bars - 1, (bars + 1) / 2 + 1);
    if (least > most)
        return false;
    const std::vector<LineLevel> before = DarkRun(picture, rows, lines, most + 1, true);
    const std::vector<LineLevel> after = DarkRun(picture, rows, lines, most + 1, false);
    // The picture begins right after the bar on one side (the run ends
    // there), and the other bar lies within the dark lines of its side.
    for (const LONG edge : { LONG(before.size()), bars - LONG(after.size()) }) {
        if (edge < least || edge > most || !IsBar(before, edge) || !IsBar(after, bars - edge))
            continue;
        first = edge;
        end = edge + content;
        // Cameras round the picture's size down: a bar may be a line or two
        // deeper than the photo's shape leaves it. Where a run ends (the
        // picture begins) a line or two within the content, those lines are
        // the bar's and are cut off too.
        const LONG beforeEnds = LONG(before.size()), afterEnds = lines - LONG(after.size());
        if (beforeEnds <= most && beforeEnds > first && beforeEnds - first <= kEdgeLines)
            first = beforeEnds;
        if (LONG(after.size()) <= most && afterEnds < end && end - afterEnds <= kEdgeLines)
            end = afterEnds;
        return end > first;
    }
    return false;
}

// The part of a thumbnail that holds the photo's picture: the photo fitted
// into it, to a pixel on the short side. Bars lie above and below it when
// `barsAbove`, else left and right; none when it fills the thumbnail to a line.
struct Content {
    LONG width, height;
    bool barsAbove;
    LONG Lines(LONG thumbWidth, LONG thumbHeight) const { return barsAbove ? thumbHeight : thumbWidth; }
    LONG Across() const { return barsAbove ? height : width; }
};

Content ContentOf(LONG thumbWidth, LONG thumbHeight, LONG photoWidth, LONG photoHeight)
{
    Content content { thumbWidth, thumbHeight, LONGLONG(photoWidth) * thumbHeight > LONGLONG(photoHeight) * thumbWidth };
    if (content.barsAbove)
        content.height = LONG((LONGLONG(thumbWidth) * photoHeight + photoWidth / 2) / photoWidth);
    else
        content.width = LONG((LONGLONG(thumbHeight) * photoWidth + photoHeight / 2) / photoHeight);
    if (content.Lines(thumbWidth, thumbHeight) - content.Across() <= 1)
        content = { thumbWidth, thumbHeight, content.barsAbove }; // the photo's shape already
    return content;
}

// The decoded thumbnail cut to its content when the camera letterboxed the
// photo into it; false when its bars are not found where the photo's shape
// puts them (a thumbnail cropped or squeezed to its shape, not letterboxed).
bool CutToContent(TImage& picture, const Content& content)
{
    const LONG width = picture.GetWidth(), height = picture.GetHeight();
    if (content.width == width && content.height == height)
        return true;
    if (content.width <= 0 || content.height <= 0 || picture.GetBitCount() != 24)
        return false;
    LONG first = 0, end = 0;
    if (!FindLetterboxed(picture, content.barsAbove, content.Lines(width, height), content.Across(), first, end))
        return false;
    const LONG cutWidth = content.barsAbove ? width : end - first, cutHeight = content.barsAbove ? end - first : height;
    TImage cut;
    if (!cut.CreateForOverwrite(cutWidth, cutHeight, DUZO_PF_24BIT))
        return false;
    const LONG left = content.barsAbove ? 0 : first, top = content.barsAbove ? first : 0;
    for (LONG y = 0; y < cutHeight; ++y)
        std::memcpy(cut.GetLine(y), picture.GetLine(top + y) + left * 3, size_t(cutWidth) * 3);
    picture.SwapPixels(cut);
    return true;
}

} // namespace

BOOL DecodeEmbeddedPreview(const void* head, size_t length, LONG boxWidth, LONG boxHeight, TImage* out)
{
    if (!head || !out || boxWidth <= 0 || boxHeight <= 0)
        return FALSE;
    const Span bytes { static_cast<const BYTE*>(head), length };
    Span embedded;
    LONG photoWidth = 0, photoHeight = 0;
    if (!JpegEmbeddedThumbnail(bytes, embedded, photoWidth, photoHeight) || photoWidth <= 0 || photoHeight <= 0)
        return FALSE;
    LONG thumbWidth = 0, thumbHeight = 0;
    if (!JpegSize(embedded, thumbWidth, thumbHeight) || thumbWidth <= 0 || thumbHeight <= 0)
        return FALSE;
    // Stored the way the photo is (both lie or both stand), no larger, and
    // with the photo's shape once bars are cut off (a 4:3 thumbnail of a 3:2
    // photo, as cameras write them, holds bars above and below).
    const LONG longPhoto = std::max(photoWidth, photoHeight);
    if ((photoWidth >= photoHeight) != (thumbWidth >= thumbHeight) || std::max(thumbWidth, thumbHeight) > longPhoto)
        return FALSE;
    const Content content = ContentOf(thumbWidth, thumbHeight, photoWidth, photoHeight);
    // At least as large as the photo fitted into the box, which is given for
    // the shown picture (the orientation may turn it).
    const int orientation = JpegOrientation(bytes);
    LONG shownWidth = photoWidth, shownHeight = photoHeight;
    if (orientation >= 5)
        std::swap(shownWidth, shownHeight);
    const double scale
        = std::min(1.0, std::min(double(boxWidth) / double(shownWidth), double(boxHeight) / double(shownHeight)));
    if (double(std::max(content.width, content.height)) + 0.5 < double(longPhoto) * scale)
        return FALSE;
    // A damaged thumbnail is no picture of the photo: the photo's own decode shows it.
    TImage picture;
    bool cutShort = false;
    if (!JpegDecode(embedded, 0, 0, picture, JpegScales::Halvings, &cutShort) || cutShort || !picture.IsValid()
        || picture.GetWidth() != thumbWidth
        || picture.GetHeight() != thumbHeight || !CutToContent(picture, content)
        || !TEffectImage::Rotate(&picture, orientation))
        return FALSE;
    picture.AddInt32("real_width", shownWidth);
    picture.AddInt32("real_height", shownHeight);
    *out = picture;
    return TRUE;
}

BOOL DecodeCameraPreview(const void* preview, size_t size, const void* exif, size_t exifSize, TImage* out)
{
    if (!preview || !out)
        return FALSE;
    TImage picture;
    if (picture.Open(preview, DUZO_OPEN_MEMORY, LONGLONG(size)) < 0 || picture.GetImage(0) < 0 || !picture.IsValid())
        return FALSE;
    // The decode turned a preview that says how it stands; one that does not
    // stands as the photo it shows.
    const int own = picture.GetOrientation();
    picture.Close();
    const int photo = exif ? ExifBlockOrientation({ static_cast<const BYTE*>(exif), exifSize }) : 0;
    if (own == 1 && photo > 1 && !TEffectImage::Rotate(&picture, photo))
        return FALSE;
    *out = picture;
    return TRUE;
}

BOOL DecodeEmbeddedPreview(const char* path, LONG boxWidth, LONG boxHeight, TImage* out)
{
    if (!path)
        return FALSE;
    // A FIFO named like a photo would hold the thumbnail worker.
    const int fd = lum::OpenRegularFile(path);
    if (fd < 0)
        return FALSE;
    std::string head;
    lum::ReadFileHead(fd, head, kEmbeddedPreviewBytes); // empty when a read fails
    ::close(fd);
    return DecodeEmbeddedPreview(head.data(), head.size(), boxWidth, boxHeight, out);
}

BOOL ReadJpegShownSize(const char* path, LONG* width, LONG* height)
{
    if (!path || !width || !height)
        return FALSE;
    const int fd = lum::OpenRegularFile(path);
    if (fd < 0)
        return FALSE;
    std::string head;
    lum::ReadFileHead(fd, head, kEmbeddedPreviewBytes);
    ::close(fd);
    const Span jpeg { reinterpret_cast<const BYTE*>(head.data()), head.size() };
    LONG shownWidth = 0, shownHeight = 0;
    if (!JpegKind(jpeg) || !JpegSize(jpeg, shownWidth, shownHeight) || shownWidth <= 0 || shownHeight <= 0)
        return FALSE;
    if (JpegOrientation(jpeg) >= 5)
        std::swap(shownWidth, shownHeight);
    *width = shownWidth;
    *height = shownHeight;
    return TRUE;
}

BOOL DecodeJpegForView(const void* bytes, size_t length, LONG boxWidth, LONG boxHeight, TImage* out)
{
    if (!bytes || !out || boxWidth <= 0 || boxHeight <= 0)
        return FALSE;
    const Span jpeg { static_cast<const BYTE*>(bytes), length };
    if (!JpegKind(jpeg))
        return FALSE;
    // The box is the shown picture's: a photo stored turned is decoded into it turned back.
    const int orientation = JpegOrientation(jpeg);
    if (orientation >= 5)
        std::swap(boxWidth, boxHeight);
    LONG width = 0, height = 0;
    TImage picture;
    bool cutShort = false;
    if (!JpegSize(jpeg, width, height)
        || !JpegDecode(jpeg, boxWidth, boxHeight, picture, JpegScales::Eighths, &cutShort) || !picture.IsValid()
        || !TEffectImage::Rotate(&picture, orientation))
        return FALSE;
    if (orientation >= 5)
        std::swap(width, height);
    // Moved, not copied: a copy of a view's picture costs as much as its decode.
    out->SwapPixels(picture);
    out->AddInt32("real_width", width);
    out->AddInt32("real_height", height);
    out->RemoveAttr("cut_short");
    if (cutShort)
        out->AddInt32("cut_short", 1);
    return TRUE;
}

BOOL DecodeJpegForView(const char* path, LONG boxWidth, LONG boxHeight, TImage* out)
{
    if (!path)
        return FALSE;
    const int fd = lum::OpenRegularFile(path);
    if (fd < 0)
        return FALSE;
    // As TImage::Open reads a file: none above 1 GiB.
    constexpr size_t kMostBytes = size_t(1) << 30;
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && size_t(st.st_size) <= kMostBytes)
        bytes.reserve(size_t(st.st_size) + 1); // read in one piece, not grown and copied
    const bool read = lum::ReadFileToEnd(fd, bytes, 0, kMostBytes + 1) && bytes.size() <= kMostBytes;
    ::close(fd);
    if (!read || !DecodeJpegForView(bytes.data(), bytes.size(), boxWidth, boxHeight, out))
        return FALSE;
    out->SetFileName(path); // as a picture opened from the file: it describes the file
    return TRUE;
}
