// Images and their codecs.
//
// A TImage holds one picture as a bottom-up device-independent bitmap: rows of
// GetWidthBytes() bytes (padded to 4), the first stored row being the bottom
// line of the picture, pixels in B, G, R (and a fourth byte) order, or palette
// indices at 8 bits and fewer. GetLine(y) counts y from the TOP of the picture.
//
// The fourth byte of a 32-bit pixel is a transparency: 0 shows the pixel, 255
// leaves whatever it is blended onto untouched (TAlphaBlend). Decoders store
// 255 - alpha there, encoders write alpha = 255 - that byte.
//
// Decoding: Open a source (a path, a byte range of a file, or memory), then
// GetDimension, GetPreview or GetImage, then Close. The decoder follows the
// content, not the file name or the codec class the object was made as: the
// codec classes matter for writing (SetImage) and for their settings.
// A photo whose orientation asks for a turn or a mirror (a JPEG's Exif
// orientation, a TIFF's Orientation tag, a PNG's Exif chunk) is decoded
// turned, and GetDimension and "real_width"/"real_height" give the turned size:
// every picture stands as it was taken.
// A decoded picture never exceeds TImage::kMaxPixels pixels.
#pragma once

#include "duzo_object.h"
#include "duzo_system.h"
#include "wintypes.h"

#include <memory>
#include <vector>

// Image type codes (TImage::GetImageType, TImageGenerator::GetImageType). The
// values are what stored settings, the online service's photo lists and the
// media-server upload expect; masks combine them.
enum : int {
    DUZO_IMAGE_NONE = 0,
    DUZO_IMAGE_PNG = 64,
    DUZO_IMAGE_GIF = 128,
    DUZO_IMAGE_TIFF = 512,
    DUZO_IMAGE_JPEG = 1024,
    DUZO_IMAGE_BMP = 2048,
    DUZO_IMAGE_ALL = -1,
};

// Pixel formats for TImage::Create and GetPixelFormat. Plain bit counts are
// accepted as well (1, 4, 8, 24, 32).
enum : int {
    DUZO_PF_1BIT = 1,              // palette of 2 (black, white when made blank)
    DUZO_PF_4BIT = 4,              // palette of 16
    DUZO_PF_8BIT = 8,              // palette of 256 (a grey ramp when made blank)
    DUZO_PF_24BIT = 24,
    DUZO_PF_32BIT = 32,            // blank: every byte 0 (opaque black)
    DUZO_PF_GREY8 = 0x108,         // 8 bits, grey ramp palette
    DUZO_PF_32BIT_COVERAGE = 0x120 // blank: black with fourth byte 255 (untouched)
};

// Open kinds.
enum : int {
    DUZO_OPEN_PATH = 1,     // source: a path (length -1 = whole file, else a range at offset)
    DUZO_OPEN_RESOURCE = 2, // source: a resource name (not available: answers failure)
    DUZO_OPEN_MEMORY = 4,   // source: bytes, length bytes (copied at Open)
    DUZO_OPEN_RANGE = 8,    // source: a path, length bytes from offset
};

class TImage : public TObject {
public:
    // 400 megapixels: the largest picture any decoder or Create makes.
    static constexpr LONGLONG kMaxPixels = 400LL * 1000 * 1000;

    TImage();
    TImage(const TImage& other);
    TImage& operator=(const TImage& other);
    ~TImage() override;

    // --- blank pictures
    // TRUE when made; the old picture is dropped either way.
    BOOL Create(LONG width, LONG height, int pixelFormat);
    // The same picture with its pixels left as the allocator gives them (each
    // row's padding is zeroed): for a caller that writes every pixel at once,
    // such as a decoder, which then saves clearing a large picture first.
    BOOL CreateForOverwrite(LONG width, LONG height, int pixelFormat);
    // From a DIB header (40 bytes or more, palette following it when biClrUsed or
    // the bit count asks for one); the pixels are zero.
    BOOL Create(const BITMAPINFOHEADER* header);
    void Destroy();

