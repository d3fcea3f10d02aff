// An up-down control painted in the program's flat look: its two halves are
// framed cells with arrows, highlighted under the pointer and while pressed.
// Value, buddy and notifications stay the common control's.
#pragma once

#include "uikit/UIFramePainter.h"

#include "afxcmn.h"

class UISpinCtrl : public CSpinButtonCtrl {
public:
    // The hover check, every 100 ms while a part is highlighted.
    static constexpr UINT_PTR kHoverTimer = 111;

    // WS_CHILD and WS_VISIBLE are added to `style`.
    BOOL Create(DWORD style, const RECT* rect, CWnd* parent, UINT id);
    BOOL IsVertical() const { return (GetStyle() & UDS_HORZ) == 0; }
    // 0 none, 1 the upper (left) half, 2 the lower (right) half.
    int GetHotPart() const { return m_hotPart; }
    int GetPressedPart() const { return m_pressedPart; }

protected:
    // Part 1 or 2 of the client area; empty when smaller than a pixel.
    CRect PartRect(int part) const;
    int PartAt(CPoint point) const;
    void CheckHot();

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

    UIFramePainter m_painter { 0 };
    int m_pressedPart { 0 };
    int m_hotPart { 0 };
};
