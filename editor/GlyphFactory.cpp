/*
 * Builds glyphs, either empty ones by kind tag or complete ones from arguments and a style record,
 * and converts the style records to and from bytes. A complete glyph gets its geometry and
 * properties as tagged values; one backed by a material also gets a stocked material id, and
 * solid, gradation and texture fills are stored as indices into the shared BrushTable. File-based
 * kinds go through MaterialGlyphFromFile and outline kinds through ShapeGlyph, both of which
 * release the material when it cannot be prepared and answer null. The material kinds call Recalc
 * last, once the geometry, the material id and the properties are in place. The record writers and
 * readers are mirror images, so their field order has to change together.
 */
#include "editor/GlyphFactory.h"

#include "editor/BrushTable.h"
#include "editor/GlyphCalendar.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphMaterial.h"
#include "editor/GlyphMatrix.h"
#include "editor/GlyphPage.h"
#include "editor/GlyphProxy.h"
#include "editor/GlyphText.h"
#include "editor/GlyphWordArt.h"
#include "editor/MaterialStocker.h"
#include "editor/PenPathMaterial.h"
#include "editor/PhotoMaterial.h"
#include "editor/PictureMaterial.h"
#include "editor/PostmarkMaterial.h"
#include "editor/ShapeMaterial.h"

#include "env/RatioFit.h"

#include "duzo_brush.h"
#include "duzo_image.h"

#include <cstdlib>
#include <cstring>

