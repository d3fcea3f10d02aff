// The colour tab of the Change Text palette: a solid colour with its
// opacity, a texture image, or a two-colour gradation of one of three kinds,
// chosen by three radio buttons; the sub-panel of one choice shows at a time.
// The sub-panels edit the fill fields of the bound record and tell the tab,
// which sets change flag 3 (solid), 16 (gradation) or 17 (texture) and tells
// the palette with WM_SUBPALETTE_CHANGED.
#pragma once

#include "palettes/TextSettings.h"
#include "palettes/TextTabWnd.h"

#include <memory>
#include <string>

class CScrollWnd;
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
    // Reports to `owner`; a child of `parent` when one is given (a view that
    // scrolls it), else of the owner.
    BOOL CreatePanel(CWnd* owner, const RECT& rect, CWnd* parent = nullptr);
    // Its whole picture: the view scrolls it when the panel is lower. As wide
    // as its colour pickers, which would otherwise lose their right edge (the
    // last column of swatches, the palette list's button), and no wider, so
    // that it still fits in the colour tab beside the view's scroll bar.
    static constexpr SIZE kSize { 245, 368 };
    // Where the frames of the start and end colours begin, where their
    // pickers begin below that, and the pickers' height.
    static constexpr int kPickerTops[2] { 66, 216 };
    static constexpr int kPickerOffset = 29;
    static constexpr int kPickerHeight = 111;
    void Set(int32_t kind, uint32_t start, uint32_t end);
    const lum::palettes::GradationState& State() const { return m_state; }
    UIBitmapButton* KindButton(int index) const { return m_kinds[index].get(); }
    ColorPickerWnd* StartPicker() const { return m_start.get(); }
    ColorPickerWnd* EndPicker() const { return m_end.get(); }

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
    std::string m_labels[2];
};

// A sub-panel of the colour tab: it edits the fill of the bound record and
// tells the tab (WM_COLOR_PANEL_CHANGED, wParam its window) after each change.
class TextColorSubPanel : public SubPanelWnd {
public:
    // A child of the tab, 150 x 300 until the tab places it.
    BOOL CreatePanel(CWnd* owner, const char* title);
    // Binds the record and shows it.
    void SetData(lum::palettes::TextSettings* record);

protected:
    virtual void ShowRecord() { }
    void TellTab() const;

    lum::palettes::TextSettings* m_record { nullptr };
};

// A solid fill with transparency.
class TextColorSolidWnd : public TextColorSubPanel {
public:
    TextColorSolidWnd();
    ~TextColorSolidWnd() override;
    ColorPickerWnd* Picker() const { return m_picker.get(); }

protected:
    void CreateControls() override;
    void DestroyControls() override;
    void ShowRecord() override;
    afx_msg LRESULT OnValueChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<ColorPickerWnd> m_picker;
};

// A texture image of the texture folder.
class TextColorTextureWnd : public TextColorSubPanel {
public:
    TextColorTextureWnd();
    ~TextColorTextureWnd() override;
    TexturePickerWnd* Picker() const { return m_picker.get(); }

protected:
    void CreateControls() override;
    void DestroyControls() override;
    void PlaceControls(int cx, int cy) override;
    void ShowRecord() override;
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg LRESULT OnItemPicked(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<TexturePickerWnd> m_picker;
    std::string m_caption;
};

// A two-colour gradation of one of three kinds.
class TextColorGradeWnd : public TextColorSubPanel {
public:
    TextColorGradeWnd();
    ~TextColorGradeWnd() override;
    TextGradationWnd* Gradation() const { return m_gradation.get(); }
    // The view that scrolls the gradation panel when the tab is too low for it.
    CScrollWnd* GradationView() const;

protected:
    void CreateControls() override;
    void DestroyControls() override;
    void PlaceControls(int cx, int cy) override;
    void ShowRecord() override;
    afx_msg LRESULT OnGradationChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    class ScrollView;
    std::unique_ptr<ScrollView> m_view;
    std::unique_ptr<TextGradationWnd> m_gradation;
};

class TextColorPanelWnd : public TextTabWnd {
public:
    enum Radio { kSolid, kTexture, kGradation };
    // The solid sub-panel's height in the tab.
    static constexpr int kSolidHeight = 180;

    TextColorPanelWnd();
    ~TextColorPanelWnd() override;
    int GetRadio() const { return m_radio; }
    UIBitmapButton* RadioButton(Radio radio) const { return m_radios[radio].get(); }
    TextColorSolidWnd* SolidPanel() const { return m_solid.get(); }
    TextColorTextureWnd* TexturePanel() const { return m_texture.get(); }
    TextColorGradeWnd* GradePanel() const { return m_grade.get(); }
    ColorPickerWnd* SolidPicker() const { return m_solid ? m_solid->Picker() : nullptr; }
    TexturePickerWnd* TexturePicker() const { return m_texture ? m_texture->Picker() : nullptr; }
    TextGradationWnd* Gradation() const { return m_grade ? m_grade->Gradation() : nullptr; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void CreateControls() override;
    void DestroyControls() override;
    void PlaceControls(int cx, int cy) override;
    void ShowRecord() override;
    afx_msg LRESULT OnColorPanelChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SelectRadio(Radio radio);
    void ShowSubPanel();
    void Layout();

    Radio m_radio { kSolid };
    std::unique_ptr<UIBitmapButton> m_radios[3];
    std::unique_ptr<TextColorSolidWnd> m_solid;
    std::unique_ptr<TextColorTextureWnd> m_texture;
    std::unique_ptr<TextColorGradeWnd> m_grade;
};
