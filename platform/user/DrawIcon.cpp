// Drawing icons and cursors into a DC through the drawing layer's own blits,
// so that window DCs, memory DCs and their clips, mapping and mirroring all
// apply as they do for any bitmap.
#include "user/Cursor.h"

#include "gdi.h"
#include "kernel.h"

#include <cstring>

using namespace lum::user;

namespace {

// A memory DC holding a top-down 32-bit copy of `image` (premultiplied when
// `premultiply`); freed by the destructor.
class ImageDC {
public:
    // Callers test dc() for failure: when the bitmap can't be made the constructor returns early
    // and dc() stays null.
    ImageDC(HDC like, const QImage& image, bool premultiply)
    {
        // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by their alpha; the mask
        // and XOR blits need them as they are.
        QImage pixels = image.convertToFormat(premultiply ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
        BITMAPINFO info = TopDown32Header(pixels.width(), pixels.height());
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(like, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!m_bitmap || !bits)
            return;
        // Rows go over one by one because the two images need not share a stride: the DIB's 32-bit
        // rows are packed, so at width 32 row 2 starts at byte 256.
        for (int y = 0; y < pixels.height(); ++y)
            std::memcpy(static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * pixels.width() * 4,
                        pixels.constScanLine(y), static_cast<size_t>(pixels.width()) * 4);
        m_dc = CreateCompatibleDC(like);
        m_old = SelectObject(m_dc, m_bitmap);
    }
    ~ImageDC()
    {
        // The bitmap must leave the DC before it is deleted, since GDI does not delete a bitmap
        // that is still selected.
        if (m_dc) {
            SelectObject(m_dc, m_old);
            DeleteDC(m_dc);
        }
        if (m_bitmap)
            DeleteObject(m_bitmap);
    }
    ImageDC(const ImageDC&) = delete;
    ImageDC& operator=(const ImageDC&) = delete;
    HDC dc() const { return m_dc; }

private:
    HBITMAP m_bitmap { nullptr };
    HDC m_dc { nullptr };
    HGDIOBJ m_old { nullptr };
};

} // namespace

// The unnamed UINT is ignored. Sizes are settled first, then the icon goes out either as one alpha
// blend or as a mask blit followed by a colour blit.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH flickerFreeBrush, UINT flags)
{
    auto object = LookupIcon(icon);
    if (!object) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    if (!dc || !(flags & DI_NORMAL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Each axis is settled on its own: 0 means the system size with DI_DEFAULTSIZE, else the
    // image's own size.
    if (width == 0)
        width = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(object->isIcon ? SM_CXICON : SM_CXCURSOR) : object->width;
    if (height == 0)
        height = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(object->isIcon ? SM_CYICON : SM_CYCURSOR) : object->height;
    if (flickerFreeBrush) {
        RECT area { x, y, x + width, y + height };
        FillRect(dc, &area, flickerFreeBrush);
    }
    // COLORONCOLOR drops surplus pixels when shrinking instead of combining them, which suits the
    // mask and colour blits. The caller's mode is put back at the end.
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    BOOL ok = TRUE;
    // Blending needs both halves of DI_NORMAL; a request for the mask or the image alone takes the
    // other branch.
    if (object->hasAlpha && (flags & DI_NORMAL) == DI_NORMAL) {
        ImageDC source(dc, object->color, true);
        BLENDFUNCTION blend;
        blend.AlphaFormat = AC_SRC_ALPHA;
        ok = source.dc() && AlphaBlend(dc, x, y, width, height, source.dc(), 0, 0, object->width, object->height, blend);
    } else {
        // (screen AND mask) XOR colour; either part alone is copied.
        if (flags & DI_MASK) {
            // With SRCAND, white mask pixels keep the screen and black ones clear it, ready for
            // the colour to be XORed in.
            ImageDC mask(dc, object->mask, false);
            ok = mask.dc() && StretchBlt(dc, x, y, width, height, mask.dc(), 0, 0, object->width, object->height,
                                         (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
        }
        if (ok && (flags & DI_IMAGE)) {
            QImage opaque = object->color.convertToFormat(QImage::Format_RGB32);
            ImageDC color(dc, opaque, false);
            ok = color.dc() && StretchBlt(dc, x, y, width, height, color.dc(), 0, 0, object->width, object->height,
                                          (flags & DI_MASK) ? SRCINVERT : SRCCOPY);
        }
    }
    SetStretchBltMode(dc, oldMode);
    return ok;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    // Zero sizes with DI_DEFAULTSIZE give the system's icon or cursor size, whatever the image
    // measures.
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