namespace lum::editor {

namespace {

// Little-endian field writer and reader of the style records.
class RecordWriter {
public:
    // The writer keeps the bare pointer and checks no bounds, so the buffer must hold the whole
    // record and outlive the writer.
    explicit RecordWriter(uint8_t* out) : m_out(out) { }
    void Int(uint32_t v)
    {
        // Shifting out the low byte first gives the same bytes on any host: 0x11223344 is stored
        // as 44 33 22 11.
        for (int i = 0; i < 4; ++i)
            m_out[m_at++] = uint8_t(v >> (8 * i));
    }
    // Writes a flag as exactly 0 or 1, then pad zero bytes. The padding brings the next integer
    // back to a multiple of four, and zeroing it keeps equal styles byte for byte equal.
    void Byte(bool v, int pad)
    {
        m_out[m_at++] = v ? 1 : 0;
        for (int i = 0; i < pad; ++i)
            m_out[m_at++] = 0;
    }
    // Bytes written so far, which is also the offset of the next field; the calendar record uses
    // it to place its text part.
    size_t At() const { return m_at; }

private:
    uint8_t* m_out;
    size_t m_at { 0 };
};

class RecordReader {
public:
    // The reader does not know the size of its input. Callers must check that the full record is
    // there before the first read.
    explicit RecordReader(const uint8_t* in) : m_in(in) { }
    uint32_t Int()
    {
        uint32_t v = 0;
        // Each byte is widened to 32 unsigned bits before the shift, so a top byte of 0x80 or more
        // does not shift into the sign of an int.
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(m_in[m_at++]) << (8 * i);
        return v;
    }
    // Any nonzero byte reads as true, though the writer stores only 1. The pad bytes are skipped
    // without being looked at.
    bool Byte(int pad)
    {
        const bool v = m_in[m_at++] != 0;
        m_at += size_t(pad);
        return v;
    }

private:
    const uint8_t* m_in;
    size_t m_at { 0 };
};

// Writes the 104 bytes in stored order, not by copying the struct, whose pointers and padding
// differ between platforms. The colour ends at byte 28, the track colour at byte 96, the dynamic
// flag with its padding at byte 100 and the last reserved word at byte 104. A field added or moved
// here needs the same change in ReadText.
void WriteText(RecordWriter& w, const TextStyle& s)
{
    // The style's own recordSize is stored, not the constant, so a smaller value survives a round
    // trip and still decides which fields the creating functions accept.
    w.Int(uint32_t(s.recordSize));
    for (int i = 0; i < 4; ++i)
        w.Int(0); // text pointers
    w.Int(uint32_t(s.fontSize));
    w.Int(s.color);
    // Two flags share one four-byte word: bold takes no padding, and italic adds the two bytes
    // that fill the word.
    w.Byte(s.bold, 0);
    w.Byte(s.italic, 2);
    w.Int(uint32_t(s.alignment));
    w.Int(uint32_t(s.lineHeight));
    w.Byte(s.autoSize, 0);
    w.Byte(s.shadow, 2);
    w.Int(uint32_t(s.shadowX));
    w.Int(uint32_t(s.shadowY));
    w.Int(s.shadowColor);
    w.Int(uint32_t(s.edge1Width));
    w.Int(s.edge1Color);
    w.Int(uint32_t(s.edge2Width));
    w.Int(s.edge2Color);
    w.Int(uint32_t(s.fillKind));
    w.Int(s.gradation1);
    w.Int(s.gradation2);
    w.Int(uint32_t(s.trackNumber));
    w.Int(uint32_t(s.trackWidth));
    w.Int(s.trackColor);
    w.Byte(s.dynamicText, 3);
    w.Int(0); // track text pointer
}

// Reads the fields in the order WriteText stores them. The stored recordSize is taken over
// unchecked; the functions that create text and calendar glyphs test it later.
void ReadText(RecordReader& r, TextStyle* s)
{
    s->recordSize = int32_t(r.Int());
    for (int i = 0; i < 4; ++i)
        r.Int();
    // The stored words are no usable addresses, so all five pointers become null, the track text
    // included. A caller that wants texts must set them after reading.
    s->text = s->secondText = s->face1 = s->face2 = s->trackText = nullptr;
    s->fontSize = int32_t(r.Int());
    s->color = r.Int();
    s->bold = r.Byte(0);
    s->italic = r.Byte(2);
    s->alignment = int32_t(r.Int());
    s->lineHeight = int32_t(r.Int());
    s->autoSize = r.Byte(0);
    s->shadow = r.Byte(2);
    s->shadowX = int32_t(r.Int());
    s->shadowY = int32_t(r.Int());
    s->shadowColor = r.Int();
    s->edge1Width = int32_t(r.Int());
    s->edge1Color = r.Int();
    s->edge2Width = int32_t(r.Int());
    s->edge2Color = r.Int();
    s->fillKind = int32_t(r.Int());
    s->gradation1 = r.Int();
    s->gradation2 = r.Int();
    s->trackNumber = int32_t(r.Int());
    s->trackWidth = int32_t(r.Int());
    s->trackColor = r.Int();
    s->dynamicText = r.Byte(3);
    // Consumes the reserved track text word, so that the reader ends at byte 104 like the writer.
    r.Int();
}

// Makes a solid brush, hands it to the table and answers the index that is stored in a brush
// property. Nothing here deletes the brush afterwards.
int32_t RegisterSolid(uint32_t color) { return BrushTable::Instance().Register(new TBrushSolid(DWORD(color))); }

// The strings and flags every text kind takes from a style.
void SetTextStrings(Glyph* g, const TextStyle& s)
{
    g->SetString(tag::Text, s.text);
    g->SetString(tag::SecondText, s.secondText);
    g->SetString(tag::Face1, s.face1);
    g->SetString(tag::Face2, s.face2);
}

// Takes a stocked id for the material into "PMAT"; the material's reference goes to the stocker.
void StockInto(Glyph* glyph, Material* material)
{
    glyph->SetInt(tag::MaterialId, MaterialStocker::Instance().Add(material));
}

// Takes over the caller's reference to the material in every case: it is released when there is no
// path or the source is refused, and passed to the stocker otherwise. Callers can therefore pass a
// new material directly and need only test the result for null. Geometry and Recalc are left to
// them.
std::unique_ptr<Glyph> MaterialGlyphFromFile(Material* material, const char* path, bool temporary)
{
    if (!material)
        return nullptr;
    if (!path || !material->SetSource(path, temporary)) {
        material->Release();
        return nullptr;
    }
    auto glyph = std::make_unique<GlyphMaterial>();
    StockInto(glyph.get(), material);
    return glyph;
}

// Sizes the glyph to its material's proportions inside the box, with x and y used unchanged as its
// position. The glyph must really be a GlyphMaterial, since the cast is unchecked. Without a
// material the size becomes 0 by 0.
void FitIntoBox(Glyph* glyph, int32_t x, int32_t y, int32_t boxWidth, int32_t boxHeight, int32_t angle)
{
    Material* material = static_cast<GlyphMaterial*>(glyph)->GetMaterial();
    int w = 0, h = 0;
    if (material)
        FitSize(material->GetWidth(), material->GetHeight(), boxWidth, boxHeight, &w, &h);
    SetGlyphGeometry(glyph, x, y, w, h, angle);
}

// Shared by shapes and lines. The six values describe the outline (two corners or ends, angle,
// parameter), while x, y, w and h place the glyph itself, so the two can differ, as they do for a
// line.
std::unique_ptr<Glyph> ShapeGlyph(int32_t shapeKind, const int32_t values[6], int32_t x, int32_t y, int32_t w,
    int32_t h, int32_t angle, int32_t lineWidth, uint32_t lineColor, int32_t fillMode, uint32_t fillColor)
{
    auto* material = new ShapeMaterial;
    // The outline is built before any glyph exists, so a refused kind needs only the material
    // released.
    if (!BuildShapeOutline(material, shapeKind, values)) {
        material->Release();
        return nullptr;
    }
    auto glyph = std::make_unique<GlyphMaterial>();
    SetGlyphGeometry(glyph.get(), x, y, w, h, angle);
    StockInto(glyph.get(), material);
    glyph->SetInt(tag::ShapeKind, shapeKind);
    glyph->SetInt(tag::ShapeLineWidth, lineWidth);
    glyph->SetInt(tag::Color, int32_t(lineColor));
    glyph->SetInt(tag::ShapeFillMode, fillMode);
    // The fill is stored as an opaque brush, whereas the line colour above is stored as a plain
    // number with its opacity byte unchanged.
    glyph->SetInt(tag::ShapeBrush, RegisterSolid(OpaqueColor(fillColor)));
    glyph->Recalc(false);
    return glyph;
}

} // namespace

// The out buffer must have room for 104 bytes; the array size in the parameter is not enforced by
// the language.
void WriteTextStyleRecord(const TextStyle& style, uint8_t out[TextStyle::kRecordSize])
{
    RecordWriter w(out);
    WriteText(w, style);
}

bool ReadTextStyleRecord(const uint8_t* bytes, size_t size, TextStyle* style)
{
    // Everything is checked before the first field is read, so a false answer leaves the style
    // untouched. More bytes than the record needs are accepted and the rest ignored.
    if (!bytes || !style || size < size_t(TextStyle::kRecordSize))
        return false;
    RecordReader r(bytes);
    ReadText(r, style);
    return true;
}

// The calendar's own fields take 84 bytes: 19 integers (76 bytes) and two flags padded to four
// bytes each. The text record of 104 bytes follows, for 188 in all.
void WriteCalendarStyleRecord(const CalendarStyle& s, uint8_t out[CalendarStyle::kRecordSize])
{
    RecordWriter w(out);
    w.Int(uint32_t(s.year));
    w.Int(uint32_t(s.month));
    w.Int(uint32_t(s.layoutKind));
    w.Int(uint32_t(s.unused));
    for (uint32_t c : s.colors)
        w.Int(c);
    w.Int(uint32_t(s.rokuyouMask));
    w.Byte(s.otherMonths, 3);
    w.Int(uint32_t(s.yearFormat));
    w.Int(uint32_t(s.monthFormat));
    w.Int(uint32_t(s.dayFormat));
    w.Int(uint32_t(s.weekdayFormat));
    w.Int(uint32_t(s.firstDayOfWeek));
    w.Byte(s.showEvents, 3);
    w.Int(uint32_t(s.layoutOptions));
    // A second writer starts where the first stopped, so the text part has the same layout as a
    // text record stored alone.
    RecordWriter text(out + w.At());
    WriteText(text, s.text);
}

bool ReadCalendarStyleRecord(const uint8_t* bytes, size_t size, CalendarStyle* s)
{
    if (!bytes || !s || size < size_t(CalendarStyle::kRecordSize))
        return false;
    RecordReader r(bytes);
    s->year = int32_t(r.Int());
    s->month = int32_t(r.Int());
    s->layoutKind = int32_t(r.Int());
    s->unused = int32_t(r.Int());
    for (uint32_t& c : s->colors)
        c = r.Int();
    s->rokuyouMask = int32_t(r.Int());
    s->otherMonths = r.Byte(3);
    s->yearFormat = int32_t(r.Int());
    s->monthFormat = int32_t(r.Int());
    s->dayFormat = int32_t(r.Int());
    s->weekdayFormat = int32_t(r.Int());
    s->firstDayOfWeek = int32_t(r.Int());
    s->showEvents = r.Byte(3);
    s->layoutOptions = int32_t(r.Int());
    // The text part is found from the end of the record, 188 - 104 = 84, which must equal the
    // number of bytes read above. A new calendar field has to enlarge kRecordSize too, or the two
    // would overlap.
    RecordReader text(bytes + (CalendarStyle::kRecordSize - TextStyle::kRecordSize));
    ReadText(text, &s->text);
    return true;
}

// Maps a stored kind tag to a new object. Tag 0 is the plain base glyph, and an unknown tag
// answers null, which callers must expect.
std::unique_ptr<Glyph> CreateGlyphOfType(int32_t kindTag)
{
    switch (kindTag) {
    case 0:
        return std::make_unique<Glyph>();
    case tag::Composite:
        return std::make_unique<GlyphComposite>();
    case tag::Group:
        return std::make_unique<GlyphGroup>();
    case tag::Page: {
        auto page = std::make_unique<GlyphPage>();
        // Sets the flag explicitly to false, so a new page has the property from the start.
        page->SetBool(tag::PhotoObjectChanged, false);
        return page;
    }
    case tag::Matrix:
        return std::make_unique<GlyphMatrix>();
    case tag::Calendar:
        return std::make_unique<GlyphCalendar>();
    case tag::MaterialGlyph:
        return std::make_unique<GlyphMaterial>();
    case tag::TextEx:
        return std::make_unique<GlyphTextEx>();
    // Both kinds start with edge, fill and gradation properties at 0. PlainText makes a
    // GlyphTextEx, the same class as TextEx but with these defaults, and not the GlyphText that
    // CreateTextGlyph makes.
    case tag::PlainText:
    case tag::TrackText: {
        std::unique_ptr<Glyph> glyph;
        if (kindTag == tag::PlainText)
            glyph = std::make_unique<GlyphTextEx>();
        else
            glyph = std::make_unique<GlyphTrackText>();
        for (int32_t t : { tag::Edge1Width, tag::Edge1Color, tag::Edge2Width, tag::Edge2Color, tag::FillKind,
                 tag::Gradation1, tag::Gradation2 })
            glyph->SetInt(t, 0);
        // Only the track text also has automatic sizing switched off.
        if (kindTag == tag::TrackText)
            glyph->SetBool(tag::AutoSize, false);
        return glyph;
    }
    case tag::WordArt:
        return std::make_unique<GlyphWordArt>();
    case tag::CalendarCell:
        return std::make_unique<GlyphCalendarCell>();
    case tag::Proxy:
        return std::make_unique<GlyphProxy>();
    default:
        return nullptr;
    }
}

// Stores the five values as given, without a range check; a null glyph is ignored.
void SetGlyphGeometry(Glyph* glyph, int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle)
{
    if (!glyph)
        return;
    glyph->SetInt(tag::PX, x);
    glyph->SetInt(tag::PY, y);
    glyph->SetInt(tag::PW, w);
    glyph->SetInt(tag::PH, h);
    glyph->SetInt(tag::PA, angle);
}

std::unique_ptr<Glyph> CreateTextGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
    const TextStyle& s)
{
    // 96 bytes is where the stored record has passed the track colour, so a smaller recordSize
    // means a style that lacks fields and no glyph is made.
    if (s.recordSize < 96)
        return nullptr;
    auto glyph = std::make_unique<GlyphText>();
    SetGlyphGeometry(glyph.get(), x, y, w, h, angle);
    SetTextStrings(glyph.get(), s);
    glyph->SetInt(tag::FontSize, s.fontSize);
    // The cast keeps the 32 bits: opaque black, 0xFF000000, is stored as a negative integer and
    // gives the same colour when cast back.
    glyph->SetInt(tag::Color, int32_t(s.color));
    glyph->SetBool(tag::Bold, s.bold);
    glyph->SetBool(tag::Italic, s.italic);
    glyph->SetInt(tag::Align, s.alignment);
    glyph->SetInt(tag::LineHeight, s.lineHeight);
    glyph->SetBool(tag::AutoSize, s.autoSize);
    glyph->SetBool(tag::Shadow, s.shadow);
    glyph->SetInt(tag::ShadowColor, int32_t(s.shadowColor));
    glyph->SetInt(tag::ShadowX, s.shadowX);
    glyph->SetInt(tag::ShadowY, s.shadowY);
    // The dynamic flag occupies bytes 96 to 99 of the record, so only a style of at least 100
    // bytes has it. For a 96-byte style the property is not set at all.
    if (s.recordSize >= 100)
        glyph->SetBool(tag::Dynamic, s.dynamicText);
    return glyph;
}