    // --- decoding
    int Open(const void* source, int kind, LONGLONG length = -1, LONGLONG offset = 0);
    int GetDimension(LONG& width, LONG& height);
    int GetDimension(LONG* width, LONG* height);
    // A reduced decode that still covers (width, height) once fitted; keeps the
    // full size as "real_width"/"real_height". Negative when the content has no
    // reduced decode (only JPEG has one) or cannot be decoded.
    int GetPreview(LONG width, LONG height);
    // The full decode of picture `index` (only 0 exists). 0 or more on success.
    // A JPEG cut off in its picture data decodes as far as its data goes, the
    // rest grey, and carries the attribute "cut_short" (1) after either decode;
    // whoever would write it over its file must not take it for the photo.
    int GetImage(int index);
    // How the open source's picture is turned or mirrored to stand as taken
    // (1..8), as GetDimension, GetPreview and GetImage follow it; 1 for a
    // format without one, and when nothing is open. Read once per Open.
    int GetOrientation();
    void Close();
    BOOL IsOpen() const;

    // --- encoding: writes this picture through `writer`'s codec and settings.
    // 0 or more on success, negative on failure (a half-written file is removed).
    // A JPEG written of a picture decoded from a file with Exif data carries
    // that file's Exif block (GetFileName names it; read before anything is
    // written, so the file may be the target), with the pixel size, a new
    // thumbnail and the orientation the attribute "exif_orientation" (1..8)
    // gives for how the pixels now stand; without it, 1: decoded pictures
    // stand upright.
    int SetImage(const TImage* writer, const char* path, int flags = 1);
    int SetImage(const TImage* writer, TStream* stream, int flags = 1);

    // --- facts
    // The content's type after Open, else the codec class's own type.
    virtual int GetImageType() const;
    BOOL IsValid() const { return !m_bits.empty(); }
    LONG GetWidth() const { return m_width; }
    LONG GetHeight() const { return m_height; }
    int GetBitCount() const;
    int GetPixelFormat() const { return m_format; }
    DWORD GetSize() const { return static_cast<DWORD>(m_bits.size()); }
    LONG GetWidthBytes() const { return m_stride; }
    BYTE* GetBits() { return m_bits.empty() ? nullptr : m_bits.data(); }
    const BYTE* GetBits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
    // Row y of the picture counted from the top; nullptr outside.
    BYTE* GetLine(LONG y);
    const BYTE* GetLine(LONG y) const;
    // Header and palette, contiguous (a BITMAPINFO); nullptr when not valid.
    const BITMAPINFOHEADER* GetBITMAPINFOHEADER() const;
    const BITMAPINFO* GetBITMAPINFO() const;

    int GetPaletteCount() const { return static_cast<int>(m_palette.size()); }
    const RGBQUAD* GetPalette() const { return m_palette.empty() ? nullptr : m_palette.data(); }
    // Copies up to the format's palette size; FALSE for formats without a palette.
    BOOL GetPalette(RGBQUAD* colours, int count) const;
    BOOL SetPalette(const RGBQUAD* colours, int count);

    // Replaces this picture's pixels, size, format and palette by `other`'s and
    // leaves `other` empty; attributes, codec and source stay.
    void SwapPixels(TImage& other);

