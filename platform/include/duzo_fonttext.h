// The imaging library's text engine: multi-line text laid out inside a turned
// box and painted into 24- and 32-bit pictures.
//
// TFontMulti holds what one draw needs (box, text, two faces, size, style,
// alignment, shadow) and lays the text out as font outlines. TFontText paints
// them in one colour; TFontPath paints them with brushes (fill, two edges, a
// shadow) and stores the laid-out outlines ("FO  " of the text glyphs, layout
// in platform/README.md); TFontOutline draws from such stored outlines on a
// machine that lacks the faces. TOutlineData is the outline of one character
// (the word art's stored glyphs).
//
// Texts are UTF-8. Face 0 serves every character; face 1, when named, is tried
// first, so Latin text takes face 1 and what face 1 lacks (Japanese) comes from
// face 0. A face name beginning with "@" is the vertical form of the face: its
// wide characters are turned upright for text turned by 270 degrees. Faces come
// from fontconfig; a missing face is replaced by the closest one it offers.
//
// Coordinates are pixels of the target picture counted from the top; angles are
// tenths of a degree, counter-clockwise on the screen. Colours are 0xAABBGGRR
// (opacity in the top byte, 0 meaning opaque where a colour arrives without one).
#pragma once

#include "duzo_brush.h"
#include "duzo_image.h"
#include "duzo_system.h"
#include "wintypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One element of an outline: a move, a line, or a cubic curve given as three
// elements (type 2 holds the first control point, the two type-3 elements the
// second control point and the end).
struct TOutlineElement {
    int32_t type;
    float x;
    float y;
};

class TFontMulti {
public:
    // Alignment flags: horizontal 1 centre, 2 left, 4 right; vertical 0x20 centre,
    // 0x40 bottom, else top.
    static constexpr int kAlignCenter = 1;
    static constexpr int kAlignLeft = 2;
    static constexpr int kAlignRight = 4;
    static constexpr int kAlignMiddle = 0x20;
    static constexpr int kAlignBottom = 0x40;

    TFontMulti();
    virtual ~TFontMulti();
    TFontMulti(const TFontMulti&) = delete;
    TFontMulti& operator=(const TFontMulti&) = delete;

    // The box: centre, size and angle.
    void SetBorder(int cx, int cy, int width, int height, int angle);
    void SetString(const char* text);
    // Face 0 or 1; null or "" clears it.
    void SetFontFace(int index, const char* face);
    void SetFontColor(DWORD color);
    void SetStyle(BOOL bold, BOOL italic);
    void SetAlign(int flags);
    // 0 or less: the face's own line spacing.
    void SetFontLineHeight(int pixels);
    // The em height in pixels.
    void SetFontSize(int pixels);
    int GetFontSize() const { return m_size; }
    // A shadow offset by x and y thousandths of the font size.
    void SetShadowRatio(BOOL on, int x, int y, DWORD color);
    void SetShadowRatio(BOOL on, int x, int y, const TBrush* brush);

    // The largest size whose laid-out text fits the box; FALSE (size unchanged)
    // without text or with an empty box.
    BOOL AutoSize();
    // The extent the text needs, relative to the box's top-left corner before turning.
    BOOL CalcBorder(int* left, int* top, int* width, int* height);
    virtual int GetTextLineCount() const;
    // Paints into the picture, only inside `clip` when given.
    virtual BOOL Draw(TImage* image, const RECT* clip);

    // True when fontconfig has the face itself (not a replacement).
    static BOOL FaceExists(const char* face);

protected:
    struct Layer {
        bool on { false };
        int width { 0 };
        int type { 0 };
        std::unique_ptr<TBrush> brush;
    };

    // The laid-out text, relative to the box centre, not turned.
    virtual std::vector<TOutlineElement> BuildOutline() const;
    // Paints the outline's layers; the kinds choose the paint.
    virtual void PaintLayers(TImage* image, const RECT& clip, const std::vector<TOutlineElement>& outline);
    void PaintShape(TImage* image, const RECT& clip, const std::vector<TOutlineElement>& outline, int offsetX,
        int offsetY, int strokeWidth, bool fill, const TBrush* brush, DWORD color) const;

