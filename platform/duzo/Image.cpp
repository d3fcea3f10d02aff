/*
 * Holds a bitmap in memory and moves it between encoded bytes, files and streams. Open loads the
 * encoded source and recognises it by its signature; GetDimension and Decode then work from that
 * source and fail until Open has succeeded. Decode replaces the pixels but keeps the source, so
 * the same file can be decoded again at another size. Allocate, SwapPixels and SetPalette rebuild
 * the cached bitmap header after changing what it describes. For output, SetImage has a separate
 * writer object encode this picture, then sends the bytes to a path or stream.
 */
#include "duzo_effect.h"
#include "duzo_image.h"
#include "duzo/Codecs.h"
#include "kernel_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lum::duzo {

namespace {
// Read at each SizeAllowed call, so a new cap affects later allocations and not pictures already
// held.
LONGLONG g_maxPixels = TImage::kMaxPixels;
}

LONGLONG MaxPixels()
{
    return g_maxPixels;
}

void SetMaxPixels(LONGLONG pixels)
{
    g_maxPixels = pixels;
}

// The side limits are tested before the product, which therefore stays at or below 2^40 and cannot
// overflow 64 bits.
bool SizeAllowed(LONGLONG width, LONGLONG height)
{
    // Sides above 2^20 would overflow row arithmetic long before the pixel cap.
    return width > 0 && height > 0 && width <= (1 << 20) && height <= (1 << 20) && width * height <= g_maxPixels;
}

// Tells the format from the leading bytes and returns 0 when none matches. Each test checks the
// length first, so short input is never read past its end.
int SniffType(Span b)
{
    const BYTE* d = b.data;
    size_t n = b.size;
    if (!d)
        return 0;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return DUZO_IMAGE_JPEG;
    static const BYTE png[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    if (n >= 8 && std::memcmp(d, png, 8) == 0)
        return DUZO_IMAGE_PNG;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0))
        return DUZO_IMAGE_GIF;
    if (n >= 4 && ((d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) || (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42)))
        return DUZO_IMAGE_TIFF;
    if (n >= 18 && d[0] == 'B' && d[1] == 'M') {
        // Two letters are weak evidence for a BMP, so the info header's size, little-endian at
        // byte 14, must also be a known one: 40, 0, 0, 0 gives 40. The cast keeps the top byte
        // from being shifted into the sign bit of an int.
        DWORD headerSize = d[14] | (d[15] << 8) | (d[16] << 16) | (static_cast<DWORD>(d[17]) << 24);
        if (headerSize == 12 || headerSize == 16 || headerSize == 40 || headerSize == 52 || headerSize == 56
            || headerSize == 64 || headerSize == 108 || headerSize == 124)
            return DUZO_IMAGE_BMP;
    }
    return 0;
}

// Converts a copy and leaves `picture` as it was. The source may already have the right depth, in
// which case the copy is the result.
bool CopyAtDepth(const TImage& picture, int bitCount, TImage& out)
{
    out = picture;
    // Depth 8 means grey here, so a paletted 8-bit picture still goes through the conversion.
    if (out.GetBitCount() == bitCount && (bitCount != 8 || out.GetPixelFormat() == DUZO_PF_GREY8))
        return out.IsValid();
    return TEffectImage::ConvertDepth(&out, bitCount) != FALSE;
}

} // namespace lum::duzo

using namespace lum::duzo;

