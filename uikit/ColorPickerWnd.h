// The colour control of the editor palettes: a colour palette and, optionally,
// a transparency slider in one child window, optionally framed with a caption.
// It keeps one value, a COLORREF in bits 0-23 with the opacity in bits 24-31,
// and posts WM_VALUE_CHANGED (wParam = the picker, lParam = the value) to its
// parent after each change the user makes.
#pragma once

#include "afxwin.h"

#include <memory>
#include <string>

class ColorPaletteWnd;
class TransparencySliderWnd;

class ColorPickerWnd : public CWnd {
public:
    ColorPickerWnd();
    ~ColorPickerWnd() override;

    BOOL Create(const POINT* topLeft, CWnd* parent, BOOL withAlpha, BOOL compact);
    BOOL CreateLabeled(const POINT* topLeft, CWnd* parent, const CString& label, BOOL withAlpha, BOOL compact);
    // Shows the value without reporting it.
    void SetColor(DWORD value);
    DWORD GetValue() const { return m_value; }
    ColorPaletteWnd* GetPalette() const { return m_palette.get(); }
    TransparencySliderWnd* GetSlider() const { return m_slider.get(); }

protected:
    BOOL CreatePicker(const POINT* topLeft, CWnd* parent, BOOL withAlpha, BOOL compact);
    void Report();

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnValueChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAlphaChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<ColorPaletteWnd> m_palette;
    std::unique_ptr<TransparencySliderWnd> m_slider;
    BOOL m_withAlpha { FALSE };
    BOOL m_labeled { FALSE };
    std::string m_label;
    DWORD m_value { 0 };
    CWnd* m_parent { nullptr };
    BOOL m_compact { FALSE };
};