// Unlike CreateTextGlyph, this stores its colours as brush indices and passes on the edges and the
// fill kind. texturePath matters only when the fill kind is a texture.
std::unique_ptr<Glyph> CreateTextExGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
    const TextStyle& s, const char* texturePath)
{
    if (s.recordSize < 96)
        return nullptr;
    auto glyph = std::make_unique<GlyphTextEx>();
    SetGlyphGeometry(glyph.get(), x, y, w, h, angle);
    SetTextStrings(glyph.get(), s);
    glyph->SetBool(tag::Bold, s.bold);
    glyph->SetBool(tag::Italic, s.italic);
    glyph->SetBool(tag::AutoSize, s.autoSize);
    glyph->SetBool(tag::Shadow, s.shadow);
    glyph->SetInt(tag::FontSize, s.fontSize);
    glyph->SetInt(tag::Align, s.alignment);
    glyph->SetInt(tag::LineHeight, s.lineHeight);
    glyph->SetInt(tag::ShadowX, s.shadowX);
    glyph->SetInt(tag::ShadowY, s.shadowY);
    glyph->SetInt(tag::Edge1Width, s.edge1Width);
    glyph->SetInt(tag::Edge2Width, s.edge2Width);
    glyph->SetInt(tag::FillKind, s.fillKind);
    glyph->SetInt(tag::Edge1Type, 0);
    glyph->SetInt(tag::Edge2Type, 0);
    // Colours with opacity byte 0 are made opaque first: 0x00336699 becomes 0xFF336699, while
    // 0x80336699 stays half transparent.
    glyph->SetInt(tag::ShadowBrush, RegisterSolid(OpaqueColor(s.shadowColor)));
    glyph->SetInt(tag::Edge1Brush, RegisterSolid(OpaqueColor(s.edge1Color)));
    glyph->SetInt(tag::Edge2Brush, RegisterSolid(OpaqueColor(s.edge2Color)));
    BrushTable& brushes = BrushTable::Instance();
    // Built for every fill kind but used only by the three gradation brushes, which differ just in
    // class. For the other kinds fill stays null and the branches below decide.
    TColorGradation gradation(TColor(OpaqueColor(s.gradation1)), TColor(OpaqueColor(s.gradation2)), 32);
    TBrush* fill = nullptr;
    if (s.fillKind == TBrush::kCircularGradation)
        fill = new TBrushCircularGradation(gradation);
    else if (s.fillKind == TBrush::kTopDownGradation)
        fill = new TBrushTopDownGradation(gradation);
    else if (s.fillKind == TBrush::kLeftRightGradation)
        fill = new TBrushLeftRightGradation(gradation);
    if (fill) {
        glyph->SetInt(tag::FillKind, s.fillKind);
        glyph->SetInt(tag::FillBrush, brushes.Register(fill));
    } else if (s.fillKind == TBrush::kTexture) {
        TImage texture;
        // The tests run in order and stop at the first failure: a path must be given, the file
        // must open, and its first image must load before a brush is made.
        if (texturePath && *texturePath && texture.Open(texturePath, DUZO_OPEN_PATH) >= 0 && texture.GetImage(0) >= 0) {
            auto* brush = new TBrushTexture;
            if (brush->SetTextureImage(&texture)) {
                glyph->SetInt(tag::FillBrush, brushes.Register(brush));
                glyph->SetInt(tag::FillKind, TBrush::kTexture);
            } else {
                // The brush has not been registered at this point, so it still belongs to this
                // function and must be deleted here.
                delete brush;
            }
        }
        texture.Close();
    } else {
        // Any fill kind that is neither a gradation nor a texture gets a solid brush in the text
        // colour.
        glyph->SetInt(tag::FillBrush, RegisterSolid(OpaqueColor(s.color)));
    }
    if (s.recordSize >= 100)
        glyph->SetBool(tag::Dynamic, s.dynamicText);
    return glyph;
}

