// The program's progress bar: the system's progress control keeps the range
// and position, and the bar is painted as a row of small blocks.
#pragma once

#include "afxcmn.h"

class UIProgressCtrl : public CProgressCtrl {
    DECLARE_DYNAMIC(UIProgressCtrl)
public:
    static constexpr COLORREF kTroughColor = RGB(181, 181, 189);
    static constexpr int kBlockPitch = 8;

    UIProgressCtrl();
    ~UIProgressCtrl() override;

    // How many blocks a bar `width` pixels wide shows for `position` in the
    // range; none for an empty range.
    static int BlockCount(int width, int lower, int upper, int position);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    void Paint(CDC* dc, int width, int height);
};