    int m_cx { 0 }, m_cy { 0 }, m_width { 0 }, m_height { 0 }, m_angle { 0 };
    std::string m_text;
    std::string m_faces[2];
    DWORD m_color { 0xFF000000 };
    bool m_bold { false };
    bool m_italic { false };
    int m_align { 0 };
    int m_lineHeight { 0 };
    int m_size { 12 };
    Layer m_shadow;
    DWORD m_shadowColor { 0xFF808080 };
};

// Plain text in the font colour with a shadow in its colour.
class TFontText : public TFontMulti {
};

// Text painted with brushes: shadow, second edge, first edge, fill.
class TFontPath : public TFontMulti {
public:
    // Edge widths in thousandths of the font size (each side of the outline).
    void SetEdgeRatio1(int width, int type, const TBrush* brush);
    void SetEdgeRatio2(int width, int type, const TBrush* brush);
    // The fill; without a brush the font colour fills.
    void SetGradation(int kind, const TBrush* brush);

    // Writes the laid-out outlines; FALSE when the stream fails or there is no text.
    virtual BOOL Store(TStream* stream) const;
    // Reads stored outlines; FALSE for bytes that are not such data.
    BOOL Load(TStream* stream);

protected:
    void PaintLayers(TImage* image, const RECT& clip, const std::vector<TOutlineElement>& outline) override;
    std::vector<TOutlineElement> BuildOutline() const override;

    Layer m_edge1, m_edge2, m_fill;
    // Loaded outlines and the box and line count they were laid out for.
    std::vector<TOutlineElement> m_loaded;
    int m_loadedWidth { 0 }, m_loadedHeight { 0 }, m_loadedLines { 0 };
    bool m_useLoaded { false };
};

// A font path drawn from stored outlines: the text and faces set later are
// ignored, the box scales the outlines.
class TFontOutline : public TFontPath {
public:
    TFontOutline() { m_useLoaded = true; }
    int GetTextLineCount() const override { return m_loadedLines; }
};

// The outline of one character at a base size, for text that is laid out
// character by character. The library's own name for it begins with an
// underscore and a capital, which C++ keeps for the compiler: the class drops
// the underscore.
class TOutlineData {
public:
    // The character (UTF-8, `length` bytes) of the face at `size` pixels; the
    // advance comes back in `advance` when given.
    BOOL CreatePath(const char* face, BOOL bold, BOOL italic, const char* text, int length, int size,
        SIZE* advance = nullptr);
    // Appends the stored form; answers the bytes written (0 on failure).
    LONGLONG Store(TStream* stream) const;
    // Reads the stored form; answers the bytes read, 0 for damaged bytes.
    LONGLONG Load(TStream* stream);
    int GetBaseFontSize() const { return m_baseSize; }
    // Where the next Fill puts the character: size in pixels, the cell's
    // top-left corner, the angle.
    void SetDrawInfo(int size, int x, int y, int angle);
    // Fills the character in the colour (its low 24 bits), only inside `clip`.
    BOOL Fill(TImage* image, const RECT* clip, DWORD color) const;
    BOOL IsEmpty() const { return m_elements.empty(); }

    // Cell height and cell height plus leading of a face at a size in pixels.
    static BOOL GetFaceMetrics(const char* face, BOOL bold, BOOL italic, int size, int* cellHeight, int* lineHeight);
    // The advance of one character (UTF-8).
    static BOOL MeasureChar(const char* face, BOOL bold, BOOL italic, int size, const char* text, int length,
        SIZE* advance);

private:
    std::vector<TOutlineElement> m_elements;
    int m_baseSize { 0 };
    int m_drawSize { 0 }, m_drawX { 0 }, m_drawY { 0 }, m_drawAngle { 0 };
};

// Blends the brush into a 24- or 32-bit picture through an 8-bit coverage over
// `area` (row y of the coverage at coverage + (y - area.top) * stride): each
// pixel takes coverage / 255 of the brush's paint times its opacity; a
// gradation spreads over `paintBox`. In a 32-bit picture the fourth byte (a
// transparency) falls by the same share.
BOOL FillCoverage(const TBrush& brush, TImage* image, const RECT& area, const BYTE* coverage, int stride,
    const RECT& paintBox);
