// Repaints the non-client scroll bars of a standard control (tree view, list
// view, list box, the list of a combo box, multi-line edit) in the program's
// colours. The painter paints the bars itself whenever something may have
// changed them; while the control would repaint its own bars (sizing,
// scrolling, inserting, typing) the bars are clipped out of it with a
// temporary window region; and during the system's modal scroll loop a
// thread message hook repaints the bar as the user drags or holds it.
// A painter is a member of the dialog or control that uses it and hooks one
// control after that control exists.
#pragma once

#include "uikit/CSubclassWnd.h"

#include <memory>

class ScrollBarParent;

// The part under the last non-client press: odd codes are the vertical bar's,
// codes with bit 1 the horizontal bar's, codes with 0x1000 a thumb.
#define SBP_NONE 0
#define SBP_UP 0x111
#define SBP_DOWN 0x121
#define SBP_VTHUMB 0x1001
#define SBP_LEFT 0x112
#define SBP_RIGHT 0x122
#define SBP_HTHUMB 0x1002

class ScrollBarPainter : public CSubclassWnd {
    DECLARE_DYNAMIC(ScrollBarPainter)
public:
    ScrollBarPainter();
    ~ScrollBarPainter() override;

    // Chooses the handling by the control's class and hooks it (and, for tree
    // and list views, its parent); null unhooks both.
    BOOL HookWindow(CWnd* control);
    void RedrawBars(BOOL honourPressed);
    // Opens (on) or closes one request to keep the control off its bars;
    // answers the number of open requests.
    int ClipBars(HWND wnd, BOOL on);

    int GetPressedPart() const { return m_pressedPart; }
    int GetClipDepth() const { return m_clipDepth; }
    // Where the control's bars are (screen coordinates), empty when not shown.
    CRect GetBarRect(BOOL vertical) const;
    // The thumb of a bar (screen coordinates), empty when it has none.
    CRect GetThumbRect(BOOL vertical) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Kinds of control, chosen by window class.
    enum class ControlKind { Other, TreeView, ListView, ListBox, Edit };

private:
    LRESULT ClassHandler(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultClipped();
    LRESULT DefaultThenRedraw();
    HRGN CreateBarRegion(BOOL windowCoordinates) const;
    CRect ArrowRect(BOOL vertical, BOOL first) const;
    void PaintBar(BOOL vertical);
    void PaintCorner();
    int PartAt(CPoint screen, LRESULT hit) const;
    LRESULT OnNcPaint(WPARAM wParam);
    LRESULT OnSize();
    LRESULT OnScroll(UINT message, WPARAM wParam);
    LRESULT OnSysCommand(WPARAM wParam);

    static LRESULT CALLBACK ScrollLoopHook(int code, WPARAM wParam, LPARAM lParam);

    int m_pressedPart { SBP_NONE };
    // Marks that the bars are clipped out; the window system owns the region itself.
    HRGN m_savedRegion { nullptr };
    int m_clipDepth { 0 };
    ControlKind m_kind { ControlKind::Other };
    std::unique_ptr<ScrollBarParent> m_parentHook;
};
