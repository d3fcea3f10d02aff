// The shape palettes.
//
// NewShapePalette: a picker of the stock shapes; the picked shape goes to the
// tool settings and the creation tool; its place is kept as "ShapeType".
//
// ChangeShapePalette: the one selected shape: whether it is filled and
// outlined (one of the two always is), its fill (a colour or a texture), its
// outline width and colour. Each change applies at once as one undoable step.
#pragma once

#include "palettes/PaletteWnd.h"

#include <memory>
#include <string>

class ColorPickerWnd;
class ShapePicker;
class TexturePickerWnd;
class UIBitmapButton;

class NewShapePalette : public PaletteWnd {
public:
    NewShapePalette();
    ~NewShapePalette() override;
    void ApplyToTool();
    ShapePicker* Picker() const { return m_picker.get(); }

protected:
    void CreateControls() override;
    void KeepSettings() override;
    void DestroyControls() override;
    void PlaceControls(int cx, int cy) override;
    void Shown() override;
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg LRESULT OnItemPicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShapeFavourites(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<ShapePicker> m_picker;
    std::string m_caption;
};

class ChangeShapePalette : public PaletteWnd {
public:
    ChangeShapePalette();
    ~ChangeShapePalette() override;
    BOOL UpdateFromSelection() override;
    BOOL ReadSelection();
    // False when the fill was to be a texture that does not open (the glyph
    // keeps its fill; the other properties are applied all the same).
    bool ApplyChanges();

    int GetFillMode() const { return m_fillMode; }
    int32_t GetDrawingKind() const { return m_drawingKind; }
    int32_t GetWidth() const { return m_width; }
    const std::string& GetTexturePath() const { return m_texturePath; }
    UIBitmapButton* FillBox() const { return m_fillBox.get(); }
    UIBitmapButton* OutlineBox() const { return m_outlineBox.get(); }
    UIBitmapButton* FillRadio(int index) const { return m_fillRadios[index].get(); }
    UIBitmapButton* WidthRadio(int index) const { return m_widthRadios[index].get(); }
    ColorPickerWnd* FillPicker() const { return m_fillPicker.get(); }
    ColorPickerWnd* OutlinePicker() const { return m_outlinePicker.get(); }
    TexturePickerWnd* TexturePicker() const { return m_texturePicker.get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void CreateControls() override;
    void DestroyControls() override;
    void PlaceControls(int cx, int cy) override;
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg LRESULT OnValueChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnItemPicked(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Refresh();
    void Layout();
    bool TextureArrangement() const;
    int OutlineTop() const;

    std::unique_ptr<UIBitmapButton> m_fillBox;
    std::unique_ptr<UIBitmapButton> m_fillRadios[2];
    std::unique_ptr<TexturePickerWnd> m_texturePicker;
    std::unique_ptr<ColorPickerWnd> m_fillPicker;
    std::unique_ptr<UIBitmapButton> m_outlineBox;
    std::unique_ptr<ColorPickerWnd> m_outlinePicker;
    std::unique_ptr<UIBitmapButton> m_widthRadios[2];
    std::string m_fillCaption, m_outlineCaption;
    int m_fillMode { -1 };
    int32_t m_kind { 0 };
    int32_t m_width { 0 };
    int32_t m_drawingKind { 0 };
    uint32_t m_outlineColor { 0 };
    uint32_t m_fillColor { 0 };
    std::string m_texturePath;
};