namespace {

// Returns 0 for a format it does not know, which Allocate takes as a refusal.
int BitsOf(int format)
{
    switch (format) {
    case DUZO_PF_1BIT: return 1;
    case DUZO_PF_4BIT: return 4;
    case DUZO_PF_8BIT:
    case DUZO_PF_GREY8: return 8;
    case DUZO_PF_24BIT: return 24;
    case DUZO_PF_32BIT:
    case DUZO_PF_32BIT_COVERAGE: return 32;
    default: return 0;
    }
}

// Reads a whole file, or `length` bytes from `offset` (length -1: to the end).
// Files above 1 GiB are refused: no photo the program meets is that large, and a
// lying range must not make us allocate without bound. `out` is a vector whose
// resize leaves the bytes unset (the read fills them): zeroing a camera file's
// megabytes first was some 8 % of a thumbnail's reduced decode.
template <class Bytes> bool ReadFileBytes(const char* path, LONGLONG offset, LONGLONG length, Bytes& out)
{
    constexpr LONGLONG kMaxRead = 1LL << 30;
    if (!path || offset < 0)
        return false;
    const int fd = lum::OpenRegularFile(path);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    LONGLONG size = ok ? st.st_size : 0;
    // Testing offset > size first keeps size - offset from going negative, and subtracting avoids
    // the overflow that offset + length could cause.
    if (ok && (offset > size || (length >= 0 && length > size - offset)))
        ok = false;
    LONGLONG want = length < 0 ? size - offset : length;
    if (ok && want > kMaxRead)
        ok = false;
    if (ok) {
        out.resize(static_cast<size_t>(want));
        LONGLONG done = 0;
        // pread may return less than asked, so the loop goes on from `done`. A return of 0 means
        // the file became shorter after fstat, and the whole read then fails.
        while (done < want) {
            ssize_t n = ::pread(fd, out.data() + done, static_cast<size_t>(want - done), offset + done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        // An empty range counts as success here with an empty buffer; Open then rejects it because
        // no signature matches.
        ok = done == want;
    }
    ::close(fd);
    if (!ok)
        out.clear();
    return ok;
}

// Opening truncates what was at the path, and a failed write removes the file, so a half-written
// picture does not stay behind.
bool WriteWholeFile(const char* path, const std::vector<BYTE>& bytes)
{
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a write error only at close, so its result counts as well.
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
        ::unlink(path);
    return ok;
}

// A photo written after an adjustment keeps its shooting data: the file it
// was decoded from lends its Exif block to a JPEG encoding.
bool EncodeWithExif(const TImage& picture, const TImage& writer, std::vector<BYTE>& bytes)
{
    if (!writer.Encode(picture, bytes) || bytes.empty())
        return false;
    // The format is judged from the encoded bytes and not from the writer's class.
    if (SniffType({ bytes.data(), bytes.size() }) == DUZO_IMAGE_JPEG)
        CarryExif(picture, bytes);
    return true;
}

} // namespace

TImage::TImage() = default;

TImage::~TImage()
{
    Release();
}

TImage::TImage(const TImage& other) : TObject(other)
{
    *this = other;
}

TImage& TImage::operator=(const TImage& other)
{
    // Without this test, Release and the copying below would run on the very object being read.
    if (this == &other)
        return *this;
    Release();
    TObject::operator=(other);
    m_bits = other.m_bits;
    m_palette = other.m_palette;
    m_info = other.m_info;
    m_width = other.m_width;
    m_height = other.m_height;
    m_stride = other.m_stride;
    m_format = other.m_format;
    // A copy still reports the format it came from through GetImageType, although it has no open
    // source.
    m_sourceType = other.m_sourceType;
    m_noHandleMode = other.m_noHandleMode;
    // The codec class and an open source stay with the object they belong to.
    return *this;
}

BOOL TImage::Create(LONG width, LONG height, int pixelFormat)
{
    return Allocate(width, height, pixelFormat, true);
}

// The pixels are left unset, so the caller must write each of them; the row padding is cleared all
// the same.
BOOL TImage::CreateForOverwrite(LONG width, LONG height, int pixelFormat)
{
    return Allocate(width, height, pixelFormat, false);
}

// The old picture is destroyed before the arguments are checked, so a refusal or a lack of memory
// leaves this object empty and not as it was.
BOOL TImage::Allocate(LONG width, LONG height, int pixelFormat, bool clear)
{
    Destroy();
    int bits = BitsOf(pixelFormat);
    if (!bits || !SizeAllowed(width, height))
        return FALSE;
    // Rows are padded to a multiple of 4 bytes. A width of 5 at 24 bits is 120 bits, which rounds
    // up to 4 words, or 16 bytes, of which 15 are used.
    LONGLONG stride = ((static_cast<LONGLONG>(width) * bits + 31) / 32) * 4;
    try {
        if (clear)
            m_bits.assign(static_cast<size_t>(stride * height), 0);
        else
            m_bits.resize(static_cast<size_t>(stride * height));
    } catch (const std::bad_alloc&) {
        m_bits.clear();
        return FALSE;
    }
    if (!clear) {
        // The padding is never drawn but is written out (BMP rows, copies that
        // are compared): it must not carry whatever the memory held.
        const size_t used = static_cast<size_t>((static_cast<LONGLONG>(width) * bits + 7) / 8);
        // A row that fills its stride has nothing to clear: a width of 4 at 24 bits uses all 12
        // bytes, and the loop does not start.
        for (LONG y = 0; y < height && used < static_cast<size_t>(stride); ++y)
            std::memset(m_bits.data() + static_cast<size_t>(y) * stride + used, 0, static_cast<size_t>(stride) - used);
    }
    m_width = width;
    m_height = height;
    m_stride = static_cast<LONG>(stride);
    // The coverage format is stored as plain 32-bit; it differs only in that the fourth byte of
    // each pixel starts at 255.
    m_format = pixelFormat == DUZO_PF_32BIT_COVERAGE ? DUZO_PF_32BIT : pixelFormat;
    if (pixelFormat == DUZO_PF_32BIT_COVERAGE) {
        for (LONG y = 0; y < height; ++y) {
            BYTE* row = m_bits.data() + static_cast<size_t>(y) * m_stride;
            for (LONG x = 0; x < width; ++x)
                row[x * 4 + 3] = 255;
        }
    }
    // Indexed formats start with an even grey ramp. With 4 bits, entry 5 becomes 5 * 255 / 15 =
    // 85; with 1 bit the two entries are 0 and 255.
    if (bits <= 8) {
        int count = 1 << bits;
        m_palette.resize(count);
        for (int i = 0; i < count; ++i) {
            BYTE level = static_cast<BYTE>(i * 255 / (count - 1));
            m_palette[i] = RGBQUAD { level, level, level, 0 };
        }
    }
    // Comes last because the header is built from the size, format, buffer and palette set above.
    RebuildHeader();
    return TRUE;
}

// Makes a blank picture of the header's shape; no pixels are copied. A negative height, which
// marks a top-down bitmap, gives only its magnitude, since rows are stored bottom-up here.
BOOL TImage::Create(const BITMAPINFOHEADER* header)
{
    if (!header || header->biSize < 40 || header->biPlanes > 1 || header->biWidth <= 0 || header->biHeight == 0)
        return FALSE;
    if (header->biCompression != BI_RGB && header->biCompression != BI_BITFIELDS)
        return FALSE;
    LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    if (!Create(header->biWidth, height, header->biBitCount))
        return FALSE;
    if (header->biBitCount <= 8) {
        // A biClrUsed of 0 stands for a full table, and a larger claim is cut to what the depth
        // can index: 300 at 8 bits becomes 256.
        int count = header->biClrUsed ? static_cast<int>(std::min<DWORD>(header->biClrUsed, 1u << header->biBitCount))
                                      : 1 << header->biBitCount;
        // The colour table must follow the header in memory, right after its biSize bytes.
        auto* colours = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
        SetPalette(colours, count);
    }
    return TRUE;
}

// Drops the pixels, palette and header but not the encoded source, so an open file can still be
// decoded afterwards.
void TImage::Destroy()
{
    Release();
    m_bits.clear();
    m_bits.shrink_to_fit();
    m_palette.clear();
    m_info.clear();
    m_width = m_height = m_stride = 0;
    m_format = 0;
}

// Takes over the other picture's pixels and leaves that one empty. Attributes are not exchanged,
// which is why Decode carries over the ones it needs itself.
void TImage::SwapPixels(TImage& other)
{
    // Swapping with itself would otherwise end in Destroy and lose the picture.
    if (&other == this)
        return;
    Release();
    other.Release();
    m_bits.swap(other.m_bits);
    m_palette.swap(other.m_palette);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_stride, other.m_stride);
    std::swap(m_format, other.m_format);
    RebuildHeader();
    other.Destroy();
}

int TImage::GetBitCount() const
{
    return IsValid() ? BitsOf(m_format) : 0;
}

BYTE* TImage::GetLine(LONG y)
{
    if (!IsValid() || y < 0 || y >= m_height)
        return nullptr;
    // Callers count rows from the top while the buffer holds the bottom row first. With a height
    // of 4, y 0 is the last stored row and y 3 the first.
    return m_bits.data() + static_cast<size_t>(m_height - 1 - y) * m_stride;
}

const BYTE* TImage::GetLine(LONG y) const
{
    return const_cast<TImage*>(this)->GetLine(y);
}

void TImage::RebuildHeader()
{
    // Header and palette lie in one block, as BITMAPINFO expects. Refilling it may move it, so
    // pointers from GetBITMAPINFO and GetBITMAPINFOHEADER must not be kept across a rebuild.
    m_info.assign(sizeof(BITMAPINFOHEADER) + m_palette.size() * sizeof(RGBQUAD), 0);
    BITMAPINFOHEADER h;
    h.biWidth = m_width;
    h.biHeight = m_height;
    h.biBitCount = static_cast<WORD>(BitsOf(m_format));
    h.biSizeImage = static_cast<DWORD>(m_bits.size());
    h.biClrUsed = static_cast<DWORD>(m_palette.size());
    std::memcpy(m_info.data(), &h, sizeof h);
    if (!m_palette.empty())
        std::memcpy(m_info.data() + sizeof h, m_palette.data(), m_palette.size() * sizeof(RGBQUAD));
}

const BITMAPINFOHEADER* TImage::GetBITMAPINFOHEADER() const
{
    return IsValid() ? reinterpret_cast<const BITMAPINFOHEADER*>(m_info.data()) : nullptr;
}

const BITMAPINFO* TImage::GetBITMAPINFO() const
{
    return IsValid() ? reinterpret_cast<const BITMAPINFO*>(m_info.data()) : nullptr;
}

BOOL TImage::GetPalette(RGBQUAD* colours, int count) const
{
    if (m_palette.empty() || !colours || count <= 0)
        return FALSE;
    // Copies no more than the palette holds and still returns TRUE, so entries of `colours` beyond
    // that stay as they were.
    std::copy_n(m_palette.begin(), std::min<size_t>(count, m_palette.size()), colours);
    return TRUE;
}

BOOL TImage::SetPalette(const RGBQUAD* colours, int count)
{
    if (m_palette.empty() || !colours || count <= 0)
        return FALSE;
    // The palette keeps its length, and entries past `count` keep their colours: 16 colours set on
    // an 8-bit picture leave entries 16 to 255 unchanged.
    std::copy_n(colours, std::min<size_t>(count, m_palette.size()), m_palette.begin());
    // The header block contains its own copy of the palette, which would otherwise show the old
    // colours.
    RebuildHeader();
    SyncHandlePalette();
    return TRUE;
}

int TImage::GetImageType() const
{
    // The format of the opened source wins; the codec class counts only when no source type has
    // been recorded.
    return m_sourceType ? m_sourceType : m_codecType;
}

// Returns 0 or -1. The previous source is closed first, so a failed call leaves nothing open,
// while the decoded pixels stay.
int TImage::Open(const void* source, int kind, LONGLONG length, LONGLONG offset)
{
    Close();
    if (!source)
        return -1;
    bool ok = false;
    switch (kind) {
    case DUZO_OPEN_PATH:
        // A negative length reads the whole file and ignores the offset; the range kind below
        // insists on an explicit length.
        ok = ReadFileBytes(static_cast<const char*>(source), length < 0 ? 0 : offset, length, m_source);
        break;
    case DUZO_OPEN_RANGE:
        ok = length >= 0 && ReadFileBytes(static_cast<const char*>(source), offset, length, m_source);
        break;
    case DUZO_OPEN_MEMORY:
        // The length counts from the offset, and the caller must own that many bytes there. They
        // are copied, so the caller's buffer may go once Open returns.
        if (length > 0 && length <= (1LL << 30) && offset >= 0) {
            const BYTE* bytes = static_cast<const BYTE*>(source) + offset;
            m_source.assign(bytes, bytes + length);
            ok = true;
        }
        break;
    default:
        break;
    }
    int type = ok ? SniffType({ m_source.data(), m_source.size() }) : 0;
    if (!type) {
        Close();
        return -1;
    }
    // The name is recorded only once the contents have been recognised.
    if (kind == DUZO_OPEN_PATH || kind == DUZO_OPEN_RANGE)
        SetFileName(static_cast<const char*>(source));
    m_sourceType = type;
    m_open = true;
    return 0;
}

// Drops the encoded bytes but keeps the pixels and the source type, so GetImageType still answers
// after closing.
void TImage::Close()
{
    m_source.clear();
    m_source.shrink_to_fit();
    // Zero means not read yet; without the reset, the next file would inherit this one's
    // orientation.
    m_sourceOrientation = 0;
    m_open = false;
}

BOOL TImage::IsOpen() const
{
    return m_open ? TRUE : FALSE;
}

namespace lum::duzo {

int ShownOrientation(int type, Span bytes)
{
    switch (type) {
    case DUZO_IMAGE_JPEG: return JpegOrientation(bytes);
    case DUZO_IMAGE_TIFF: return TiffOrientation(bytes);
    case DUZO_IMAGE_PNG: return PngOrientation(bytes);
    default: return 1;
    }
}

} // namespace lum::duzo

int TImage::GetOrientation()
{
    if (!m_open)
        return 1;
    // A TIFF's tag costs opening the file's directory: asked by GetDimension
    // and again by the decode, it is read once.
    if (!m_sourceOrientation)
        m_sourceOrientation = ShownOrientation(m_sourceType, { m_source.data(), m_source.size() });
    return m_sourceOrientation;
}

// Reads the size from the encoded source, not from the decoded pixels, which may be a reduced
// preview. The outputs change only on success.
int TImage::GetDimension(LONG& width, LONG& height)
{
    if (!m_open)
        return -1;
    Span bytes { m_source.data(), m_source.size() };
    LONG w = 0, h = 0;
    bool ok = false;
    switch (m_sourceType) {
    case DUZO_IMAGE_JPEG: ok = JpegSize(bytes, w, h); break;
    case DUZO_IMAGE_PNG: ok = PngSize(bytes, w, h); break;
    case DUZO_IMAGE_BMP: ok = BmpSize(bytes, w, h); break;
    case DUZO_IMAGE_GIF: ok = GifSize(bytes, w, h); break;
    case DUZO_IMAGE_TIFF: ok = TiffSize(bytes, w, h); break;
    default: break;
    }
    if (!ok)
        return -1;
    // The size of the picture as shown: turned as its orientation asks.
    if (GetOrientation() >= 5)
        std::swap(w, h);
    width = w;
    height = h;
    return 0;
}

int TImage::GetDimension(LONG* width, LONG* height)
{
    LONG w = 0, h = 0;
    int result = GetDimension(w, h);
    if (result >= 0) {
        if (width)
            *width = w;
        if (height)
            *height = h;
    }
    return result;
}

// Decodes the open source into this picture and returns 0 or -1. A box of 0 x 0 asks for full
// size.
int TImage::Decode(int previewWidth, int previewHeight)
{
    if (!m_open)
        return -1;
    Span bytes { m_source.data(), m_source.size() };
    // Every picture leaves here standing as it was taken: a photo whose
    // orientation asks for a turn or a mirror gets it, so that whatever shows,
    // lays out or prints it sees it upright. The box is the shown picture's.
    const int orientation = GetOrientation();
    // The codec works on the unturned pixels, so a shown box of 200 x 100 becomes 100 x 200 for a
    // photo that will be turned.
    if (orientation >= 5)
        std::swap(previewWidth, previewHeight);
    // Decode into a scratch picture so that a failure leaves this one as it was.
    TImage picture;
    bool ok = false;
    bool cutShort = false;
    switch (m_sourceType) {
    // Only the JPEG decoder takes the box; the other formats are decoded whole.
    case DUZO_IMAGE_JPEG: ok = JpegDecode(bytes, previewWidth, previewHeight, picture, JpegScales::Halvings, &cutShort); break;
    case DUZO_IMAGE_PNG: ok = PngDecode(bytes, picture); break;
    case DUZO_IMAGE_BMP: ok = BmpDecode(bytes, picture); break;
    case DUZO_IMAGE_GIF: ok = GifDecode(bytes, picture); break;
    case DUZO_IMAGE_TIFF: ok = TiffDecode(bytes, picture); break;
    default: break;
    }
    if (!ok || !picture.IsValid() || !TEffectImage::Rotate(&picture, orientation))
        return -1;
    LONG fullWidth = picture.GetWidth(), fullHeight = picture.GetHeight();
    // A preview may be smaller than the photo, so the full size is asked from the source. This
    // must come before the swap, so that a failure still leaves the old picture in place.
    if (previewWidth > 0 && GetDimension(fullWidth, fullHeight) < 0)
        return -1;
    SwapPixels(picture);
    // The old key is removed first, or a picture without transparency would inherit the index of
    // the one decoded before it.
    RemoveAttr("color_key");
    if (picture.ExistsAttr("color_key"))
        AddInt32("color_key", picture.FindInt32("color_key"));
    RemoveAttr("enhanced_meta_file");
    size_t vectorSize = 0;
    if (const void* vector = picture.FindItem("enhanced_meta_file", &vectorSize))
        AddItem("enhanced_meta_file", vector, vectorSize);
    // The full upright size is recorded even when the pixels held are a reduced preview.
    AddInt32("real_width", fullWidth);
    AddInt32("real_height", fullHeight);
    RemoveAttr("cut_short");
    if (cutShort)
        AddInt32("cut_short", 1);
    return 0;
}

int TImage::GetPreview(LONG width, LONG height)
{
    // The other decoders do not take a box, so a preview exists for JPEG sources only.
    if (!m_open || m_sourceType != DUZO_IMAGE_JPEG || width <= 0 || height <= 0)
        return -1;
    return Decode(width, height);
}

int TImage::GetImage(int index)
{
    if (index != 0)
        return -1;
    return Decode(0, 0);
}

// The base class has no format of its own, so SetImage fails when given a plain TImage as writer.
// The codec classes below override this.
BOOL TImage::Encode(const TImage&, std::vector<BYTE>&) const
{
    return FALSE;
}

int TImage::SetImage(const TImage* writer, const char* path, int)
{
    if (!writer || !path || !*path || !IsValid())
        return -1;
    std::vector<BYTE> bytes;
    // Encoding finishes in memory before the path is opened, so a failed encoding does not touch a
    // file already there.
    if (!EncodeWithExif(*this, *writer, bytes))
        return -1;
    return WriteWholeFile(path, bytes) ? 0 : -1;
}

int TImage::SetImage(const TImage* writer, TStream* stream, int)
{
    if (!writer || !stream || !IsValid())
        return -1;
    std::vector<BYTE> bytes;
    if (!EncodeWithExif(*this, *writer, bytes))
        return -1;
    // A short write counts as failure.
    return stream->Write(bytes.data(), static_cast<LONGLONG>(bytes.size())) == static_cast<LONGLONG>(bytes.size()) ? 0 : -1;
}

BOOL TImageBMP::Encode(const TImage& picture, std::vector<BYTE>& out) const
{
    return BmpEncode(picture, out) ? TRUE : FALSE;
}

TImageJPEG::TImageJPEG(int quality, int, int) : TImage(DUZO_IMAGE_JPEG)
{
    SetQuality(quality);
}

void TImageJPEG::SetQuality(int quality)
{
    // Zero or less selects the default quality, and values above 100 are cut to 100.
    m_quality = quality <= 0 ? kDefaultQuality : std::min(quality, 100);
}

BOOL TImageJPEG::Encode(const TImage& picture, std::vector<BYTE>& out) const
{
    return JpegEncode(picture, m_quality, out) ? TRUE : FALSE;
}

// Looks at no more than the first 64 KiB of the file. Returns 0 when it cannot be opened or read,
// or is empty.
int TImageJPEG::GetJPEGType(const char* path)
{
    std::vector<BYTE> head;
    // The Exif block, when there is one, is among the first segments.
    const int fd = lum::OpenRegularFile(path);
    if (fd < 0)
        return 0;
    head.resize(65536);
    ssize_t n = ::read(fd, head.data(), head.size());
    ::close(fd);
    if (n <= 0)
        return 0;
    head.resize(static_cast<size_t>(n));
    return JpegKind({ head.data(), head.size() });
}

BOOL TImagePNG::Encode(const TImage& picture, std::vector<BYTE>& out) const
{
    return PngEncode(picture, out) ? TRUE : FALSE;
}

BOOL TImageGIF::Encode(const TImage& picture, std::vector<BYTE>& out) const
{
    return GifEncode(picture, out) ? TRUE : FALSE;
}

BOOL TImageTIFF::Encode(const TImage& picture, std::vector<BYTE>& out) const
{
    // The pixels come from `picture`, while the compression setting is the one held by this writer
    // object.
    return TiffEncode(picture, m_compressMode, out) ? TRUE : FALSE;
}
