// GetObject: the description of a drawing object.
#include "gdi/DeviceContext.h"
#include "gdi/Font.h"

#include "gdi.h"
#include "winerror.h"
#include "kernel_handles.h"

#include <QString>

#include <cstring>

using namespace lum::gdi;

namespace {

// A null buffer asks for the size. Otherwise the data is cut to what fits, and the answer is the
// number of bytes written.
int Copy(const void* data, int size, int bufferSize, LPVOID buffer)
{
    if (!buffer)
        return size;
    int n = std::min(size, bufferSize);
    // Catches a negative buffer size before it is converted to size_t, where it would become huge.
    if (n <= 0)
        return 0;
    std::memcpy(buffer, data, size_t(n));
    return n;
}

// For a DDB at 1 bit per pixel, a width of 10 gives 2 bytes a row and a width of 17 gives 4. The
// pixel address is given out only for a DIB section.
BITMAP Describe(const BitmapObject& b)
{
    BITMAP bm;
    bm.bmWidth = b.width;
    bm.bmHeight = b.height;
    bm.bmBitsPixel = WORD(b.bpp);
    // A DDB's rows are reported padded to 2 bytes, a DIB section's as stored.
    bm.bmWidthBytes = b.isDibSection ? b.stride : ((b.width * b.bpp + 15) / 16) * 2;
    bm.bmBits = b.isDibSection ? b.bits : nullptr;
    return bm;
}

// Type() picks the static_cast, so each object type must answer the constant of its own class.
// `wide` matters only for fonts, the one description here that holds text.
int GetObjectCommon(HGDIOBJ object, int size, LPVOID buffer, bool wide)
{
    auto o = LookupGdi(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (o->Type()) {
    case OBJ_PEN: {
        const auto& p = static_cast<const PenObject&>(*o);
        // The width travels in the x of a POINT; y is unused and set to 0.
        LOGPEN lp { UINT(p.style), POINT { p.width, 0 }, p.color };
        return Copy(&lp, sizeof lp, size, buffer);
    }
    case OBJ_EXTPEN: {
        const auto& p = static_cast<const PenObject&>(*o);
        size_t entries = p.userStyle.size();
        // Room for at least one style entry is reserved, though the size answered below counts
        // just the real ones: 2 entries add 8 bytes after the fixed part, none add nothing.
        size_t total = offsetof(EXTLOGPEN, elpStyleEntry) + std::max<size_t>(entries, 1) * sizeof(DWORD);
        std::vector<uint8_t> data(total);
        EXTLOGPEN head;
        head.elpPenStyle = p.style;
        head.elpWidth = DWORD(p.width);
        head.elpBrushStyle = p.brush.lbStyle;
        head.elpColor = p.brush.lbColor;
        head.elpHatch = p.brush.lbHatch;
        head.elpNumEntries = DWORD(entries);
        // Stops at elpStyleEntry, so the variable-length styles can follow directly.
        std::memcpy(data.data(), &head, offsetof(EXTLOGPEN, elpStyleEntry));
        if (entries)
            std::memcpy(data.data() + offsetof(EXTLOGPEN, elpStyleEntry), p.userStyle.data(), entries * sizeof(DWORD));
        return Copy(data.data(), int(offsetof(EXTLOGPEN, elpStyleEntry) + entries * sizeof(DWORD)), size, buffer);
    }
    case OBJ_BRUSH: {
        const auto& b = static_cast<const BrushObject&>(*o);
        LOGBRUSH lb = b.log;
        return Copy(&lb, sizeof lb, size, buffer);
    }
    case OBJ_FONT: {
        const auto& f = static_cast<const FontObject&>(*o);
        if (wide)
            return Copy(&f.log, sizeof f.log, size, buffer);
        LOGFONTA a;
        // Both structures are laid out alike before the face name, so only the name needs
        // converting.
        std::memcpy(static_cast<void*>(&a), &f.log, offsetof(LOGFONTW, lfFaceName));
        // The limit is in UTF-8 bytes, taken after conversion, and leaves the last element of the
        // narrow name free.
        QByteArray face = QString::fromUtf16(f.log.lfFaceName).toUtf8().left(LF_FACESIZE - 1);
        std::memcpy(a.lfFaceName, face.constData(), size_t(face.size()));
        return Copy(&a, sizeof a, size, buffer);
    }
    case OBJ_BITMAP: {
        const auto& b = static_cast<const BitmapObject&>(*o);
        // A caller with room for it gets the full DIBSECTION; one with a smaller buffer falls
        // through to the plain BITMAP, as a DDB does.
        if (b.isDibSection && (size >= int(sizeof(DIBSECTION)) || !buffer)) {
            DIBSECTION ds;
            ds.dsBm = Describe(b);
            ds.dsBmih.biWidth = b.width;
            // A negative height marks rows stored from the top down.
            ds.dsBmih.biHeight = b.topDown ? -b.height : b.height;
            ds.dsBmih.biBitCount = WORD(b.bpp);
            ds.dsBmih.biCompression = b.compression;
            ds.dsBmih.biSizeImage = DWORD(b.stride * b.height);
            ds.dsBmih.biClrUsed = DWORD(b.palette.size());
            std::memcpy(ds.dsBitfields, b.masks, sizeof ds.dsBitfields);
            // The size query answers the plain BITMAP even for a section, so a caller must pass
            // the larger size itself to get the rest.
            if (!buffer)
                return sizeof(BITMAP);
            return Copy(&ds, sizeof ds, size, buffer);
        }
        BITMAP bm = Describe(b);
        return Copy(&bm, sizeof bm, size, buffer);
    }
    case OBJ_REGION:
    default:
        // Regions and the remaining types have no description here; 0 is returned without touching
        // the last error.
        return 0;
    }
}

} // namespace

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer)
{
    return GetObjectCommon(object, size, buffer, false);
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer)
{
    return GetObjectCommon(object, size, buffer, true);
}
