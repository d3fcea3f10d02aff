// Playing enhanced-metafile records. Every field is read through Reader,
// which refuses anything beyond the record, so damaged records are skipped.
#include "gdi/EnhMetaFile.h"

#include "gdi.h"

#include <cstring>

namespace lum::gdi {
namespace {

// Players alive on this thread, oldest first. The constructor appends and the destructor erases,
// so a player must be destroyed on the thread that built it. Active searches this list to get from
// a bare handle table back to its player.
thread_local std::vector<EmfPlayer*> t_active;

// A bounds-checked view of one record, which it does not own. Offsets count from the start of the
// record, its 8-byte type and size included. Values are copied out with memcpy because a record's
// fields need not be aligned for their type.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }

    template <class T>
    bool Get(size_t offset, T& out) const
    {
        // Compares by subtraction because offset + sizeof(T) could wrap. With 20 bytes and offset
        // 18, a DWORD needs 4 but only 2 remain, so out is left untouched.
        if (offset > m_size || sizeof(T) > m_size - offset)
            return false;
        std::memcpy(static_cast<void*>(&out), m_data + offset, sizeof(T));
        return true;
    }
    // The 64-bit parameters let callers pass DWORD fields straight from the record without a sum
    // wrapping at 32 bits.
    bool Has(uint64_t offset, uint64_t bytes) const { return offset <= m_size && bytes <= m_size - offset; }
    // Does no check of its own: call Has or HasArray for the range first.
    const uint8_t* At(size_t offset) const { return m_data + offset; }
    size_t Size() const { return m_size; }