    // --- drawing through the drawing layer
    // A bitmap handle over this picture's own pixels (made on first use, kept
    // until the picture changes size or format, or Release). nullptr when the
    // picture is invalid or too large for a bitmap (32768 a side).
    HBITMAP GetHandle();
    // A memory DC with that bitmap selected: drawing lands in GetBits() at once.
    // Release it (ReleaseDC or Release) before the picture is changed. While the DC
    // is out, the fourth byte of a 32-bit picture holds alpha (255 - transparency),
    // the drawing layer's convention, so that painted pixels show once released.
    HDC GetDC();
    void ReleaseDC();
    // Whether a DC is out (the fourth bytes of a 32-bit picture then hold alpha).
    BOOL HasDC() const { return m_dc != nullptr; }
    void Release(); // the DC and the bitmap handle
    // Copies the picture (or its rectangle from sourceX, sourceY counted from the
    // top) to the DC at x, y with a raster operation; Stretch scales the whole
    // picture into width x height.
    BOOL Blt(HDC dc, int x, int y, DWORD rop) const;
    BOOL Blt(HDC dc, int x, int y, int sourceX, int sourceY, int width, int height, DWORD rop) const;
    BOOL Stretch(HDC dc, int x, int y, int width, int height, DWORD rop) const;

    // Pictures here never own a GDI handle until asked; kept for callers that say so.
    void SetNoHandleMode(int mode) { m_noHandleMode = mode; }
    int GetNoHandleMode() const { return m_noHandleMode; }

    // Encoder hook of the codec classes: appends the encoded picture to `out`.
    virtual BOOL Encode(const TImage& picture, std::vector<BYTE>& out) const;

protected:
    explicit TImage(int codecType) : m_codecType(codecType) { }

private:
    void RebuildHeader();
    void SyncHandlePalette();
    int Decode(int previewWidth, int previewHeight);
    BOOL Allocate(LONG width, LONG height, int pixelFormat, bool clear);

    // Constructs bytes without a value when the vector grows by resize(n), so
    // that only the callers asking for zeros pay for them.
    template <class T>
    struct DefaultInitAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = DefaultInitAllocator<U>;
        };
        DefaultInitAllocator() = default;
        template <class U>
        DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept { }
        template <class U>
        void construct(U* p) noexcept
        {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
        }
    };

    std::vector<BYTE, DefaultInitAllocator<BYTE>> m_bits;
    std::vector<RGBQUAD> m_palette;
    std::vector<BYTE> m_info; // BITMAPINFOHEADER + palette, rebuilt with the picture
    LONG m_width { 0 };
    LONG m_height { 0 };
    LONG m_stride { 0 };
    int m_format { 0 };
    int m_codecType { DUZO_IMAGE_NONE };
    int m_sourceType { DUZO_IMAGE_NONE };
    int m_noHandleMode { 0 };
    std::vector<BYTE, DefaultInitAllocator<BYTE>> m_source; // the bytes between Open and Close
    int m_sourceOrientation { 0 }; // of m_source, once read (0: not yet)
    bool m_open { false };
    HBITMAP m_bitmap { nullptr };  // over m_bits; dropped whenever m_bits moves
    HDC m_dc { nullptr };
    void* m_oldBitmap { nullptr }; // what m_dc held before m_bitmap
};

class TImageBMP : public TImage {
public:
    TImageBMP() : TImage(DUZO_IMAGE_BMP) { }
    BOOL Encode(const TImage& picture, std::vector<BYTE>& out) const override;
};

// JPEG. The constructor's first argument is the quality (clamped to 1..100;
// 0 or less means the default 90); the other two are accepted and ignored.
class TImageJPEG : public TImage {
public:
    static constexpr int kDefaultQuality = 90;
    explicit TImageJPEG(int quality = kDefaultQuality, int = 0, int = 0);
    void SetQuality(int quality);
    int GetQuality() const { return m_quality; }
    BOOL Encode(const TImage& picture, std::vector<BYTE>& out) const override;
    // 0 not a JPEG, 1 a JPEG, 2 a JPEG that carries an Exif block.
    static int GetJPEGType(const char* path);

private:
    int m_quality { kDefaultQuality };
};

class TImagePNG : public TImage {
public:
    TImagePNG() : TImage(DUZO_IMAGE_PNG) { }
    BOOL Encode(const TImage& picture, std::vector<BYTE>& out) const override;
};

