/*
 * Sends the scroll messages of two known bar windows to the view and returns the view's answer;
 * other messages take the default path.
 */
#include "uikit/ScrollMsgRouter.h"

IMPLEMENT_DYNAMIC(ScrollMsgRouter, CSubclassWnd)

void ScrollMsgRouter::SetWindows(HWND view, HWND verticalBar, HWND horizontalBar)
{
    m_view = view;
    m_verticalBar = verticalBar;
    m_horizontalBar = horizontalBar;
}

LRESULT ScrollMsgRouter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for a window's own standard scroll bars, which therefore stay with the parent.
    const HWND from = reinterpret_cast<HWND>(lParam);
    if (m_view && from
        && ((message == WM_HSCROLL && from == m_horizontalBar) || (message == WM_VSCROLL && from == m_verticalBar)))
        return ::SendMessage(m_view, message, wParam, lParam);
    return Default();
}
