// The main frame's caption painter: bitmap caption buttons (close, maximise or
// restore, minimise, help) with hover, pressed and inactive looks, whose clicks
// become system commands.
#pragma once

#include "uikit/CCaptionPainter.h"
#include "uikit/CaptionButtons.h"

#include "duzo_image.h"

class VLUICapPainter : public CCaptionPainter {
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

    int GetHotButton() const { return m_hotButton; }
    int GetPressedButton() const { return m_pressedButton; }
    BOOL IsPressedInside() const { return m_pressedInside; }

private:
    void DrawButton(CDC& dc, TImage& strip, const CRect& cell, int hitCode);
    void Hide() { m_hider.Hide(GetHookedHwnd(), m_shown); }
    void Unhide() { m_hider.Restore(GetHookedHwnd()); }
    LRESULT OnButtonUp();

    int m_pressedButton { 0 };
    int m_hotButton { 0 };
    BOOL m_pressedInside { FALSE };
    TImage m_closeImage;
    TImage m_maxImage;
    TImage m_minImage;
    TImage m_restoreImage;
    BOOL m_hoverTimer { FALSE };
    BOOL m_refreshTimer { FALSE };
    BOOL m_captured { FALSE };
    VisibleStyleHider m_hider;
};