// Uses the width and height exactly as given, with no regard to the picture's proportions and no
// check that its size can be read; CreateFittedPictureGlyph does both.
std::unique_ptr<Glyph> CreatePictureGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
    const char* path, int32_t sourceFlag)
{
    // A nonzero sourceFlag is passed to the material as its temporary argument.
    auto glyph = MaterialGlyphFromFile(new PictureMaterial, path, sourceFlag != 0);
    if (!glyph)
        return nullptr;
    SetGlyphGeometry(glyph.get(), x, y, w, h, angle);
    glyph->Recalc(false);
    return glyph;
}

namespace {

// Whether the image material of a glyph just made from a file has a size that
// can be read (the file holds a picture).
bool HoldsAPicture(Glyph* glyph)
{
    // The casts are unchecked. They hold because this is called only for glyphs just made with a
    // PictureMaterial or a StampMaterial.
    auto* material = static_cast<MaterialImage*>(static_cast<GlyphMaterial*>(glyph)->GetMaterial());
    // The order matters: the dimensions are read first, and width and height are tested only if
    // that succeeded.
    return material && material->ReadDimensions() && material->GetWidth() > 0 && material->GetHeight() > 0;
}

} // namespace

std::unique_ptr<Glyph> CreateFittedPictureGlyph(int32_t x, int32_t y, int32_t boxWidth, int32_t boxHeight,
    int32_t angle, const char* path, int32_t sourceFlag)
{
    auto glyph = MaterialGlyphFromFile(new PictureMaterial, path, sourceFlag != 0);
    if (!glyph)
        return nullptr;
    // A picture fitted into a box needs its proportions: a file that names a
    // picture but holds none (cut short, damaged) would be placed as an
    // object of no size, invisible and yet in the document.
    if (!HoldsAPicture(glyph.get()))
        return nullptr;
    // Follows the picture check, so the proportions are known to be positive when the box is
    // fitted.
    FitIntoBox(glyph.get(), x, y, boxWidth, boxHeight, angle);
    glyph->Recalc(false);
    return glyph;
}

