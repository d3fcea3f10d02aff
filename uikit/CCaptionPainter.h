// Paints a frame's caption itself: a window hook that keeps the system from
// drawing the caption, caches the caption as a bitmap per activation state and,
// when the cached bitmap is missing, asks the window to paint the caption into
// it with a paint-request message (wParam the active flag, lParam a
// CaptionPaintRequest; both 0 to say that settings changed).
#pragma once

#include "uikit/CSubclassWnd.h"

#include "afxgdi.h"

struct CaptionPaintRequest {
    int width { 0 };
    int height { 0 };
    CDC* dc { nullptr }; // a memory DC holding a bitmap of the caption's size
    int left { 0 };      // the caption's place in window coordinates
    int top { 0 };
};

class CCaptionPainter : public CSubclassWnd {
public:
    CCaptionPainter() = default;
    ~CCaptionPainter() override = default;

    // Remembers the message and hooks the window.
    virtual BOOL Install(CWnd* frame, UINT paintMessage);

    // Brings the cached caption of the current activation state to the
    // screen, asking the window to paint it first when it is not cached.
    void PaintCaption();
    // Forgets the cached size, so that the next PaintCaption repaints.
    void InvalidateCaption() { m_cachedWidth = 0; m_cachedHeight = 0; }

    // The caption rectangle in window coordinates.
    static CRect GetCaptionRect(CWnd* window);
    // Draws the window class's small icon into the request's DC; answers the
    // icon cell size.
    int DrawCaptionIcon(const CaptionPaintRequest* request) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BOOL IsActive() const { return m_active; }
    UINT GetPaintMessage() const { return m_paintMessage; }

protected:
    virtual void OnNcPaint(HRGN region);
    virtual BOOL OnNcActivate(BOOL active);
    virtual void OnSetText(LPCSTR text);

    BOOL m_shown { FALSE };

private:
    CBitmap m_captions[2]; // inactive, active
    int m_cachedWidth { 0 };
    int m_cachedHeight { 0 };
    BOOL m_active { TRUE };
    UINT m_paintMessage { 0 };
};
