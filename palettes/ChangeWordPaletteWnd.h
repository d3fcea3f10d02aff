// The palette of one selected word-art glyph: its faces, size, bold and
// italic in the font tool (word mode) and its colour. Every change sends all
// six properties, as one undoable step.
#pragma once

#include "palettes/PaletteWnd.h"
#include "palettes/TextSettings.h"

#include <memory>

class ColorPickerWnd;
class TextFontToolWnd;

class ChangeWordPaletteWnd : public PaletteWnd {
public:
    ChangeWordPaletteWnd();
    ~ChangeWordPaletteWnd() override;
    BOOL UpdateFromSelection() override;
    void ApplyChanges();
    const lum::palettes::TextSettings& Record() const { return m_record; }
    TextFontToolWnd* FontTool() const { return m_font.get(); }
    ColorPickerWnd* Picker() const { return m_picker.get(); }

protected:
    void CreateControls() override;
    void DestroyControls() override;
    afx_msg LRESULT OnValueChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFontToolChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    lum::palettes::TextSettings m_record;
    std::unique_ptr<TextFontToolWnd> m_font;
    std::unique_ptr<ColorPickerWnd> m_picker;
};
