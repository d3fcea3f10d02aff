// The program's own scroll bar: a child window painted in the program's
// colours that behaves towards its owner like a standard scroll bar control.
// It keeps a range, a page, a position and a track position, and reports the
// user's actions by posting WM_HSCROLL / WM_VSCROLL to its parent with lParam
// = its handle. A thumb position of 0x8000 and above travels packed into both
// words of wParam (EncodeScrollWParam / DecodeScrollWParam).
#pragma once

#include "afxwin.h"

#include <memory>

class ScrollBarMouseState;
class UIFramePainter;

// Style bits of UIScrollBar::Create; the window keeps the style less these three.
#define UISBS_VERT 0x0001
#define UISBS_PROPORTIONAL 0x0002
#define UISBS_FIXEDTHUMB 0x0004

// Timer of the arrow and page auto-repeat.
#define UISB_REPEAT_TIMER 93

// The wParam of a scroll message carrying `code` and, for SB_THUMBTRACK and
// SB_THUMBPOSITION, `value`; values from 0x8000 on are packed (capped at 0x0FFFFFFF).
WPARAM EncodeScrollWParam(UINT code, int value);
// Undoes EncodeScrollWParam: the action and, for the thumb codes, the position.
void DecodeScrollWParam(WPARAM wParam, UINT* code, int* position);

class UIScrollBar : public CWnd {
public:
    // Parts of the bar, as HitTest answers them.
    enum Part { PartNone = 0, PartThumb = 1, PartUpArrow = 2, PartDownArrow = 3, PartPageUp = 4, PartPageDown = 5 };
    enum ThumbMode { ThumbProportional = 2, ThumbFixed = 4 };

    UIScrollBar();
    ~UIScrollBar() override;

    // Bit 0 of `style` makes the bar vertical; bit 2 fixes the thumb at
    // `thumbSize`, else it is proportional. The bar is created hidden unless
    // the style says otherwise.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, SIZE arrowSize, SIZE thumbSize);

    int GetScrollPos() const { return m_position; }
    // Clamps to minimum..maximum; answers the previous position.
    int SetScrollPos(int position, BOOL redraw = TRUE);
    void GetScrollRange(LPINT minimum, LPINT maximum) const;
    // Raises the maximum to the minimum when below it; the position is not clamped.
    void SetScrollRange(int minimum, int maximum, BOOL redraw = TRUE);
    void ShowScrollBar(BOOL show = TRUE);
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH);
    // nMax of SCROLLINFO is the last position a page may show; the bar keeps
    // the highest position it can take (nMax - nPage + 1).
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO info);
    int GetScrollLimit() const { return m_maximum; }

    BOOL IsVertical() const { return m_orientation == 1; }
    int GetTrackPos() const { return m_trackPosition; }
    void SetTrackPos(int position) { m_trackPosition = position; }
    BOOL IsArrowEnabled(int part) const { return part == PartUpArrow ? m_upArrowEnabled : m_downArrowEnabled; }

    // Geometry, in client coordinates.
    CRect GetArrowRect(int part) const;
    CRect GetTrackRect() const;
    CRect GetThumbRect() const;
    CRect GetPageRect(int part) const;
    // The track grown by 40 pixels: a thumb dragged outside it snaps back.
    CRect GetSlackRect() const;
    int HitTest(CPoint point) const;
    // A pixel distance along the bar as a distance in positions.
    int PixelsToPositions(int pixels) const;
    // Posts `code` to the parent unless it would not move the bar.
    void PostScrollCode(UINT code);
    // The current interaction's kind (0 idle, 1 thumb, 2/3 arrows, 4/5 page areas).
    int GetMouseStateKind() const;

protected:
    virtual void DrawTrack(CDC* dc, const CRect& rect, BOOL disabled);
    virtual void DrawThumb(CDC* dc, const CRect& rect, BOOL disabled, int reserved, BOOL pressed);
    virtual void DrawArrow(CDC* dc, const CRect& rect, BOOL disabled, int reserved, BOOL pressed, int which);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnCancelMode();
    DECLARE_MESSAGE_MAP()

    UIFramePainter& Painter() { return *m_painter; }

private:
    void SetMouseState(std::unique_ptr<ScrollBarMouseState> state);
    void EndMouseState(UINT flags, CPoint point);
    // The length of `rect` along the bar, and its start.
    int Along(const CRect& rect) const { return IsVertical() ? rect.Height() : rect.Width(); }

    int m_orientation { -1 };
    int m_thumbMode { ThumbProportional };
    int m_minimum { 0 };
    int m_maximum { 0 };
    int m_page { 0 };
    int m_position { 0 };
    int m_trackPosition { 0 };
    int m_arrowWidth { 0 };
    int m_arrowHeight { 0 };
    int m_thumbWidth { 0 };
    int m_thumbHeight { 0 };
    BOOL m_upArrowEnabled { TRUE };
    BOOL m_downArrowEnabled { TRUE };
    std::unique_ptr<UIFramePainter> m_painter;
    std::unique_ptr<ScrollBarMouseState> m_mouseState;
};
