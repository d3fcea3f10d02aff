// The mouse over painted caption buttons, as the caption hooks of dialogs and
// of the main frame track it: the hot button while hovering (kept by a timer
// that notices the cursor leaving), the pressed button with the mouse captured
// until the release, and double clicks on the caption.
#pragma once

#include "wintypes.h"

class CaptionButtonTracker {
public:
    // What the hook does for the tracker.
    class Host {
    public:
        virtual ~Host() = default;
        // `stateChanged`: a button's look changed since the last paint.
        virtual void RepaintCaption(bool stateChanged) = 0;
        // The hook's default processing of the current message.
        virtual LRESULT DefaultProcessing() = 0;
        // Removes WS_VISIBLE around default processing, and puts it back.
        virtual void HideFromSystem() = 0;
        virtual void ShowToSystem() = 0;
    };

    CaptionButtonTracker(Host& host, UINT_PTR hoverTimer, UINT hoverInterval)
        : m_host(host), m_hoverTimer(hoverTimer), m_hoverInterval(hoverInterval)
    {
    }

    LRESULT OnNcMouseMove(HWND hwnd, int hitCode);
    // TRUE (handled) for a press on a caption button: pressed, captured.
    BOOL OnNcButtonDown(HWND hwnd, int hitCode);
    // FALSE when the mouse is not captured by a press (not handled).
    BOOL OnMouseMove(HWND hwnd);
    // The button released over, or 0; ends the press. Only while captured.
    int OnButtonUp(HWND hwnd);
    // TRUE when it was the hover timer.
    BOOL OnTimer(HWND hwnd, UINT_PTR id);
    // The caption's double click toggles maximise for a window with a maximise box.
    BOOL OnNcDoubleClick(HWND hwnd);
    LRESULT OnSetCursor(BOOL active);
    // Default processing without the system painting, then a repaint.
    LRESULT HiddenDefault();

    BOOL IsCaptured() const { return m_captured; }
    int GetHotButton() const { return m_hotButton; }
    int GetPressedButton() const { return m_pressedButton; }
    BOOL IsPressedInside() const { return m_pressedInside; }
    // The strip frame of a button: 2 pressed, 1 hot, else 0.
    int FrameOf(int hitCode) const;

private:
    Host& m_host;
    UINT_PTR m_hoverTimer;
    UINT m_hoverInterval;
    BOOL m_hoverTimerRunning { FALSE };
    BOOL m_captured { FALSE };
    int m_pressedButton { 0 };
    int m_hotButton { 0 };
    BOOL m_pressedInside { FALSE };
};
