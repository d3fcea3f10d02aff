// Bitmaps, icons and cursors from resources and files. Every header, colour
// table and pixel array is checked against the bytes at hand before it is read.
#include "res/Resources.h"

#include "gdi.h"
#include "kernel_handles.h"
#include "user.h"
#include "user/Cursor.h"

#include <QImage>

#include <cstring>

namespace lum::res {
namespace {

// Turns bitmap, icon and cursor bytes into GDI and user handles. LoadImage fetches the bytes from
// a file or a resource and passes them to BitmapFromDib or IconFromFile. Both rely on ReadDib to
// check a bitmap and locate its parts before a pixel is touched. Icons take a longer path: one
// image is chosen, decoded to a QImage from PNG or bitmap data, scaled if needed, and rebuilt as a
// colour bitmap and a mask. The located parts are pointers into the input, so the file buffer or
// resource must live until the handle is made.
constexpr int kMaxSide = 16384;



// A device-independent bitmap in memory, its parts located and checked.
struct Dib {
    const BITMAPINFOHEADER* header { nullptr };
    // An aligned copy of the header's first 40 bytes, since the input may start at any address.
    BITMAPINFOHEADER copy {};
    int width { 0 };
    int height { 0 }; // of the picture (icons store twice the height: picture and mask)
    bool bottomUp { true };
    int bits { 0 };
    // This pointer, pixels and mask lead into the bytes given to ReadDib, so a Dib must not
    // outlive them.
    const BYTE* colors { nullptr };
    size_t colorCount { 0 };
    const BYTE* pixels { nullptr };
    size_t stride { 0 };
    const BYTE* mask { nullptr }; // icons only
    size_t maskStride { 0 };
};

// Walks the layout in order (header, colour masks, colour table, pixels, icon mask) with offset at
// the start of the next part. On failure dib may be half filled, so callers must not use it.
bool ReadDib(const BYTE* data, size_t size, bool icon, Dib& dib)
{
    if (size < 40)
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, sizeof h);
    // Height is bounded before it is negated below, since negating the smallest LONG would
    // overflow. The limit on both sides also keeps the later products small: 16384 by 16384 at 32
    // bits is 2^30 bytes.
    if (h.biSize < 40 || h.biSize > size || h.biPlanes != 1 || h.biWidth <= 0 || h.biWidth > kMaxSide
        || h.biHeight == 0 || h.biHeight < -kMaxSide || h.biHeight > kMaxSide)
        return false;
    if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24
        && h.biBitCount != 32)
        return false;
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
        return false;
    dib.copy = h;
    dib.width = h.biWidth;
    // A negative height means the rows are stored top down. An icon of 32 by 64 holds 32 rows of
    // picture, then 32 of mask.
    int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    dib.bottomUp = h.biHeight > 0;
    dib.height = icon ? rows / 2 : rows;
    if (dib.height <= 0)
        return false;
    dib.bits = h.biBitCount;
    // A zero count means a full table for 8 bits or fewer: 16 colours at 4 bits, 256 at 8. Deeper
    // bitmaps have a table only if the header says so.
    size_t colors = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? (1u << h.biBitCount) : 0);
    if (h.biBitCount <= 8 && colors > (1u << h.biBitCount))
        return false;
    // With the plain 40-byte header the three colour masks follow it as 12 separate bytes and push
    // the colour table back.
    size_t masks = (h.biCompression == BI_BITFIELDS && h.biSize == 40) ? 12 : 0;
    size_t offset = h.biSize + masks;
    if (colors > (size - offset) / 4)
        return false;
    dib.colors = data + offset;
    dib.colorCount = colors;
    offset += colors * 4;
    // Rows are padded to 4 bytes. At 24 bits, 10 pixels take 240 bits, and (240 + 31) / 32 * 4
    // gives 32 bytes.
    dib.stride = (static_cast<size_t>(dib.width) * dib.bits + 31) / 32 * 4;
    // The offset test must come first. Masks that run past the end make the subtraction in the
    // colour check wrap, and such input is turned away here: 40 bytes with masks put offset at 52.
    if (offset > size || dib.stride * dib.height > size - offset)
        return false;
    dib.pixels = data + offset;
    offset += dib.stride * dib.height;
    if (icon) {
        dib.maskStride = (static_cast<size_t>(dib.width) + 31) / 32 * 4;
        // A missing or short mask is not an error: the pointer stays null and DibToImage treats no
        // pixel as masked out.
        if (dib.maskStride * dib.height <= size - offset)
            dib.mask = data + offset;
    }
    dib.header = reinterpret_cast<const BITMAPINFOHEADER*>(data);
    return true;
}

