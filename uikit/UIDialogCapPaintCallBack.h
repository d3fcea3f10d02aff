// The caption hook of skinned dialogs: tracks the mouse over the painted
// caption buttons, turns clicks on them into system commands and keeps the
// system's default processing from painting its own caption (by removing
// WS_VISIBLE around it).
#pragma once

#include "uikit/CaptionButtonTracker.h"
#include "uikit/CaptionButtons.h"
#include "uikit/CSubclassWnd.h"

class UIDialogCapPaintCallBack : public CSubclassWnd, private CaptionButtonTracker::Host {
public:
    // Repaints the window's non-client area.
    using RepaintCallback = void (*)(CWnd* window);
    static constexpr UINT_PTR kHoverTimer = 2219;
    static constexpr UINT kHoverInterval = 100;

    void Install(CWnd* dialog, RepaintCallback repaint);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Hit-test codes (HTCLOSE, ...) or 0.
    int GetHotButton() const { return m_buttons.GetHotButton(); }
    int GetPressedButton() const { return m_buttons.GetPressedButton(); }
    BOOL IsPressedInside() const { return m_buttons.IsPressedInside(); }
    // The strip frame of a caption button: 2 pressed, 1 hot, else 0.
    int FrameOf(int hitCode) const { return m_buttons.FrameOf(hitCode); }
    BOOL IsActive() const { return m_active; }

private:
    void RepaintCaption(bool) override;
    LRESULT DefaultProcessing() override { return Default(); }
    void HideFromSystem() override { m_hider.Hide(GetHookedHwnd(), m_shown); }
    void ShowToSystem() override { m_hider.Restore(GetHookedHwnd()); }
    LRESULT OnNcActivate(WPARAM wParam);
    LRESULT OnButtonUp();

    CaptionButtonTracker m_buttons { *this, kHoverTimer, kHoverInterval };
    VisibleStyleHider m_hider;
    RepaintCallback m_repaint { nullptr };
    BOOL m_active { TRUE };
    BOOL m_shown { FALSE };
};
