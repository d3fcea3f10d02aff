// Making glyphs: an empty glyph of a kind named by its tag (the glyph stream
// and the creation tool), and complete glyphs of each kind from a few
// arguments and a settings record (text and calendar styles, picture, stamp and
// photo files, pen strokes, shapes, lines, postmarks). Geometry arguments are
// page units: centre x, centre y, width, height, angle in tenths of a degree.
//
// The text and calendar style records have a fixed stored layout (104 and 188
// bytes, little-endian); they are read and written field by field, the four
// text pointers of a text style as reserved zero words.
#pragma once

#include "editor/GlyphTag.h"

#include <array>
#include <cstdint>
#include <memory>

namespace lum::editor {

class Glyph;
class PenStroke;

namespace tag {
inline constexpr int32_t Calendar = GlyphTag("gCAL");
inline constexpr int32_t TextEx = GlyphTag("GETX");
inline constexpr int32_t PlainText = GlyphTag("GTXT");
inline constexpr int32_t TrackText = GlyphTag("GTRK");
inline constexpr int32_t WordArt = GlyphTag("GWRD");
inline constexpr int32_t CalendarCell = GlyphTag("GCLE");

// Text properties.
inline constexpr int32_t SecondText = GlyphTag("PNTX");
inline constexpr int32_t Face1 = GlyphTag("FF1 ");
inline constexpr int32_t Face2 = GlyphTag("FF2 ");
inline constexpr int32_t FontSize = GlyphTag("FSZ ");
inline constexpr int32_t AutoSize = GlyphTag("FAS ");
inline constexpr int32_t Bold = GlyphTag("FBD ");
inline constexpr int32_t Italic = GlyphTag("FIT ");
inline constexpr int32_t Align = GlyphTag("FAL ");
inline constexpr int32_t LineHeight = GlyphTag("FLH ");
inline constexpr int32_t Color = GlyphTag("PFCL");
inline constexpr int32_t Shadow = GlyphTag("FS  ");
inline constexpr int32_t ShadowX = GlyphTag("FSX ");
inline constexpr int32_t ShadowY = GlyphTag("FSY ");
inline constexpr int32_t ShadowColor = GlyphTag("FSC ");
inline constexpr int32_t ShadowBrush = GlyphTag("bFS ");
inline constexpr int32_t Edge1Brush = GlyphTag("bFB1");
inline constexpr int32_t Edge1Type = GlyphTag("FBT1");
inline constexpr int32_t Edge1Width = GlyphTag("FBW1");
inline constexpr int32_t Edge1Color = GlyphTag("FBC1");
inline constexpr int32_t Edge2Brush = GlyphTag("bFB2");
inline constexpr int32_t Edge2Type = GlyphTag("FBT2");
inline constexpr int32_t Edge2Width = GlyphTag("FBW2");
inline constexpr int32_t Edge2Color = GlyphTag("FBC2");
inline constexpr int32_t FillBrush = GlyphTag("bFG ");
inline constexpr int32_t FillKind = GlyphTag("FGT ");
inline constexpr int32_t Gradation1 = GlyphTag("FGC1");
inline constexpr int32_t Gradation2 = GlyphTag("FGC2");
inline constexpr int32_t Dynamic = GlyphTag("FDY ");
inline constexpr int32_t TrackNumber = GlyphTag("PTR ");
inline constexpr int32_t TrackSuffix = GlyphTag("PTRP");
inline constexpr int32_t TrackWidth = GlyphTag("PTRW");
inline constexpr int32_t TrackColor = GlyphTag("PTRC");
inline constexpr int32_t Columns = GlyphTag("PWCL");
inline constexpr int32_t ColumnGap = GlyphTag("PWCM");

// Material glyph properties set at creation.
inline constexpr int32_t PenKind = GlyphTag("PPT ");
inline constexpr int32_t PenWidth = GlyphTag("PPW ");
inline constexpr int32_t PenBorderWidth = GlyphTag("PPBW");
inline constexpr int32_t PenBorderColor = GlyphTag("PPBC");
inline constexpr int32_t PenBrush = GlyphTag("bP  ");
inline constexpr int32_t ShapeKind = GlyphTag("PST ");
inline constexpr int32_t ShapeLineWidth = GlyphTag("PSW ");
inline constexpr int32_t ShapeFillMode = GlyphTag("PSBT");
inline constexpr int32_t ShapeBrush = GlyphTag("bSH ");
inline constexpr int32_t PostmarkKind = GlyphTag("PPMT");
inline constexpr int32_t PostmarkLine1 = GlyphTag("PPMA");
inline constexpr int32_t PostmarkLine2 = GlyphTag("PPMB");
inline constexpr int32_t PostmarkLine3 = GlyphTag("PPMC");
inline constexpr int32_t PostmarkBrush = GlyphTag("bPM ");
inline constexpr int32_t PhotoOrientation = GlyphTag("PPOR");
inline constexpr int32_t PhotoFill = GlyphTag("PPOU");
inline constexpr int32_t PhotoCorrection = GlyphTag("PPAC");
inline constexpr int32_t PhotoEffect = GlyphTag("PPET");
inline constexpr int32_t PhotoFrameType = GlyphTag("PPFT");
inline constexpr int32_t PhotoFrameColor = GlyphTag("PPFC");
inline constexpr int32_t PhotoPath = GlyphTag("PPFP");
inline constexpr int32_t PhotoEffects = GlyphTag("PIEF");
} // namespace tag

// The text style record. The four texts belong to whoever holds the record.
struct TextStyle {
    static constexpr int32_t kRecordSize = 104;
    int32_t recordSize { kRecordSize };
    const char* text { nullptr };
    const char* secondText { nullptr };
    const char* face1 { nullptr };
    const char* face2 { nullptr };
    int32_t fontSize { 0 };
    uint32_t color { 0 };
    bool bold { false };
    bool italic { false };
    int32_t alignment { 0 };
    int32_t lineHeight { 0 };
    bool autoSize { false };
    bool shadow { false };
    int32_t shadowX { 0 };
    int32_t shadowY { 0 };
    uint32_t shadowColor { 0 };
    int32_t edge1Width { 0 };
    uint32_t edge1Color { 0 };
    int32_t edge2Width { 0 };
    uint32_t edge2Color { 0 };
    int32_t fillKind { 0 };
    uint32_t gradation1 { 0 };
    uint32_t gradation2 { 0 };
    int32_t trackNumber { 0 };
    int32_t trackWidth { 0 };
    uint32_t trackColor { 0 };
    bool dynamicText { false };
    const char* trackText { nullptr };
};

// The calendar style record: what a new calendar shows and how it is laid out.
struct CalendarStyle {
    static constexpr int32_t kRecordSize = 188;
    int32_t year { 0 };
    int32_t month { 0 };
    int32_t layoutKind { 0 };
    int32_t unused { 0 };
    std::array<uint32_t, 8> colors {};
    int32_t rokuyouMask { 0 };
    bool otherMonths { false };
    int32_t yearFormat { 0 };
    int32_t monthFormat { 0 };
    int32_t dayFormat { 0 };
    int32_t weekdayFormat { 0 };
    int32_t firstDayOfWeek { 0 };
    bool showEvents { false };
    int32_t layoutOptions { 0 };
    TextStyle text;
};

// The stored layouts. Reading answers false for fewer bytes than the record;
// the text pointers read back as null.
void WriteTextStyleRecord(const TextStyle& style, uint8_t out[TextStyle::kRecordSize]);
bool ReadTextStyleRecord(const uint8_t* bytes, size_t size, TextStyle* style);
void WriteCalendarStyleRecord(const CalendarStyle& style, uint8_t out[CalendarStyle::kRecordSize]);
bool ReadCalendarStyleRecord(const uint8_t* bytes, size_t size, CalendarStyle* style);

// A colour with opacity byte 0 made opaque.
inline uint32_t OpaqueColor(uint32_t color) { return (color >> 24) == 0 ? color | 0xFF000000u : color; }

// An empty glyph of the kind, null for an unknown tag.
std::unique_ptr<Glyph> CreateGlyphOfType(int32_t kindTag);
void SetGlyphGeometry(Glyph* glyph, int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle);

std::unique_ptr<Glyph> CreateTextGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
    const TextStyle& style);
