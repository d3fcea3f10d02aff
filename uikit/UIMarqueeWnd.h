// The translucent rectangle the thumbnail list shows while the user drags a
// selection rectangle: one area of one colour, without a border of its own.
// Where the system offers layered windows it is a translucent popup owned by
// the parent (alpha 64), else a plain child window. The owner positions,
// shows and hides it.
#pragma once

#include "afxwin.h"
#include "uikit/LayeredWindowApi.h"

class UIMarqueeWnd : public CWnd {
public:
    explicit UIMarqueeWnd(LPCSTR layeringLibrary = "user32.dll") : m_layering(layeringLibrary) { }

    BOOL Create(COLORREF color, CWnd* parent, int ignored = 0);
    BOOL IsLayered() const { return m_layering.Available(); }
    COLORREF GetColor() const { return m_color; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    LayeredWindowApi m_layering;
    COLORREF m_color { RGB(0, 0, 128) };
};