// The icon's picture with straight alpha: its own alpha for 32 bits when any
// pixel has some, else opaque where the AND mask is clear.
QImage DibToImage(const Dib& dib)
{
    QImage image(dib.width, dib.height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < dib.height; ++y) {
        // The image is filled from the top, so with 32 bottom-up rows, y = 0 reads stored row 31.
        const int row = dib.bottomUp ? dib.height - 1 - y : y;
        const BYTE* p = dib.pixels + row * dib.stride;
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < dib.width; ++x) {
            uint32_t argb = 0;
            // Colour entries are stored blue, green, red. An index past a short table gives opaque
            // black instead of a read beyond it.
            auto palette = [&](size_t index) -> uint32_t {
                if (index >= dib.colorCount)
                    return 0xFF000000;
                const BYTE* c = dib.colors + index * 4;
                return 0xFF000000 | (c[2] << 16) | (c[1] << 8) | c[0];
            };
            switch (dib.bits) {
            // The leftmost pixel is the highest bit: x = 9 is in byte 1, shifted down by 6.
            case 1: argb = palette((p[x / 8] >> (7 - x % 8)) & 1); break;
            // Two pixels share a byte, the even x in the upper half.
            case 4: argb = palette((p[x / 2] >> (x % 2 ? 0 : 4)) & 15); break;
            case 8: argb = palette(p[x]); break;
            case 16: {
                uint16_t v = ReadU16(p + x * 2);
                // Each five-bit part is scaled to eight bits, so 31 becomes 255 and 16 becomes
                // 131.
                argb = 0xFF000000 | (((v >> 10) & 31) * 255 / 31 << 16) | (((v >> 5) & 31) * 255 / 31 << 8)
                    | ((v & 31) * 255 / 31);
                break;
            }
            case 24: argb = 0xFF000000 | (p[x * 3 + 2] << 16) | (p[x * 3 + 1] << 8) | p[x * 3]; break;
            default:
                argb = ReadU32(p + x * 4);
                anyAlpha = anyAlpha || (argb >> 24);
                break;
            }
            out[x] = argb;
        }
    }
    // A second pass is needed because anyAlpha is settled only after every pixel has been read. If
    // it is set, the picture keeps its own alpha and the mask has no effect.
    for (int y = 0; y < dib.height; ++y) {
        const int row = dib.bottomUp ? dib.height - 1 - y : y;
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < dib.width; ++x) {
            bool transparent = dib.mask && ((dib.mask[row * dib.maskStride + x / 8] >> (7 - x % 8)) & 1);
            if (dib.bits == 32 && anyAlpha)
                continue;
            // A 32-bit picture whose alpha is zero throughout would vanish, so unmasked pixels are
            // made opaque here.
            out[x] = transparent ? 0 : (out[x] | 0xFF000000);
        }
    }
    return image;
}