std::unique_ptr<Glyph> CreateTextExGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
    const TextStyle& style, const char* texturePath);
std::unique_ptr<Glyph> CreatePictureGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
    const char* path, int32_t sourceFlag);
std::unique_ptr<Glyph> CreateFittedPictureGlyph(int32_t x, int32_t y, int32_t boxWidth, int32_t boxHeight,
    int32_t angle, const char* path, int32_t sourceFlag);
std::unique_ptr<Glyph> CreateStampGlyph(int32_t x, int32_t y, int32_t boxWidth, int32_t boxHeight, int32_t angle,
    const char* path);
std::unique_ptr<Glyph> CreatePhotoGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t orientation,
    bool fill, const char* path, bool correction, int32_t effect, int32_t frameType, uint32_t frameColor,
    int32_t sourceFlag);
std::unique_ptr<Glyph> CreatePenPathGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
    const PenStroke& stroke);
std::unique_ptr<Glyph> CreateShapeGlyph(int32_t shapeKind, int32_t x, int32_t y, int32_t w, int32_t h,
    int32_t angle, int32_t shapeParameter, int32_t lineWidth, uint32_t lineColor, int32_t fillMode,
    uint32_t fillColor);
std::unique_ptr<Glyph> CreateLineGlyph(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t angle,
    int32_t lineWidth, uint32_t color);
std::unique_ptr<Glyph> CreatePostmarkGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
    int32_t kind, uint32_t color, const char* line1, const char* line2, const char* line3, const char* face);
std::unique_ptr<Glyph> CreateCalendarGlyph(int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
    const CalendarStyle& style);

} // namespace lum::editor
