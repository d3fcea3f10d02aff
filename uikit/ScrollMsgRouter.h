// The hook a scrolling window puts on its parent: the parent receives the
// scroll messages of the view's owner-drawn bars (they are its children) and
// the router sends them on to the view. Several views in one parent each
// hook their own router, which forwards only its own bars' messages.
#pragma once

#include "uikit/CSubclassWnd.h"

class ScrollMsgRouter : public CSubclassWnd {
    DECLARE_DYNAMIC(ScrollMsgRouter)
public:
    ScrollMsgRouter() = default;

    void SetWindows(HWND view, HWND verticalBar, HWND horizontalBar);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND m_view { nullptr };
    HWND m_verticalBar { nullptr };
    HWND m_horizontalBar { nullptr };
};
