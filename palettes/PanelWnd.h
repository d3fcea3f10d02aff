// The base of the palettes and their panels: a child window that paints
// flicker-free over the palette background and then its own parts.
//
// The panel's own windows follow its window: CreateControls makes them once
// the window exists (WM_CREATE), PlaceControls lays them out at every
// WM_SIZE, Shown runs each time the panel is shown, and on WM_DESTROY
// KeepSettings runs first (the controls still hold what the user chose), then
// DestroyControls lets them go.
#pragma once

#include "afxwin.h"

class PanelWnd : public CWnd {
protected:
    virtual void CreateControls() { }
    virtual void KeepSettings() { }
    virtual void DestroyControls() { }
    // The size of the client area; a WM_SIZE the panel posts itself carries 0 x 0.
    virtual void PlaceControls(int /*cx*/, int /*cy*/) { }
    virtual void Shown() { }
    // Draws over the background the panel has been filled with.
    virtual void Paint(CDC*, const CRect&) { }

    // A panel's window goes while the panel is still whole, so that its own
    // WM_DESTROY handling runs: derived destructors call this.
    void DestroyOwnWindow();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};

// A panel inside a palette (a tab, a sub-panel): it tells the window that
// made it, its owner, of its changes.
class SubPanelWnd : public PanelWnd {
protected:
    // A plain visible child of the owner with the interface font.
    BOOL CreateSubPanel(CWnd* owner, const char* title, const RECT& rect);
    // Posts WM_SUBPALETTE_CHANGED (wParam this panel) to the owner.
    void TellOwner() const;
    void PostToOwner(UINT message, WPARAM wParam) const;

    CWnd* m_owner { nullptr };
};
