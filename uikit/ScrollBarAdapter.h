// The interface through which a scrolling window drives one of its scroll
// bars, whether the bar is the program's own owner-drawn one or a standard
// scroll bar control.
#pragma once

#include "afxwin.h"

class ScrollBarAdapter {
public:
    virtual ~ScrollBarAdapter() = default;

    virtual int GetScrollPos() const = 0;
    // Answers the previous position.
    virtual int SetScrollPos(int position, BOOL redraw = TRUE) = 0;
    virtual void GetScrollRange(LPINT minimum, LPINT maximum) const = 0;
    virtual void SetScrollRange(int minimum, int maximum, BOOL redraw = TRUE) = 0;
    virtual void ShowScrollBar(BOOL show = TRUE) = 0;
    virtual BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) = 0;
    virtual BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE) = 0;
    virtual BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) = 0;
    // The highest position the bar can take.
    virtual int GetScrollLimit() = 0;
    // The bar's own window object.
    virtual CWnd* GetWnd() = 0;
};
