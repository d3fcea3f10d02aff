// The caption hook of skinned dialogs: tracks the mouse over the painted
// caption buttons, turns clicks on them into system commands and keeps the
// system's default processing from painting its own caption (by removing
// WS_VISIBLE around it).
#pragma once

#include "uikit/CaptionButtons.h"
#include "uikit/CSubclassWnd.h"

class UIDialogCapPaintCallBack : public CSubclassWnd {
public:
    // Repaints the window's non-client area.
    using RepaintCallback = void (*)(CWnd* window);
    static constexpr UINT_PTR kHoverTimer = 2219;
    static constexpr UINT kHoverInterval = 100;

    void Install(CWnd* dialog, RepaintCallback repaint);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Hit-test codes (HTCLOSE, ...) or 0.
    int GetHotButton() const { return m_hotButton; }
    int GetPressedButton() const { return m_pressedButton; }
    BOOL IsPressedInside() const { return m_pressedInside; }
    BOOL IsActive() const { return m_active; }

private:
    void Repaint();
    void Hide() { m_hider.Hide(GetHookedHwnd(), m_shown); }
    void Unhide() { m_hider.Restore(GetHookedHwnd()); }
    LRESULT OnNcActivate(WPARAM wParam);
    LRESULT OnButtonUp();

    BOOL m_hoverTimer { FALSE };
    BOOL m_captured { FALSE };
    int m_pressedButton { 0 };
    int m_hotButton { 0 };
    BOOL m_pressedInside { FALSE };
    VisibleStyleHider m_hider;
    RepaintCallback m_repaint { nullptr };
    BOOL m_active { TRUE };
    BOOL m_shown { FALSE };
};
