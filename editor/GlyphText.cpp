/*
 * Turns the text properties of a glyph into font objects and draws them on a canvas, for plain
 * text, brush-filled titles and numbered track lines. A draw first runs Recalc, which may swap the
 * font for one loaded from embedded outline data, then copies box, string, faces, style and size
 * from the properties into the font, and finally paints the part inside the canvas's dirty
 * rectangle. Because the font is set up again before each draw, the properties are the lasting
 * state and the font can be replaced at any Recalc. The base class holds the shared steps:
 * placeholder expansion, unit conversion, visibility, sizing and outline bookkeeping. Sizing comes
 * after the box and string are set, and with auto size it writes the fitted size back into the
 * glyph.
 */
#include "editor/GlyphText.h"

#include "editor/BrushTable.h"
#include "editor/CanvasMapper.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphVisitor.h"

#include "env/Rotation.h"

#include "duzo_brush.h"
#include "duzo_fonttext.h"
#include "kernel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lum::editor {

namespace {

// Dynamic text is cut at 255 bytes plus the terminator; text without the Dynamic property is
// passed on at full length.
constexpr size_t kExpandSize = 256;

// Appends to a bounded buffer, never past size - 1 bytes.
struct Output {
    char* out;
    size_t size;
    // Stays at or below size - 1, which leaves room for the terminator written at the end of
    // ExpandDynamic. Text that doesn't fit is dropped silently.
    size_t at { 0 };
    void Put(const char* text, size_t n)
    {
        while (n-- && at + 1 < size)
            out[at++] = *text++;
    }
    void Put(const std::string& text) { Put(text.data(), text.size()); }
};

// Pads with zeros between the sign and the digits; the width counts the sign and a decimal point.
// "-5" at width 4 has length 2, so two zeros go in front of "5", giving "-005". A number already
// as wide as asked, or a width of 0, comes back unchanged.
std::string PadNumber(std::string text, int width)
{
    const bool negative = !text.empty() && text[0] == '-';
    std::string digits = negative ? text.substr(1) : text;
    const int have = int(text.size());
    if (width > have)
        digits.insert(0, size_t(width - have), '0');
    return negative ? "-" + digits : digits;
}

} // namespace

// --- GlyphTextBase

bool GlyphTextBase::FaceExists(const char* face) { return face && TFontMulti::FaceExists(face); }

// Grows the glyph's bounds by what is painted outside the letters. Example: size 200, edge widths
// 50 and 30, shadow offsets 20 and -60 give a reach of 80 + 60 = 140, so the margin is 200 * 140 /
// 1000 + 40 = 68 on each side. When GetBounds answers false, the area is handed out without a
// margin.
bool GlyphTextBase::GetPaintBounds(RECT* bounds)
{
    RECT area {};
    const bool any = GetBounds(&area);
    // Outlines and the shadow reach out in thousandths of the font size, which
    // a text fitted to its box keeps within the box's height; the letters'
    // smoothed edges may take a pixel more.
    constexpr int64_t kSmoothing = 40;
    // Widened to 64 bits before abs, because the most negative 32-bit value has no positive 32-bit
    // counterpart.
    const auto magnitude = [this](int32_t tag) { return std::abs(static_cast<int64_t>(GetInt(tag))); };
    const int64_t size = std::max(magnitude(tag::FontSize), magnitude(tag::PH));
    int64_t reach = magnitude(tag::Edge1Width) + magnitude(tag::Edge2Width);
    if (GetBool(tag::Shadow))
        reach += std::max(magnitude(tag::ShadowX), magnitude(tag::ShadowY));
    const int64_t margin = std::min<int64_t>(size * reach / 1000 + kSmoothing, INT32_MAX / 4);
    // Adds in 64 bits and clamps, so a box near the end of the coordinate range stops at the limit
    // instead of wrapping to the other side.
    const auto grown = [margin](LONG value, int64_t by) {
        return static_cast<LONG>(std::clamp<int64_t>(value + by, INT32_MIN, INT32_MAX));
    };
    if (any)
        area = RECT { grown(area.left, -margin), grown(area.top, -margin), grown(area.right, margin),
                      grown(area.bottom, margin) };
    if (bounds)
        *bounds = area;
    return any;
}

