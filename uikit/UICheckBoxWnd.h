// A self-painted check box window: a seven-frame image strip, or a drawn
// 13 x 13 box with a grey tick, beside an optional text. It posts
// WM_COMMAND (0, its window handle) to its parent after every toggle.
#pragma once

#include "afxwin.h"
#include "uikit/UIImageStrip.h"

#include <string>

class UICheckBoxWnd : public CWnd {
public:
    // Display states; the image strip holds one frame per state, from the top.
    enum State {
        kUnchecked = 0,
        kUncheckedHot = 1,
        kCheckedPressed = 2,
        kChecked = 3,
        kCheckedHot = 4,
        kUncheckedPressed = 5,
        kDisabled = 6,
        kStateCount = 7,
    };
    static constexpr UINT_PTR kHoverTimer = 1204;

    UICheckBoxWnd() = default;
    ~UICheckBoxWnd() override;

    BOOL Create(const RECT* rect, CWnd* parent, UINT id);
    void SetText(HFONT font, const char* text, const RECT* textRect);
    BOOL LoadImage(const char* path);
    void SetCheck(BOOL checked);
    BOOL GetCheck() const { return m_checked; }
    void Enable(BOOL enable);
    BOOL IsEnabled() const { return m_enabled; }
    void SetTextColors(COLORREF color);
    void SetTextColor(COLORREF color, int state);
    void SetBackgroundColor(COLORREF color) { m_background = color; }
    int GetDisplayState() const { return m_displayState; }
    const RECT& GetTextRect() const { return m_textRect; }

    // Called when the pointer starts or stops resting over the box.
    virtual void OnHoverEnded() { }
    virtual void OnHoverStarted() { }

protected:
    void Paint(CDC& dc);
    void DrawBox(CDC& dc, int state);
    int HotState() const { return m_checked ? kCheckedHot : kUncheckedHot; }
    int PressedState() const { return m_checked ? kCheckedPressed : kUncheckedPressed; }

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

    BOOL m_checked { FALSE };
    BOOL m_enabled { TRUE };
    int m_displayState { kUnchecked };
    int m_prePressState { kUnchecked };
    int m_restingState { kUnchecked };
    int m_hoverInterval { 50 };
    UINT_PTR m_hoverTimer { 0 };
    // Seven frames, one per display state from the top.
    UIImageStrip m_strip;
    HFONT m_font { nullptr };
    std::string m_text;
    UINT m_textFormat { DT_VCENTER | DT_SINGLELINE };
    CRect m_createRect;
    CRect m_textRect;
    COLORREF m_background { RGB(192, 192, 192) };
    COLORREF m_textColors[kStateCount] {};
    CWnd* m_parent { nullptr };
};
