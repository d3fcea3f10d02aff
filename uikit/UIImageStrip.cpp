/*
 * Turns a picture of stacked frames into 24-bit pixels and draws the frame that belongs to a slot.
 * Both loaders check the map before any decoding and pass the decoded image to Take, which copies
 * its header, pixels and one offset per slot into the object, so the image may go afterwards.
 * Drawing only looks up the slot's offset and copies one frame.
 */
#include "uikit/UIImageStrip.h"

#include "uikit/SkinImage.h"

#include "duzo_effect.h"
#include "duzo_image.h"
#include "gdi.h"

#include <memory>

DWORD GetDibHeaderSize(const BITMAPINFOHEADER* header)
{
    if (!header)
        return 0;
    DWORD size = header->biSize;
    if (header->biBitCount <= 8) {
        // A zero biClrUsed stands for the full table of that depth: a 40-byte header at 8 bits
        // gives 40 + 256 * 4 = 1064 bytes.
        const DWORD colors = header->biClrUsed ? header->biClrUsed : (1u << header->biBitCount);
        size += colors * 4;
    }
    if (header->biCompression == BI_BITFIELDS)
        size += 12;
    return size;
}

UIImageStrip::UIImageStrip() : m_header(sizeof(BITMAPINFOHEADER))
{
    // GetBitmapInfo points into these bytes, so they hold a valid header even before the first
    // load.
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(m_header.data());
    *header = BITMAPINFOHEADER {};
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biPlanes = 1;
    header->biBitCount = 24;
}

// The number of frames a map names; 0 for an inconsistent map (a frame
// outside the strip, or none at all).
int UIImageStrip::CountFrames(const int map[kSlots])
{
    if (!map)
        return 0;
    // Each nonzero slot counts, repeated frames too: {1, 2, 3, 0, 0, 0, 0} gives 3, while {1, 4,
    // 0, 0, 0, 0, 0} counts 2 and is refused because 4 lies beyond that.
    int frames = 0;
    for (int slot = 0; slot < kSlots; ++slot)
        frames += map[slot] != 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        // A negative frame would point outside the pixels.
        if (map[slot] < 0 || map[slot] > frames)
            return 0;
    }
    return frames;
}

BOOL UIImageStrip::Load(const char* path, const int map[kSlots])
{
    const int frames = CountFrames(map);
    if (!path || frames == 0)
        return FALSE;
    std::unique_ptr<TImage> image(TImageGenerator::CreateInstance(path));
    if (!image)
        return FALSE;
    if (image->Open(path, DUZO_OPEN_PATH) < 0)
        return FALSE;
    const int decoded = image->GetImage(0);
    // Closed before the result is tested, so a failed decode closes the image as well.
    image->Close();
    if (decoded < 0)
        return FALSE;
    return Take(*image, map, frames);
}

BOOL UIImageStrip::LoadSkin(const char* name, const int map[kSlots])
{
    const int frames = CountFrames(map);
    if (frames == 0)
        return FALSE;
    TImageBMP image;
    return LoadSkinImage(image, name) && Take(image, map, frames);
}

BOOL UIImageStrip::Take(TImage& picture, const int map[kSlots], int frames)
{
    TImage* image = &picture;
    if (!image->IsValid())
        return FALSE;
    if (image->GetBitCount() != 24 && !TEffectImage::ConvertDepth(image, 24))
        return FALSE;
    // Fetched after the conversion, so that it describes the 24-bit pixels.
    const BITMAPINFOHEADER* source = image->GetBITMAPINFOHEADER();
    if (!source)
        return FALSE;
    const int width = image->GetWidth();
    // The division drops a remainder: 50 rows in 3 frames give 16 each, and the 2 spare rows at
    // the top of the picture belong to no frame.
    const int frameHeight = image->GetHeight() / frames;
    if (frameHeight <= 0)
        return FALSE; // fewer rows than frames

    // Decoded: only now is the previous strip given up.
    m_header.assign(reinterpret_cast<const BYTE*>(source),
                    reinterpret_cast<const BYTE*>(source) + GetDibHeaderSize(source));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(m_header.data());
    // From here the header describes a single frame, not the whole strip; a zero biSizeImage is
    // valid for uncompressed pixels.
    header->biHeight = frameHeight;
    header->biSizeImage = 0;
    const BYTE* bits = image->GetBits();
    m_bits.assign(bits, bits + image->GetSize());
    const size_t stride = static_cast<size_t>(image->GetWidthBytes());
    // Stored rows are bottom-up: frame k (from the top) starts frames - k frame
    // heights above the first stored row.
    for (int slot = 0; slot < kSlots; ++slot) {
        const int k = map[slot];
        // With 3 frames of 16 rows and a stride of 48, frame 1 starts at 2 * 16 * 48 = 1536 and
        // frame 3 at 0. As 0 is a real offset, -1 marks an empty slot.
        m_slots[static_cast<size_t>(slot)] = k ? static_cast<long>(static_cast<size_t>(frames - k) * frameHeight * stride) : -1;
    }
    m_width = width;
    m_frameHeight = frameHeight;
    return TRUE;
}

const BYTE* UIImageStrip::GetFrameBits(int slot) const
{
    if (slot < 0 || slot >= kSlots)
        return nullptr;
    const long offset = m_slots[static_cast<size_t>(slot)];
    return offset < 0 ? nullptr : m_bits.data() + offset;
}

void UIImageStrip::Draw(CDC* dc, int x, int y, int slot) const
{
    if (dc)
        Draw(dc->GetSafeHdc(), x, y, slot);
}

void UIImageStrip::Draw(HDC dc, int x, int y, int slot) const
{
    const BYTE* bits = GetFrameBits(slot);
    if (!dc || !bits)
        return;
    ::StretchDIBits(dc, x, y, m_width, m_frameHeight, 0, 0, m_width, m_frameHeight, bits, GetBitmapInfo(),
                    DIB_RGB_COLORS, SRCCOPY);
}
