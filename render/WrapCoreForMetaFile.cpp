/*
 * Turns a stored enhanced metafile into a thumbnail of black lines on white. SetMetaFileBits and
 * SetPictureSize store the input under m_lock; RequestThumbnail calls CreateThumbnail directly,
 * reports the result and queues the cache write only after success. CreateThumbnail copies the
 * input, plays the metafile into a white 24-bit picture and hands that over with SetThumbnail.
 * PlayAsOutline sees each record during playback and swaps pens and brushes for stock objects as
 * they are created, so the drawing records themselves play unchanged.
 */
#include "render/WrapCoreForMetaFile.h"


#include "duzo_image.h"
#include "env/PrivateMessages.h"
#include "env/RatioFit.h"
#include "gdi.h"

#include <cstring>

namespace {

// Offsets in the records whose drawing objects are replaced.
constexpr size_t kHandleIndexOffset = 8;   // ihPen / ihBrush
constexpr size_t kPenColorOffset = 24;     // EMR_CREATEPEN: LOGPEN's colour
constexpr size_t kExtPenColorOffset = 40;  // EMR_EXTCREATEPEN: EXTLOGPEN's colour

DWORD ReadDword(const ENHMETARECORD* record, size_t offset)
{
    // Copied byte by byte, so the offset needs no alignment; the caller checks beforehand that the
    // record reaches offset + 4.
    DWORD value = 0;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(record) + offset, sizeof value);
    return value;
}

// Outlines only: pens become the black or the null pen by their colour,
// brushes the null brush; selecting and deleting then work on the table as
// usual (stock objects are never really deleted).
int PlayAsOutline(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM)
{
    int stock = -1;
    size_t colorOffset = 0;
    switch (record->iType) {
    case EMR_CREATEPEN:
        colorOffset = kPenColorOffset;
        break;
    case EMR_EXTCREATEPEN:
        colorOffset = kExtPenColorOffset;
        break;
    case EMR_CREATEBRUSHINDIRECT:
        stock = NULL_BRUSH;
        break;
    default:
        PlayEnhMetaFileRecord(dc, table, record, static_cast<UINT>(handles));
        return 1;
    }
    if (colorOffset != 0) {
        // A record too short to hold its colour is skipped; returning 1 keeps the enumeration
        // going, where 0 would stop it.
        if (record->nSize < colorOffset + 4)
            return 1;
        // The mask drops the top byte of the COLORREF. Only exact white vanishes: 0xFFFFFF gives
        // the null pen, 0xFEFFFF already the black one.
        stock = (ReadDword(record, colorOffset) & 0xFFFFFF) == 0xFFFFFF ? NULL_PEN : BLACK_PEN;
    }
    if (record->nSize < kHandleIndexOffset + 4)
        return 1;
    // Index 0 is the metafile itself; anything past the table is damage.
    const DWORD index = ReadDword(record, kHandleIndexOffset);
    // With 10 handles, indexes 1 to 9 are accepted.
    if (index == 0 || index >= static_cast<DWORD>(handles))
        return 1;
    if (table->objectHandle[index])
        DeleteObject(table->objectHandle[index]);
    table->objectHandle[index] = GetStockObject(stock);
    return 1;
}

}

WrapCoreForMetaFile::WrapCoreForMetaFile(const char* name, HWND owner, DataCacheManager* manager)
    : WrapCore(name, owner, manager)
{
}

// Null or a zero count empties the store, and CreateThumbnail then fails.
void WrapCoreForMetaFile::SetMetaFileBits(const BYTE* bits, UINT count)
{
    lum::MutexLock guard(m_lock);
    if (bits && count)
        m_bits.assign(bits, bits + count);
    else
        m_bits.clear();
}

// A size that is not positive in both directions is ignored and the previous one stays.
void WrapCoreForMetaFile::SetPictureSize(int width, int height)
{
    lum::MutexLock guard(m_lock);
    if (width > 0 && height > 0)
        m_pictureSize = { width, height };
}

BOOL WrapCoreForMetaFile::CreateThumbnail()
{
    if (!BeginCreate())
        return FALSE;
    std::vector<BYTE> bits;
    SIZE pictureSize {};
    {
        // Copied out so that the lock is not held during playback, and a setter called meanwhile
        // cannot change the bytes in use.
        lum::MutexLock guard(m_lock);
        bits = m_bits;
        pictureSize = m_pictureSize;
    }
    int width = 0, height = 0;
    if (!FitSize(pictureSize.cx, pictureSize.cy, kPictureBox.cx, kPictureBox.cy, &width, &height) || width <= 0
        || height <= 0)
        return FALSE;
    auto picture = std::make_shared<TImage>();
    if (!picture->Create(width, height, 24))
        return FALSE;
    // Every byte 0xFF makes the ground white, since the metafile paints only its own marks.
    std::memset(picture->GetBits(), 0xFF, picture->GetSize());
    if (bits.empty())
        return FALSE;
    HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data());
    if (!metafile)
        return FALSE;
    HDC dc = picture->GetDC();
    const RECT area { 0, 0, width, height };
    if (dc)
        EnumEnhMetaFile(dc, metafile, &PlayAsOutline, nullptr, &area);
    picture->ReleaseDC();
    DeleteEnhMetaFile(metafile);
    if (!dc)
        return FALSE;
    picture->SetNoHandleMode(1);
    SetThumbnail(std::move(picture));
    return TRUE;
}

void WrapCoreForMetaFile::RequestThumbnail()
{
    if (!CreateThumbnail()) {
        Notify(WM_THUMBNAIL_FAILED, false, 0);
        return;
    }
    Notify(WM_THUMBNAIL_READY, false, 0);
    QueueCacheWrite();
}
