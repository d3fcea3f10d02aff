/*
 * Keeps one shared set of creation settings and turns the current mode into a glyph. A setter
 * stores its input and then selects its mode; CreateGlyph switches on that mode and hands the
 * stored values to the matching factory function, changing nothing itself. TakeMode resets the
 * mode, so a CreateGlyph call after it answers null until a setter runs again. Text and calendar
 * styles carry raw character pointers, which are redirected to strings owned here.
 */
#include "editor/ToolSettings.h"

#include "editor/Glyph.h"

namespace lum::editor {

namespace {

// Turns a stored postmark string back into the null it was set from, so that a line left out stays
// distinct from an empty one. The pointer lasts only until the string changes.
const char* OrNull(const std::string& text, bool set) { return set ? text.c_str() : nullptr; }

} // namespace

ToolSettings::ToolSettings() { m_text = TextStyle {}; }

ToolSettings& ToolSettings::Instance()
{
    static ToolSettings settings;
    return settings;
}

// Has to run after the last change to m_textCopies, since assigning a string may move its buffer
// and leave an older pointer dangling. The track text has no copy here, so its pointer is cleared
// rather than left on the caller's memory.
void ToolSettings::PointTextAtCopies()
{
    m_text.text = m_textCopies[0].c_str();
    m_text.secondText = m_textCopies[1].c_str();
    m_text.face1 = m_textCopies[2].c_str();
    m_text.face2 = m_textCopies[3].c_str();
    m_text.trackText = nullptr;
}

int32_t ToolSettings::SetText(const TextStyle* style, int32_t angle, const char* text, bool decorated)
{
    const int32_t previous = mode;
    m_textString = text ? text : "";
    // Without a style the stored style and angle stay in force, and the answer is the mode just
    // selected, not the previous one. A non-zero angle leaves the mode alone, though the text
    // string has already been replaced.
    if (!style) {
        if (angle != 0)
            return 0;
        mode = decorated ? kDecoratedText : kText;
        return mode;
    }
    // This also copies the caller's pointers, which are valid only as long as the caller keeps the
    // strings; PointTextAtCopies replaces them below. A null text becomes an empty string.
    m_text = *style;
    const char* texts[4] = { style->text, style->secondText, style->face1, style->face2 };
    for (size_t i = 0; i < 4; ++i)
        m_textCopies[i] = texts[i] ? texts[i] : "";
    PointTextAtCopies();
    m_textAngle = angle;
    mode = decorated ? kDecoratedText : kText;
    return previous;
}

int32_t ToolSettings::SetPen(const PenStyle& pen)
{
    const int32_t previous = mode;
    m_pen = pen;
    mode = kPen;
    return previous;
}

void ToolSettings::GetPenValues(uint32_t* color, int32_t* width, int32_t* borderWidth, uint32_t* borderColor) const
{
    if (color)
        *color = m_pen.color;
    if (width)
        *width = m_pen.width;
    if (borderWidth)
        *borderWidth = m_pen.borderWidth;
    if (borderColor)
        *borderColor = m_pen.borderColor;
}

void ToolSettings::GetPenTexture(int32_t* brushMode, std::string* path) const
{
    if (brushMode)
        *brushMode = m_pen.brushMode;
    if (path)
        *path = m_pen.texturePath;
}

int32_t ToolSettings::SetImageFile(const char* path)
{
    if (!path)
        return 0;
    const int32_t previous = mode;
    m_imageFile = path;
    mode = kPicture;
    return previous;
}

int32_t ToolSettings::SetStampImage(const char* path)
{
    if (!path)
        return 0;
    const int32_t previous = mode;
    m_stampFile = path;
    mode = kStamp;
    return previous;
}

int32_t ToolSettings::SetShape(const ShapeStyle& shape)
{
    const int32_t previous = mode;
    m_shape = shape;
    mode = kShape;
    return previous;
}

int32_t ToolSettings::SetPostmark(int32_t kind, uint32_t color, const char* line1, const char* line2,
    const char* line3, const char* face)
{
    const int32_t previous = mode;
    mode = kPostmark;
    const char* lines[3] = { line1, line2, line3 };
    for (size_t i = 0; i < 3; ++i) {
        m_postmarkLineSet[i] = lines[i] != nullptr;
        m_postmarkLines[i] = lines[i] ? lines[i] : "";
    }
    m_postmarkFontSet = face != nullptr;
    m_postmarkFont = face ? face : "";
    m_postmarkKind = kind;
    m_postmarkColor = color;
    return previous;
}

int32_t ToolSettings::SetCalendar(int32_t year, int32_t month, const CalendarStyle* style)
{
    if (!style)
        return 0;
    const int32_t previous = mode;
    m_calendar = *style;
    // The record size is set here whatever the caller's style held.
    m_calendar.text.recordSize = TextStyle::kRecordSize;
    m_calendarFaces[0] = style->text.face1 ? style->text.face1 : "";
    m_calendarFaces[1] = style->text.face2 ? style->text.face2 : "";
    m_calendar.text.face1 = m_calendarFaces[0].c_str();
    m_calendar.text.face2 = m_calendarFaces[1].c_str();
    // Only the two faces have owned copies, so the other text pointers must not survive from the
    // caller's style.
    m_calendar.text.text = m_calendar.text.secondText = m_calendar.text.trackText = nullptr;
    m_calendar.year = year;
    m_calendar.month = month;
    mode = kCalendar;
    return previous;
}

int32_t ToolSettings::TakeMode()
{
    const int32_t taken = mode;
    mode = kNothing;
    return taken;
}

std::unique_ptr<Glyph> ToolSettings::CreateGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle) const
{
    switch (mode) {
    case kText:
    case kDecoratedText: {
        // Vertical text swaps the sides of the box and turns it by a further 2700: a drag of 3000
        // by 800 at angle 0 becomes 800 by 3000 at 2700. The sum is not reduced, so 1800 becomes
        // 4500.
        const bool vertical = m_textAngle == 2700;
        const int32_t gw = vertical ? h : w, gh = vertical ? w : h, ga = vertical ? angle + 2700 : angle;
        if (mode == kText)
            return CreateTextGlyph(x, y, gw, gh, ga, m_text);
        return CreateTextExGlyph(x, y, gw, gh, ga, m_text, m_textString.c_str());
    }
    case kPicture:
        // A height of 0 makes the box square, so 2000 by 0 is created as 2000 by 2000.
        return CreateFittedPictureGlyph(x, y, w, h != 0 ? h : w, angle, m_imageFile.c_str(), 0);
    case kStamp:
        return CreateStampGlyph(x, y, w, h != 0 ? h : w, angle, m_stampFile.c_str());
    case kShape:
        // For a line, w and h are the second end point rather than a size. It is drawn in the fill
        // colour, not the line colour. When both ends coincide, the general shape call below is
        // used.
        if (m_shape.kind == GlyphTag("STLI") && (x != w || y != h))
            return CreateLineGlyph(x, y, w, h, angle, m_shape.lineWidth, m_shape.fillColor);
        // A height of 0 selects the default size for both sides, and the given width is then
        // ignored.
        return CreateShapeGlyph(m_shape.kind, x, y, h == 0 ? 2500 : w, h == 0 ? 2500 : h, angle, m_shape.parameter,
            m_shape.lineWidth, m_shape.lineColor, m_shape.fillMode, m_shape.fillColor);
    case kPostmark:
        return CreatePostmarkGlyph(x, y, h == 0 ? 2500 : w, h == 0 ? 2500 : h, angle, m_postmarkKind, m_postmarkColor,
            OrNull(m_postmarkLines[0], m_postmarkLineSet[0]), OrNull(m_postmarkLines[1], m_postmarkLineSet[1]),
            OrNull(m_postmarkLines[2], m_postmarkLineSet[2]), OrNull(m_postmarkFont, m_postmarkFontSet));
    case kCalendar:
        return CreateCalendarGlyph(x, y, h == 0 ? 5000 : w, h == 0 ? 5000 : h, angle, m_calendar);
    default:
        return nullptr;
    }
}

} // namespace lum::editor
