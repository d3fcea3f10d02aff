// Text glyphs: a string drawn inside the glyph's turned box by the imaging
// library's text engine. `GlyphText` ("GTXT") is plain text in one colour with
// a shadow; `GlyphTextEx` ("GETX") is text painted with brushes (a fill, two
// edges, a shadow) that can carry its drawing as outline data ("FO  ") for a
// machine that lacks its faces; `GlyphTrackText` ("GTRK") draws one line of a
// track list: a number, a title and a suffix in parentheses.
//
// The glyphs keep no text state between draws: every draw sets the engine up
// again from the properties (SetupFont). Sizes are page units in the
// properties and pixels of the canvas in the engine.
#pragma once

#include "editor/Glyph.h"

#include <memory>

class TFontMulti;
class TFontPath;
class TFontText;
class TStreamMemory;

namespace lum::editor {

class GlyphTextBase : public Glyph {
public:
    // Replaces the drawing by stored outline data when a face is missing; true
    // when outline data was met.
    virtual bool RebuildFromOutline() = 0;
    // Stores the drawn text as outline data in "FO  "; true when stored.
    virtual bool MakeOutlineData() = 0;
    // Loads every property into the text object(s) for the canvas.
    virtual void SetupFont(CanvasMapper* canvas) { }

    // True when the face itself is installed (not a replacement); false for null.
    static bool FaceExists(const char* face);

    // The bounds grown by the outlines and the shadow drawn around the letters.
    bool GetPaintBounds(RECT* bounds) override;

    // Dynamic text: "$$" is "$", "$" and four characters the value of that
    // property (own or referenced); with `widths`, "##" is "#" and "#0d" sets a
    // zero-padded width for the next reference. The output never exceeds
    // size - 1 bytes and is always terminated.
    static void ExpandDynamic(const Glyph* glyph, const char* text, char* out, size_t size, bool widths);

protected:
    // The box in canvas pixels (centre, width, height).
    static void BoxInPixels(const Glyph* glyph, const CanvasMapper* canvas, int* cx, int* cy, int* w, int* h);
    static int HeightToPixels(const CanvasMapper* canvas, int32_t value);
    static int32_t HeightFromPixels(const CanvasMapper* canvas, int value);
    // The text shown: "PTXT", else "PNTX", else "".
    const char* ShownText() const;
    // False when the glyph shows nothing on this canvas (hidden, or an empty
    // text on the print canvas or while printed).
    bool ShowsOn(const CanvasMapper* canvas) const;
    // Draws the object into the canvas's working image, clipped to the dirty rectangle.
    static void DrawClipped(CanvasMapper* canvas, TFontMulti* font);
    // The box, the text (dynamic fields expanded, `widths` as ExpandDynamic),
    // the faces, the style and the alignment, as the text kinds share them.
    void SetupText(CanvasMapper* canvas, TFontMulti* font, bool widths) const;
    // Auto size or the stored size, as the text kinds share it.
    void ApplySize(CanvasMapper* canvas, TFontMulti* font);
    // The stored outline data ("FO  ") to load. Null when there is none, when
    // every face it names is installed (the data is then dropped: the faces
    // draw the text), or when it is the data loaded last. The data stays on
    // the glyph while the text is drawn from it, so that a copy or a save
    // carries it: without it the copy has nothing to draw the text with.
    std::unique_ptr<TStreamMemory> TakeOutlineData();
    // Drops outline data that did not load: the text is drawn live.
    void DropBrokenOutline();
    // Writes the diagnostic line of outline data that did not load.
    void ReportBrokenOutline() const;
    // The shadow, edges and fill brushes of the font-path kinds.
    void ApplyBrushes(TFontPath* font, bool withFill) const;

private:
    // Size and hash of the outline data loaded last; 0 when none.
    uint64_t m_loadedOutline { 0 };
};

class GlyphText : public GlyphTextBase {
public:
    GlyphText();
    ~GlyphText() override;
    int32_t GetType() const override;
    void Draw(CanvasMapper* canvas) override;
    void Accept(GlyphVisitor* visitor, int32_t argument) override;
    std::unique_ptr<Glyph> Clone() const override;
    void Recalc(bool force) override;
    // A plain text never uses outline data: both do nothing.
    bool RebuildFromOutline() override { return false; }
    bool MakeOutlineData() override { return false; }
    void SetupFont(CanvasMapper* canvas) override;
    void ExpandDynamicText(const char* text, char* out, size_t size) const;

private:
    std::unique_ptr<TFontText> m_font;
};

class GlyphTextEx : public GlyphTextBase {
public:
    GlyphTextEx();
    ~GlyphTextEx() override;
    int32_t GetType() const override;
    void Draw(CanvasMapper* canvas) override;
    void Accept(GlyphVisitor* visitor, int32_t argument) override;
    std::unique_ptr<Glyph> Clone() const override;
    void Recalc(bool force) override;
    bool RebuildFromOutline() override;
    bool MakeOutlineData() override;
    void SetupFont(CanvasMapper* canvas) override;
    void ExpandDynamicText(const char* text, char* out, size_t size) const;

    // Null when the object could not be made (the glyph is then inert).
    TFontPath* GetFontObject() const { return m_font.get(); }
    // True while the text is drawn from stored outlines.
    bool DrawsFromOutline() const { return m_fromOutline; }

protected:
    // The title's set-up (all of the plain decorated text).
    void SetupTitle(CanvasMapper* canvas);
    // Shared by the kinds: rebuilds from "FO  "; `report` writes the diagnostic line.
    bool RebuildFromOutlineData(bool report);

    std::unique_ptr<TFontPath> m_font;
    bool m_fromOutline { false };
};

class GlyphTrackText : public GlyphTextEx {
public:
    GlyphTrackText();
    ~GlyphTrackText() override;
    int32_t GetType() const override;
    void Draw(CanvasMapper* canvas) override;
    std::unique_ptr<Glyph> Clone() const override;
    void Recalc(bool force) override;
    void SetupFont(CanvasMapper* canvas) override;

    TFontPath* GetNumberObject() const { return m_number.get(); }
    TFontPath* GetSuffixObject() const { return m_suffix.get(); }

private:
    std::unique_ptr<TFontPath> m_number;
    std::unique_ptr<TFontPath> m_suffix;
};

} // namespace lum::editor