// Checks in rising order of cost: the file is accepted, its dimensions read, and then its picture
// is decoded. The result can be an ordinary picture glyph, so callers must not assume a stamp
// material behind it.
std::unique_ptr<Glyph> CreateStampGlyph(int32_t x, int32_t y, int32_t boxWidth, int32_t boxHeight, int32_t angle,
    const char* path)
{
    auto glyph = MaterialGlyphFromFile(new StampMaterial, path, false);
    if (!glyph)
        return nullptr;
    // A file that names a picture but holds none would be placed as an empty
    // object or as the placeholder of a picture gone missing: no stamp is made.
    // A stamp shows nothing but its picture, so one whose header reads and
    // whose picture data is cut short (an illustration copied halfway) would
    // be an invisible object: the picture must decode too.
    if (!HoldsAPicture(glyph.get()))
        return nullptr;
    auto* material = static_cast<MaterialImage*>(static_cast<GlyphMaterial*>(glyph.get())->GetMaterial());
    const int bits = material->DecodedBitCount();
    if (bits <= 0)
        return nullptr;
    // A stamp is blended by its picture's own transparency; a picture without
    // one (a photo, a 24-bit illustration) would show as the stamp's invisible
    // placeholder, so it is placed as the ordinary picture it is.
    if (bits != 32) {
        // The stamp glyph is dropped before the same file is opened again as a picture. Box, angle
        // and path are passed on, so the replacement takes the place the stamp would have had.
        glyph.reset();
        return CreateFittedPictureGlyph(x, y, boxWidth, boxHeight, angle, path, 0);
    }
    FitIntoBox(glyph.get(), x, y, boxWidth, boxHeight, angle);
    glyph->Recalc(false);
    return glyph;
}

