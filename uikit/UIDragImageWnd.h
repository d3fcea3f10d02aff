// The picture that follows the pointer while an item of a tree or of the
// thumbnail list is dragged. Where the system offers layered windows it is a
// half-transparent popup owned by the parent (the key colour, if any, fully
// transparent); else a child window of the parent shaped to the picture's
// non-key pixels. The caller shows, moves, hides and destroys it.
#pragma once

#include "afxwin.h"
#include "uikit/LayeredWindowApi.h"

class TImage;

class UIDragImageWnd : public CWnd {
public:
    static constexpr COLORREF kNoKey = static_cast<COLORREF>(-1);

    explicit UIDragImageWnd(LPCSTR layeringLibrary = "user32.dll") : m_layering(layeringLibrary) { }

    // `picture` (a 24-bit image, not owned) must outlive the window.
    BOOL Create(TImage* picture, CWnd* parent, int ignored, int hotX, int hotY, COLORREF key = kNoKey);
    // Puts the hot spot on `point`, given in `from`'s client coordinates.
    void MoveTo(CWnd* from, POINT point);
    BOOL IsLayered() const { return m_layering.Available(); }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void ShapeToPicture();

    LayeredWindowApi m_layering;
    TImage* m_picture { nullptr };
    int m_hotX { 0 };
    int m_hotY { 0 };
    COLORREF m_key { kNoKey };
};
