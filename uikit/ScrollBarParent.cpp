/*
 * Watches the hooked parent for custom-draw notifications of one control; the parent handles each
 * of them first, then the painter redraws the bars.
 */
#include "uikit/ScrollBarParent.h"

#include "comctl.h"
#include "uikit/ScrollBarPainter.h"

IMPLEMENT_DYNAMIC(ScrollBarParent, CSubclassWnd)

void ScrollBarParent::Hook(CWnd* control, ScrollBarPainter* painter)
{
    if (control) {
        HWND parent = ::GetParent(control->m_hWnd);
        // A control without a parent changes nothing: an earlier hook and its two fields stay as
        // they were.
        if (!parent)
            return;
        HookWindow(parent);
        m_control = control->m_hWnd;
        m_painter = painter;
        return;
    }
    if (IsHooked()) {
        HookWindow(static_cast<HWND>(nullptr));
        m_control = nullptr;
        m_painter = nullptr;
    }
}

LRESULT ScrollBarParent::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (message == WM_NOTIFY && header && header->hwndFrom == m_control && header->code == static_cast<UINT>(NM_CUSTOMDRAW)
        && m_painter) {
        // The answer tells the control how to go on drawing, so it is kept across the repaint and
        // returned unchanged.
        const LRESULT result = Default();
        m_painter->RedrawBars(FALSE);
        return result;
    }
    return Default();
}
