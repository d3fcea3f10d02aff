// Scrolls a window while a dragged point lies near its edge: within 15
// pixels of an edge the window gets line steps (WM_HSCROLL / WM_VSCROLL,
// sent) towards that edge. The owner starts it with its window when a drag
// begins, feeds it the drag points and stops it when the drag ends.
//
// The base sends one step per drag point; TimedDragAutoScroller keeps
// scrolling on timer 111 while the left button stays down, faster the
// further the pointer is beyond the edge.
#pragma once

#include "afxwin.h"

#define DRAG_AUTOSCROLL_TIMER 111

class DragAutoScroller {
public:
    DragAutoScroller() = default;
    virtual ~DragAutoScroller() = default;
    DragAutoScroller(const DragAutoScroller&) = delete;
    DragAutoScroller& operator=(const DragAutoScroller&) = delete;

    virtual void Start(CWnd* wnd);
    virtual void Stop();
    // `point` in the window's client coordinates.
    virtual void OnDragPoint(CPoint point);
    virtual void Scroll(int dx, int dy);

    HWND GetWindow() const { return m_wnd; }
    // How far `point` lies beyond the 15-pixel margin of the window's client
    // area: positive left of and above it, negative right of and below it.
    static CSize Direction(HWND wnd, CPoint point);
    static void SendLineSteps(HWND wnd, int dx, int dy);

protected:
    HWND m_wnd { nullptr };
};

class TimedDragAutoScroller : public DragAutoScroller {
public:
    TimedDragAutoScroller() = default;
    ~TimedDragAutoScroller() override;

    void Start(CWnd* wnd) override;
    void Stop() override;
    void Scroll(int dx, int dy) override;

    BOOL IsTimerRunning() const { return m_timerRunning; }

private:
    static void CALLBACK TimerProc(HWND wnd, UINT message, UINT_PTR id, DWORD time);
    void OnTick();

    BOOL m_timerRunning { FALSE };
};
