// A plain rounded panel that places a group of windows (or rectangles) over
// its area by anchors and margins, as the splitter places its panes, and
// paints a rounded box behind them. The children are siblings of the panel.
#pragma once

#include "afxgdi.h"
#include "afxwin.h"
#include "uikit/AnchorLayout.h"
#include "uikit/UILayoutRecord.h"

#include <vector>

struct UILayoutChild {
    CWnd* window { nullptr }; // null: a rectangle child
    UINT anchor { 0 };
    AnchorMargins margins;
    RECT rect {}; // a rectangle child's place, in panel client coordinates
};

class UILayoutPanel : public CWnd {
    DECLARE_DYNAMIC(UILayoutPanel)
public:
    UILayoutPanel();
    ~UILayoutPanel() override;

    // A child window of the toolkit's plain class.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // `split`: the width (vertical record) or height (horizontal record) of
    // the area the children are placed in.
    BOOL SetLayout(const UILayoutRecord* record, int split);
    // The window whose position is the origin of the children's coordinates.
    void SetOwner(CWnd* reference) { m_reference = reference; }
    void SetFrameColor(COLORREF color);
    void SetBkColor(COLORREF color) { m_background = color; }
    // How far the box lies inside (negative) or outside the client edges;
    // null: the box fills the client area.
    void SetFrameInset(const RECT* inset);
    void SetFrameInset(int left, int top, int right, int bottom);
    int AddChild(CWnd* window, UINT anchor, int left, int top, int right, int bottom);
    int AddChild(CWnd* window, int x, int y) { return AddChild(window, 0, x, y, 0, 0); }
    int AddChild(CWnd* window, const POINT* point);

    const UILayoutChild* GetChild(int index) const;
    COLORREF GetFrameColor() const { return m_frameColor; }
    COLORREF GetBkColor() const { return m_background; }

    void LayoutChildren();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void MakePenAndBrush();
    void Paint(CDC* dc);

    CWnd* m_reference { this };
    UILayoutRecord m_layout;
    int m_split { 0 };
    std::vector<UILayoutChild> m_children;
    COLORREF m_background { RGB(255, 255, 255) };
    COLORREF m_frameColor { RGB(192, 192, 192) };
    // The box starts 19 pixels below the client top, leaving room for a title.
    RECT m_inset { 0, -19, 0, 0 };
    CPen m_framePen;
    CBrush m_frameBrush;
};