// Replaces "$" plus a four-character tag by that property's value, in one pass: inserted text
// isn't scanned again, so a property holding "$" can't cause recursion. "$$" gives "$"; a tag the
// glyph lacks, or a null glyph, gives nothing. With `widths`, "#0" and a digit set the padding for
// the next tag: with PA = 7, "#03$PA  x" becomes "007x".
void GlyphTextBase::ExpandDynamic(const Glyph* glyph, const char* text, char* out, size_t size, bool widths)
{
    if (!out || size == 0)
        return;
    Output o { out, size };
    int width = 0;
    const size_t length = text ? std::strlen(text) : 0;
    for (size_t i = 0; i < length && o.at + 1 < size;) {
        const char c = text[i];
        if (c == '$' && i + 1 < length && text[i + 1] == '$') {
            // Tested before the tag case, otherwise the second "$" would be taken as the first
            // character of a tag.
            o.Put("$", 1), i += 2;
        } else if (c == '$' && i + 4 < length) {
            // The condition guarantees four characters after the "$". A "$" with fewer behind it
            // falls through to the last branch and is copied as it stands.
            const int32_t tag = GlyphTagAt(text + i + 1);
            int32_t type = 0, valueSize = 0;
            const void* data = nullptr;
            if (glyph && glyph->GetProperty(tag, &type, &valueSize, &data)) {
                char number[64];
                switch (type) {
                case kPropBool:
                    o.Put(valueSize > 0 && *static_cast<const uint8_t*>(data) ? "true" : "false");
                    break;
                case kPropInt: {
                    int32_t v = 0;
                    // Copies at most four bytes into a zeroed value, so a shorter property leaves
                    // the remaining bytes zero and the data needs no alignment.
                    std::memcpy(&v, data, std::min<size_t>(4, size_t(std::max(0, valueSize))));
                    std::snprintf(number, sizeof number, "%d", v);
                    o.Put(widths ? PadNumber(number, width) : std::string(number));
                    break;
                }
                case kPropFloat: {
                    float v = 0;
                    std::memcpy(&v, data, std::min<size_t>(4, size_t(std::max(0, valueSize))));
                    // Prints six decimals, and the padding counts them: 1.5 is "1.500000", eight
                    // characters, so width 9 adds one zero.
                    std::snprintf(number, sizeof number, "%f", double(v));
                    o.Put(widths ? PadNumber(number, width) : std::string(number));
                    break;
                }
                case kPropString:
                    // Stops at the first zero byte or at the stored size, so the value need not be
                    // terminated.
                    o.Put(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size_t(valueSize)));
                    break;
                case kPropReference:
                    o.Put("DYNAMIC_TYPE");
                    break;
                default:
                    o.Put("OTHER_TYPE");
                    break;
                }
            }
            // A width serves one tag only, and is used up even when the tag is unknown or its
            // value isn't a number. Plain text between the "#0" mark and the tag leaves it in
            // force.
            width = 0;
            i += 5;
        } else if (widths && c == '#') {
            // "##" gives a single "#". A "#0" without a digit, or a lone "#", is swallowed and
            // leaves the width as it was.
            if (i + 1 < length && text[i + 1] == '#') {
                o.Put("#", 1), i += 2;
            } else if (i + 2 < length && text[i + 1] == '0' && text[i + 2] >= '0' && text[i + 2] <= '9') {
                width = text[i + 2] - '0';
                i += 3;
            } else if (i + 1 < length && text[i + 1] == '0') {
                i += 2;
            } else {
                i += 1;
            }
        } else {
            o.Put(&c, 1), ++i;
        }
    }
    out[o.at] = 0;
}

