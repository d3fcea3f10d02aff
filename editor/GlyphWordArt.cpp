/*
 * Draws a text glyph as columns of separately placed character outlines and can carry those
 * outlines as stored data for a machine that lacks the face. Recalc picks the face and loads any
 * stored outlines, then Draw hands the text and sizes to the glyph set, lets Layout break it into
 * runs, and turns each run about the box centre before filling it. The set holds one outline per
 * UTF-16 unit, so the indices in a run address text and glyphs alike. Its kind decides the source:
 * a bitmap set is built from the installed face, an outline set only from a stream. SetText must
 * come before SetFont, and both before measuring or drawing.
 */
#include "editor/GlyphWordArt.h"

#include "editor/CanvasMapper.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphVisitor.h"

#include "env/Rotation.h"

#include "duzo_fonttext.h"
#include "gdi.h"
#include "kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace lum::editor {

namespace {

// Outlines, advances and face metrics are all taken at this one size and scaled afterwards, so
// page layout and pixel drawing start from the same figures.
constexpr int32_t kBase = 2048;
// A stored set of fewer bytes than this holds no usable glyph.
constexpr int64_t kSmallestStoredSet = 150;
constexpr const char16_t kClosing[] = u"]}):;-?!\uFF9E\uFF9F\uFF63\uFF65~\u30FB\uFF1A\uFF1B\uFF1F\uFF01\u309B\u309C"
                                      u"\u2010\u2019\u201D\uFF09\u3015\uFF3D\uFF5D\u3009\u300B\u300D\u300F\u3011,."
                                      u"\uFF64\uFF61\u3001\u3002\uFF0C\uFF0E";
constexpr const char16_t kOpening[]
    = u"[{(\u2018\u201C\uFF08\u3014\uFF3B\uFF5B\u3008\u300A\u300C\u300E\u3010";

// Encodes one UTF-16 unit in one to three bytes. U+20AC, for instance, becomes E2 82 AC.
std::string Utf8Of(char16_t c)
{
    std::string out;
    const uint32_t v = c;
    if (v < 0x80) {
        out += char(v);
    } else if (v < 0x800) {
        out += char(0xC0 | (v >> 6)), out += char(0x80 | (v & 0x3F));
    } else {
        out += char(0xE0 | (v >> 12)), out += char(0x80 | ((v >> 6) & 0x3F)), out += char(0x80 | (v & 0x3F));
    }
    return out;
}

// A short write or read counts as failure. Values travel as raw bytes of their type's size, so
// storing and loading must keep the same types in the same order.
template <typename T> bool Put(TStream* s, T v) { return s->Write(&v, sizeof v) == LONGLONG(sizeof v); }
template <typename T> bool Get(TStream* s, T* v) { return s->Read(v, sizeof *v) == LONGLONG(sizeof *v); }

} // namespace

// The length excludes the terminator of the table, so a zero character is not taken for a match.
bool IsWordArtClosing(char16_t c) { return std::char_traits<char16_t>::find(kClosing, std::size(kClosing) - 1, c); }
bool IsWordArtOpening(char16_t c) { return std::char_traits<char16_t>::find(kOpening, std::size(kOpening) - 1, c); }

