// Fuzzes the enhanced-metafile reader and player: every input is loaded,
// inspected, played into a small bitmap and enumerated record by record.
#include "EmfWriter.h"
#include "gdi.h"

#include "fuzz_gui_app.h"

#include <cstdint>
#include <vector>

namespace {

// Appends a 3x2 bitmap (header, grey palette up to 8 bits, pixels) to a record's fields and fills
// in its two offset and size pairs, each size in the slot after its offset. Offsets count from the
// record's start, hence the 8 bytes for type and size. The 18 fields of EMR_STRETCHDIBITS at 8
// bits give header offset 80, size 40 + 1024 = 1064, pixel offset 1144.
std::vector<DWORD> WithDib(std::vector<DWORD> fields, size_t offBmiIndex, size_t offBitsIndex, int bpp)
{
    DWORD offBmi = DWORD(8 + 4 * fields.size());
    BITMAPINFOHEADER h;
    h.biWidth = 3;
    h.biHeight = 2;
    h.biBitCount = WORD(bpp);
    const DWORD* words = reinterpret_cast<const DWORD*>(&h);
    fields.insert(fields.end(), words, words + 10);
    if (bpp <= 8)
        for (int i = 0; i < (1 << bpp); ++i)
            fields.push_back(DWORD(i * 0x010101));
    fields[offBmiIndex] = offBmi;
    fields[offBmiIndex + 1] = DWORD(8 + 4 * fields.size()) - offBmi;
    fields[offBitsIndex] = DWORD(8 + 4 * fields.size());
    // Rows are padded to whole DWORDs: 3 pixels take 4 bytes at 1 or 8 bits and 12 at 32 bits, so
    // the pixel loop adds 2 or 6 DWORDs.
    DWORD stride = DWORD(((3 * bpp + 31) / 32) * 4);
    fields[offBitsIndex + 1] = stride * 2;
    for (DWORD i = 0; i < stride * 2 / 4; ++i)
        fields.push_back(0x12345678u * (i + 1));
    return fields;
}

} // namespace