// There is no angle argument: the glyph's angle is set to 0 and the orientation is kept as a
// property of its own.
std::unique_ptr<Glyph> CreatePhotoGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t orientation, bool fill,
    const char* path, bool correction, int32_t effect, int32_t frameType, uint32_t frameColor, int32_t sourceFlag)
{
    auto glyph = MaterialGlyphFromFile(new PhotoMaterial, path, sourceFlag != 0);
    if (!glyph)
        return nullptr;
    SetGlyphGeometry(glyph.get(), x, y, w, h, 0);
    glyph->SetInt(tag::PhotoOrientation, orientation);
    glyph->SetBool(tag::PhotoCorrection, correction);
    glyph->SetInt(tag::PhotoEffect, effect);
    glyph->SetInt(tag::PhotoFrameType, frameType);
    glyph->SetInt(tag::PhotoFrameColor, int32_t(frameColor));
    // The path is kept as a property as well as being the material's source.
    glyph->SetString(tag::PhotoPath, path);
    glyph->SetBool(tag::PhotoFill, fill);
    // Starts the photo with an empty effects string; the numeric effect above is a separate
    // property.
    glyph->SetString(tag::PhotoEffects, "");
    glyph->Recalc(false);
    return glyph;
}

// The material works on its own copy of the stroke, so the caller keeps the one passed in. When
// the copy is refused, the material is released and null is answered.
std::unique_ptr<Glyph> CreatePenPathGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
    const PenStroke& stroke)
{
    auto* material = new PenPathMaterial;
    if (!material->SetStrokeCopy(&stroke)) {
        material->Release();
        return nullptr;
    }
    auto glyph = std::make_unique<GlyphMaterial>();
    SetGlyphGeometry(glyph.get(), x, y, w, h, angle);
    StockInto(glyph.get(), material);
    if (stroke.GetTexture()) {
        // The table gets a clone because the texture belongs to the caller's const stroke. Only a
        // positive index is stored, so without one the glyph has no pen brush property.
        const int32_t index = BrushTable::Instance().Register(stroke.GetTexture()->Clone());
        if (index > 0)
            glyph->SetInt(tag::PenBrush, index);
    }
    glyph->SetInt(tag::PenKind, stroke.GetType());
    glyph->SetInt(tag::PenWidth, stroke.GetWidth());
    glyph->SetInt(tag::Color, int32_t(stroke.GetColor()));
    glyph->SetInt(tag::PenBorderWidth, stroke.GetBorderWidth());
    glyph->SetInt(tag::PenBorderColor, int32_t(stroke.GetBorderColor()));
    glyph->Recalc(false);
    return glyph;
}

