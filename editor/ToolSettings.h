// What the next click on the page creates: the editor palettes fill the
// settings (a text style, a pen, a picture or stamp file, a shape, a postmark,
// a calendar) and set the mode; the creation tool asks for the glyph at the
// rectangle the user dragged, the pen tool reads the pen. The settings keep
// copies of everything they are given. User-interface thread only.
#pragma once

#include "editor/GlyphFactory.h"

#include <array>
#include <memory>
#include <string>

namespace lum::editor {

// A pen as the palettes and the favourites file hold it.
struct PenStyle {
    int32_t kind { GlyphTag("PNSD") };
    int32_t width { 1 };
    int32_t borderWidth { 0 };
    uint32_t borderColor { 0 };
    uint32_t color { 0 };
    int32_t brushMode { 0 };
    std::string texturePath;
};

// A shape as the palettes hold it (the text is carried, never used). (Also
// called ShapeRecord.)
struct ShapeStyle {
    int32_t kind { 0 };
    int32_t lineWidth { 0 };
    int32_t fillMode { 0 };
    uint32_t lineColor { 0 };
    uint32_t fillColor { 0 };
    int32_t parameter { 0 };
    std::string text;
};

class ToolSettings {
public:
    enum Mode : int32_t {
        kNothing = 0,
        kText = 1,
        kPicture = 2,
        kPen = 3,
        kStamp = 4,
        kShape = 5,
        kDecoratedText = 6,
        kPostmark = 7,
        kCalendar = 8,
    };

    static ToolSettings& Instance();

    // Each setter answers the mode set before it (0 when it did nothing).
    int32_t SetText(const TextStyle* style, int32_t angle, const char* text, bool decorated);
    int32_t SetPen(const PenStyle& pen);
    void GetPenValues(uint32_t* color, int32_t* width, int32_t* borderWidth, uint32_t* borderColor) const;
    void GetPenTexture(int32_t* brushMode, std::string* path) const;
    int32_t SetImageFile(const char* path);
    int32_t SetStampImage(const char* path);
    int32_t SetShape(const ShapeStyle& shape);
    int32_t SetPostmark(int32_t kind, uint32_t color, const char* line1, const char* line2, const char* line3,
        const char* face);
    int32_t SetCalendar(int32_t year, int32_t month, const CalendarStyle* style);
    // Answers the mode and clears it: the creation tool takes it once.
    int32_t TakeMode();
    // The glyph of the mode at the dragged rectangle (centre, size, angle; two
    // ends for the line); null for modes that create nothing or a failure.
    std::unique_ptr<Glyph> CreateGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle) const;

    int32_t mode { kNothing };
    int32_t penCursorKind { 0 };

    const TextStyle& GetTextStyle() const { return m_text; }
    int32_t GetTextAngle() const { return m_textAngle; }
    const PenStyle& GetPen() const { return m_pen; }
    const ShapeStyle& GetShape() const { return m_shape; }
    const CalendarStyle& GetCalendarStyle() const { return m_calendar; }
    // The picture file of the picture mode, the illustration of the stamp mode.
    const std::string& GetImageFile() const { return m_imageFile; }
    const std::string& GetStampFile() const { return m_stampFile; }

private:
    ToolSettings();
    // Points the style's text pointers at the owned copies.
    void PointTextAtCopies();

    TextStyle m_text;
    std::array<std::string, 4> m_textCopies; // text, second text, face 1, face 2
    int32_t m_textAngle { 0 };
    std::string m_textString;
    PenStyle m_pen;
    std::string m_imageFile;
    std::string m_stampFile;
    ShapeStyle m_shape;
    CalendarStyle m_calendar;
    std::array<std::string, 2> m_calendarFaces;
    int32_t m_postmarkKind { 0 };
    std::array<std::string, 3> m_postmarkLines;
    std::array<bool, 3> m_postmarkLineSet {};
    std::string m_postmarkFont;
    bool m_postmarkFontSet { false };
    uint32_t m_postmarkColor { 0 };
};

} // namespace lum::editor