// PX and PY are the centre of the box, not a corner, so they are mapped as a point, while width
// and height are only scaled. Angle and clipping are left to the callers.
void GlyphTextBase::BoxInPixels(const Glyph* glyph, const CanvasMapper* canvas, int* cx, int* cy, int* w, int* h)
{
    POINT centre { glyph->GetInt(tag::PX), glyph->GetInt(tag::PY) };
    canvas->LogicalToView(&centre, 1);
    *cx = centre.x, *cy = centre.y;
    *w = MulDiv(glyph->GetInt(tag::PW), canvas->GetViewWidth(), canvas->GetLogicalWidth());
    *h = HeightToPixels(canvas, glyph->GetInt(tag::PH));
}

int GlyphTextBase::HeightToPixels(const CanvasMapper* canvas, int32_t value)
{
    return MulDiv(value, canvas->GetViewHeight(), canvas->GetLogicalHeight());
}

// The inverse of HeightToPixels except for rounding: with 1000 logical units shown in 500 pixels,
// 31 becomes 16 pixels, which comes back as 32.
int32_t GlyphTextBase::HeightFromPixels(const CanvasMapper* canvas, int value)
{
    return MulDiv(value, canvas->GetLogicalHeight(), canvas->GetViewHeight());
}

// Falls back to the second text when the first is missing or empty. The answer is never null, so
// callers can scan it directly.
const char* GlyphTextBase::ShownText() const
{
    const char* text = GetString(tag::Text);
    if (text && *text)
        return text;
    const char* second = GetString(tag::SecondText);
    return second ? second : "";
}

// On a print canvas, or with the edit flag set, only the glyph's own text counts. Elsewhere a
// glyph without text is still shown, with the second text that ShownText supplies.
bool GlyphTextBase::ShowsOn(const CanvasMapper* canvas) const
{
    if (GetInt(tag::Hidden) == 1)
        return false;
    if (canvas->GetCanvasKind() == CanvasMapper::kPrintCanvas || GetEditFlag()) {
        const char* text = GetString(tag::Text);
        if (!text || !*text)
            return false; // placeholder text is never printed
    }
    return true;
}

// Paints only inside the dirty rectangle; without a font, a working image or a dirty rectangle
// nothing is painted.
void GlyphTextBase::DrawClipped(CanvasMapper* canvas, TFontMulti* font)
{
    RECT dirty;
    TImage* image = canvas->GetWorkingImage();
    if (!font || !image || !canvas->GetDirtyRect(&dirty))
        return;
    POINT corners[2] = { { dirty.left, dirty.top }, { dirty.right, dirty.bottom } };
    canvas->LogicalToView(corners, 2);
    // Rebuilt from minimum and maximum, because a mapping that flips an axis would swap the
    // corners and leave an inverted rectangle.
    RECT clip { std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
        std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y) };
    font->Draw(image, &clip);
}

// Sets up what the text kinds have in common. Colours, brushes and the size are the caller's part,
// with ApplySize last, since fitting depends on the border, string, faces and style given here.
void GlyphTextBase::SetupText(CanvasMapper* canvas, TFontMulti* font, bool widths) const
{
    int cx, cy, w, h;
    BoxInPixels(this, canvas, &cx, &cy, &w, &h);
    font->SetBorder(cx, cy, w, h, GetInt(tag::PA));
    const char* text = ShownText();
    char expanded[kExpandSize];
    if (GetBool(tag::Dynamic)) {
        ExpandDynamic(this, text, expanded, sizeof expanded, widths);
        text = expanded;
    }
    font->SetString(text);
    font->SetFontFace(0, GetString(tag::Face1));
    font->SetFontFace(1, GetString(tag::Face2));
    font->SetStyle(GetBool(tag::Bold), GetBool(tag::Italic));
    font->SetAlign(GetInt(tag::Align));
}