HBITMAP BitmapFromDib(const BYTE* data, size_t size, bool dibSection)
{
    Dib dib;
    if (!ReadDib(data, size, false, dib)) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    // The header and colour table are copied so that the bitmap code reads
    // exactly what was checked.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 12 + dib.colorCount * 4);
    BITMAPINFOHEADER header = dib.copy;
    // Only the 40 basic bytes are copied, so a longer source header has its size reset. Otherwise
    // the colour table would be looked for too far on.
    header.biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(info.data(), &header, sizeof header);
    size_t at = sizeof header;
    if (header.biCompression == BI_BITFIELDS) {
        std::memcpy(info.data() + at, data + dib.copy.biSize, 12);
        at += 12;
    }
    if (dib.colorCount)
        std::memcpy(info.data() + at, dib.colors, dib.colorCount * 4);
    auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = nullptr;
    if (dibSection) {
        void* bits = nullptr;
        bitmap = CreateDIBSection(screen, bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The rows can be copied in one block because a DIB section pads them to 4 bytes too, and
        // it was made with the same height sign.
        if (bitmap && bits)
            std::memcpy(bits, dib.pixels, dib.stride * dib.height);
    } else {
        bitmap = CreateDIBitmap(screen, &header, CBM_INIT, dib.pixels, bmi, DIB_RGB_COLORS);
    }
    ReleaseDC(nullptr, screen);
    return bitmap;
}

HICON IconFromImage(const QImage& picture, bool cursor, POINT hotspot)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    BITMAPINFO info {};
    info.bmiHeader.biWidth = w;
    // Negative height makes the section top down, matching the order of the QImage's rows.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!color || !bits) {
        if (color)
            DeleteObject(color);
        return nullptr;
    }
    // CreateBitmap expects rows padded to 2 bytes, not 4: a width of 20 gives (20 + 15) / 16 * 2 =
    // 4 bytes.
    const size_t maskStride = (static_cast<size_t>(w) + 15) / 16 * 2;
    std::vector<BYTE> mask(maskStride * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        // At 4 bytes a pixel the section's rows need no padding, so row y starts at y * w * 4.
        std::memcpy(static_cast<BYTE*>(bits) + static_cast<size_t>(y) * w * 4, row, static_cast<size_t>(w) * 4);
        // Only fully transparent pixels are set in the mask; partly transparent ones rely on the
        // colour bitmap's alpha. For x = 10 the bit is 0x20 in byte 1.
        for (int x = 0; x < w; ++x)
            if (!(row[x] >> 24))
                mask[y * maskStride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
    HBITMAP maskBitmap = CreateBitmap(w, h, 1, 1, mask.data());
    ICONINFO ii;
    ii.fIcon = cursor ? FALSE : TRUE;
    ii.xHotspot = static_cast<DWORD>(hotspot.x);
    ii.yHotspot = static_cast<DWORD>(hotspot.y);
    ii.hbmMask = maskBitmap;
    ii.hbmColor = color;
    HICON icon = CreateIconIndirect(&ii);
    // Both bitmaps are deleted whether or not the icon was made; they belong to this function
    // alone.
    DeleteObject(maskBitmap);
    DeleteObject(color);
    return icon;
}

// The image of an icon or cursor file closest to the wanted size (a larger one
// before a smaller one), scaled to that size when it differs.
HICON IconFromFile(const BYTE* data, size_t size, bool cursor, int cx, int cy)
{
    // The file begins with three words: zero, the kind (1 for icons, 2 for cursors) and the number
    // of images.
    if (size < 6 || ReadU16(data) != 0 || ReadU16(data + 2) != (cursor ? 2 : 1)) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    const size_t count = ReadU16(data + 4);
    // Each directory entry takes 16 bytes. Dividing the space left, as against multiplying the
    // count, keeps the check free of overflow.
    if (count == 0 || count > (size - 6) / 16) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    size_t best = 0;
    long bestScore = LONG_MAX;
    for (size_t i = 0; i < count; ++i) {
        const BYTE* e = data + 6 + 16 * i;
        // The width is one byte, so 256 is stored as 0.
        int w = e[0] ? e[0] : 256;
        // The 100000 ranks every smaller image behind every larger one. For cx = 32, widths 16, 48
        // and 256 score 100016, 16 and 224, so 48 wins. With no wanted width the index is the
        // score and the first image is taken. Ties go to the earlier entry.
        long score = cx <= 0 ? static_cast<long>(i) : (w >= cx ? (w - cx) : 100000L + (cx - w));
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    const BYTE* e = data + 6 + 16 * best;
    const uint32_t length = ReadU32(e + 8);
    const uint32_t offset = ReadU32(e + 12);
    // The offset is checked first so that the subtraction cannot wrap.
    if (offset > size || length > size - offset) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    const BYTE* image = data + offset;
    QImage picture;
    // An entry may hold a whole PNG in place of a bitmap; its leading signature bytes tell the two
    // apart.
    if (length >= 8 && std::memcmp(image, "\x89PNG", 4) == 0) {
        if (!picture.loadFromData(image, static_cast<int>(length), "PNG")) {
            SetLastError(ERROR_BAD_FORMAT);
            return nullptr;
        }
    } else {
        Dib dib;
        if (!ReadDib(image, length, true, dib)) {
            SetLastError(ERROR_BAD_FORMAT);
            return nullptr;
        }
        picture = DibToImage(dib);
    }
    // The two words at 4 and 6 are the hotspot only in a cursor's entry, so an icon gets 0, 0.
    POINT hotspot { cursor ? ReadU16(e + 4) : 0, cursor ? ReadU16(e + 6) : 0 };
    if (cx > 0 && cy > 0 && (picture.width() != cx || picture.height() != cy)) {
        // Scaled before the picture is replaced, as it needs the old size: a hotspot at 8 of 16
        // moves to 16 of 32.
        hotspot = { hotspot.x * cx / picture.width(), hotspot.y * cy / picture.height() };
        picture = picture.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return IconFromImage(picture, cursor, hotspot);
}

HICON LoadIconResource(HINSTANCE instance, LPCSTR name, bool cursor)
{
    // Sizes of 0 with LR_DEFAULTSIZE make LoadImage use the system's icon or cursor size.
    return static_cast<HICON>(LoadImage(instance, name, cursor ? IMAGE_CURSOR : IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

} // namespace

void RegisterIconLoader() { lum::user::SetIconResourceLoader(&LoadIconResource); }

} // namespace lum::res

using namespace lum::res;

HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name)
{
    std::shared_ptr<ResourceFile> keep;
    const ResourceEntry* entry = FindEntry(instance, RT_BITMAP, name, &keep);
    return entry ? BitmapFromDib(entry->data, entry->size, false) : nullptr;
}

HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A name that is really an integer id can't be a path, so it is looked up as a resource even
    // when the file flag is set.
    const bool fromFile = (flags & LR_LOADFROMFILE) && !IS_INTRESOURCE(name);
    // This buffer and keep are declared outside the switch because data points into what they hold
    // until the image is built.
    std::vector<BYTE> file;
    std::shared_ptr<ResourceFile> keep;
    const BYTE* data = nullptr;
    size_t size = 0;
    if (fromFile) {
        if (!ReadWholeFile(name, file) || file.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        data = file.data();
        size = file.size();
    }
    switch (type) {
    case IMAGE_BITMAP: {
        if (fromFile) {
            // A .bmp file: the file header names where the pixels start; the
            // rest is the bitmap as a resource holds it.
            if (size < 14 + 40 || data[0] != 'B' || data[1] != 'M') {
                SetLastError(ERROR_BAD_FORMAT);
                return nullptr;
            }
            data += 14;
            size -= 14;
        } else {
            const ResourceEntry* entry = FindEntry(instance, RT_BITMAP, name, &keep);
            if (!entry)
                return nullptr;
            data = entry->data;
            size = entry->size;
        }
        return BitmapFromDib(data, size, (flags & LR_CREATEDIBSECTION) != 0);
    }
    case IMAGE_ICON:
    case IMAGE_CURSOR: {
        const bool cursor = type == IMAGE_CURSOR;
        if (!fromFile) {
            // The entry goes through the same reader as a file, so its data must have the file's
            // layout, with 16-byte directory entries and offsets from its start.
            const ResourceEntry* entry = FindEntry(instance, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, name, &keep);
            if (!entry)
                return nullptr;
            data = entry->data;
            size = entry->size;
        }
        // Width and height are defaulted separately. Without LR_DEFAULTSIZE, a 0 in either keeps
        // the chosen image at its stored size.
        if ((flags & LR_DEFAULTSIZE) && cx == 0)
            cx = GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON);
        if ((flags & LR_DEFAULTSIZE) && cy == 0)
            cy = GetSystemMetrics(cursor ? SM_CYCURSOR : SM_CYICON);
        return IconFromFile(data, size, cursor, cx, cy);
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}
