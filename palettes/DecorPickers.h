// The five decoration pickers: calendar styles, pens, postmark kinds, shapes
// and text styles, each cell showing a preview drawn by the edit data store.
//
// The previews build real glyphs, register brushes and materials, and so
// belong to the user-interface thread (the brush table and the material
// stock have no lock): each item draws its picture on that thread when it is
// given its object or a new colour, and the render worker only hands the
// ready picture to the cell.
#pragma once

#include "palettes/PickerGrids.h"
#include "palettes/TextSettings.h"

#include "editor/GlyphFactory.h"
#include "editor/ToolSettings.h"

#include <memory>
#include <string>

class TImage;

class CalendarTemplatePicker : public DecorPickerWnd {
public:
    void AddStyle(const lum::editor::CalendarStyle& style);
    // The selected cell's copy of its style (faces owned by it), null when none.
    const lum::editor::CalendarStyle* GetSelectedStyle() const;
};

class PenTypePicker : public DecorPickerWnd {
public:
    // The picker's preview colour becomes the pen's colour.
    void AddPen(const lum::editor::PenStyle& pen);
    const lum::editor::PenStyle* GetSelectedPen() const;
    // Selects every cell of the pen's kind (the last becomes current) without
    // telling the owner; FALSE for no pen or an empty picker.
    BOOL SelectKind(const lum::editor::PenStyle* pen);
    // Redraws every preview in the colour; nothing when it is the current one.
    void SetPreviewColor(uint32_t color);
    uint32_t GetPreviewColor() const { return m_previewColor; }

private:
    uint32_t m_previewColor { 0 };
};

class PostmarkPicker : public DecorPickerWnd {
public:
    PostmarkPicker();
    // One cell per postmark kind of the postmark library, in the colour.
    void Fill(uint32_t color);
    // Recolours every postmark; nothing when the colour is unchanged.
    void SetColor(uint32_t color);
    uint32_t GetColor() const { return m_color; }
    // The selected cell's kind, -1 when none.
    int GetSelectedKind() const;
    // The cells of the kind (-1: the first cell), without telling the owner.
    BOOL SelectKind(int kind);
    // The selected cell's line count and colour (0 without a selection).
    int GetSelectedLineCount() const;
    uint32_t GetSelectedColor() const;
    // The name of the cell at a client point, empty over no cell.
    std::string NameAt(POINT client) const;
    void GetToolTipText(NMHDR* notification, LRESULT* result) override;

private:
    uint32_t m_color { 0 };
    std::string m_tip;
};

class ShapePicker : public DecorPickerWnd {
public:
    void AddShape(const lum::editor::ShapeStyle& shape);
    const lum::editor::ShapeStyle* GetSelectedShape() const;
};

class TextStylePicker : public DecorPickerWnd {
public:
    void AddStyle(const lum::palettes::TextSettings& style, int category);
    const lum::palettes::TextSettings* GetSelectedStyle() const;
};
