// The zoomable view of the red-eye dialog: the trimmed area of its own copy of
// the photo at 10 to 800 per cent, centred while smaller than the window,
// scrolled with the program's own bars otherwise. In pan mode a drag moves the
// picture; in pick mode a click on the picture tells the parent the point.
// The wheel and the context menu change the zoom.
#pragma once

#include "uikit/CScrollWnd.h"

#include <memory>

class TImage;

namespace lum::adjust {

// Sent to the parent: a point was picked. wParam: the click's key flags (0
// from the menu); lParam: the client point, x low and y high (unsigned).
constexpr UINT WM_REDEYE_POINT = 5045;
// Sent to the parent: the view changed its zoom itself; wParam the zoom in per cent.
constexpr UINT WM_REDEYE_ZOOM_CHANGED = 5046;
// Sent to the parent: the menu asks for a mode; wParam 0 pan, 1 pick.
constexpr UINT WM_REDEYE_MODE = 5047;

class RedEyeView : public CScrollWnd {
public:
    enum Mode { Pan = 0, Pick = 1 };

    RedEyeView();
    ~RedEyeView() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    // A copy of the picture (none for null); the reference size (0: the
    // picture's own) is the size the source rectangle is measured in.
    void SetImage(const TImage* image, int referenceWidth, int referenceHeight);
    // The area to show; empty: all of the picture.
    void SetSourceRect(const RECT& rect);
    // While set, every layout chooses the zoom that fits the area into the window.
    void SetFit(BOOL fit);
    void SetZoomRange(int minimum, int maximum);
    // Keeps the picture point in the middle of the window where it was.
    void SetZoom(int percent);
    int GetZoom() const { return m_zoom; }
    // Answers the previous mode.
    int SetMode(int mode);
    int GetMode() const { return m_mode; }
    // The picture pixel under a client point.
    CPoint ClientToImage(CPoint client) const;
    // The held copy's pixels (null without one), corrected in place by the dialog.
    BYTE* GetBits();
    const TImage* GetImage() const { return m_image.get(); }
    // Where the picture was drawn at the last paint, in client coordinates.
    const CRect& GetDisplayedRect() const { return m_displayed; }

    void CreateScrollBars() override;

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    DECLARE_MESSAGE_MAP()

private:
    BOOL HasImage() const;
    // The area shown, in reference units: the source rectangle, or all of the
    // reference size (the picture's size where none is set).
    CRect Area() const;
    // The area in the picture's own pixels.
    CRect AreaInImage() const;
    void Layout(int clientWidth, int clientHeight);
    void Relayout();
    void SetScrollRange();
    void ShowCursorOfKind() const;
    void ZoomTo(int percent);

    std::unique_ptr<TImage> m_image;
    int m_zoom { 100 };
    BOOL m_fit { TRUE };
    int m_zoomMin { 10 };
    int m_zoomMax { 800 };
    int m_referenceWidth { 0 };
    int m_referenceHeight { 0 };
    CRect m_source;
    CRect m_displayed;
    int m_mode { Pan };
    BOOL m_dragging { FALSE };
    CPoint m_dragStart;
    CPoint m_dragScroll;
    // 0 outside the picture in pick mode, 1 over it in pick mode, 2 pan mode.
    int m_cursorKind { 2 };
};

} // namespace lum::adjust
