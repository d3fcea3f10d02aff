/*
 * Keeps a rectangular grid of cell pointers beside the composite's child list and paints cell
 * backgrounds and edge lines beneath the children. SetCell feeds both structures, while drawing
 * and visiting go through the child list alone. The two value vectors define the row and column
 * counts, so the grid has to grow together with them.
 */
#include "editor/GlyphMatrix.h"

#include "editor/CanvasMapper.h"
#include "editor/GlyphVisitor.h"

#include "env/Rotation.h"

#include "duzo_image.h"
#include "gdi.h"
#include "kernel_system.h"

#include <algorithm>

namespace lum::editor {

void GlyphMatrix::SetSize(int32_t rows, int32_t columns)
{
    while (GetChildCount() > 0) {
        // The pointer is fetched before the unlinking, since afterwards the matrix has no other
        // way to reach the child. m_unlinked then owns it, and repeated calls keep adding to that
        // vector.
        Glyph* child = GetChild(0);
        RemoveChildAt(0);
        m_unlinked.emplace_back(child);
    }
    m_grid.clear();
    m_columnValues.clear();
    m_rowValues.clear();
    // For 2 x 3 this makes two rows of width 0, which AddColumns then widens to three empty cells
    // each.
    AddRows(rows);
    AddColumns(columns);
}

void GlyphMatrix::AddRows(int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        // A new row takes its width from m_columnValues. GetCell and SetCell index the grid after
        // checking the counts alone, so a shorter row would be read past its end.
        m_grid.emplace_back(m_columnValues.size(), nullptr);
        m_rowValues.push_back(0);
    }
}

void GlyphMatrix::AddColumns(int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        for (auto& row : m_grid)
            row.push_back(nullptr);
        m_columnValues.push_back(0);
    }
}

Glyph* GlyphMatrix::SetCell(int32_t row, int32_t column, Glyph* glyph)
{
    if (!InRange(row, column))
        return nullptr;
    Glyph* previous = m_grid[row][column];
    m_grid[row][column] = glyph;
    // A null glyph empties the cell without touching the children, so the previous glyph goes on
    // being drawn.
    if (glyph)
        AddChild(glyph);
    return previous;
}

Glyph* GlyphMatrix::GetCell(int32_t row, int32_t column) const
{
    return InRange(row, column) ? m_grid[row][column] : nullptr;
}

std::unique_ptr<Glyph> GlyphMatrix::Clone() const
{
    auto clone = std::make_unique<GlyphMatrix>();
    CopyInto(clone.get());
    return clone;
}

void GlyphMatrix::Recalc(bool force)
{
    if (!IsDirty() && !force)
        return;
    GlyphComposite::Recalc(force);
}

void GlyphMatrix::Accept(GlyphVisitor* visitor, int32_t argument)
{
    Recalc(false);
    // Visiting skips the value 1 alone, whereas Draw skips any non-zero value.
    if (GetInt(tag::Hidden) == 1)
        return;
    if (visitor)
        visitor->VisitMatrix(this, argument);
    GlyphComposite::Accept(visitor, argument);
}

void GlyphMatrix::DrawCellDecoration(CanvasMapper* canvas, HDC dc, Glyph* cell)
{
    const int32_t x = cell->GetInt(tag::PX), y = cell->GetInt(tag::PY);
    const int32_t w = cell->GetInt(tag::PW), h = cell->GetInt(tag::PH);
    // PX and PY are the centre. Adding the full width to the left edge keeps odd sizes exact: x
    // 100 and w 51 give 75 to 126.
    RECT frame { x - w / 2, y - h / 2, x - w / 2 + w, y - h / 2 + h };
    POINT corners[4];
    GetRotatedRectCorners(frame, cell->GetInt(tag::PA), corners);
    canvas->LogicalToView(corners, 4);
    if (cell->HasProperty(tag::CellBackground)) {
        // GDI gives the high byte of a COLORREF a special meaning, so just the three colour bytes
        // are passed on.
        COLORREF colour = static_cast<COLORREF>(cell->GetInt(tag::CellBackground)) & 0xFFFFFF;
        // Polygon also strokes its outline with the selected pen; one of the fill colour keeps a
        // foreign border from showing.
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Polygon(dc, corners, 4);
        // GDI objects must be deselected before they can be deleted.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
    }
    const COLORREF lineColour = static_cast<COLORREF>(cell->GetInt(tag::CellLineColor)) & 0xFFFFFF;
    // Entry i belongs to the edge from corner i to corner i + 1, so this order has to follow that
    // of GetRotatedRectCorners.
    const int32_t widths[4] = { cell->GetInt(tag::CellLineTop), cell->GetInt(tag::CellLineRight),
        cell->GetInt(tag::CellLineBottom), cell->GetInt(tag::CellLineLeft) };
    for (int edge = 0; edge < 4; ++edge) {
        if (widths[edge] <= 0)
            continue;
        // Scales page units to pixels: 30 of 3000 in a view of 800 gives 8. A width of 1 rounds to
        // 0 and is raised to 1, so thin lines stay visible.
        int pixels = std::max(1, MulDiv(widths[edge], canvas->GetViewWidth(), canvas->GetLogicalWidth()));
        HPEN pen = CreatePen(PS_SOLID, pixels, lineColour);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        const POINT& from = corners[edge];
        const POINT& to = corners[(edge + 1) % 4];
        MoveToEx(dc, from.x, from.y, nullptr);
        LineTo(dc, to.x, to.y);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
}

void GlyphMatrix::Draw(CanvasMapper* canvas)
{
    Recalc(false);
    if (GetInt(tag::Hidden) != 0)
        return;
    RECT dirty;
    TImage* working = canvas ? canvas->GetWorkingImage() : nullptr;
    if (working && canvas->GetDirtyRect(&dirty)) {
        POINT clip[2] = { { dirty.left, dirty.top }, { dirty.right, dirty.bottom } };
        canvas->LogicalToView(clip, 2);
        if (HDC dc = working->GetDC()) {
            // Drops a clip region left in the DC, which would otherwise narrow the new one.
            SelectClipRgn(dc, nullptr);
            IntersectClipRect(dc, clip[0].x, clip[0].y, clip[1].x, clip[1].y);
            for (size_t i = 0; i < GetChildCount(); ++i) {
                Glyph* cell = GetChild(i);
                if (cell->GetInt(tag::Hidden) == 0)
                    DrawCellDecoration(canvas, dc, cell);
            }
            SelectClipRgn(dc, nullptr);
            working->ReleaseDC();
        }
    }
    // The children follow after the decorations of all cells, so no background covers a
    // neighbour's content, and after the DC has been given back.
    GlyphComposite::Draw(canvas);
}

} // namespace lum::editor