std::unique_ptr<Glyph> CreateShapeGlyph(int32_t shapeKind, int32_t x, int32_t y, int32_t w, int32_t h,
    int32_t angle, int32_t shapeParameter, int32_t lineWidth, uint32_t lineColor, int32_t fillMode,
    uint32_t fillColor)
{
    // The far edges are computed as near edge plus size, so odd sizes keep their full extent. With
    // x = 100 and w = 51 the left edge is 100 - 25 = 75 and the right 75 + 51 = 126; adding the
    // halved width to the centre would give 125 and lose a unit.
    const int32_t values[6] = { x - w / 2, y - h / 2, x - w / 2 + w, y - h / 2 + h, angle, shapeParameter };
    return ShapeGlyph(shapeKind, values, x, y, w, h, angle, lineWidth, lineColor, fillMode, fillColor);
}

std::unique_ptr<Glyph> CreateLineGlyph(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t angle,
    int32_t lineWidth, uint32_t color)
{
    // The line's outline follows the ends as dragged, so that it keeps its direction.
    const int32_t values[6] = { x1, y1, x2, y2, angle, 0 };
    // The glyph's box is centred between the ends and widened by the line width, so a level or
    // upright line still has a size. From (10, 20) to (110, 20) with width 4, the centre is (60,
    // 20) and the box 104 by 4. The absolute differences keep the size positive when the line was
    // drawn right to left.
    return ShapeGlyph(GlyphTag("STLI"), values, (x1 + x2) / 2, (y1 + y2) / 2, std::abs(x2 - x1) + lineWidth,
        std::abs(y2 - y1) + lineWidth, angle, lineWidth, color, 2, color);
}

// The material is made without arguments; the kind, the lines, the face and the colour are stored
// as glyph properties, so they must be set before Recalc.
std::unique_ptr<Glyph> CreatePostmarkGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
    int32_t kind, uint32_t color, const char* line1, const char* line2, const char* line3, const char* face)
{
    auto glyph = std::make_unique<GlyphMaterial>();
    SetGlyphGeometry(glyph.get(), x, y, w, h, angle);
    StockInto(glyph.get(), new PostmarkMaterial);
    glyph->SetInt(tag::PostmarkKind, kind);
    glyph->SetString(tag::PostmarkLine1, line1);
    glyph->SetString(tag::PostmarkLine2, line2);
    glyph->SetString(tag::PostmarkLine3, line3);
    glyph->SetString(tag::Face2, face);
    glyph->SetInt(tag::PostmarkBrush, RegisterSolid(OpaqueColor(color)));
    glyph->Recalc(false);
    return glyph;
}

