// The colour tab of the Change Text palette: a solid colour with its
// opacity, a texture image, or a two-colour gradation of one of three kinds,
// chosen by three radio buttons; the controls of one choice show at a time
// (they are the tab's own children: the tab is their sub-panel). The tab
// edits the fill fields of the bound record, sets change flag 3 (solid),
// 16 (gradation) or 17 (texture) and tells the palette with
// WM_SUBPALETTE_CHANGED.
#pragma once

#include "palettes/TextSettings.h"
#include "palettes/TextTabWnd.h"

#include <memory>
#include <string>

class ColorPickerWnd;
class TexturePickerWnd;
class UIBitmapButton;

namespace lum::palettes {
// The state a gradation panel reports (lParam of WM_GRADATION_CHANGED).
struct GradationState {
    int32_t kind { 0 };
    uint32_t start { 0 };
    uint32_t end { 0 };
};
} // namespace lum::palettes

class TextGradationWnd : public SubPanelWnd {
public:
    TextGradationWnd();
    ~TextGradationWnd() override;
    BOOL CreatePanel(CWnd* owner, const RECT& rect);
    void Set(int32_t kind, uint32_t start, uint32_t end);
    const lum::palettes::GradationState& State() const { return m_state; }
    UIBitmapButton* KindButton(int index) const { return m_kinds[index].get(); }
    ColorPickerWnd* StartPicker() const { return m_start.get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void CreateControls() override;
    void DestroyControls() override;
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg LRESULT OnValueChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Report();

    lum::palettes::GradationState m_state;
    std::unique_ptr<UIBitmapButton> m_kinds[3];
    std::unique_ptr<ColorPickerWnd> m_start, m_end;
    std::string m_header;
};

class TextColorPanelWnd : public TextTabWnd {
public:
    enum Radio { kSolid, kTexture, kGradation };

    TextColorPanelWnd();
    ~TextColorPanelWnd() override;
    int GetRadio() const { return m_radio; }
    UIBitmapButton* RadioButton(Radio radio) const { return m_radios[radio].get(); }
    ColorPickerWnd* SolidPicker() const { return m_solidPicker.get(); }
    TexturePickerWnd* TexturePicker() const { return m_texturePicker.get(); }
    TextGradationWnd* Gradation() const { return m_gradation.get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void CreateControls() override;
    void DestroyControls() override;
    void PlaceControls(int cx, int cy) override;
    void ShowRecord() override;
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg LRESULT OnValueChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnItemPicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGradationChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SelectRadio(Radio radio);
    void ShowSubPanel();
    void Layout();

    Radio m_radio { kSolid };
    std::unique_ptr<UIBitmapButton> m_radios[3];
    std::unique_ptr<ColorPickerWnd> m_solidPicker;
    std::unique_ptr<TexturePickerWnd> m_texturePicker;
    std::unique_ptr<TextGradationWnd> m_gradation;
    std::string m_textureCaption;
};
