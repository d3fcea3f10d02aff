// The second hook of a ScrollBarPainter, on the parent of a tree or list
// view: after each custom-draw notification of the control, the painter
// repaints the bars the control may just have drawn over.
#pragma once

#include "uikit/CSubclassWnd.h"

class ScrollBarPainter;

class ScrollBarParent : public CSubclassWnd {
    DECLARE_DYNAMIC(ScrollBarParent)
public:
    ScrollBarParent() = default;

    // With a control: hooks its parent for `painter`; with null: unhooks.
    void Hook(CWnd* control, ScrollBarPainter* painter);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    ScrollBarPainter* m_painter { nullptr };
    HWND m_control { nullptr };
};