std::unique_ptr<Glyph> CreateCalendarGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
    const CalendarStyle& s)
{
    // The size test applies to the text style inside the calendar style, with the same 96-byte
    // limit as for text glyphs.
    if (s.text.recordSize < 96)
        return nullptr;
    auto calendar = std::make_unique<GlyphCalendar>();
    SetGlyphGeometry(calendar.get(), x, y, w, h, angle);
    Glyph* g = calendar.get();
    g->SetInt(tag::CalendarYear, s.year);
    g->SetInt(tag::CalendarMonth, s.month);
    g->SetInt(tag::CalendarLayoutOptions, s.layoutOptions);
    g->SetInt(tag::CalendarFirstDay, s.firstDayOfWeek);
    g->SetInt(tag::CalendarRokuyouMask, s.rokuyouMask);
    g->SetBool(tag::CalendarOtherMonths, s.otherMonths);
    g->SetInt(tag::CalendarYearFormat, s.yearFormat);
    g->SetInt(tag::CalendarMonthFormat, s.monthFormat);
    g->SetInt(tag::CalendarDayFormat, s.dayFormat);
    g->SetInt(tag::CalendarWeekdayFormat, s.weekdayFormat);
    for (int i = 0; i < 8; ++i)
        g->SetInt(CalendarColorTag(i), int32_t(s.colors[size_t(i)]));
    // The style holds eight colours, indices 0 to 7; the ninth calendar colour has no field there
    // and is fixed to opaque black.
    g->SetInt(CalendarColorTag(8), int32_t(0xFF000000u));
    g->SetBool(tag::CalendarShowEvents, s.showEvents);
    g->SetInt(tag::CalendarFirstDay, s.firstDayOfWeek);

    const TextStyle& t = s.text;
    // From here the calendar itself receives the text properties, much as CreateTextExGlyph sets
    // them, but the fill is a solid brush in the text colour whatever the fill kind.
    SetTextStrings(g, t);
    g->SetInt(tag::FontSize, t.fontSize);
    g->SetBool(tag::Bold, t.bold);
    g->SetBool(tag::Italic, t.italic);
    g->SetInt(tag::Align, t.alignment);
    g->SetInt(tag::LineHeight, t.lineHeight);
    g->SetBool(tag::AutoSize, t.autoSize);
    g->SetBool(tag::Shadow, t.shadow);
    g->SetInt(tag::ShadowX, t.shadowX);
    g->SetInt(tag::ShadowY, t.shadowY);
    g->SetInt(tag::Edge1Width, t.edge1Width);
    g->SetInt(tag::Edge2Width, t.edge2Width);
    g->SetInt(tag::FillKind, t.fillKind);
    g->SetInt(tag::Edge1Type, 0);
    g->SetInt(tag::Edge2Type, 0);
    g->SetInt(tag::ShadowBrush, RegisterSolid(t.shadowColor));
    g->SetInt(tag::Edge1Brush, RegisterSolid(t.edge1Color));
    g->SetInt(tag::Edge2Brush, RegisterSolid(t.edge2Color));
    g->SetInt(tag::FillBrush, RegisterSolid(t.color));

    // A copy, because the default branch corrects it: a layoutKind of 7 builds the month grid and
    // is stored as 0.
    int32_t kind = s.layoutKind;
    switch (kind) {
    case 1:
        calendar->BuildDayRow(s.year, s.month, 0, 30, "[W]", "[D]", "[K]\n[E]");
        break;
    case 2:
        calendar->BuildDayColumn(s.year, s.month, 0, 30, "[W]", "[D]", "[K]\n[E]");
        break;
    case 3:
        calendar->BuildSingleCell(s.year, s.month, "[Y]");
        break;
    case 4:
        calendar->BuildSingleCell(s.year, s.month, "[m]");
        break;
    default:
        kind = 0;
        calendar->BuildMonthGrid(s.year, s.month, "[W]", "[D]", "[K]\n[E]");
        break;
    }
    // Stores the layout actually built, so the property agrees with the cells even when the style
    // held an unknown kind.
    g->SetInt(tag::CalendarLayout, kind);
    return calendar;
}

} // namespace lum::editor
