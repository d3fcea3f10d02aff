/*
 * Opens an enhanced metafile, works out where on the page it belongs and plays it there in black
 * and white. SetSource loads the handle, derives the frame rectangle from the header and scans the
 * records for a thick white pen; until it has succeeded, Draw paints nothing and OpenSource
 * answers null. Draw plays the records through FilterRecord, which puts stock objects in place of
 * the pens and plain brushes the metafile creates. Each object owns its handle, so Clone opens the
 * path again instead of sharing it.
 */
#include "editor/MetafileMaterial.h"

#include "editor/CanvasMapper.h"
#include "editor/MaterialImage.h"

#include "afxfile.h"
#include "duzo_image.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace lum::editor {

namespace {

constexpr char kScaledCreator[] = "Adobe Systems";
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kThickPenLift = 30;

// A 32-bit field of a record at a byte offset; false when the record is shorter.
bool RecordField(const ENHMETARECORD* record, size_t offset, uint32_t* value)
{
    // Offsets count from the start of the record, its type and size fields included, so 8 is the
    // first field after them.
    if (record->nSize < offset + 4)
        return false;
    std::memcpy(value, reinterpret_cast<const BYTE*>(record) + offset, 4);
    return true;
}

struct Filter {
    bool fill;
    bool outline;
};

} // namespace

MetafileMaterial::~MetafileMaterial()
{
    if (m_metafile)
        DeleteEnhMetaFile(m_metafile);
}

bool MetafileMaterial::IsScaledCreator(const char* description, size_t length)
{
    if (!description || length == 0)
        return false;
    size_t creator = strnlen(description, length);
    // The lengths must agree as well, so a longer name that merely begins with these 13 characters
    // does not match.
    return creator == sizeof kScaledCreator - 1 && std::memcmp(description, kScaledCreator, creator) == 0;
}

bool MetafileMaterial::SetSource(const char* path, bool temporary)
{
    if (!Material::SetSource(path, temporary))
        return false;
    if (m_metafile)
        DeleteEnhMetaFile(m_metafile);
    SetStoredPath(path);
    m_whiteThickPen = false;
    m_metafile = GetEnhMetaFile(path);
    if (!m_metafile)
        return false;
    GetEnhMetaFileHeader(m_metafile, sizeof m_header, &m_header);
    double k = 1.0;
    // The first call only asks for the length; the spare zero in the buffer keeps the text
    // terminated.
    UINT length = GetEnhMetaFileDescriptionA(m_metafile, 0, nullptr);
    if (length > 0 && length != GDI_ERROR) {
        std::vector<char> description(length + 1, '\0');
        GetEnhMetaFileDescriptionA(m_metafile, length, description.data());
        if (IsScaledCreator(description.data(), length))
            k = kScaledCreatorFactor;
    }
    // Negating y turns top and bottom round, which the swaps below put right: a frame from 0 to
    // 1000 becomes 0 to -1000, then -1000 to 0. With the scale factor, 1000 is stored as 847.
    const RECT& f = m_header.rclFrame;
    m_frame = { LONG(std::lround(f.left * k)), LONG(std::lround(-f.top * k)), LONG(std::lround(f.right * k)),
        LONG(std::lround(-f.bottom * k)) };
    if (m_frame.left > m_frame.right)
        std::swap(m_frame.left, m_frame.right);
    if (m_frame.top > m_frame.bottom)
        std::swap(m_frame.top, m_frame.bottom);
    EnumEnhMetaFile(nullptr, m_metafile, FindWhitePen, this, nullptr);
    // This has to follow the swap, when top is the smaller y, so that the frame grows by 30 units
    // instead of shrinking.
    if (m_whiteThickPen)
        m_frame.top -= kThickPenLift;
    return true;
}

