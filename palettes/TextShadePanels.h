// The outline and shadow tabs of the Change Text palette.
//
// TextOutlinePanelWnd switches the first outline on or off, chooses a thick
// (200) or thin (100) outline and its colour. TextShadowPanelWnd holds the
// shadow switch (a check box and the offset pad) and the shadow colour.
// UIToolShadowWnd, the offset pad, shows a sample letter with its shadow and
// moves the shadow in steps of 15 with eight direction buttons that repeat
// while held; a step that would leave the limits is not taken.
#pragma once

#include "palettes/TextSettings.h"
#include "palettes/TextTabWnd.h"

#include <memory>
#include <string>
#include <vector>

class ColorPickerWnd;
class UIBitmapButton;

class UIToolShadowWnd : public CWnd {
public:
    static constexpr int kStep = 15;
    UIToolShadowWnd();
    ~UIToolShadowWnd() override;
    BOOL CreatePad(const RECT& rect, CWnd* parent);
    void SetOffset(int x, int y);
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    void EnableButtons(BOOL enable);
    BOOL IsPadEnabled() const { return m_enabled; }
    void SetRange(int maxX, int minX, int maxY, int minY);
    void SetBackgroundColor(COLORREF color) { m_background = color; }
    // In table order: up-left, up, up-right, left, right, down-left, down, down-right.
    UIBitmapButton* Button(int index) const { return m_buttons[static_cast<size_t>(index)].get(); }
    // Renders the sample into the pad's bitmap.
    void MakeImage();
    const std::vector<BYTE>& Bitmap() const { return m_bitmap; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_enabled { TRUE };
    int m_x { 50 }, m_y { 50 };
    int m_minX { -300 }, m_maxX { 300 }, m_minY { -300 }, m_maxY { 300 };
    COLORREF m_background { RGB(240, 245, 230) };
    std::vector<BYTE> m_bitmap; // a BITMAPINFOHEADER, then 46 rows of 188 bytes
    std::vector<std::unique_ptr<UIBitmapButton>> m_buttons;
};

class TextShadowSwitchWnd : public SubPanelWnd {
public:
    TextShadowSwitchWnd();
    ~TextShadowSwitchWnd() override;
    BOOL CreateSwitch(POINT origin, CWnd* owner);
    void Set(bool on, int x, int y);
    void Get(bool* on, int* x, int* y) const;
    UIToolShadowWnd& Pad() { return m_pad; }
    UIBitmapButton* CheckBox() const { return m_check.get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void CreateControls() override;
    void DestroyControls() override;
    void Paint(CDC* dc, const CRect& client) override;

private:
    std::string m_header;
    std::unique_ptr<UIBitmapButton> m_check;
    UIToolShadowWnd m_pad;
};

class TextOutlinePanelWnd : public TextTabWnd {
public:
    TextOutlinePanelWnd();
    ~TextOutlinePanelWnd() override;
    UIBitmapButton* CheckBox() const { return m_check.get(); }
    UIBitmapButton* ThickRadio() const { return m_thick.get(); }
    UIBitmapButton* ThinRadio() const { return m_thin.get(); }
    ColorPickerWnd* Picker() const { return m_picker.get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void CreateControls() override;
    void DestroyControls() override;
    void ShowRecord() override;
    void Shown() override;
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg LRESULT OnValueChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ChooseWidth(int index);
    void PlaceFavourite();

    int m_index { 0 };
    std::string m_header;
    std::unique_ptr<UIBitmapButton> m_check, m_thick, m_thin;
    std::unique_ptr<ColorPickerWnd> m_picker;
};

class TextShadowPanelWnd : public TextTabWnd {
public:
    TextShadowPanelWnd();
    ~TextShadowPanelWnd() override;
    TextShadowSwitchWnd& Switch() { return m_switch; }
    ColorPickerWnd* Picker() const { return m_picker.get(); }

protected:
    void CreateControls() override;
    void DestroyControls() override;
    void ShowRecord() override;
    void Shown() override;
    afx_msg LRESULT OnValueChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSwitchChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void PlaceFavourite(bool on);

    TextShadowSwitchWnd m_switch;
    std::unique_ptr<ColorPickerWnd> m_picker;
};
