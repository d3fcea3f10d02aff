// The opacity control of the colour picker: a track on which the user drags a
// thumb to a value from 0 to 255, with a label and a marker that follows the
// mouse. The parent gets WM_ALPHA_CHANGED (wParam = the slider, lParam = the
// value) when a drag ends and at each notch of the wheel over it.
#pragma once

#include "afxwin.h"
#include "duzo_image.h"

class TransparencySliderWnd : public CWnd {
public:
    static constexpr int kWidth = 244;
    static constexpr int kNarrowWidth = 232;
    static constexpr int kHeight = 33;
    static constexpr UINT_PTR kHoverTimer = 1;
    static constexpr int kWheelStep = 15; // of 255, a notch of the wheel

    TransparencySliderWnd();
    ~TransparencySliderWnd() override;

    // A visible child at `topLeft`; narrow makes it 12 pixels narrower.
    BOOL Create(const POINT* topLeft, CWnd* parent, BOOL narrow);
    // 1 to 255; anything else (0 included) is refused.
    BOOL SetValue(int value);
    int GetValue() const { return m_value; }
    int GetHoverPosition() const { return m_hoverPosition; }
    BOOL IsDragging() const { return m_dragging; }
    RECT GetTrackRect() const { return m_trackRect; }

protected:
    int ValueAt(int x) const;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg int OnCreate(LPCREATESTRUCT create);
    DECLARE_MESSAGE_MAP()

    bool m_narrow { false };
    bool m_dragging { false };
    int m_value { 1 };
    int m_hoverPosition { -1 };
    int m_wheelRest { 0 }; // the part of a notch a fine wheel has turned
    COLORREF m_background { RGB(239, 242, 233) };
    TImageBMP m_thumb; // the normal frame above, the frame while dragging below
    RECT m_labelRect { 0, 0, 105, 18 };
    RECT m_trackRect { 98, 18, 235, 23 };
};
