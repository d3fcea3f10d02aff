// The flat horizontal track bar of the print settings: a three-line track
// with a tick per value, a thumb picture hanging below it and a marker at the
// value under the pointer. While the button is held the value follows the
// pointer; on release the parent gets WM_HSCROLL with wParam = the new value
// and lParam = the control's handle. The trackbar's own value handling stays.
#pragma once

#include "afxcmn.h"

#include <memory>

class TImagePNG;

class UISliderTrans : public CSliderCtrl {
public:
    UISliderTrans();
    ~UISliderTrans() override;

    void SetPos(int pos);
    void SetRange(int minPos, int maxPos, BOOL redraw = FALSE);
    void SetRangeMin(int minPos, BOOL redraw = FALSE);
    void SetRangeMax(int maxPos, BOOL redraw = FALSE);
    // The x of the tick v steps from the first; v from minimum - 1 to
    // maximum - 1, -1 outside.
    virtual int GetValueX(int v);
    // Answers the previous colour.
    virtual COLORREF SetBackgroundColor(COLORREF color);

    int GetHoverValue() const { return m_hoverValue; }
    BOOL IsTracking() const { return m_tracking; }

protected:
    struct Geometry {
        int halfThumb; // hw
        int track;     // T: the track's length
        int step;      // pixels per value, 1 for an empty range
        int mid;
        int minPos;
        int maxPos;
    };
    Geometry Measure() const;
    // The value nearest to x; also asks for a leave notice.
    int ValueAt(int x);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg LRESULT OnUpdateUIState(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<TImagePNG> m_thumb; // normal half on top, dragging half below
    int m_hoverValue { -1 };
    BOOL m_tracking { FALSE };
    COLORREF m_background { RGB(239, 242, 233) };
};
