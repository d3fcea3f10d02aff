// The base of the program's scrolling windows. It keeps the scroll view's
// model (a map mode, a total size, page and line sizes, a scroll position per
// direction, OnPrepareDC moving the viewport origin, OnDraw painting in
// content coordinates), but it is a plain child window whose two scroll bars
// are separate windows in its parent: the vertical one against the view's
// right edge, the horizontal one against its bottom edge. The view shrinks
// itself to make room for the bars it needs; a ScrollMsgRouter on the parent
// sends the bars' messages on to the view.
//
// Layout containers clear the auto-layout flag and place the view through
// SetLayoutRect, so that view and bars together fit the container's cell.
#pragma once

#include "afxwin.h"

#include <memory>

class ScrollBarAdapter;
class ScrollMsgRouter;
class StdScrollBarAdapter;
class UIScrollBarAdapter;

// Bar selectors of the per-bar operations (SB_HORZ, SB_VERT; SB_BOTH where both are meant).
#define SCROLLWND_HORZ 0
#define SCROLLWND_VERT 1
#define SCROLLWND_BOTH 3

class CScrollWnd : public CWnd {
    DECLARE_DYNCREATE(CScrollWnd)
public:
    CScrollWnd();
    ~CScrollWnd() override;

    // `code`: the horizontal action in the low byte, the vertical one in the
    // high byte (an SB_ value, 0xFF for none).
    virtual BOOL OnScroll(UINT code, int position, BOOL doScroll = TRUE);
    virtual BOOL OnScrollBy(int dx, int dy, BOOL doScroll = TRUE);
    // Makes the two bars (called at creation); derived windows with bars of
    // their own call SetScrollBars from here.
    virtual void CreateScrollBars();
    // Called after each scroll while the scroll-notify flag is set, with the
    // view already at its new position (x, y) and before the picture is moved.
    virtual int OnScrolled(int x, int y, int dx, int dy);
    virtual void OnDraw(CDC* dc);
    virtual void OnPrepareDC(CDC* dc, void* printInfo = nullptr);

    void SetScrollSizes(int mapMode, SIZE total, SIZE page = SIZE {}, SIZE line = SIZE {});
    void GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const;
    CSize GetTotalSize() const { return m_totalLog; }
    CPoint GetScrollPosition() const;
    CPoint GetDeviceScrollPosition() const;
    void ScrollToPosition(int x, int y);
    void ScrollToDevicePosition(int x, int y, BOOL redraw = TRUE);

    int GetScrollLimit(int bar) const;
    int GetScrollPos(int bar) const;
    int SetScrollPos(int bar, int position, BOOL redraw = TRUE);
    BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE);
    ScrollBarAdapter* GetScrollBarAdapter(int bar) const;
    void EnableScrollBar(int bar, UINT arrows);
    // Replaces the bars by caller-built ones (either may be null), which the
    // view creates in its parent and then owns.
    void SetScrollBars(UIScrollBarAdapter* vertical, UIScrollBarAdapter* horizontal, int verticalWidth,
                       int horizontalHeight);

    // The container interface: the outer rectangle is the view's window
    // rectangle (screen) with the visible bars; SetLayoutRect takes the cell
    // and shrinks it to the view's own part.
    void SetLayoutRect(LPRECT rect);
    void GetOuterWindowRect(LPRECT rect) const;
    void SetAutoLayout(BOOL on) { m_autoLayout = on; }
    BOOL IsAutoLayout() const { return m_autoLayout; }
    void SetScrollNotify(BOOL on) { m_scrollNotify = on; }
    // For a view that draws its whole picture again after every scroll: the
    // old pixels are not moved first (a copy of the whole client area that
    // the new picture covers at once); the client area is invalidated instead.
    void SetRedrawOnScroll(BOOL on) { m_redrawOnScroll = on; }

    BOOL StartMsgRouter(CWnd* parent);

    // The view's size once the bars it needs have taken their room from the
    // layout size, and which bars are needed.
    void CalcViewSize(CSize& size, BOOL& horizontalNeeded, BOOL& verticalNeeded) const;
    void UpdateBars();
    // While the bars are being updated the view may be resized by them; the
    // limits settle only when the update ends.
    BOOL IsUpdatingBars() const { return m_updatingBars; }

protected:
    void ShowBar(int bar, BOOL on);
    // The bars' places in the view's client coordinates, or in `other`'s.
    void GetBarRects(CWnd* other, CRect& vertical, CRect& horizontal) const;
    void PositionBars();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    DECLARE_MESSAGE_MAP()

    int m_mapMode { 0 };
    CSize m_totalLog;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;
    BOOL m_win9x { FALSE };
    BOOL m_newShell { FALSE };
    CSize m_layoutSize;
    CSize m_lastClientSize;
    ScrollBarAdapter* m_horizontalBar { nullptr };
    ScrollBarAdapter* m_verticalBar { nullptr };
    std::unique_ptr<ScrollMsgRouter> m_router;
    std::unique_ptr<StdScrollBarAdapter> m_stdHorizontalBar;
    std::unique_ptr<StdScrollBarAdapter> m_stdVerticalBar;
    BOOL m_resizingItself { FALSE };
    BOOL m_autoLayout { TRUE };
    BOOL m_scrollNotify { FALSE };
    BOOL m_redrawOnScroll { FALSE };
    BOOL m_updatingBars { FALSE };
    BOOL m_barsOutdated { FALSE }; // asked for again while updating

private:
    void UpdateBarsOnce();
    // Moves the picture by the scroll (or invalidates it, see SetRedrawOnScroll).
    void MovePicture(int dx, int dy);
    void HandleScrollMessage(BOOL vertical, UINT code, UINT position, CScrollBar* bar);
    void ReplaceBars(ScrollBarAdapter* vertical, ScrollBarAdapter* horizontal);
    void DestroyBars();
    void CreateStandardBars();
    ScrollBarAdapter* Bar(int bar) const;
    // Whether the bar window (or, without one, the window's own style bit) lets that direction scroll.
    BOOL DirectionUsable(int bar) const;
};

// Lines per wheel notch, asked once per process.
UINT GetWheelScrollLines();