// Decodes UTF-8 into UTF-16 units; null gives an empty string.
std::u16string WordArtUtf16(const char* text)
{
    std::u16string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        uint32_t c = *p++;
        // The lead byte tells how many continuation bytes follow, and the mask keeps its payload
        // bits. C3 A9 has one to follow: C3 leaves 3, and 3 shifted by six plus 29 hex gives E9.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        // Stops at the first byte that is not a continuation. The terminator is such a byte, so a
        // sequence cut off at the end does not carry the read past the string.
        for (; more > 0 && (*p & 0xC0) == 0x80; --more)
            c = (c << 6) | (*p++ & 0x3F);
        // Code points above FFFF take two units. 1F600 less 10000 is F600, which splits into D83D
        // and DE00. Each half then has its own index and its own glyph in the set.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10)), out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// --- glyph set

// One character of a set: its advances at 2048 units and its outline, drawn
// and measured at the set's two sizes (page units and pixels).
class WordArtGlyph {
public:
    void SetSizes(int32_t sizePage, int32_t sizePixels) { m_sizePage = sizePage, m_sizePixels = sizePixels; }
    // The character's outline in the face; false when the face has none.
    bool Create(const std::string& face, bool bold, bool italic, char16_t c)
    {
        const std::string utf8 = Utf8Of(c);
        SIZE advance {};
        // On failure the advances keep their former values, which are zero in a new object, so the
        // character takes no room in the line.
        if (!m_outline.CreatePath(face.c_str(), bold, italic, utf8.c_str(), int(utf8.size()), kBase, &advance))
            return false;
        m_cx = advance.cx, m_cy = advance.cy;
        return true;
    }
    // Fills the outline at the pixel size with its origin at (x, y), turned by
    // `angle` tenths of a degree.
    void Draw(TImage* image, const RECT* clip, double x, double y, int32_t angle, uint32_t color)
    {
        m_outline.SetDrawInfo(m_sizePixels, int(std::lround(x)), int(std::lround(y)), angle);
        m_outline.Fill(image, clip, color);
    }
    // The advance along the line and across it, in page units or pixels.
    void GetAdvance(double* along, double* across, bool pageUnits) const
    {
        const double size = pageUnits ? m_sizePage : m_sizePixels;
        // Scales by the size the outline itself reports, falling back to 2048 when it reports
        // none. An advance of 1024 at base 2048 and size 300 gives 150.
        const int base = m_outline.GetBaseFontSize() > 0 ? m_outline.GetBaseFontSize() : kBase;
        if (along)
            *along = size * m_cx / base;
        if (across)
            *across = size * m_cy / base;
    }
    // Reads the fields in the order Store writes them. The sizes are not in the stream and have to
    // come from SetSizes.
    bool Load(TStream* stream) { return Get(stream, &m_cx) && Get(stream, &m_cy) && m_outline.Load(stream) > 0; }
    // Answers the bytes written, 0 on failure.
    int64_t Store(TStream* stream) const
    {
        const LONGLONG start = stream->GetPosition();
        if (!Put(stream, m_cx) || !Put(stream, m_cy) || m_outline.Store(stream) <= 0)
            return 0;
        return stream->GetPosition() - start;
    }

private:
    // Advances at the base size, along the line and across it; GetAdvance scales them on each
    // request.
    int32_t m_cx { 0 };
    int32_t m_cy { 0 };
    int32_t m_sizePage { 0 };
    int32_t m_sizePixels { 0 };
    TOutlineData m_outline;
};

// Dropping the glyphs leaves a bitmap set empty until SetFont builds them for the new text. An
// outline set keeps its glyphs, since they cannot be made again without the face.
void WordArtGlyphSet::SetText(const std::u16string& text)
{
    if (m_kind == kBitmap && text == m_text)
        return;
    m_text = text;
    if (m_kind == kBitmap)
        m_glyphs.clear();
}

bool WordArtGlyphSet::SetFont(const std::string& face, bool bold, bool italic, int32_t sizePage, int32_t sizePixels)
{
    m_sizePage = sizePage, m_sizePixels = sizePixels;
    // Loaded outlines scale to the new sizes; face and style are ignored because the shapes are
    // already fixed.
    if (m_kind == kOutline) {
        for (const auto& glyph : m_glyphs)
            glyph->SetSizes(sizePage, sizePixels);
        return true;
    }
    int cell = 0, line = 0;
    // The metrics are asked for before the old glyphs are cleared, so a face that fails here
    // leaves the former glyphs in place.
    if (!TOutlineData::GetFaceMetrics(face.c_str(), bold, italic, kBase, &cell, &line))
        return false;
    m_textHeight = cell, m_lineHeight = line;
    m_glyphs.clear();
    m_glyphs.reserve(m_text.size());
    for (char16_t c : m_text) {
        auto glyph = std::make_shared<WordArtGlyph>();
        glyph->SetSizes(sizePage, sizePixels);
        // A character without an outline is still added. Leaving it out would shift the later
        // indices against the text and the runs.
        glyph->Create(face, bold, italic, c);
        m_glyphs.push_back(std::move(glyph));
    }
    return true;
}

// Answers the bytes consumed, 0 when the header of two heights and a count cannot be read or the
// count is negative. The old glyphs are gone in either case.
int64_t WordArtGlyphSet::Load(TStream* stream)
{
    m_glyphs.clear();
    const LONGLONG start = stream->GetPosition();
    int32_t text = 0, line = 0, count = 0;
    if (!Get(stream, &text) || !Get(stream, &line) || !Get(stream, &count) || count < 0)
        return 0;
    m_textHeight = text, m_lineHeight = line;
    for (int32_t i = 0; i < count; ++i) {
        auto glyph = std::make_shared<WordArtGlyph>();
        glyph->SetSizes(m_sizePage, m_sizePixels);
        if (!glyph->Load(stream))
            break; // a short store yields the glyphs read so far
        m_glyphs.push_back(std::move(glyph));
    }
    return stream->GetPosition() - start;
}

// Writes the text height, the line height and the glyph count, then the glyphs. One failing glyph
// makes the whole result 0, though earlier bytes are already in the stream.
int64_t WordArtGlyphSet::Store(TStream* stream) const
{
    const LONGLONG start = stream->GetPosition();
    if (!Put<int32_t>(stream, m_textHeight) || !Put<int32_t>(stream, m_lineHeight)
        || !Put<int32_t>(stream, int32_t(m_glyphs.size())))
        return 0;
    for (const auto& glyph : m_glyphs)
        if (glyph->Store(stream) <= 0)
            return 0;
    return stream->GetPosition() - start;
}

bool WordArtGlyphSet::MeasureRange(size_t first, size_t end, int32_t* along, int32_t* across, bool pageUnits) const
{
    // With loaded outlines the text may be longer than the glyph list, so a range outside the list
    // is refused. The outputs then stay untouched, and callers must preset them.
    if (first >= m_glyphs.size() || end > m_glyphs.size() || first > end)
        return false;
    double sum = 0, largest = 0;
    for (size_t i = first; i < end; ++i) {
        double a = 0, c = 0;
        m_glyphs[i]->GetAdvance(&a, &c, pageUnits);
        // Advances add up along the line, while across it the largest one counts.
        sum += a;
        largest = std::max(largest, c);
    }
    if (along)
        *along = int32_t(std::nearbyint(sum + 0.5));
    if (across)
        *across = int32_t(std::nearbyint(largest + 0.5));
    return true;
}

void WordArtGlyphSet::DrawRange(TImage* image, const RECT* clip, size_t first, size_t end, double x, double y,
    int32_t angle, uint32_t color) const
{
    if (first >= m_glyphs.size() || end > m_glyphs.size())
        return;
    // Angles are tenths of a degree, so 1800 is half a turn.
    const double radians = angle * M_PI / 1800.0;
    for (size_t i = first; i < end; ++i) {
        WordArtGlyph& glyph = *m_glyphs[i];
        glyph.Draw(image, clip, x, y, angle, color);
        double a = 0;
        glyph.GetAdvance(&a, nullptr, false);
        // The pen moves along the turned baseline. Pixel rows grow downwards, hence the
        // subtraction: at angle 900 the x stays put and each character sits one advance higher.
        x += a * std::cos(radians);
        y -= a * std::sin(radians);
    }
}

// --- glyph

GlyphWordArt::GlyphWordArt() : m_set(std::make_unique<WordArtGlyphSet>(WordArtGlyphSet::kBitmap)) { }
GlyphWordArt::~GlyphWordArt() = default;

int32_t GlyphWordArt::GetType() const { return tag::WordArt; }

std::unique_ptr<Glyph> GlyphWordArt::Clone() const
{
    auto copy = std::make_unique<GlyphWordArt>();
    CopyInto(copy.get());
    return copy;
}

void GlyphWordArt::Accept(GlyphVisitor* visitor, int32_t argument)
{
    // Brings the face and glyph set up to date first, so the visitor does not meet a stale set.
    // This happens for a hidden glyph too, which is then not visited.
    Recalc(false);
    if (GetInt(tag::Hidden) == 1 || !visitor)
        return;
    visitor->VisitWordArt(this, argument);
}

void GlyphWordArt::Recalc(bool force)
{
    if (IsDirty() || force) {
        Glyph::Recalc(force);
        const char* face2 = GetString(tag::Face2);
        const char* face1 = GetString(tag::Face1);
        // The second face wins when it is not empty. When both are empty, the face chosen earlier
        // stays.
        const std::string wanted = face2 && *face2 ? face2 : face1 ? face1 : "";
        if (!wanted.empty() && wanted != m_wanted) {
            m_wanted = wanted;
            // The leading '@' asks for the vertical variant of a face and is no part of the
            // installed name, so it is removed for the test but kept in the chosen face.
            const std::string plain = wanted[0] == '@' ? wanted.substr(1) : wanted;
            if (FaceExists(plain.c_str()))
                m_face = wanted;
            else if (GetACP() == 932)
                m_face = wanted[0] == '@' ? "@\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"
                                          : "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
            else
                m_face = "Arial";
        }
    }
    // Runs even when nothing is dirty; data already loaded yields no stream, so the set is not
    // rebuilt each time.
    RebuildFromOutline();
}

WordArtLayout GlyphWordArt::Layout(const std::u16string& text)
{
    // At least one column, which keeps the division below from dividing by zero. A width of 1000
    // with two columns and a gap of 100 leaves 450 for each.
    const int32_t columns = std::max(1, GetInt(tag::Columns));
    const int32_t gap = GetInt(tag::ColumnGap);
    const int32_t cw = (GetInt(tag::PW) - gap * (columns - 1)) / columns;
    // Measures in page units, so line breaks do not depend on the pixel size of the canvas. A
    // range the set refuses counts as width 0.
    auto width = [this](size_t first, size_t end) {
        int32_t along = 0;
        m_set->MeasureRange(first, end, &along, nullptr, true);
        return along;
    };
    return LayOutWordArt(text, width, columns, cw, gap, m_set->LineHeight(), GetInt(tag::PH));
}

void GlyphWordArt::Draw(CanvasMapper* canvas)
{
    Recalc(false);
    RECT dirty;
    TImage* image = canvas ? canvas->GetWorkingImage() : nullptr;
    if (!image || GetInt(tag::Hidden) == 1 || !canvas->GetDirtyRect(&dirty))
        return;
    const char* text = GetString(tag::Text);
    if (!text || !*text) {
        // The substitute text appears only on a canvas other than the print canvas and while the
        // edit flag is off.
        if (canvas->GetCanvasKind() == CanvasMapper::kPrintCanvas || GetEditFlag())
            return;
        text = GetString(tag::SecondText);
        if (!text || !*text)
            return;
    }
    const std::u16string utf16 = WordArtUtf16(text);
    const int32_t sizePage = GetInt(tag::FontSize);
    const int32_t sizePixels = HeightToPixels(canvas, sizePage);
    const std::string face = m_face.empty() ? std::string("Arial") : m_face;
    m_set->SetText(utf16);
    if (!m_set->SetFont(face, GetBool(tag::Bold), GetBool(tag::Italic), sizePage, sizePixels))
        return;

    POINT corners[2] = { { dirty.left, dirty.top }, { dirty.right, dirty.bottom } };
    canvas->LogicalToView(corners, 2);
    // The mapping may swap or mirror the corners, so the clip is put back in order by taking
    // minima and maxima.
    const RECT clip { std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
        std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y) };

    const int32_t X = GetInt(tag::PX), Y = GetInt(tag::PY), A = GetInt(tag::PA);
    const int32_t columns = std::max(1, GetInt(tag::Columns));
    const int32_t gap = GetInt(tag::ColumnGap);
    const int32_t cw = (GetInt(tag::PW) - gap * (columns - 1)) / columns;
    // The stored position is the centre of the box; the runs are placed from its unturned top left
    // corner.
    const int32_t left = X - GetInt(tag::PW) / 2, top = Y - GetInt(tag::PH) / 2;
    const uint32_t color = uint32_t(GetInt(tag::Color)) & 0xFFFFFF;
    const WordArtLayout layout = Layout(utf16);
    for (const WordArtRun& run : layout.runs) {
        POINT p { left + (cw + gap) * run.column + run.x, top + run.row * m_set->TextHeight() };
        // Turned while still in page units, because the centre is given in them; only then mapped
        // to pixels. DrawRange turns the letters themselves by the same angle.
        RotatePoint(&p, X, Y, A);
        canvas->LogicalToView(&p, 1);
        m_set->DrawRange(image, &clip, run.first, run.end, p.x, p.y, A, color);
    }
    if (layout.overflow && canvas->GetCanvasKind() == CanvasMapper::kPageCanvas) {
        // One red mark for every 500 page units of column width, at least one. A column of 1600
        // gets three, at 250, 750 and 1250 from its left edge.
        const int32_t marks = std::max(1, cw / 500);
        const int32_t baseY = top + layout.lastRow * m_set->LineHeight() + m_set->TextHeight();
        HDC dc = image->GetDC();
        if (dc) {
            HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
            HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
            HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
            for (int32_t k = 0; k < marks; ++k) {
                const int32_t ax = left + (cw + gap) * layout.lastColumn + 250 + 500 * k;
                // The tip lies on the base line and the flat side 100 units above it, so the
                // triangle points down in the unturned box.
                POINT tri[3] = { { ax, baseY }, { ax - 100, baseY - 100 }, { ax + 100, baseY - 100 } };
                RotatePoints(tri, 3, X, Y, A);
                canvas->LogicalToView(tri, 3);
                Polygon(dc, tri, 3);
            }
            // GDI objects must not be deleted while selected, so the old pen and brush go back in
            // before the deletion and the release of the DC.
            SelectObject(dc, oldPen), SelectObject(dc, oldBrush);
            DeleteObject(pen), DeleteObject(brush);
            image->ReleaseDC();
        }
    }
}

