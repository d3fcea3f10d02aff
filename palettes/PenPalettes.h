// The pen palettes.
//
// NewPenPalette: while the pen tool is chosen: a category menu, the pens of
// the category and the pen-width slider; the choice goes to the tool
// settings. The favourites category shows the pens the user saved, shared
// with the suite's programs; while it is empty the drawing window selects.
//
// ChangePenPalette: the one selected pen stroke: a sub-panel that fits its
// kind (colours, a pattern list or a texture list) changes it as one
// undoable step; its pen can be added to the favourites.
#pragma once

#include "palettes/FavouritesPalette.h"

#include "editor/ToolSettings.h"

#include <memory>
#include <string>

class ColorPickerWnd;
class PenSizePanel;
class PenTypePicker;
class TexturePickerWnd;
class UIBitmapButton;

class NewPenPalette : public FavouritesPaletteWnd {
public:
    static constexpr int kCategoryCount = 10;
    NewPenPalette();
    ~NewPenPalette() override;
    void FillPicker() override;
    void ApplyPen();
    // The category of a menu command, -1 for none.
    static int CategoryOfCommand(UINT command);

    int GetWidth() const { return m_width; }
    PenTypePicker* Picker() const;
    PenSizePanel* SizePanel() const { return m_size.get(); }

protected:
    int CategoryOf(UINT command) const override { return CategoryOfCommand(command); }
    UINT CategoryName(int category) const override;
    bool HasFavourites() const override;
    std::unique_ptr<DecorPickerWnd> MakePicker() override;
    bool ForgetPickedFavourite() override;
    void ReloadFavourites() override;
    void StopToolWhileEmpty() override;
    void CreateItemControls() override;
    void ShowItemControls(bool shown) override;
    void ReadSavedChoice() override;
    void KeepChoice(const RegKey& key) override;
    void PaintPanel(CDC* dc, const CRect& client) override;
    void CreateControls() override;
    void DestroyControls() override;
    void PlaceControls(int cx, int cy) override;
    void Shown() override;
    afx_msg LRESULT OnItemPicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPenSizeChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<PenSizePanel> m_size;
    int m_width { 200 };
};

// A sub-panel of the Change Pen palette: it changes the palette's pen record
// in place and posts WM_SUBPALETTE_CHANGED after each change.
class PenSubPanel : public SubPanelWnd {
public:
    enum Kind { kColor, kTwoColor, kPattern, kTexture, kAlphaColor, kNone };
    PenSubPanel(Kind kind, lum::editor::PenStyle* pen);
    ~PenSubPanel() override;
    BOOL CreatePanel(CWnd* owner);
    Kind GetKind() const { return m_kind; }
    ColorPickerWnd* Picker(int index) const { return m_pickers[index].get(); }
    PenTypePicker* Patterns() const { return m_patterns.get(); }
    TexturePickerWnd* Textures() const { return m_textures.get(); }
    // The height the palette gives the panel; 0 when it fills the palette.
    static int HeightOf(Kind kind);
    static Kind KindOf(int32_t penKind);
    // The panel of the kind; none for kNone.
    static std::unique_ptr<PenSubPanel> Make(Kind kind, lum::editor::PenStyle* pen);

protected:
    void CreateControls() override;
    void DestroyControls() override;
    void PlaceControls(int cx, int cy) override;
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg LRESULT OnValueChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnItemPicked(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    Kind m_kind;
    lum::editor::PenStyle* m_pen;
    std::unique_ptr<ColorPickerWnd> m_pickers[2];
    std::unique_ptr<PenTypePicker> m_patterns;
    std::unique_ptr<TexturePickerWnd> m_textures;
    std::string m_caption;
};

// The sub-panel of each kind: the colour of plain, rainbow, airbrush, pastel
// and crayon pens (the picker hidden for the rainbow pen); the two colours of
// the paper pen; the colour and pattern of the pattern pens; the texture of
// the texture pens; the colour with transparency of the translucent pens.
class PenColorPanel : public PenSubPanel {
public:
    explicit PenColorPanel(lum::editor::PenStyle* pen) : PenSubPanel(kColor, pen) { }
};
class PenTwoColorPanel : public PenSubPanel {
public:
    explicit PenTwoColorPanel(lum::editor::PenStyle* pen) : PenSubPanel(kTwoColor, pen) { }
};
class PenPatternPanel : public PenSubPanel {
public:
    explicit PenPatternPanel(lum::editor::PenStyle* pen) : PenSubPanel(kPattern, pen) { }
};
class PenTexturePanel : public PenSubPanel {
public:
    explicit PenTexturePanel(lum::editor::PenStyle* pen) : PenSubPanel(kTexture, pen) { }
};
class PenAlphaColorPanel : public PenSubPanel {
public:
    explicit PenAlphaColorPanel(lum::editor::PenStyle* pen) : PenSubPanel(kAlphaColor, pen) { }
};

class ChangePenPalette : public PaletteWnd {
public:
    ChangePenPalette();
    ~ChangePenPalette() override;
    // Reads the first selected glyph into the palette; FALSE when it is not of
    // the palette's kind.
    BOOL InitFromSelection();
    BOOL UpdateFromSelection() override { return InitFromSelection(); }
    BOOL ReadPen();
    void ShowSubPanel();
    void ApplyPen();
    const lum::editor::PenStyle& Pen() const { return m_pen; }
    PenSubPanel* SubPanel() const { return m_panel.get(); }
    UIBitmapButton* FavouriteButton() const { return m_favourite.get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void CreateControls() override;
    void DestroyControls() override;
    void PlaceControls(int cx, int cy) override;
    afx_msg LRESULT OnSubpaletteChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Layout();
    void AddFavourite();

    std::unique_ptr<UIBitmapButton> m_favourite;
    std::unique_ptr<PenSubPanel> m_panel;
    PenSubPanel::Kind m_kind { PenSubPanel::kNone };
    lum::editor::PenStyle m_pen;
};
