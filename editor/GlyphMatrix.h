// A composite whose children also sit in a grid of rows and columns ("gMTX"),
// drawn over per-cell backgrounds ("cBC ") and cell-edge lines ("cLC " with
// the widths "cLWT", "cLWR", "cLWB", "cLWL" in page units). The calendar glyph
// is a matrix.
#pragma once

#include "editor/GlyphComposite.h"

#include <memory>
#include <vector>

namespace lum::editor {

namespace tag {
inline constexpr int32_t Matrix = GlyphTag("gMTX");
inline constexpr int32_t CellBackground = GlyphTag("cBC ");
inline constexpr int32_t CellLineColor = GlyphTag("cLC ");
inline constexpr int32_t CellLineTop = GlyphTag("cLWT");
inline constexpr int32_t CellLineRight = GlyphTag("cLWR");
inline constexpr int32_t CellLineBottom = GlyphTag("cLWB");
inline constexpr int32_t CellLineLeft = GlyphTag("cLWL");
} // namespace tag

class GlyphMatrix : public GlyphComposite {
public:
    int32_t GetType() const override { return tag::Matrix; }
    void Draw(CanvasMapper* canvas) override;
    void Accept(GlyphVisitor* visitor, int32_t argument) override;
    // An empty matrix with the same properties.
    std::unique_ptr<Glyph> Clone() const override;
    void Recalc(bool force) override;

    // Unlinks every child (kept alive by the matrix, since recorded changes of
    // edit commands may still name them) and makes rows x columns empty cells.
    void SetSize(int32_t rows, int32_t columns);
    void AddRows(int32_t count);
    void AddColumns(int32_t count);
    // Stores the glyph in the cell and appends it to the children; answers the
    // glyph the cell held (still a child). Null and nothing done out of range.
    Glyph* SetCell(int32_t row, int32_t column, Glyph* glyph);
    Glyph* GetCell(int32_t row, int32_t column) const;
    int32_t GetRowCount() const { return static_cast<int32_t>(m_rowValues.size()); }
    int32_t GetColumnCount() const { return static_cast<int32_t>(m_columnValues.size()); }

private:
    bool InRange(int32_t row, int32_t column) const
    {
        return row >= 0 && column >= 0 && row < GetRowCount() && column < GetColumnCount();
    }
    void DrawCellDecoration(CanvasMapper* canvas, HDC dc, Glyph* cell);

    std::vector<std::vector<Glyph*>> m_grid;
    std::vector<int32_t> m_columnValues;
    std::vector<int32_t> m_rowValues;
    std::vector<std::unique_ptr<Glyph>> m_unlinked;
};

} // namespace lum::editor