    // count items of `itemSize` bytes from `offset`, within the record.
    bool HasArray(uint64_t offset, uint64_t count, uint64_t itemSize) const
    {
        // The cap on count keeps count * itemSize from wrapping, given the few bytes per item used
        // here. A count of zero passes as long as the offset lies within the record.
        return count <= (uint64_t(1) << 32) && Has(offset, count * itemSize);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

struct RectL {
    LONG left, top, right, bottom;
};

// Reads count points, stored as 16-bit pairs when small and as 32-bit pairs otherwise; the 16-bit
// ones are widened with their sign. The range is checked before the vector grows, so a damaged
// count cannot cause a huge allocation. An empty result means either no points or a range outside
// the record.
std::vector<POINT> ReadPoints(const Reader& r, size_t offset, DWORD count, bool small)
{
    std::vector<POINT> points;
    if (!r.HasArray(offset, count, small ? 4 : 8))
        return points;
    points.resize(count);
    for (DWORD i = 0; i < count; ++i) {
        if (small) {
            int16_t xy[2];
            std::memcpy(xy, r.At(offset + 4 * size_t(i)), 4);
            points[i] = POINT { xy[0], xy[1] };
        } else {
            std::memcpy(&points[i], r.At(offset + 8 * size_t(i)), 8);
        }
    }
    return points;
}

// A DIB carried by a record, copied out and checked: header, colour table and
// pixel rows all inside the record.
struct RecordDib {
    std::vector<uint8_t> info; // BITMAPINFO with its colour table
    std::vector<uint8_t> bits;
    // Only meaningful after ReadDib has returned true; before that the vector is empty.
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
    // biHeight is negative for a top-down DIB. ReadDib refuses INT32_MIN, the one value abs cannot
    // represent.
    int Height() const { return std::abs(Info()->bmiHeader.biHeight); }
};

// Offsets are relative to the start of the record. All checks come before the first write to out,
// so a refused DIB leaves it unchanged. On success the header is rewritten to one plain form,
// whichever header version the record carried.
bool ReadDib(const Reader& r, DWORD offBmi, DWORD cbBmi, DWORD offBits, DWORD cbBits, RecordDib& out)
{
    if (cbBmi < sizeof(BITMAPINFOHEADER) || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits))
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, r.At(offBmi), sizeof h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > cbBmi || h.biWidth <= 0 || h.biHeight == 0
        || h.biHeight == INT32_MIN)
        return false;
    uint64_t pixels = uint64_t(h.biWidth) * uint64_t(std::abs(h.biHeight));
    // The sides are limited to 32768 and the area to 2^26 pixels: 8192 x 8192 just passes, 32768 x
    // 2049 does not.
    if (h.biWidth > 0x8000 || std::abs(h.biHeight) > 0x8000 || pixels > (uint64_t(1) << 26))
        return false;
    // Compressed formats are refused, which is what lets the size of the pixel data be computed
    // from width, height and depth below.
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 24:
        if (h.biCompression != BI_RGB)
            return false;
        break;
    case 16: case 32:
        if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
            return false;
        break;
    default:
        return false;
    }
    // For palette depths a biClrUsed of 0 means a full table: 256 entries at 8 bits. Larger claims
    // are cut down, so 200 at 4 bits becomes 16. With BI_BITFIELDS the three colour masks count as
    // three 4-byte entries.
    uint64_t colors = h.biBitCount <= 8 ? (h.biClrUsed ? std::min<uint64_t>(h.biClrUsed, 1u << h.biBitCount) : 1u << h.biBitCount)
                                        : (h.biCompression == BI_BITFIELDS ? 3 : 0);
    // Version 4 and 5 headers carry their bit-field masks inside the header.
    bool masksInHeader = h.biCompression == BI_BITFIELDS && h.biSize >= 52;
    uint64_t tableBytes = colors * 4;
    // Masks held inside the header are already covered by biSize, so adding the table would demand
    // bytes that are not there.
    uint64_t infoBytes = uint64_t(h.biSize) + (masksInHeader ? 0 : tableBytes);
    if (infoBytes > cbBmi)
        return false;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 DWORDs, so
    // 16 bytes.
    uint64_t stride = ((uint64_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    uint64_t bitsBytes = stride * uint64_t(std::abs(h.biHeight));
    if (bitsBytes > cbBits)
        return false;
    // The copy has a plain 40-byte header followed by the colour table.
    out.info.assign(sizeof(BITMAPINFOHEADER) + size_t(std::max<uint64_t>(tableBytes, 4 * 256 + 12)), 0);
    h.biClrUsed = DWORD(h.biBitCount <= 8 ? colors : 0);
    // Kept before biSize is overwritten, because the colour table's place in the record depends on
    // the original header size.
    DWORD headerSize = h.biSize;
    h.biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(out.info.data(), &h, sizeof h);
    // Masks within a larger header start at byte 40, and biSize >= 52 guarantees all 12 of their
    // bytes. Otherwise the table or masks follow directly after the header, whatever its length.
    std::memcpy(out.info.data() + sizeof h, r.At(offBmi + (masksInHeader ? 40 : headerSize)), size_t(tableBytes));
    // Takes exactly stride times height bytes and drops any surplus. The copy into a DIB section
    // in Play relies on this size.
    out.bits.assign(r.At(offBits), r.At(offBits) + bitsBytes);
    return true;
}

// Turns region data into a QRegion by way of a temporary region handle. A valid region may be
// empty, so failure is reported through ok and not through the result.
QRegion ReadRegion(const Reader& r, size_t offset, DWORD size, bool* ok)
{
    *ok = false;
    if (size < sizeof(RGNDATAHEADER) || !r.Has(offset, size))
        return QRegion();
    // The copy gives the data the alignment RGNDATA needs, which its place in the record does not
    // promise.
    std::vector<uint8_t> copy(r.At(offset), r.At(offset) + size);
    HRGN region = ExtCreateRegion(nullptr, size, reinterpret_cast<const RGNDATA*>(copy.data()));
    if (!region)
        return QRegion();
    // The region is copied by value, since deleting the handle on the next line ends the object it
    // refers to.
    QRegion result = *RegionFromHandle(region);
    DeleteObject(region);
    *ok = true;
    return result;
}

} // namespace

// Finds the player whose object table has this address, or null if none on this thread does. The
// search runs from the newest, so a nested playback is found before the one around it.
EmfPlayer* EmfPlayer::Active(const HANDLETABLE* table)
{
    for (auto it = t_active.rbegin(); it != t_active.rend(); ++it)
        if (reinterpret_cast<const HANDLETABLE*>((*it)->m_table) == table)
            return *it;
    return nullptr;
}

// Prepares the DC for playback. With an unknown DC, no header or no rectangle the player stays
// unfitted: records still play, but in the DC's own mapping and state. The table is kept by
// pointer and must outlive the player, while header and rect are read only here.
EmfPlayer::EmfPlayer(HDC dc, const ENHMETAHEADER* header, const RECT* rect, HGDIOBJ* table, UINT handles)
    : m_dc(dc)
    , m_table(table)
    , m_handles(handles)
{
    // Registered before the early return, so the destructor finds an entry to erase for unfitted
    // players too.
    t_active.push_back(this);
    auto d = LookupDC(dc);
    if (!d || !header || !rect)
        return;
    m_fitted = true;
    // Everything changed from here on is undone by restoring this level. The mapping and clip are
    // read before ApplyMapping replaces the mapping, as later records are combined with these
    // starting values.
    m_savedLevel = SaveDC(dc);
    m_baseL2D = d->LogicalToDevice();
    m_originalClip = d->state.clip;
    // The frame (0.01 mm) in reference-device pixels, fitted to the rectangle.
    double sx = header->szlMillimeters.cx > 0 ? header->szlDevice.cx / (header->szlMillimeters.cx * 100.0) : 96 / 2540.0;
    // Pixels per 0.01 mm. A device 1080 pixels and 270 mm high gives 1080 / 27000 = 0.04, so a
    // frame edge at 2500 (25 mm) lands on pixel 100. Without a size in millimetres 96 dpi is
    // assumed, an inch being 2540 units.
    double sy = header->szlMillimeters.cy > 0 ? header->szlDevice.cy / (header->szlMillimeters.cy * 100.0) : 96 / 2540.0;
    QRectF frame(QPointF(header->rclFrame.left * sx, header->rclFrame.top * sy),
                 QPointF(header->rclFrame.right * sx, header->rclFrame.bottom * sy));
    // An empty frame falls back to the bounds. These include their last pixel, hence the + 1: 0 to
    // 99 is 100 wide.
    if (frame.width() <= 0 || frame.height() <= 0)
        frame = QRectF(QPointF(header->rclBounds.left, header->rclBounds.top),
                       QPointF(double(header->rclBounds.right) + 1, double(header->rclBounds.bottom) + 1));
    QRectF target = LogicalRect(*rect);
    if (frame.width() > 0 && frame.height() > 0) {
        // Qt applies the factors from left to right: frame corner to the origin, scale, then move
        // to the target. For a frame 100 wide at 10 and a target 200 wide at 50, x = 60 becomes
        // 50, then 100, then 150.
        m_fit = QTransform::fromTranslate(-frame.left(), -frame.top())
            * QTransform::fromScale(target.width() / frame.width(), target.height() / frame.height())
            * QTransform::fromTranslate(target.left(), target.top());
    }
    // This DC only holds the metafile's own mapping, and Play draws nothing on it. Advanced mode
    // is needed for it to accept world transforms.
    m_meta = CreateCompatibleDC(nullptr);
    SetGraphicsMode(m_meta, GM_ADVANCED);
    // A metafile starts in the default state, whatever the DC had selected.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, OPAQUE);
    SetROP2(dc, R2_COPYPEN);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SetPolyFillMode(dc, ALTERNATE);
    // Comes last because it needs m_meta, m_fit and m_baseL2D all set.
    ApplyMapping();
}

EmfPlayer::~EmfPlayer()
{
    if (m_fitted) {
        // Restoring by the saved level also drops any saves the picture made and left open.
        // Objects still in the handle table are not deleted here.
        RestoreDC(m_dc, m_savedLevel);
        DeleteDC(m_meta);
    }
    // Erases this player by its address, so it need not be the newest in the list.
    t_active.erase(std::find(t_active.begin(), t_active.end(), this));
}

// Rebuilds the target DC's mapping from the metafile's mapping, the fit and the DC's original
// mapping. It must run after every change to m_meta's mapping, or drawing goes on with the old
// one. For an unfitted player it does nothing, as mapping records then act on the DC itself.
void EmfPlayer::ApplyMapping()
{
    if (!m_fitted)
        return;
    auto d = LookupDC(m_dc);
    auto meta = LookupDC(m_meta);
    if (!d || !meta)
        return;
    // Read from left to right: record coordinates to the recording device, then into the target
    // rectangle in logical units, then to the target device.
    QTransform t = meta->LogicalToDevice() * m_fit * m_baseL2D;
    for (qreal v : { t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy() })
        if (!std::isfinite(v))
            return;
    // A transform that is not finite or cannot be inverted, such as one from a zero scale, is
    // dropped and the last usable mapping stays in force.
    if (!t.isInvertible())
        return;
    // The whole mapping goes into the world transform, so window and viewport are reset to leave
    // it unchanged; otherwise their effect would be applied on top.
    DcState& s = d->state;
    s.graphicsMode = GM_ADVANCED;
    s.world = t;
    s.mapMode = MM_TEXT;
    s.windowOrg = s.viewportOrg = QPoint();
    s.windowExt = s.viewportExt = QSize(1, 1);
}

// Cuts the current clip back to the one the DC had at the start. Clip records can replace, widen
// or move the clip, so each of them calls this afterwards. If the original clip spans 0 to 100 and
// the picture selects 50 to 200, 50 to 100 remains. With no current clip the device area stands in
// for it.
void EmfPlayer::KeepWithinOriginalClip()
{
    auto d = LookupDC(m_dc);
    if (!d || !m_fitted || !m_originalClip)
        return;
    d->state.clip = (d->state.clip ? *d->state.clip : QRegion(d->DeviceArea())) & *m_originalClip;
}

// Plays one record. Its fields start at offset 8, after type and size, and reading stops at the
// smaller of the caller's size and the record's own.
void EmfPlayer::Play(const uint8_t* record, size_t size)
{
    if (size < 8)
        return;
    DWORD type, recordSize;
    std::memcpy(&type, record, 4);
    std::memcpy(&recordSize, record + 4, 4);
    Reader r(record, std::min<size_t>(size, recordSize));
    HDC dc = m_dc;
    // Mapping records go to m_meta when fitted and straight to the DC otherwise.
    HDC mapping = m_fitted ? m_meta : dc;
    // A field beyond the record reads as the fallback. Cases where a zero would draw something
    // wrong therefore check with r.Has first.
    auto u32 = [&](size_t offset, DWORD fallback = 0) {
        DWORD v = fallback;
        return r.Get(offset, v) ? v : fallback;
    };
    auto i32 = [&](size_t offset) { return LONG(u32(offset)); };
    auto rect = [&](size_t offset, RECT& out) { return r.Get(offset, out); };
    // The top bit marks a stock object, so 0x80000000 asks for stock object 0. Other indices refer
    // to the table, where slot 0 belongs to the metafile itself. Unusable indices give null.
    auto object = [&](DWORD index) -> HGDIOBJ {
        if (index & 0x80000000u)
            return GetStockObject(int(index & 0x7fffffffu));
        return index > 0 && index < m_handles ? m_table[index] : nullptr;
    };
    // Takes ownership of a new object. One without a valid slot is deleted at once, and an object
    // already in the slot is deleted before it is replaced, so neither leaks.
    auto store = [&](DWORD index, HGDIOBJ created) {
        if (index == 0 || index >= m_handles) {
            DeleteObject(created);
            return;
        }
        if (m_table[index])
            DeleteObject(m_table[index]);
        m_table[index] = created;
    };

    switch (type) {
    case EMR_HEADER:
    case EMR_EOF:
    case EMR_GDICOMMENT:
        break;

    // Mapping: kept in the metafile's own state, then combined with the fit.
    case EMR_SETMAPMODE: SetMapMode(mapping, int(u32(8))); ApplyMapping(); break;
    case EMR_SETWINDOWEXTEX: SetWindowExtEx(mapping, i32(8), i32(12), nullptr); ApplyMapping(); break;
    case EMR_SETWINDOWORGEX: SetWindowOrgEx(mapping, i32(8), i32(12), nullptr); ApplyMapping(); break;
    case EMR_SETVIEWPORTEXTEX: SetViewportExtEx(mapping, i32(8), i32(12), nullptr); ApplyMapping(); break;
    case EMR_SETVIEWPORTORGEX: SetViewportOrgEx(mapping, i32(8), i32(12), nullptr); ApplyMapping(); break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
        LONG xn = i32(8), xd = i32(12), yn = i32(16), yd = i32(20);
        // A zero divisor leaves the extent as it is.
        if (!xd || !yd)
            break;
        SIZE ext;
        bool viewport = type == EMR_SCALEVIEWPORTEXTEX;
        viewport ? GetViewportExtEx(mapping, &ext) : GetWindowExtEx(mapping, &ext);
        // The product needs 64 bits, and the clamp keeps the quotient within int. An extent of
        // 1000 scaled by 3 / 2 becomes 1500.
        int cx = int(std::clamp<int64_t>(int64_t(ext.cx) * xn / xd, INT32_MIN, INT32_MAX));
        int cy = int(std::clamp<int64_t>(int64_t(ext.cy) * yn / yd, INT32_MIN, INT32_MAX));
        viewport ? SetViewportExtEx(mapping, cx, cy, nullptr) : SetWindowExtEx(mapping, cx, cy, nullptr);
        ApplyMapping();
        break;
    }
    case EMR_SETWORLDTRANSFORM: {
        XFORM x;
        if (r.Get(8, x))
            SetWorldTransform(mapping, &x);
        ApplyMapping();
        break;
    }
    case EMR_MODIFYWORLDTRANSFORM: {
        XFORM x;
        if (r.Get(8, x))
            ModifyWorldTransform(mapping, &x, u32(32));
        ApplyMapping();
        break;
    }
    case EMR_SAVEDC:
        SaveDC(dc);
        if (m_fitted)
            SaveDC(m_meta);
        // Counts the picture's own saves, not the one made by the constructor. Both DCs are saved
        // and restored together so that their levels match.
        ++m_depth;
        break;
    case EMR_RESTOREDC: {
        LONG relative = i32(8);
        // Only relative levels are accepted. After two saves, -2 is allowed, but -3 would undo the
        // constructor's save.
        if (relative >= 0 || -int64_t(relative) > m_depth)
            break; // never below where the picture started
        RestoreDC(dc, relative);
        if (m_fitted)
            RestoreDC(m_meta, relative);
        // relative is negative: a depth of 3 restored by -2 leaves 1.
        m_depth += relative;
        ApplyMapping();
        break;
    }

    // Attributes.
    case EMR_SETBKMODE: SetBkMode(dc, int(u32(8))); break;
    case EMR_SETPOLYFILLMODE: SetPolyFillMode(dc, int(u32(8))); break;
    case EMR_SETROP2: SetROP2(dc, int(u32(8))); break;
    case EMR_SETSTRETCHBLTMODE: SetStretchBltMode(dc, int(u32(8))); break;
    case EMR_SETTEXTALIGN: SetTextAlign(dc, u32(8)); break;
    case EMR_SETTEXTCOLOR: SetTextColor(dc, u32(8) & 0xffffff); break;
    case EMR_SETBKCOLOR: SetBkColor(dc, u32(8) & 0xffffff); break;
    case EMR_SETARCDIRECTION: SetArcDirection(dc, int(u32(8))); break;
    case EMR_SETBRUSHORGEX: SetBrushOrgEx(dc, i32(8), i32(12), nullptr); break;
    case EMR_MOVETOEX: MoveToEx(dc, i32(8), i32(12), nullptr); break;

    // Objects.
    case EMR_SELECTOBJECT:
        if (HGDIOBJ o = object(u32(8)))
            SelectObject(dc, o);
        break;
    case EMR_DELETEOBJECT: {
        DWORD index = u32(8);
        if (index > 0 && index < m_handles && m_table[index]) {
            DeleteObject(m_table[index]);
            // Clearing the slot keeps store from deleting the same handle again when the index is
            // reused.
            m_table[index] = nullptr;
        }
        break;
    }
    case EMR_CREATEPEN: {
        LOGPEN pen;
        // The width is a POINT of 8 bytes, of which x is the width, so the colour follows at 24
        // and not at 20.
        if (r.Get(12, pen.lopnStyle) && r.Get(16, pen.lopnWidth) && r.Get(24, pen.lopnColor))
            store(u32(8), CreatePenIndirect(&pen));
        break;
    }
    case EMR_EXTCREATEPEN: {
        // ihPen, offBmi, cbBmi, offBits, cbBits, then EXTLOGPEN32.
        DWORD style = u32(28), width = u32(32);
        LOGBRUSH brush { u32(36), u32(40) & 0xffffff, u32(44) };
        DWORD entries = u32(48);
        if (!r.Has(28, 24))
            break;
        std::vector<DWORD> styles;
        if ((style & PS_STYLE_MASK) == PS_USERSTYLE) {
            // A user style needs 1 to 16 dash lengths that lie within the record; anything else
            // becomes a solid line, so the pen is still created.
            if (!r.HasArray(52, entries, 4) || entries == 0 || entries > 16)
                style = (style & ~DWORD(PS_STYLE_MASK)) | PS_SOLID;
            else
                for (DWORD i = 0; i < entries; ++i)
                    styles.push_back(u32(52 + 4 * size_t(i)));
        }
        if (brush.lbStyle != BS_SOLID && brush.lbStyle != BS_NULL && brush.lbStyle != BS_HATCHED)
            brush.lbStyle = BS_SOLID; // pattern pens draw in their colour
        // ExtCreatePen accepts only a width of 1 for cosmetic pens.
        if ((style & PS_TYPE_MASK) != PS_GEOMETRIC)
            width = 1;
        store(u32(8), ExtCreatePen(style, width, &brush, DWORD(styles.size()), styles.empty() ? nullptr : styles.data()));
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        LOGBRUSH brush { u32(12), u32(16) & 0xffffff, u32(20) };
        if (!r.Has(12, 12))
            break;
        if (brush.lbStyle != BS_SOLID && brush.lbStyle != BS_NULL && brush.lbStyle != BS_HATCHED)
            brush.lbStyle = BS_SOLID;
        if (brush.lbStyle == BS_HATCHED && brush.lbHatch > HS_DIAGCROSS)
            brush.lbStyle = BS_SOLID;
        store(u32(8), CreateBrushIndirect(&brush));
        break;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH: {
        RecordDib dib;
        if (!ReadDib(r, u32(16), u32(20), u32(24), u32(28), dib))
            break;
        std::vector<uint8_t> packed(dib.info);
        packed.insert(packed.end(), dib.bits.begin(), dib.bits.end());
        // The packed form wants the colour table right after the header.
        store(u32(8), CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS));
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        LOGFONTW font;
        if (r.Get(12, font))
            store(u32(8), CreateFontIndirectW(&font));
        break;
    }
    case EMR_CREATEPALETTE:
    case EMR_SELECTPALETTE:
    case EMR_REALIZEPALETTE:
    case EMR_SETPALETTEENTRIES:
    case EMR_RESIZEPALETTE:
        break; // a true-colour device has no use for palettes

    // Shapes.
    case EMR_RECTANGLE:
    case EMR_ELLIPSE: {
        RECT b;
        if (rect(8, b))
            type == EMR_RECTANGLE ? Rectangle(dc, b.left, b.top, b.right, b.bottom) : Ellipse(dc, b.left, b.top, b.right, b.bottom);
        break;
    }
    case EMR_ROUNDRECT: {
        RECT b;
        // The corner sizes are checked as well, since missing ones would read as 0 and draw square
        // corners.
        if (rect(8, b) && r.Has(24, 8))
            RoundRect(dc, b.left, b.top, b.right, b.bottom, i32(24), i32(28));
        break;
    }
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE: {
        RECT b;
        if (!rect(8, b) || !r.Has(24, 16))
            break;
        LONG xs = i32(24), ys = i32(28), xe = i32(32), ye = i32(36);
        if (type == EMR_ARC)
            Arc(dc, b.left, b.top, b.right, b.bottom, xs, ys, xe, ye);
        else if (type == EMR_ARCTO)
            ArcTo(dc, b.left, b.top, b.right, b.bottom, xs, ys, xe, ye);
        else if (type == EMR_CHORD)
            Chord(dc, b.left, b.top, b.right, b.bottom, xs, ys, xe, ye);
        else
            Pie(dc, b.left, b.top, b.right, b.bottom, xs, ys, xe, ye);
        break;
    }
    case EMR_LINETO:
        if (r.Has(8, 8))
            LineTo(dc, i32(8), i32(12));
        break;
    case EMR_SETPIXELV:
        if (r.Has(8, 12))
            SetPixelV(dc, i32(8), i32(12), u32(16) & 0xffffff);
        break;
    case EMR_EXTFLOODFILL:
        if (r.Has(8, 16))
            ExtFloodFill(dc, i32(8), i32(12), u32(16) & 0xffffff, u32(20));
        break;
    case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIER: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIER16: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO16: {
        // The 16-bit types are numbered from EMR_POLYBEZIER16 up, above all the 32-bit ones in
        // this case.
        bool small = type >= EMR_POLYBEZIER16;
        std::vector<POINT> p = ReadPoints(r, 28, u32(24), small);
        if (p.empty())
            break;
        int n = int(std::min<size_t>(p.size(), INT32_MAX));
        // Both groups are numbered in the same order, so shifting maps a 16-bit type to its 32-bit
        // twin: EMR_POLYGON16 is 86, and 86 - 85 + 2 = 3 is EMR_POLYGON.
        switch (small ? type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : type) {
        case EMR_POLYGON: Polygon(dc, p.data(), n); break;
        case EMR_POLYLINE: Polyline(dc, p.data(), n); break;
        case EMR_POLYBEZIER: PolyBezier(dc, p.data(), DWORD(n)); break;
        case EMR_POLYBEZIERTO: PolyBezierTo(dc, p.data(), DWORD(n)); break;
        case EMR_POLYLINETO: PolylineTo(dc, p.data(), n); break;
        default: break;
        }
        break;
    }
    case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON16: case EMR_POLYPOLYLINE16: {
        bool small = type == EMR_POLYPOLYGON16 || type == EMR_POLYPOLYLINE16;
        DWORD polys = u32(24), total = u32(28);
        if (!r.HasArray(32, polys, 4))
            break;
        std::vector<DWORD> counts(polys);
        uint64_t sum = 0;
        for (DWORD i = 0; i < polys; ++i)
            sum += counts[i] = u32(32 + 4 * size_t(i));
        // The counts must add up to the stated total, or the drawing call would read past the
        // points. The sum has 64 bits so that large counts cannot wrap round to a match.
        if (sum != total)
            break;
        std::vector<POINT> p = ReadPoints(r, 32 + 4 * size_t(polys), total, small);
        if (p.size() != total || polys == 0)
            break;
        if (type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16) {
            // PolyPolygon takes its counts as INT, PolyPolyline as DWORD.
            std::vector<INT> ints(counts.begin(), counts.end());
            PolyPolygon(dc, p.data(), ints.data(), int(polys));
        } else {
            PolyPolyline(dc, p.data(), counts.data(), polys);
        }
        break;
    }

    // Paths.
    case EMR_BEGINPATH: BeginPath(dc); break;
    case EMR_ENDPATH: EndPath(dc); break;
    case EMR_CLOSEFIGURE: CloseFigure(dc); break;
    case EMR_FILLPATH: FillPath(dc); break;
    case EMR_STROKEPATH: StrokePath(dc); break;
    case EMR_STROKEANDFILLPATH: StrokeAndFillPath(dc); break;
    case EMR_FLATTENPATH: FlattenPath(dc); break;
    case EMR_WIDENPATH: WidenPath(dc); break;
    case EMR_ABORTPATH: AbortPath(dc); break;
    case EMR_SELECTCLIPPATH:
        SelectClipPath(dc, int(u32(8)));
        KeepWithinOriginalClip();
        break;

    // Clipping.
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT: {
        RECT b;
        if (!rect(8, b))
            break;
        type == EMR_INTERSECTCLIPRECT ? IntersectClipRect(dc, b.left, b.top, b.right, b.bottom)
                                      : ExcludeClipRect(dc, b.left, b.top, b.right, b.bottom);
        KeepWithinOriginalClip();
        break;
    }
    case EMR_OFFSETCLIPRGN:
        OffsetClipRgn(dc, i32(8), i32(12));
        KeepWithinOriginalClip();
        break;
    case EMR_EXTSELECTCLIPRGN: {
        DWORD cb = u32(8), mode = u32(12, RGN_COPY);
        auto d = LookupDC(dc);
        if (!d || mode < RGN_AND || mode > RGN_COPY)
            break;
        if (cb == 0) {
            // Copying no region means removing the clip, which here goes back to the DC's original
            // clip and not to none.
            if (mode == RGN_COPY)
                d->state.clip = m_originalClip;
            break;
        }
        bool ok = false;
        QRegion region = ReadRegion(r, 16, cb, &ok);
        if (!ok)
            break;
        // Clip regions are in the recording device's units.
        if (m_fitted)
            region = (m_fit * m_baseL2D).map(region);
        // The metafile's own mapping was left out above, because the region is already in device
        // units. Combining has to follow that conversion, as the DC's clip is in target device
        // units.
        SetClip(*d, &region, int(mode));
        KeepWithinOriginalClip();
        break;
    }
    case EMR_FILLRGN:
    case EMR_PAINTRGN:
    case EMR_INVERTRGN:
    case EMR_FRAMERGN: {
        DWORD cb = u32(24);
        // The region data follows the fixed fields: a brush index at 28 for EMR_FILLRGN, brush,
        // width and height for EMR_FRAMERGN, and nothing for the other two.
        size_t at = type == EMR_FILLRGN ? 32 : type == EMR_FRAMERGN ? 40 : 28;
        bool ok = false;
        QRegion region = ReadRegion(r, at, cb, &ok);
        if (!ok)
            break;
        // Unlike a clip region this one is in logical units, so it is passed on unconverted and
        // the DC's mapping places it.
        HRGN h = CreateRegionHandle(region);
        if (type == EMR_FILLRGN)
            FillRgn(dc, h, static_cast<HBRUSH>(object(u32(28))));
        else if (type == EMR_FRAMERGN)
            FrameRgn(dc, h, static_cast<HBRUSH>(object(u32(28))), i32(32), i32(36));
        else if (type == EMR_PAINTRGN)
            PaintRgn(dc, h);
        else
            InvertRgn(dc, h);
        DeleteObject(h);
        break;
    }

    // Text.
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA: {
        // bounds, graphics mode, x and y scale, then EMRTEXT.
        LONG x = i32(36), y = i32(40);
        DWORD chars = u32(44), offString = u32(48), options = u32(52), offDx = u32(72);
        RECT clip;
        if (!r.Has(36, 40) || !rect(56, clip))
            break;
        bool wide = type == EMR_EXTTEXTOUTW;
        if (!r.HasArray(offString, chars, wide ? 2 : 1))
            break;
        std::u16string text(chars, u'\0');
        for (DWORD i = 0; i < chars; ++i) {
            if (wide)
                std::memcpy(&text[i], r.At(offString + 2 * size_t(i)), 2);
            else
                text[i] = char16_t(*r.At(offString + i)); // the recording code page, read as Latin-1
        }
        std::vector<INT> dx;
        // With ETO_PDY each character has a horizontal and a vertical step, so 5 characters need
        // 10 values.
        size_t perChar = (options & ETO_PDY) ? 2 : 1;
        // Spacing that is absent or outside the record is ignored, and the text is then set with
        // the font's own advances.
        if (offDx && chars && r.HasArray(offDx, uint64_t(chars) * perChar, 4)) {
            dx.resize(chars * perChar);
            std::memcpy(dx.data(), r.At(offDx), dx.size() * 4);
        }
        // Glyph indices belong to the recording font and cannot be shown as characters. Such a
        // record passes a length of 0, which still lets an opaque background be painted.
        ExtTextOutW(dc, x, y, options & ~UINT(ETO_GLYPH_INDEX), (options & (ETO_OPAQUE | ETO_CLIPPED)) ? &clip : nullptr, text.data(),
                    (options & ETO_GLYPH_INDEX) ? 0 : chars, dx.empty() ? nullptr : dx.data());
        break;
    }

    // Bitmaps.
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
        // bounds, x, y, cx, cy, rop, xSrc, ySrc, xform, bk colour, usage, offBmi, cbBmi, offBits, cbBits [, cxSrc, cySrc]
        LONG x = i32(24), y = i32(28), cx = i32(32), cy = i32(36);
        DWORD rop = u32(40);
        LONG xSrc = i32(44), ySrc = i32(48);
        DWORD offBmi = u32(84), cbBmi = u32(88), offBits = u32(92), cbBits = u32(96);
        if (!r.Has(24, 76))
            break;
        // Without a source bitmap only the brush and the destination take part.
        if (cbBmi == 0) {
            PatBlt(dc, x, y, cx, cy, rop);
            break;
        }
        LONG cxSrc = type == EMR_STRETCHBLT ? i32(100) : cx, cySrc = type == EMR_STRETCHBLT ? i32(104) : cy;
        RecordDib dib;
        if (!ReadDib(r, offBmi, cbBmi, offBits, cbBits, dib))
            break;
        // Blit sources count rows from the top; StretchDIBits from a bottom-up DIB's bottom.
        LONG ySrcDib = dib.Info()->bmiHeader.biHeight > 0 ? dib.Height() - ySrc - cySrc : ySrc;
        // For a bottom-up DIB of 100 rows, ySrc 10 and cySrc 20 give 100 - 10 - 20 = 70.
        StretchDIBits(dc, x, y, cx, cy, xSrc, ySrcDib, cxSrc, cySrc, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, rop);
        break;
    }
    case EMR_STRETCHDIBITS: {
        // bounds, xDest, yDest, xSrc, ySrc, cxSrc, cySrc, offBmi, cbBmi, offBits, cbBits, usage, rop, cxDest, cyDest
        if (!r.Has(24, 56))
            break;
        RecordDib dib;
        if (!ReadDib(r, u32(48), u32(52), u32(56), u32(60), dib))
            break;
        // The record keeps the destination size at its end, after the raster operation. Its source
        // row already follows the StretchDIBits convention, so it is not flipped as in the blits
        // above.
        StretchDIBits(dc, i32(24), i32(28), i32(72), i32(76), i32(32), i32(36), i32(40), i32(44), dib.bits.data(),
                      dib.Info(), DIB_RGB_COLORS, u32(68));
        break;
    }
    case EMR_SETDIBITSTODEVICE: {
        // bounds, xDest, yDest, xSrc, ySrc, cxSrc, cySrc, offBmi, cbBmi, offBits, cbBits, usage, startScan, scans
        if (!r.Has(24, 52))
            break;
        RecordDib dib;
        if (!ReadDib(r, u32(48), u32(52), u32(56), u32(60), dib))
            break;
        // This record has no destination size; the source size is passed for both, so nothing is
        // scaled in logical units.
        StretchDIBits(dc, i32(24), i32(28), i32(40), i32(44), i32(32), i32(36), i32(40), i32(44), dib.bits.data(),
                      dib.Info(), DIB_RGB_COLORS, SRCCOPY);
        break;
    }
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT: {
        if (!r.Has(24, 84))
            break;
        RecordDib dib;
        if (!ReadDib(r, u32(84), u32(88), u32(92), u32(96), dib))
            break;
        // Both calls below take their source from a DC, so the DIB is first put into a bitmap
        // selected there.
        HDC source = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(source, dib.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap && bits) {
            std::memcpy(bits, dib.bits.data(), dib.bits.size());
            HGDIOBJ old = SelectObject(source, bitmap);
            // The same field holds the blend function for one record type and the transparent
            // colour for the other.
            DWORD parameter = u32(40);
            if (type == EMR_ALPHABLEND) {
                // The bytes are, from the lowest, operation, flags, constant alpha and alpha
                // format: 0x01800000 means alpha 128 with format 1.
                BLENDFUNCTION blend { BYTE(parameter), BYTE(parameter >> 8), BYTE(parameter >> 16), BYTE(parameter >> 24) };
                AlphaBlend(dc, i32(24), i32(28), i32(32), i32(36), source, i32(44), i32(48), i32(100), i32(104), blend);
            } else {
                TransparentBlt(dc, i32(24), i32(28), i32(32), i32(36), source, i32(44), i32(48), i32(100), i32(104), parameter);
            }
            // The bitmap must be deselected before it can be deleted.
            SelectObject(source, old);
        }
        DeleteObject(bitmap);
        DeleteDC(source);
        break;
    }
    case EMR_GRADIENTFILL: {
        DWORD vertices = u32(24), meshes = u32(28), mode = u32(32);
        // A triangle names three vertices and a rectangle two, so the mode decides how many bytes
        // the mesh takes after the vertices.
        size_t meshSize = mode == GRADIENT_FILL_TRIANGLE ? sizeof(GRADIENT_TRIANGLE) : sizeof(GRADIENT_RECT);
        if (!vertices || !meshes || !r.HasArray(36, vertices, sizeof(TRIVERTEX))
            || !r.HasArray(36 + uint64_t(vertices) * sizeof(TRIVERTEX), meshes, meshSize))
            break;
        std::vector<TRIVERTEX> v(vertices);
        std::memcpy(static_cast<void*>(v.data()), r.At(36), vertices * sizeof(TRIVERTEX));
        std::vector<uint8_t> mesh(r.At(36 + vertices * sizeof(TRIVERTEX)), r.At(36 + vertices * sizeof(TRIVERTEX)) + meshes * meshSize);
        GradientFill(dc, v.data(), vertices, mesh.data(), meshes, mode);
        break;
    }
    default:
        break; // records without a visible effect here (colour adjustment, ICM, layout, ...)
    }
}

} // namespace lum::gdi