std::vector<std::vector<uint8_t>> LumFuzzSeeds()
{
    // The length is explicit because the description holds NULs, which would end a plain literal
    // early: 4 + 1 + 4 + 2 = 11 units.
    EmfWriter w(64, 64, std::u16string(u"Fuzz\0Seed\0\0", 11));
    w.Record(EMR_SAVEDC, {});
    // The extents below count only in a mapping mode that lets them be set, so the mode comes
    // first.
    w.Record(EMR_SETMAPMODE, { MM_ANISOTROPIC });
    w.Record(EMR_SETWINDOWEXTEX, { 100, 100 });
    w.Record(EMR_SETVIEWPORTEXTEX, { 64, 64 });
    // The first field of a create record is the handle table index that later select and delete
    // records name; index 0 belongs to the metafile itself.
    w.Record(EMR_CREATEPEN, { 1, PS_DASH, 1, 0, RGB(10, 20, 30) });
    w.Record(EMR_EXTCREATEPEN, { 2, 0, 0, 0, 0, PS_GEOMETRIC | PS_USERSTYLE, 3, BS_SOLID, RGB(1, 2, 3), 0, 2, 4, 2 });
    w.Record(EMR_CREATEBRUSHINDIRECT, { 3, BS_HATCHED, RGB(200, 0, 0), HS_CROSS });
    w.Record(EMR_SELECTOBJECT, { 1 });
    w.Record(EMR_SELECTOBJECT, { 3 });
    w.Record(EMR_RECTANGLE, { 5, 5, 50, 40 });
    w.Record(EMR_ELLIPSE, { 10, 10, 60, 60 });
    w.Record(EMR_ROUNDRECT, { 1, 1, 30, 30, 5, 5 });
    w.Record(EMR_PIE, { 0, 0, 60, 60, 60, 0, 0, 60 });
    w.Record(EMR_SELECTOBJECT, { 2 });
    // Two polygons of 3 points each; the 16-bit records pack a point into one DWORD, x in the low
    // half and y in the high.
    w.Record(EMR_POLYPOLYGON16, { 0, 0, 64, 64, 2, 6, 3, 3, 1 | (1 << 16), 20 | (1 << 16), 10 | (20 << 16),
                                  30 | (30 << 16), 50 | (30 << 16), 40 | (50 << 16) });
    w.Record(EMR_POLYBEZIER16, { 0, 0, 64, 64, 4, 0, 10 | (40 << 16), 40 | (10 << 16), 60 | (60 << 16) });
    w.Record(EMR_MOVETOEX, { 3, 3 });
    w.Record(EMR_LINETO, { 60, 20 });
    // The fields are float bit patterns, 1.0 and 0.25: a shear that adds a quarter of x to y, so
    // (40, 20) lands on (40, 30).
    w.Record(EMR_SETWORLDTRANSFORM, { 0x3f800000u, 0x3e800000u, 0, 0x3f800000u, 0, 0 });
    w.Record(EMR_BEGINPATH, {});
    w.Record(EMR_POLYGON, { 0, 0, 64, 64, 3, 5, 5, 50, 5, 25, 50 });
    w.Record(EMR_CLOSEFIGURE, {});
    w.Record(EMR_ENDPATH, {});
    w.Record(EMR_STROKEANDFILLPATH, { 0, 0, 64, 64 });
    w.Record(EMR_INTERSECTCLIPRECT, { 2, 2, 62, 62 });
    // 48 is the size of the region data: a 32-byte header and one 16-byte rectangle.
    w.Record(EMR_EXTSELECTCLIPRGN, { 48, RGN_AND, 32, RDH_RECTANGLES, 1, 16, 0, 0, 40, 40, 0, 0, 40, 40 });
    LOGFONTW font;
    font.lfHeight = -12;
    font.lfEscapement = 450;
    const char16_t face[] = u"DejaVu Sans";
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    std::vector<DWORD> fontRecord { 4 };
    const DWORD* fontWords = reinterpret_cast<const DWORD*>(&font);
    fontRecord.insert(fontRecord.end(), fontWords, fontWords + sizeof font / 4);
    w.Record(EMR_EXTCREATEFONTINDIRECTW, fontRecord);
    w.Record(EMR_SELECTOBJECT, { 4 });
    // Slots 10 and 16, the offsets of the string and of its spacing array, are filled in as the
    // data is appended. With 17 fields the string starts at 8 + 68 = 76; its 3 characters take two
    // DWORDs, so the spacing starts at 84.
    std::vector<DWORD> text = { 0, 0, 64, 64, GM_COMPATIBLE, 0, 0, 5, 30, 3, 0, ETO_OPAQUE, 0, 0, 20, 20, 0 };
    text[10] = DWORD(8 + 4 * text.size());
    text.push_back(DWORD(u'a') | (DWORD(u'b') << 16));
    text.push_back(DWORD(u'c'));
    text[16] = DWORD(8 + 4 * text.size());
    text.insert(text.end(), { 7, 7, 7 });
    w.Record(EMR_EXTTEXTOUTW, text);
    w.Record(EMR_STRETCHDIBITS, WithDib({ 0, 0, 64, 64, 1, 1, 0, 0, 3, 2, 0, 0, 0, 0, DIB_RGB_COLORS, SRCCOPY, 30, 20 }, 10, 12, 8));
    w.Record(EMR_BITBLT, WithDib({ 0, 0, 64, 64, 10, 10, 3, 2, SRCINVERT, 0, 0, 0x3f800000u, 0, 0, 0x3f800000u, 0, 0, 0, 0,
                                   0, 0, 0, 0 }, 19, 21, 1));
    w.Record(EMR_ALPHABLEND, WithDib({ 0, 0, 64, 64, 20, 20, 9, 6, 0x01800000u, 0, 0, 0x3f800000u, 0, 0, 0x3f800000u, 0, 0,
                                       0, 0, 0, 0, 0, 0, 3, 2 }, 19, 21, 32));
    w.Record(EMR_GRADIENTFILL, { 0, 0, 64, 64, 2, 1, GRADIENT_FILL_RECT_H, 0, 0, 0xff00, 0, 0, 64, 64, 0, 0xff00, 0, 0, 1 });
    // -1 means the latest saved state, here that of the opening EMR_SAVEDC.
    w.Record(EMR_RESTOREDC, { DWORD(-1) });
    w.Record(EMR_DELETEOBJECT, { 1 });
    return { w.Bytes() };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzGuiApplication("gdi_emf_fuzz");
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(size), data);
    if (!emf)
        return 0;
    ENHMETAHEADER header;
    GetEnhMetaFileHeader(emf, sizeof header, &header);
    char16_t description[64];
    GetEnhMetaFileDescriptionW(emf, 64, reinterpret_cast<LPWSTR>(description));

    struct {
        BITMAPINFOHEADER header;
    } info {};
    info.header.biWidth = 48;
    info.header.biHeight = 48;
    info.header.biBitCount = 24;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, target);
    // Inset by 2 pixels from the 48x48 bitmap, so the picture is scaled and moved as well as
    // played.
    RECT frame { 2, 2, 46, 46 };
    PlayEnhMetaFile(dc, emf, &frame);
    // A second playback, one record at a time through the callback; returning 1 keeps the
    // enumeration going to the last record.
    EnumEnhMetaFile(dc, emf, [](HDC d, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM) -> int {
        PlayEnhMetaFileRecord(d, table, record, UINT(handles));
        return 1;
    }, nullptr, &frame);
    // The bitmap must leave the DC before it is deleted, since GDI does not delete a bitmap that
    // is still selected.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    DeleteEnhMetaFile(emf);
    return 0;
}