class TImageGIF : public TImage {
public:
    TImageGIF() : TImage(DUZO_IMAGE_GIF) { }
    BOOL Encode(const TImage& picture, std::vector<BYTE>& out) const override;
};

// TIFF. Compression modes: 0 none, 1 LZW (the default), 2 PackBits, 3 Deflate.
class TImageTIFF : public TImage {
public:
    TImageTIFF() : TImage(DUZO_IMAGE_TIFF) { }
    void SetCompressMode(int mode) { m_compressMode = mode; }
    int GetCompressMode() const { return m_compressMode; }
    BOOL Encode(const TImage& picture, std::vector<BYTE>& out) const override;

private:
    int m_compressMode { 1 };
};

// Picks codecs. `types` masks the accepted image types (-1 or 0xFFFF: all).
// Byte buffers are passed as const BYTE* so that a char buffer is never taken
// for a path.
// A decode on a user-interface thread must end at once. While one of these
// lives on a thread, that thread's decodes refuse a picture whose decoding
// costs more than that: a progressive JPEG whose scans pass over a large
// picture many times (every scan passes over the whole of it). The decode
// fails as for a damaged file, and Refused() says it was for its cost, so
// that the caller can leave the picture to a worker, whose decodes have no
// such limit beyond the one every decode has (500 scans).
class TDecodeCostLimit {
public:
    TDecodeCostLimit();
    ~TDecodeCostLimit();
    TDecodeCostLimit(const TDecodeCostLimit&) = delete;
    TDecodeCostLimit& operator=(const TDecodeCostLimit&) = delete;
    // A decode of this thread was refused for its cost since the limit began.
    bool Refused() const;

private:
    long long m_before;
    bool m_refusedBefore;
};

// A decode nobody waits for any more should not keep a processor busy. While
// one of these lives on a thread, that thread's JPEG decodes ask `wanted`
// (with `context`) between batches of rows, and as each scan's data is read,
// and fail as soon as it answers false; Stopped() then says the decode was
// given up, not that the file is damaged. Other formats decode to their end.
class TDecodeCancel {
public:
    using Wanted = bool (*)(const void* context);
    TDecodeCancel(Wanted wanted, const void* context);
    ~TDecodeCancel();
    TDecodeCancel(const TDecodeCancel&) = delete;
    TDecodeCancel& operator=(const TDecodeCancel&) = delete;
    // A decode of this thread was given up since the innermost of these began.
    static bool Stopped();

private:
    Wanted m_wantedBefore;
    const void* m_contextBefore;
    bool m_stoppedBefore;
};

class TImageGenerator {
public:
    // A new codec object (the caller deletes it) for the file's content, or, when
    // the file cannot be read (a file about to be written), for its extension;
    // nullptr when neither names an accepted type.
    static TImage* CreateInstance(const char* path, int types = -1);
    static TImage* CreateInstance(const BYTE* bytes, size_t size, int types = -1);
    static TImage* CreateInstance(const char* path, LONGLONG offset, LONGLONG length, int types = -1);
    // A codec object for a type code; nullptr for an unknown one.
    static TImage* CreateByType(int type);

    // The type of the file: by content when flags has bit 0 set and the file can
    // be read, else by extension. 0 when not an accepted image.
    static int GetImageType(const char* path, int types = -1, int flags = 1);
    static int GetImageType(const BYTE* bytes, size_t count, int types = -1);
    static int GetTypeByExtension(const char* path, int types = -1);
    // "jpg", "png", "gif", "tif", "bmp" for the content; nullptr when unknown.
    static const char* GetExtension(const BYTE* bytes, size_t count, int types = -1);

    // TRUE when `path` has the form "<real path>,<offset>,<length>" naming a byte
    // range of an existing file; the parts are written to the outputs.
    static BOOL HasOffsetData(const char* path, TString* realPath, LONGLONG* offset, LONGLONG* length);
};
