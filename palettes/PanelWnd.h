// The base of the palettes and their panels: a child window that paints
// flicker-free over the palette background and then its own parts.
#pragma once

#include "afxwin.h"

class PanelWnd : public CWnd {
protected:
    // Draws over the background the panel has been filled with.
    virtual void Paint(CDC*, const CRect&) { }

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};