int MetafileMaterial::FindWhitePen(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
{
    uint32_t width = 0, colour = 0;
    // Offsets 32 and 40 hold the width and colour of an extended pen record. The callback answers
    // 1 for a hit as well, since 0 would end the enumeration.
    if (record->iType == EMR_EXTCREATEPEN && RecordField(record, 32, &width) && RecordField(record, 40, &colour)
        && colour == kWhite && width > 1)
        reinterpret_cast<MetafileMaterial*>(data)->m_whiteThickPen = true;
    return 1;
}

int MetafileMaterial::FilterRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM data)
{
    const auto* filter = reinterpret_cast<const Filter*>(data);
    uint32_t index = 0, style = 0, colour = 0;
    switch (record->iType) {
    case EMR_CREATEBRUSHINDIRECT:
        // The slot gets a stock object, which nobody has to free and which a later delete record
        // cannot harm.
        if (RecordField(record, 8, &index) && index < uint32_t(handles) && RecordField(record, 12, &style))
            table->objectHandle[index]
                = GetStockObject(filter->fill && style != BS_NULL ? WHITE_BRUSH : NULL_BRUSH);
        return 1;
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN: {
        // The colour lies at offset 24 in a plain pen record and at 40 in an extended one. A white
        // pen becomes the null pen, so white outlines vanish instead of turning black.
        const size_t colourAt = record->iType == EMR_CREATEPEN ? 24 : 40;
        if (RecordField(record, 8, &index) && index < uint32_t(handles) && RecordField(record, colourAt, &colour))
            table->objectHandle[index] = GetStockObject(filter->outline && colour != kWhite ? BLACK_PEN : NULL_PEN);
        return 1;
    }
    case EMR_SELECTOBJECT:
        if (RecordField(record, 8, &index)) {
            // The high bit marks a stock object number; without it the value is a slot of the
            // handle table, which has to be in range and filled.
            if (index & 0x80000000u)
                SelectObject(dc, GetStockObject(int(index & 0x7FFFFFFF)));
            else if (index < uint32_t(handles) && table->objectHandle[index])
                SelectObject(dc, table->objectHandle[index]);
        }
        return 1;
    default:
        PlayEnhMetaFileRecord(dc, table, record, UINT(handles));
        return 1;
    }
}

void MetafileMaterial::Draw(CanvasMapper* canvas, int32_t, int32_t, int32_t, int32_t, int32_t, bool)
{
    TImage* working = canvas ? canvas->GetWorkingImage() : nullptr;
    RECT clip;
    if (!m_metafile || !working)
        return;
    POINT frame[2] = { { m_frame.left, m_frame.top }, { m_frame.right, m_frame.bottom } };
    canvas->LogicalToView(frame, 2);
    m_outline = canvas->GetDrawOutline();
    m_fill = canvas->GetDrawFill();
    if (!GetDirtyPixels(canvas, &clip))
        return;
    HDC dc = working->GetDC();
    if (!dc)
        return;
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    if (m_fill) {
        POINT page[2] = { { 0, 0 }, { canvas->GetLogicalWidth(), canvas->GetLogicalHeight() } };
        canvas->LogicalToView(page, 2);
        HPEN pen = CreatePen(PS_SOLID, 3, kWhite);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, page[0].x, page[0].y, page[1].x, page[1].y);
        // The pen has to be out of the context before it can be deleted.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    Filter filter { m_fill, m_outline };
    RECT target { frame[0].x, frame[0].y, frame[1].x, frame[1].y };
    EnumEnhMetaFile(dc, m_metafile, FilterRecord, &filter, &target);
    SelectClipRgn(dc, nullptr);
    working->ReleaseDC();
}

Material* MetafileMaterial::Clone() const
{
    auto* copy = new MetafileMaterial;
    copy->SetSource(GetPath().c_str(), false);
    return copy;
}

CFile* MetafileMaterial::OpenSource(int32_t)
{
    CloseSource();
    if (!m_metafile)
        return nullptr;
    UINT size = GetEnhMetaFileBits(m_metafile, 0, nullptr);
    if (size == 0 || size == GDI_ERROR)
        return nullptr;
    std::vector<BYTE> bytes(size);
    if (GetEnhMetaFileBits(m_metafile, size, bytes.data()) != size)
        return nullptr;
    auto memory = std::make_unique<CMemFile>(1024);
    memory->Write(bytes.data(), size);
    // Writing leaves the position at the end, so it goes back to the first byte for the reader.
    memory->SeekToBegin();
    memory->SetFilePath(GetPath().c_str());
    return HoldOpenFile(std::move(memory));
}

} // namespace lum::editor
