// The pen-width slider of the New Pen palette: a grey wedge growing from a
// point on the left to its full thickness on the right, with a round knob as
// large as the width. Widths are 1/100 mm, 10 to 550 in steps of 10 when set
// by the pointer or the wheel. The width reaches the parent only when the
// button is released, or at each notch of the wheel (WM_PEN_SIZE_CHANGED,
// wParam the slider, lParam 0).
//
// PenSizePanel frames the slider with a caption and passes the result on to
// its palette with the width in lParam.
#pragma once

#include "palettes/PanelWnd.h"

#include <string>

class PenSizeWnd : public CWnd {
public:
    static constexpr int kMaxWidth = 550;
    static constexpr int kMinPointerWidth = 10;
    static constexpr UINT_PTR kLeaveTimer = 1886611834;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // 1 to 550, stored unrounded; anything else is refused.
    BOOL SetSize(int width);
    int GetSize() const { return m_width; }
    int GetHover() const { return m_hover; }
    bool IsDragging() const { return m_dragging; }
    void SetBackgroundColor(COLORREF color) { m_background = color; }
    void SetMarkColor(COLORREF color) { m_mark = color; }

    // The width a pointer at x gives on a slider W pixels wide.
    static int ValueAt(int x, int areaWidth);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnCaptureChanged(CWnd* next);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void PaintSlider(CDC* dc) const;
    // Ends a drag, reporting the width to the parent; nothing without one.
    void EndDrag();

    bool m_dragging { false };
    int m_width { 100 };
    int m_hover { -1 };
    int m_wheelRest { 0 }; // the part of a notch a fine wheel has turned
    int m_areaWidth { 0 };
    int m_areaHeight { 0 };
    COLORREF m_background { RGB(255, 255, 255) };
    COLORREF m_mark { RGB(0, 0, 0) };
};

class PenSizePanel : public PanelWnd {
public:
    BOOL Create(POINT origin, CWnd* parent);
    BOOL SetSize(int width) { return m_slider.SetSize(width); }
    PenSizeWnd& Slider() { return m_slider; }

protected:
    void CreateControls() override;
    void DestroyControls() override;
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg LRESULT OnPenSizeChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    PenSizeWnd m_slider;
    std::string m_caption;
};
