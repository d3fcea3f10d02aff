// The main frame's caption painter: bitmap caption buttons (close, maximise or
// restore, minimise, help) with hover, pressed and inactive looks, whose clicks
// become system commands.
#pragma once

#include "uikit/CaptionButtonTracker.h"
#include "uikit/CaptionButtons.h"
#include "uikit/CCaptionPainter.h"

#include "duzo_image.h"

class VLUICapPainter : public CCaptionPainter, private CaptionButtonTracker::Host {
public:
    static constexpr UINT_PTR kHoverTimer = 1119;
    static constexpr UINT kHoverInterval = 100;
    static constexpr UINT_PTR kRefreshTimer = 1120;
    static constexpr UINT kRefreshInterval = 500;

    VLUICapPainter();
    ~VLUICapPainter() override = default;

    // As the base, then starts the 500 ms caption refresh.
    BOOL Install(CWnd* frame, UINT paintMessage) override;
    // Draws the buttons into the request's DC; answers the width of the button area.
    int DrawCaptionButtons(const CaptionPaintRequest* request);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int GetHotButton() const { return m_buttons.GetHotButton(); }
    int GetPressedButton() const { return m_buttons.GetPressedButton(); }
    BOOL IsPressedInside() const { return m_buttons.IsPressedInside(); }

private:
    void RepaintCaption(bool stateChanged) override;
    LRESULT DefaultProcessing() override { return Default(); }
    void HideFromSystem() override { m_hider.Hide(GetHookedHwnd(), m_shown); }
    void ShowToSystem() override { m_hider.Restore(GetHookedHwnd()); }
    LRESULT OnButtonUp();

    CaptionButtonTracker m_buttons { *this, kHoverTimer, kHoverInterval };
    VisibleStyleHider m_hider;
    TImage m_closeImage;
    TImage m_maxImage;
    TImage m_minImage;
    TImage m_restoreImage;
    BOOL m_refreshTimer { FALSE };
};