// With auto size the font is fitted first and the result stored in logical units, so drawing can
// change FontSize. Otherwise the property rules and is only converted to pixels.
void GlyphTextBase::ApplySize(CanvasMapper* canvas, TFontMulti* font)
{
    if (GetBool(tag::AutoSize)) {
        font->AutoSize();
        // Written without a record: the fitted size follows the box, it is no edit.
        SetInt(tag::FontSize, HeightFromPixels(canvas, font->GetFontSize()));
    } else {
        font->SetFontSize(HeightToPixels(canvas, GetInt(tag::FontSize)));
    }
}

// Gives the embedded outlines to load, or null when there is nothing to do: no outline of the
// glyph's own, the faces are available, or this data was taken before. The caller tells these
// cases apart by whether the property still exists.
std::unique_ptr<TStreamMemory> GlyphTextBase::TakeOutlineData()
{
    if (!FindOwnProperty(tag::Outline)) {
        m_loadedOutline = 0;
        return nullptr;
    }
    const char* face1 = GetString(tag::Face1);
    const char* face2 = GetString(tag::Face2);
    const bool has1 = face1 && *face1, has2 = face2 && *face2;
    // An unset face name counts as available, so the outlines are kept only while a named face is
    // missing.
    if ((!has1 || FaceExists(face1)) && (!has2 || FaceExists(face2))) {
        RemoveProperty(tag::Outline);
        m_loadedOutline = 0;
        return nullptr;
    }
    int32_t type = 0, size = 0;
    const void* data = nullptr;
    GetProperty(tag::Outline, &type, &size, &data);
    // Every recalculation asks again: the same data is not loaded twice.
    uint64_t hash = 14695981039346656037ull;
    // Each byte is mixed in before the multiplication, so the same bytes in another order give
    // another value. The size is added below.
    for (int32_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    const uint64_t loaded = hash ^ (uint64_t(uint32_t(size)) << 32) ^ 1;
    if (loaded == m_loadedOutline)
        return nullptr;
    // Remembered before the caller tries to load it. If loading fails, DropBrokenOutline resets it
    // together with the property.
    m_loadedOutline = loaded;
    auto stream = std::make_unique<TStreamMemory>(data, size);
    stream->SeekFromBegin(0);
    return stream;
}

// Removes the data along with its mark, so the next Recalc doesn't try the same bytes again.
void GlyphTextBase::DropBrokenOutline()
{
    RemoveProperty(tag::Outline);
    m_loadedOutline = 0;
}

void GlyphTextBase::ReportBrokenOutline() const
{
    // Holds 40 bytes of the text and the terminator. Line breaks become spaces to keep the message
    // on one line.
    char title[41] {};
    const char* text = GetString(tag::Text);
    std::snprintf(title, sizeof title, "%s", text ? text : "");
    for (char& c : title)
        c = (c == '\r' || c == '\n') ? ' ' : c;
    std::printf("Broken outline data (%-40s)\n", title);
}

// Brush indices above 0 are looked up; others mean no brush. Without a shadow brush the shadow is
// switched off, even when the Shadow property is set, while an edge keeps its width and type and
// gets a null brush.
void GlyphTextBase::ApplyBrushes(TFontPath* font, bool withFill) const
{
    BrushTable& brushes = BrushTable::Instance();
    const int32_t shadow = GetInt(tag::ShadowBrush);
    if (shadow > 0)
        font->SetShadowRatio(GetBool(tag::Shadow), GetInt(tag::ShadowX), GetInt(tag::ShadowY), brushes.GetBrush(shadow));
    else
        font->SetShadowRatio(FALSE, 0, 0, static_cast<const TBrush*>(nullptr));
    const int32_t edge1 = GetInt(tag::Edge1Brush);
    font->SetEdgeRatio1(GetInt(tag::Edge1Width), GetInt(tag::Edge1Type), edge1 > 0 ? brushes.GetBrush(edge1) : nullptr);
    const int32_t edge2 = GetInt(tag::Edge2Brush);
    font->SetEdgeRatio2(GetInt(tag::Edge2Width), GetInt(tag::Edge2Type), edge2 > 0 ? brushes.GetBrush(edge2) : nullptr);
    const int32_t fill = GetInt(tag::FillBrush);
    if (withFill)
        font->SetGradation(GetInt(tag::FillKind), fill > 0 ? brushes.GetBrush(fill) : nullptr);
}

// --- GlyphText

GlyphText::GlyphText() : m_font(std::make_unique<TFontText>()) { }
GlyphText::~GlyphText() = default;

int32_t GlyphText::GetType() const { return tag::PlainText; }

void GlyphText::ExpandDynamicText(const char* text, char* out, size_t size) const
{
    ExpandDynamic(this, text, out, size, false);
}

void GlyphText::SetupFont(CanvasMapper* canvas)
{
    SetupText(canvas, m_font.get(), false);
    m_font->SetFontColor(DWORD(GetInt(tag::Color)));
    m_font->SetFontLineHeight(HeightToPixels(canvas, GetInt(tag::LineHeight)));
    m_font->SetShadowRatio(GetBool(tag::Shadow), GetInt(tag::ShadowX), GetInt(tag::ShadowY),
        DWORD(GetInt(tag::ShadowColor)));
    ApplySize(canvas, m_font.get());
}

void GlyphText::Draw(CanvasMapper* canvas)
{
    Recalc(false);
    if (!canvas || !ShowsOn(canvas))
        return;
    SetupFont(canvas);
    DrawClipped(canvas, m_font.get());
}

void GlyphText::Accept(GlyphVisitor* visitor, int32_t argument)
{
    Recalc(false);
    if (GetInt(tag::Hidden) == 1 || !visitor)
        return;
    visitor->VisitText(this, argument);
}

// The copy's constructor makes a font of its own. The settings of this font need not be carried
// over, since SetupFont derives them from the properties before drawing.
std::unique_ptr<Glyph> GlyphText::Clone() const
{
    auto copy = std::make_unique<GlyphText>();
    CopyInto(copy.get());
    return copy;
}

// The outline check runs for a clean glyph too, outside the dirty test.
void GlyphText::Recalc(bool force)
{
    if (IsDirty() || force)
        Glyph::Recalc(force);
    RebuildFromOutline();
}

// --- GlyphTextEx

GlyphTextEx::GlyphTextEx() : m_font(std::make_unique<TFontPath>()) { }
GlyphTextEx::~GlyphTextEx() = default;

int32_t GlyphTextEx::GetType() const { return tag::TextEx; }

void GlyphTextEx::ExpandDynamicText(const char* text, char* out, size_t size) const
{
    ExpandDynamic(this, text, out, size, true);
}

// Kept apart from SetupFont so that GlyphTrackText can prepare its title the same way before
// splitting the box.
void GlyphTextEx::SetupTitle(CanvasMapper* canvas)
{
    SetupText(canvas, m_font.get(), true);
    ApplyBrushes(m_font.get(), true);
    ApplySize(canvas, m_font.get());
}

void GlyphTextEx::SetupFont(CanvasMapper* canvas)
{
    if (m_font)
        SetupTitle(canvas);
}

void GlyphTextEx::Draw(CanvasMapper* canvas)
{
    Recalc(false);
    if (!canvas || !m_font || !ShowsOn(canvas))
        return;
    SetupFont(canvas);
    DrawClipped(canvas, m_font.get());
}

void GlyphTextEx::Accept(GlyphVisitor* visitor, int32_t argument)
{
    Recalc(false);
    if (GetInt(tag::Hidden) == 1 || !m_font || !visitor)
        return;
    visitor->VisitText(this, argument);
}

std::unique_ptr<Glyph> GlyphTextEx::Clone() const
{
    auto copy = std::make_unique<GlyphTextEx>();
    CopyInto(copy.get());
    return copy;
}

void GlyphTextEx::Recalc(bool force)
{
    if (IsDirty() || force)
        Glyph::Recalc(force);
    RebuildFromOutline();
}

bool GlyphTextEx::RebuildFromOutline() { return RebuildFromOutlineData(true); }

// Answers true when the font was replaced by this call's data, including when broken data led to
// an empty new font. False means no data was loaded, though a font made from old outlines may
// still have been exchanged.
bool GlyphTextEx::RebuildFromOutlineData(bool report)
{
    const std::unique_ptr<TStreamMemory> stream = TakeOutlineData();
    if (!stream) {
        // The outlines went because the faces are installed now (another face
        // was chosen): the text is drawn with them, not with the old outlines.
        if (m_fromOutline && !HasProperty(tag::Outline)) {
            m_font = std::make_unique<TFontPath>();
            m_fromOutline = false;
        }
        return false;
    }
    auto outline = std::make_unique<TFontOutline>();
    // Data that loads but holds no text lines is treated as broken; otherwise the glyph would keep
    // a font with nothing to draw.
    if (outline->Load(stream.get()) && outline->GetTextLineCount() > 0) {
        m_font = std::move(outline);
        m_fromOutline = true;
    } else {
        m_font = std::make_unique<TFontPath>();
        m_fromOutline = false;
        DropBrokenOutline();
        if (report)
            ReportBrokenOutline();
    }
    return true;
}

// Stores the current text's outlines in the glyph, by way of a small scratch canvas. If the named
// faces are installed, the next outline check removes the property again, so the data must be used
// before that. With auto size, the setup also rewrites FontSize.
bool GlyphTextEx::MakeOutlineData()
{
    if (!m_font)
        return false;
    CanvasMapper canvas;
    if (!canvas.Create(100, 100, 1.0f, 1.0f))
        return false;
    SetupFont(&canvas);
    m_font->Draw(canvas.GetWorkingImage(), nullptr);
    TStreamMemory stream;
    if (!m_font->Store(&stream))
        return false;
    return SetProperty(tag::Outline, kPropBytes, int32_t(stream.GetLength()), stream.GetBuffer(), nullptr);
}

// --- GlyphTrackText

GlyphTrackText::GlyphTrackText()
    : m_number(std::make_unique<TFontPath>())
    , m_suffix(std::make_unique<TFontPath>())
{
}

GlyphTrackText::~GlyphTrackText() = default;

int32_t GlyphTrackText::GetType() const { return tag::TrackText; }

std::unique_ptr<Glyph> GlyphTrackText::Clone() const
{
    auto copy = std::make_unique<GlyphTrackText>();
    CopyInto(copy.get());
    return copy;
}

// Unlike the parent, a clean glyph returns without looking at the outline data.
void GlyphTrackText::Recalc(bool force)
{
    if (IsDirty() || force)
        GlyphTextEx::Recalc(force);
}

// Lays out number, title and suffix side by side in one box. The title is set up first, because
// with auto size that call writes the FontSize which the other two parts then read.
void GlyphTrackText::SetupFont(CanvasMapper* canvas)
{
    if (!m_font)
        return;
    SetupTitle(canvas);
    const int32_t align = GetInt(tag::Align);
    char number[32];
    // At least two places wide: 7 gives " 7." and 12 gives "12.".
    std::snprintf(number, sizeof number, "%2d.", GetInt(tag::TrackNumber));
    const char* suffixText = GetString(tag::TrackSuffix);
    const std::string suffix = suffixText && *suffixText ? "(" + std::string(suffixText) + ")" : std::string();
    const int size = HeightToPixels(canvas, GetInt(tag::FontSize));
    struct Part {
        TFontPath* font;
        const char* text;
        int align;
        // The number gets bit 4 in place of the two lowest bits, the bit the layout below treats
        // as right alignment. The suffix keeps the glyph's own alignment.
        bool lineHeight;
    } parts[2] = { { m_number.get(), number, (align & ~3) | 4, true }, { m_suffix.get(), suffix.c_str(), align, false } };
    for (const Part& part : parts) {
        part.font->SetString(part.text);
        part.font->SetFontFace(0, GetString(tag::Face1));
        part.font->SetFontFace(1, GetString(tag::Face2));
        part.font->SetFontSize(size);
        part.font->SetStyle(GetBool(tag::Bold), GetBool(tag::Italic));
        part.font->SetAlign(part.align);
        if (part.lineHeight)
            part.font->SetFontLineHeight(HeightToPixels(canvas, GetInt(tag::LineHeight)));
        ApplyBrushes(part.font, true);
    }

    int x, y, W, H;
    BoxInPixels(this, canvas, &x, &y, &W, &H);
    const int32_t A = GetInt(tag::PA);
    int n = 0, t = 0, s = 0;
    // Measured only now, since the widths depend on the string, face, size and style set above.
    m_number->CalcBorder(nullptr, nullptr, &n, nullptr);
    m_font->CalcBorder(nullptr, nullptr, &t, nullptr);
    m_suffix->CalcBorder(nullptr, nullptr, &s, nullptr);
    // Too little room is taken from the title first, then the suffix, then the number. With W =
    // 100 and widths 20, 90 and 30 the title shrinks to 50. With W = 40 it drops to 0 and the
    // suffix is cut to 20.
    if (n + t + s > W)
        t = std::max(0, W - s - n);
    if (n + t + s > W)
        s = std::max(0, W - t - n);
    if (n + t + s > W)
        n = std::max(0, W - s - t);
    int numberX, titleX, suffixX;
    const int all = n + t + s;
    // Works out the part centres for the unrotated box. Centred at x = 100 with widths 20, 50 and
    // 30, they are 60, 95 and 135, so the parts touch from 50 to 150.
    if (align & 1) {
        numberX = x - all / 2 + n / 2, titleX = x - all / 2 + n + t / 2, suffixX = x + all / 2 - s / 2;
    } else if (align & 4) {
        numberX = x + W / 2 - n / 2 - s - t, titleX = x + W / 2 - t / 2 - s, suffixX = x + W / 2 - s / 2;
    } else {
        // Number and title start at the left edge, but the suffix sits at the right edge, with any
        // spare room between.
        numberX = x - W / 2 + n / 2, titleX = x - W / 2 + n + t / 2, suffixX = x + W / 2 - s / 2;
    }
    // Turns each part's centre around the centre of the whole box and gives the part the same
    // angle, which keeps the three on one line when the glyph is rotated.
    auto place = [&](TFontPath* font, int centreX, int width) {
        POINT p { centreX, y };
        RotatePoint(&p, x, y, A);
        font->SetBorder(p.x, p.y, width, H, A);
    };
    place(m_number.get(), numberX, n);
    place(m_font.get(), titleX, t);
    place(m_suffix.get(), suffixX, s);
    m_font->SetAlign((align & ~7) | 2);
    // The title's border is now its own slot instead of the whole box, so it is fitted again.
    // Number and suffix keep the size from the first fit.
    if (GetBool(tag::AutoSize))
        ApplySize(canvas, m_font.get());
}

// A track number of 0 or less hides the whole line, title and suffix included.
void GlyphTrackText::Draw(CanvasMapper* canvas)
{
    Recalc(false);
    if (!canvas || !m_font || GetInt(tag::TrackNumber) <= 0 || !ShowsOn(canvas))
        return;
    SetupFont(canvas);
    DrawClipped(canvas, m_font.get());
    DrawClipped(canvas, m_number.get());
    DrawClipped(canvas, m_suffix.get());
}

} // namespace lum::editor
