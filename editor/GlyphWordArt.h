// The word-art glyph ("GWRD"): text laid out character by character in one or
// more columns of its turned box, with the line-breaking rules of Japanese
// punctuation and justified lines. Characters come from live faces or, on a
// machine that lacks the glyph's faces, from the outlines stored in "FO  ".
#pragma once

#include "editor/GlyphText.h"

#include <memory>
#include <string>
#include <vector>

class TImage;
class TStream;

namespace lum::editor {

class WordArtGlyph;

// The characters of one text at one size: per character its advance at 2048
// units and its outline, and the face's text and line heights at 2048.
class WordArtGlyphSet {
public:
    static constexpr int kBitmap = 1;
    static constexpr int kOutline = 2;

    explicit WordArtGlyphSet(int kind) : m_kind(kind) { }
    int GetKind() const { return m_kind; }
    // Outline sets: reads the stored glyphs; answers the bytes read.
    int64_t Load(TStream* stream);
    void SetText(const std::u16string& text);
    // Live sets make a glyph per character of the face; false when the face fails.
    bool SetFont(const std::string& face, bool bold, bool italic, int32_t sizePage, int32_t sizePixels);
    // The glyphs keep their outlines, not the face: there is no font to let go.
    void ReleaseFont() { }
    int64_t Store(TStream* stream) const;

    // Advances of glyphs first..end-1 along the line (summed) and across (largest).
    bool MeasureRange(size_t first, size_t end, int32_t* along, int32_t* across, bool pageUnits) const;
    void DrawRange(TImage* image, const RECT* clip, size_t first, size_t end, double x, double y, int32_t angle,
        uint32_t color) const;
    int32_t TextHeight() const { return int32_t(int64_t(m_textHeight) * m_sizePage / 2048); }
    int32_t LineHeight() const { return int32_t(int64_t(m_lineHeight) * m_sizePage / 2048); }
    size_t GetCount() const { return m_glyphs.size(); }

private:
    int m_kind;
    std::u16string m_text;
    std::vector<std::shared_ptr<WordArtGlyph>> m_glyphs;
    int32_t m_textHeight { 0 };
    int32_t m_lineHeight { 0 };
    int32_t m_sizePage { 0 };
    int32_t m_sizePixels { 0 };
};

// One laid-out run of characters: [first, end) of the text starting at x
// (page units from the box's left edge) on line `row` of column `column`.
struct WordArtRun {
    size_t first;
    size_t end;
    int32_t x;
    int32_t row;
    int32_t column;
};

struct WordArtLayout {
    std::vector<WordArtRun> runs;
    // The text did not fit: the last column is full.
    bool overflow { false };
    int32_t lastColumn { 0 };
    int32_t lastRow { 0 };
};

// Lays the text out: `width(first, end)` answers the summed advance in page
// units; columns of width cw spaced by gap, lines lineHeight apart within
// boxHeight.
template <typename Measure>
WordArtLayout LayOutWordArt(const std::u16string& text, Measure width, int32_t columns, int32_t cw, int32_t gap,
    int32_t lineHeight, int32_t boxHeight);

class GlyphWordArt : public GlyphTextBase {
public:
    GlyphWordArt();
    ~GlyphWordArt() override;
    int32_t GetType() const override;
    void Draw(CanvasMapper* canvas) override;
    void Accept(GlyphVisitor* visitor, int32_t argument) override;
    std::unique_ptr<Glyph> Clone() const override;
    void Recalc(bool force) override;
    bool RebuildFromOutline() override;
    bool MakeOutlineData() override;

    // The face used after the last recalculation (the wanted one or a fallback).
    const std::string& GetFace() const { return m_face; }
    const WordArtGlyphSet* GetGlyphSet() const { return m_set.get(); }
    // The layout of the shown text at the current properties, in page units.
    WordArtLayout Layout(const std::u16string& text);

private:
    std::unique_ptr<WordArtGlyphSet> m_set;
    std::string m_face;
    std::string m_wanted;
};

std::u16string WordArtUtf16(const char* text);

// --- layout, a template so that tests can measure with their own widths

bool IsWordArtClosing(char16_t c);
bool IsWordArtOpening(char16_t c);

template <typename Measure>
WordArtLayout LayOutWordArt(const std::u16string& text, Measure width, int32_t columns, int32_t cw, int32_t gap,
    int32_t lineHeight, int32_t boxHeight)
{
    struct Unit {
        size_t first, end;
        int32_t w;
        bool space;
    };
    auto isBreak = [](char16_t c) { return c == u'\r' || c == u'\n'; };
    auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; };
    auto isWordChar = [&](char16_t c) { return c < 0x80 && !isSpace(c) && !isBreak(c); };
    WordArtLayout layout;
    const size_t n = text.size();
    size_t pos = 0;
    int32_t column = 0, row = 0;
    bool paragraphStart = true, split = false;
    columns = columns < 2 ? 1 : columns;
    while (pos < n) {
        std::vector<Unit> units;
        int32_t lineWidth = 0;
        size_t p = pos;
        bool broken = false;
        while (p < n && !isBreak(text[p])) {
            size_t q = p + 1;
            if (!split && isWordChar(text[p]))
                while (q < n && isWordChar(text[q]))
                    ++q;
            const int32_t w = width(p, q);
            if (lineWidth + w >= cw) {
                broken = true;
                break;
            }
            units.push_back({ p, q, w, isSpace(text[p]) });
            lineWidth += w;
            p = q;
        }
        size_t chars = units.empty() ? 0 : units.back().end - units.front().first;
        if (broken && chars > 1) {
            if (IsWordArtClosing(text[p])) {
                units.push_back({ p, p + 1, width(p, p + 1), false });
                lineWidth += units.back().w;
                p += 1;
            } else if (units.size() > 1 && units.back().end - units.back().first == 1
                && IsWordArtOpening(text[units.back().first])) {
                lineWidth -= units.back().w;
                p = units.back().first;
                units.pop_back();
            }
        }
        const size_t consumedEnd = p;
        // Trimming keeps each unit's place in the collected line for the shifts.
        size_t firstKept = 0, endKept = units.size();
        if (!paragraphStart)
            while (firstKept < endKept && units[firstKept].space)
                lineWidth -= units[firstKept++].w;
        if (broken)
            while (endKept > firstKept && units[endKept - 1].space)
                lineWidth -= units[--endKept].w;
        int64_t e = 0;
        const int64_t m = int64_t(endKept - firstKept);
        if (broken && m > 0) {
            e = cw - lineWidth;
            if (e / m > 100)
                e = 100 * m;
        }
        int32_t x = 0;
        for (size_t j = firstKept; j < endKept; ++j) {
            const int32_t shift = m > 0 ? int32_t(int64_t(j) * e / m) : 0;
            layout.runs.push_back({ units[j].first, units[j].end, x + shift, row, column });
            x += units[j].w;
        }
        layout.lastColumn = column, layout.lastRow = row;
        pos = consumedEnd;
        const bool atBreak = pos < n && isBreak(text[pos]);
        if (atBreak) {
            if (text[pos] == u'\r')
                ++pos;
            if (pos < n && text[pos] == u'\n')
                ++pos;
        }
        paragraphStart = atBreak;
        if (units.empty() && !atBreak) {
            if (split || pos >= n)
                break;
            split = true;
            continue;
        }
        split = false;
        if (pos >= n)
            break;
        ++row;
        if (int64_t(row + 1) * lineHeight > boxHeight) {
            ++column, row = 0;
            if (column >= columns) {
                layout.overflow = true;
                break;
            }
        }
    }
    return layout;
}

} // namespace lum::editor