bool GlyphWordArt::RebuildFromOutline()
{
    const std::unique_ptr<TStreamMemory> stream = TakeOutlineData();
    if (!stream) {
        // The outlines went because the faces are installed now (another face
        // was chosen): the text is drawn with them, not with the old outlines.
        if (m_set && m_set->GetKind() == WordArtGlyphSet::kOutline && !HasProperty(tag::Outline))
            m_set = std::make_unique<WordArtGlyphSet>(WordArtGlyphSet::kBitmap);
        return false;
    }
    auto set = std::make_unique<WordArtGlyphSet>(WordArtGlyphSet::kOutline);
    // Loaded into a separate set first, so the current one is replaced only once the result is
    // known. The byte count decides, so a store cut short is still accepted if enough was read.
    if (set->Load(stream.get()) >= kSmallestStoredSet) {
        m_set = std::move(set);
    } else {
        m_set = std::make_unique<WordArtGlyphSet>(WordArtGlyphSet::kBitmap);
        DropBrokenOutline();
        ReportBrokenOutline();
    }
    // True even when the data was broken: the answer says that data was met, not that it is in
    // use.
    return true;
}

bool GlyphWordArt::MakeOutlineData()
{
    const char* text = GetString(tag::Text);
    if (!m_set || !text || !*text)
        return false;
    // Must precede the use of the set, as it can replace the set and choose another face.
    Recalc(false);
    m_set->SetText(WordArtUtf16(text));
    const int32_t size = GetInt(tag::FontSize);
    // The same size serves for page and pixels, because neither is stored: the stream holds only
    // base-size advances and outlines with the two heights.
    m_set->SetFont(m_face.empty() ? std::string("Arial") : m_face, GetBool(tag::Bold), GetBool(tag::Italic), size,
        size);
    TStreamMemory stream;
    bool stored = false;
    if (m_set->Store(&stream) > 0)
        stored = SetProperty(tag::Outline, kPropBytes, int32_t(stream.GetLength()), stream.GetBuffer(), nullptr);
    m_set->ReleaseFont();
    return stored;
}

} // namespace lum::editor
