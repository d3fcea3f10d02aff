// TImage on the drawing layer: a bitmap object that paints straight into the
// picture's own pixels, so GDI drawing and direct pixel access see one picture.
#include "duzo_image.h"
#include "gdi.h"
#include "gdi/Bitmap.h"
#include "gdi/GdiObject.h"

using lum::gdi::BitmapObject;

namespace {

std::vector<QRgb> QtPalette(const TImage& image)
{
    std::vector<QRgb> palette;
    for (int i = 0; i < image.GetPaletteCount(); ++i) {
        const RGBQUAD& c = image.GetPalette()[i];
        palette.push_back(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
    }
    return palette;
}

// The drawing layer writes 255 into the fourth byte of every 32-bit pixel it paints,
// as an opaque alpha; this library keeps a transparency there (255 = untouched). While
// a DC is out the byte is held as alpha, so painted pixels come back showing and the
// pixels nobody painted come back as they were.
void FlipFourthBytes(BYTE* bits, size_t size)
{
    for (size_t i = 3; i < size; i += 4)
        bits[i] = static_cast<BYTE>(255 - bits[i]);
}

} // namespace

HBITMAP TImage::GetHandle()
{
    if (m_bitmap || !IsValid())
        return m_bitmap;
    // Same layout (bottom-up, 4-byte rows): the bitmap is made over our
    // pixels (a bitmap of its own would be allocated and cleared, at the
    // image's size, only to be thrown away).
    auto bitmap = BitmapObject::Create(m_width, m_height, GetBitCount(), false, QtPalette(*this), nullptr, m_bits.data());
    if (!bitmap)
        return nullptr;
    bitmap->isDibSection = true;
    m_bitmap = static_cast<HBITMAP>(lum::gdi::NewGdiHandle(bitmap));
    return m_bitmap;
}

void TImage::SyncHandlePalette()
{
    if (auto bitmap = m_bitmap ? lum::gdi::LookupGdiAs<BitmapObject>(m_bitmap) : nullptr)
        bitmap->palette = QtPalette(*this);
}

HDC TImage::GetDC()
{
    if (m_dc)
        return m_dc;
    HBITMAP bitmap = GetHandle();
    if (!bitmap)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return nullptr;
    m_oldBitmap = SelectObject(dc, bitmap);
    m_dc = dc;
    if (GetBitCount() == 32)
        FlipFourthBytes(m_bits.data(), m_bits.size());
    return dc;
}

void TImage::ReleaseDC()
{
    if (!m_dc)
        return;
    if (GetBitCount() == 32)
        FlipFourthBytes(m_bits.data(), m_bits.size());
    SelectObject(m_dc, m_oldBitmap);
    DeleteDC(m_dc);
    m_dc = nullptr;
    m_oldBitmap = nullptr;
}

void TImage::Release()
{
    ReleaseDC();
    if (m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = nullptr;
}

BOOL TImage::Blt(HDC dc, int x, int y, DWORD rop) const
{
    return Blt(dc, x, y, 0, 0, m_width, m_height, rop);
}

BOOL TImage::Blt(HDC dc, int x, int y, int sourceX, int sourceY, int width, int height, DWORD rop) const
{
    if (!dc || !IsValid() || width <= 0 || height <= 0)
        return FALSE;
    // StretchDIBits counts source rows of a bottom-up DIB from the bottom.
    const int bottomY = m_height - sourceY - height;
    return StretchDIBits(dc, x, y, width, height, sourceX, bottomY, width, height, m_bits.data(), GetBITMAPINFO(),
                         DIB_RGB_COLORS, rop) > 0 ? TRUE : FALSE;
}

BOOL TImage::Stretch(HDC dc, int x, int y, int width, int height, DWORD rop) const
{
    if (!dc || !IsValid() || width <= 0 || height <= 0)
        return FALSE;
    return StretchDIBits(dc, x, y, width, height, 0, 0, m_width, m_height, m_bits.data(), GetBITMAPINFO(), DIB_RGB_COLORS,
                         rop) > 0 ? TRUE : FALSE;
}
