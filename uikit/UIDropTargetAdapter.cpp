/*
 * Passes the drag-and-drop callbacks of one window on to a handler, splitting the point into x and
 * y and dropping the window argument. Without a handler each callback that returns something
 * answers with a refusal.
 */
#include "uikit/UIDropTargetAdapter.h"

#include "uikit/UIDropTargetHandler.h"

DROPEFFECT UIDropTargetAdapter::OnDragEnter(CWnd*, COleDataObject* data, DWORD keyState, CPoint point)
{
    return m_handler ? m_handler->OnDragEnter(data, keyState, point.x, point.y) : DROPEFFECT_NONE;
}

DROPEFFECT UIDropTargetAdapter::OnDragOver(CWnd*, COleDataObject* data, DWORD keyState, CPoint point)
{
    return m_handler ? m_handler->OnDragOver(data, keyState, point.x, point.y) : DROPEFFECT_NONE;
}

BOOL UIDropTargetAdapter::OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point)
{
    return m_handler ? m_handler->OnDrop(data, effect, point.x, point.y) : FALSE;
}

// The class library asks this before OnDrop and goes on to OnDrop only if the answer is -1.
// DROPEFFECT_NONE therefore ends the drop here when there is no handler.
DROPEFFECT UIDropTargetAdapter::OnDropEx(CWnd*, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                                         CPoint point)
{
    return m_handler ? m_handler->OnDropEx(data, dropDefault, dropList, point.x, point.y) : DROPEFFECT_NONE;
}

void UIDropTargetAdapter::OnDragLeave(CWnd*)
{
    if (m_handler)
        m_handler->OnDragLeave();
}

DROPEFFECT UIDropTargetAdapter::OnDragScroll(CWnd*, DWORD keyState, CPoint point)
{
    return m_handler ? m_handler->OnDragScroll(keyState, point.x, point.y) : DROPEFFECT_NONE;
}
