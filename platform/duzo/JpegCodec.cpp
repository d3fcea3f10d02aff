// JPEG through libjpeg(-turbo): baseline and progressive, grey and CMYK/YCCK to
// RGB, DCT-scaled decoding for previews.
#include "duzo/Codecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace lum::duzo {

namespace {

struct ErrorManager {
    jpeg_error_mgr base {};
    jmp_buf jump {};
    // The coded data ran out (or broke off at a marker) after part of the
    // picture was decoded: libjpeg fills the rest in grey.
    bool cutShort { false };
    // The file ended before its end marker. That alone loses nothing: some
    // cameras and copy tools leave the marker out after complete data.
    bool ranOut { false };
};

[[noreturn]] void OnError(j_common_ptr info)
{
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(err->jump, 1);
}

// Warnings are quiet. Running out of data, at the end of the file or at a
// marker that comes before the picture's data is complete, is a photo cut off
// (a card pulled out during a copy): what was decoded up to there shows, the
// rest grey, as long as that is at least a whole row of blocks of the first
// scan. A file that breaks off before that has nothing of its picture to show.
// The end of the file alone says nothing yet: the decoder reads ahead of the
// bits it needs, and a file may lack only its end marker. The decoder tells
// when a scan needed bits that were not there; a file ending between scans
// is judged once the decode is done (PictureComplete).
void OnMessage(j_common_ptr info, int level)
{
    if (level >= 0 || (info->err->msg_code != JWRN_JPEG_EOF && info->err->msg_code != JWRN_HIT_MARKER))
        return;
    if (!info->is_decompressor)
        OnError(info);
    const auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    if (decoder->input_scan_number < 1)
        OnError(info);
    if (info->err->msg_code == JWRN_JPEG_EOF) {
        err->ranOut = true;
        return;
    }
    if (decoder->input_scan_number == 1 && decoder->input_iMCU_row == 0)
        OnError(info);
    err->cutShort = true;
}

void Silent(j_common_ptr) { }

void InstallErrors(jpeg_error_mgr& base)
{
    jpeg_std_error(&base);
    base.error_exit = OnError;
    base.emit_message = OnMessage;
    base.output_message = Silent;
}

// No decode may take more working memory than this (progressive pictures keep
// all coefficients): beyond it libjpeg fails instead of allocating.
constexpr long kMaxWorkingMemory = 1536L * 1024 * 1024;

// A progressive picture is refined scan by scan, and each scan passes over the
// whole picture again: a file of tens of thousands of tiny scans (a megabyte)
// keeps a decoder busy for most of a minute. Cameras and editors write a few
// dozen at most; a file with more than this is refused as damaged.
constexpr int kMostScans = 500;

// What a decode under TDecodeCostLimit may cost, in blocks of coefficients
// passed over (each scan passes over the blocks of its picture): about a
// quarter of a second here, a camera photo's baseline or progressive decode
// several times over.
constexpr long long kMostQuickWork = 40LL * 1000 * 1000;

thread_local int t_scansRead = 0;
// The components (by index) that a scan of the picture being decoded covered.
thread_local unsigned t_componentsScanned = 0;
thread_local long long t_workLimit = 0; // 0: none but the scan limit
thread_local bool t_refusedForCost = false;
// Asked while a decode runs (TDecodeCancel); null: always wanted.
thread_local TDecodeCancel::Wanted t_wanted = nullptr;
thread_local const void* t_wantedContext = nullptr;
thread_local bool t_stopped = false;

// Asked by libjpeg as it consumes the coded data, at least once per scan,
// and at each call for rows: there a decode no longer wished for stops.
void CountScans(j_common_ptr common)
{
    if (t_wanted && !t_wanted(t_wantedContext)) {
        t_stopped = true;
        OnError(common);
    }
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    t_scansRead = std::max(t_scansRead, info->input_scan_number);
    for (int i = 0; i < info->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
        if (const jpeg_component_info* component = info->cur_comp_info[i])
            t_componentsScanned |= 1u << (component->component_index & 31);
    if (info->input_scan_number > kMostScans)
        OnError(common);
    if (t_workLimit > 0) {
        const long long blocks = ((static_cast<long long>(info->image_width) + 7) / 8)
            * ((static_cast<long long>(info->image_height) + 7) / 8) * info->num_components;
        if (blocks * info->input_scan_number > t_workLimit) {
            t_refusedForCost = true;
            OnError(common);
        }
    }
}

// The scans of a picture, counted from its markers without decoding: a
// progressive file of too many scans is refused before the decoder passes over
// the picture hundreds of times. Segments are skipped by their lengths (an
// embedded thumbnail's own scans are not the picture's); within coded data a
// 0xFF is followed by a stuffed zero, a restart or the next marker.
int CountCodedScans(Span b)
{
    const BYTE* p = b.data;
    size_t at = 2;
    int scans = 0;
    while (at + 4 <= b.size) {
        if (p[at] != 0xFF)
            return scans; // lost in the file: the decoder tells what is wrong
        const BYTE marker = p[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte before a marker
            continue;
        }
        if (marker == 0xD9)
            return scans;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const size_t length = (size_t(p[at + 2]) << 8) | p[at + 3];
        if (length < 2)
            return scans;
        at += 2 + length;
        if (marker != 0xDA)
            continue;
        ++scans;
        while (at + 1 < b.size) {
            const void* ff = std::memchr(p + at, 0xFF, b.size - at - 1);
            if (!ff)
                return scans;
            at = size_t(static_cast<const BYTE*>(ff) - p);
            const BYTE next = p[at + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                at += 2;
            else if (next == 0xFF)
                ++at;
            else
                break;
        }
    }
    return scans;
}

// Whether the scans read hold all of the picture, for a file that ended
// without its end marker and without a scan running out of bits: every
// component came in a scan, and a progressive picture's coefficients are all
// refined to their last bit (libjpeg keeps the bit each stands at, -1 for
// none yet). A progressive file ending between its scans shows a coarser
// picture: it is cut short.
bool PictureComplete(const jpeg_decompress_struct& info)
{
    for (int c = 0; c < info.num_components && c < 32; ++c)
        if ((t_componentsScanned & (1u << c)) == 0)
            return false;
    if (!info.progressive_mode)
        return true;
    if (!info.coef_bits)
        return false;
    for (int c = 0; c < info.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (info.coef_bits[c][k] != 0)
                return false;
    return true;
}

struct Decompressor {
    jpeg_decompress_struct info {};
    ErrorManager err {};
    jpeg_progress_mgr progress {};
    bool created { false };
    ~Decompressor()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// Whether the header's picture fits the pixel limit and the bytes of the file:
// one byte of coded data is held to the most any coding unpacks to.
bool HeaderFits(const jpeg_decompress_struct& info, size_t bytes)
{
    return ClaimFits(info.image_width, info.image_height, 8 * info.num_components, bytes, kMostExpansion);
}

} // namespace

int LastJpegScanCount() { return t_scansRead; }

} // namespace lum::duzo

TDecodeCostLimit::TDecodeCostLimit() : m_before(lum::duzo::t_workLimit), m_refusedBefore(lum::duzo::t_refusedForCost)
{
    lum::duzo::t_workLimit = lum::duzo::kMostQuickWork;
    lum::duzo::t_refusedForCost = false;
}

TDecodeCostLimit::~TDecodeCostLimit()
{
    lum::duzo::t_workLimit = m_before;
    lum::duzo::t_refusedForCost = m_refusedBefore || lum::duzo::t_refusedForCost;
}

bool TDecodeCostLimit::Refused() const { return lum::duzo::t_refusedForCost; }

TDecodeCancel::TDecodeCancel(Wanted wanted, const void* context)
    : m_wantedBefore(lum::duzo::t_wanted), m_contextBefore(lum::duzo::t_wantedContext),
      m_stoppedBefore(lum::duzo::t_stopped)
{
    lum::duzo::t_wanted = wanted;
    lum::duzo::t_wantedContext = context;
    lum::duzo::t_stopped = false;
}

TDecodeCancel::~TDecodeCancel()
{
    lum::duzo::t_wanted = m_wantedBefore;
    lum::duzo::t_wantedContext = m_contextBefore;
    // An enclosing one hears of the decode given up; with none, nothing asks.
    lum::duzo::t_stopped = m_wantedBefore && (m_stoppedBefore || lum::duzo::t_stopped);
}

bool TDecodeCancel::Stopped() { return lum::duzo::t_stopped; }

namespace lum::duzo {

bool JpegSize(Span bytes, LONG& width, LONG& height)
{
    if (!bytes.data || bytes.size < 4)
        return false;
    Decompressor d;
    d.info.err = &d.err.base;
    InstallErrors(d.err.base);
    if (setjmp(d.err.jump))
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_mem_src(&d.info, bytes.data, static_cast<unsigned long>(bytes.size));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK || !HeaderFits(d.info, bytes.size))
        return false;
    width = static_cast<LONG>(d.info.image_width);
    height = static_cast<LONG>(d.info.image_height);
    return true;
}

bool JpegDecode(Span bytes, LONG boxWidth, LONG boxHeight, TImage& out, JpegScales scales, bool* cutShort)
{
    if (cutShort)
        *cutShort = false;
    if (!bytes.data || bytes.size < 4)
        return false;
    Decompressor d;
    d.info.err = &d.err.base;
    InstallErrors(d.err.base);
    std::vector<JSAMPROW> rows;
    std::vector<BYTE> cmykRow;
    if (setjmp(d.err.jump)) {
        out.Destroy();
        return false;
    }
    jpeg_create_decompress(&d.info);
    d.created = true;
    d.info.mem->max_memory_to_use = kMaxWorkingMemory;
    t_scansRead = 0;
    t_componentsScanned = 0;
    d.progress.progress_monitor = CountScans;
    d.info.progress = &d.progress;
    jpeg_mem_src(&d.info, bytes.data, static_cast<unsigned long>(bytes.size));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK || !HeaderFits(d.info, bytes.size))
        return false;
    if (d.info.progressive_mode && CountCodedScans(bytes) > kMostScans)
        return false;
    const LONG fullWidth = static_cast<LONG>(d.info.image_width);
    const LONG fullHeight = static_cast<LONG>(d.info.image_height);

    if (boxWidth > 0 && boxHeight > 0) {
        // The picture fitted into the box (never enlarged); the scaled decode must
        // be at least that large on both sides.
        double fit = std::min({ 1.0, double(boxWidth) / fullWidth, double(boxHeight) / fullHeight });
        LONG needW = std::max<LONG>(1, LONG(fullWidth * fit + 0.5));
        LONG needH = std::max<LONG>(1, LONG(fullHeight * fit + 0.5));
        // libjpeg's size of a scaled picture: a side times num / denom, rounded up.
        auto covers = [&](unsigned num, unsigned denom) {
            return LONG((LONGLONG(fullWidth) * num + denom - 1) / denom) >= needW
                && LONG((LONGLONG(fullHeight) * num + denom - 1) / denom) >= needH;
        };
        unsigned num = 1, denom = 1;
        if (scales == JpegScales::Eighths) {
            denom = 8;
            num = 8;
            for (unsigned candidate = 1; candidate < 8; ++candidate)
                if (covers(candidate, 8)) {
                    num = candidate;
                    break;
                }
        } else {
            for (unsigned candidate : { 8u, 4u, 2u })
                if (covers(1, candidate)) {
                    denom = candidate;
                    break;
                }
        }
        d.info.scale_num = num;
        d.info.scale_denom = denom;
    }

    bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    if (cmyk) {
        d.info.out_color_space = JCS_CMYK;
    } else if (d.info.num_components == 1 || d.info.num_components == 3) {
        d.info.out_color_space = JCS_EXT_BGR;
    } else {
        return false;
    }
    jpeg_calc_output_dimensions(&d.info);
    const LONG width = static_cast<LONG>(d.info.output_width);
    const LONG height = static_cast<LONG>(d.info.output_height);
    if (!out.CreateForOverwrite(width, height, DUZO_PF_24BIT))
        return false;
    jpeg_start_decompress(&d.info);

    if (!cmyk) {
        rows.resize(static_cast<size_t>(height));
        for (LONG y = 0; y < height; ++y)
            rows[y] = out.GetLine(y);
        while (d.info.output_scanline < d.info.output_height) {
            JDIMENSION at = d.info.output_scanline;
            if (jpeg_read_scanlines(&d.info, rows.data() + at, d.info.output_height - at) == 0)
                break;
        }
    } else {
        // Adobe writes CMYK inverted (0 = full ink); others write it straight.
        const bool inverted = d.info.saw_Adobe_marker;
        cmykRow.resize(static_cast<size_t>(width) * 4);
        JSAMPROW row = cmykRow.data();
        while (d.info.output_scanline < d.info.output_height) {
            LONG y = static_cast<LONG>(d.info.output_scanline);
            if (jpeg_read_scanlines(&d.info, &row, 1) != 1)
                break;
            BYTE* dst = out.GetLine(y);
            for (LONG x = 0; x < width; ++x) {
                int c = cmykRow[x * 4], m = cmykRow[x * 4 + 1], yy = cmykRow[x * 4 + 2], k = cmykRow[x * 4 + 3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                dst[x * 3 + 0] = static_cast<BYTE>(yy * k / 255);
                dst[x * 3 + 1] = static_cast<BYTE>(m * k / 255);
                dst[x * 3 + 2] = static_cast<BYTE>(c * k / 255);
            }
        }
    }
    if (d.info.output_scanline < d.info.output_height) {
        out.Destroy();
        return false;
    }
    // A picture of several scans was read whole before its rows came out:
    // judged here, while libjpeg still holds what its scans refined.
    bool incomplete = d.err.ranOut && !d.err.cutShort && !PictureComplete(d.info);
    jpeg_finish_decompress(&d.info);
    if (cutShort)
        *cutShort = d.err.cutShort || incomplete;
    return true;
}

namespace {

// Kept apart from the conversion so that nothing with a destructor lives in the
// frame that longjmp returns to.
bool CompressRows(const TImage* source, bool grey, int quality, std::vector<BYTE>* out)
{
    jpeg_compress_struct info {};
    ErrorManager err;
    info.err = &err.base;
    InstallErrors(err.base);
    unsigned char* volatile buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, const_cast<unsigned char**>(&buffer), &size);
    info.image_width = static_cast<JDIMENSION>(source->GetWidth());
    info.image_height = static_cast<JDIMENSION>(source->GetHeight());
    const int bits = source->GetBitCount();
    if (grey) {
        info.input_components = 1;
        info.in_color_space = JCS_GRAYSCALE;
    } else {
        info.input_components = bits / 8;
        info.in_color_space = bits == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    }
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<BYTE*>(source->GetLine(static_cast<LONG>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    out->insert(out->end(), buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return true;
}

} // namespace

bool JpegEncode(const TImage& picture, int quality, std::vector<BYTE>& out)
{
    TImage converted;
    const TImage* source = &picture;
    const int bits = picture.GetBitCount();
    const bool grey = picture.GetPixelFormat() == DUZO_PF_GREY8;
    if (!(bits == 24 || bits == 32 || grey)) {
        if (!CopyAtDepth(picture, 24, converted))
            return false;
        source = &converted;
    }
    return CompressRows(source, grey, quality, &out);
}

std::vector<Span> JpegExifBlocks(Span b)
{
    std::vector<Span> blocks;
    if (SniffType(b) != DUZO_IMAGE_JPEG)
        return blocks;
    size_t at = 2;
    while (at + 4 <= b.size) {
        if (b.data[at] != 0xFF)
            break;
        const BYTE marker = b.data[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        const size_t length = (size_t(b.data[at + 2]) << 8) | b.data[at + 3];
        if (length < 2)
            break;
        if (marker == 0xE1 && length >= 8 && at + 10 <= b.size && std::memcmp(b.data + at + 4, "Exif\0\0", 6) == 0)
            blocks.push_back({ b.data + at + 10, std::min(b.size, at + 2 + length) - (at + 10) });
        at += 2 + length;
    }
    return blocks;
}

namespace {

// Whether an Exif block starts as a TIFF block does: a byte-order mark, the
// magic number and a first directory whose entries lie inside the block.
bool SoundTiffHeader(Span tiff)
{
    if (!tiff.data || tiff.size < 8)
        return false;
    const BYTE* t = tiff.data;
    const bool little = t[0] == 'I' && t[1] == 'I' && t[2] == 42 && t[3] == 0;
    const bool big = t[0] == 'M' && t[1] == 'M' && t[2] == 0 && t[3] == 42;
    if (!little && !big)
        return false;
    const size_t first = little ? size_t(t[4]) | size_t(t[5]) << 8 | size_t(t[6]) << 16 | size_t(t[7]) << 24
                                : size_t(t[7]) | size_t(t[6]) << 8 | size_t(t[5]) << 16 | size_t(t[4]) << 24;
    if (first < 8 || first > tiff.size || tiff.size - first < 2)
        return false;
    const size_t count = little ? size_t(t[first]) | size_t(t[first + 1]) << 8 : size_t(t[first + 1]) | size_t(t[first]) << 8;
    return count > 0 && (tiff.size - first - 2) / 12 >= count;
}

// The TIFF block of the APP1 "Exif" segment among the marker segments before
// the first scan: [begin, end) within the bytes. A file may carry a broken
// block in front of a sound one (an editor that added its own): the first
// sound one counts, else the first. False when there is none.
bool FindExifBlock(Span b, size_t& begin, size_t& end)
{
    const std::vector<Span> blocks = JpegExifBlocks(b);
    if (blocks.empty())
        return false;
    Span chosen = blocks.front();
    for (const Span& block : blocks)
        if (SoundTiffHeader(block)) {
            chosen = block;
            break;
        }
    begin = static_cast<size_t>(chosen.data - b.data);
    end = begin + chosen.size;
    return true;
}

} // namespace

int JpegKind(Span b)
{
    if (SniffType(b) != DUZO_IMAGE_JPEG)
        return 0;
    size_t begin = 0, end = 0;
    return FindExifBlock(b, begin, end) ? 2 : 1;
}

namespace {

// The stored size from the frame header (SOFn), read from the marker segments
// without the decoder: the bytes may end long before the scan does.
bool FrameSize(Span b, LONG& width, LONG& height)
{
    size_t at = 2;
    while (at + 4 <= b.size) {
        if (b.data[at] != 0xFF)
            return false;
        const BYTE marker = b.data[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return false;
        const size_t length = (size_t(b.data[at + 2]) << 8) | b.data[at + 3];
        if (length < 2)
            return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || at + 9 > b.size)
                return false;
            height = LONG((unsigned(b.data[at + 5]) << 8) | b.data[at + 6]);
            width = LONG((unsigned(b.data[at + 7]) << 8) | b.data[at + 8]);
            return width > 0 && height > 0;
        }
        at += 2 + length;
    }
    return false;
}

} // namespace

bool JpegEmbeddedThumbnail(Span b, Span& thumbnail, LONG& photoWidth, LONG& photoHeight)
{
    size_t begin = 0, end = 0;
    if (SniffType(b) != DUZO_IMAGE_JPEG || !FindExifBlock(b, begin, end) || end < begin + 8
        || !FrameSize(b, photoWidth, photoHeight))
        return false;
    const BYTE* tiff = b.data + begin;
    const size_t size = end - begin;
    const bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if (!big && !(tiff[0] == 'I' && tiff[1] == 'I'))
        return false;
    auto u16 = [&](size_t at) { return big ? unsigned(tiff[at] << 8 | tiff[at + 1]) : unsigned(tiff[at + 1] << 8 | tiff[at]); };
    auto u32 = [&](size_t at) { return size_t(u16(big ? at : at + 2)) << 16 | u16(big ? at + 2 : at); };
    // The first directory's entries, then the offset of the second (the
    // thumbnail's) after them.
    const size_t first = u32(4);
    if (first > size || size - first < 2)
        return false;
    const size_t link = first + 2 + 12 * size_t(u16(first));
    if (link > size || size - link < 4)
        return false;
    const size_t second = u32(link);
    if (second == 0 || second > size || size - second < 2)
        return false;
    size_t offset = 0, length = 0;
    const size_t count = u16(second);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = second + 2 + 12 * i;
        if (entry > size || size - entry < 12)
            return false;
        const unsigned tag = u16(entry), type = u16(entry + 2);
        if (u32(entry + 4) != 1 || (type != 3 && type != 4))
            continue;
        const size_t value = type == 3 ? u16(entry + 8) : u32(entry + 8);
        if (tag == 0x0201)
            offset = value;
        else if (tag == 0x0202)
            length = value;
    }
    if (offset == 0 || length < 4 || offset > size || length > size - offset)
        return false;
    thumbnail = Span { tiff + offset, length };
    return SniffType(thumbnail) == DUZO_IMAGE_JPEG;
}

int ExifBlockOrientation(Span block)
{
    if (block.data && block.size >= 6 && std::memcmp(block.data, "Exif\0\0", 6) == 0)
        block = { block.data + 6, block.size - 6 };
    const BYTE* tiff = block.data;
    const size_t size = block.size;
    if (!tiff || size < 8)
        return 0;
    const bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if (!big && !(tiff[0] == 'I' && tiff[1] == 'I'))
        return 0;
    auto u16 = [&](size_t at) { return big ? unsigned(tiff[at] << 8 | tiff[at + 1]) : unsigned(tiff[at + 1] << 8 | tiff[at]); };
    auto u32 = [&](size_t at) { return size_t(u16(big ? at : at + 2)) << 16 | u16(big ? at + 2 : at); };
    const size_t ifd = u32(4);
    if (ifd > size || size - ifd < 2)
        return 0;
    const size_t count = u16(ifd);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        if (entry > size || size - entry < 12)
            return 0;
        // Orientation: one SHORT, held in the entry itself.
        if (u16(entry) == 0x0112) {
            const unsigned value = u16(entry + 8);
            return u16(entry + 2) == 3 && u32(entry + 4) == 1 && value >= 1 && value <= 8 ? int(value) : 0;
        }
    }
    return 0;
}

int JpegOrientation(Span b)
{
    size_t begin = 0, end = 0;
    if (SniffType(b) != DUZO_IMAGE_JPEG || !FindExifBlock(b, begin, end) || end < begin)
        return 1;
    return std::max(1, ExifBlockOrientation({ b.data + begin, end - begin }));
}

} // namespace lum::duzo
