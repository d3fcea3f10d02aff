// The class library's drop target for one window, handing every callback to
// a separate UIDropTargetHandler (usually the window object itself).
#pragma once

#include "afxole.h"

class UIDropTargetHandler;

class UIDropTargetAdapter : public COleDropTarget {
public:
    UIDropTargetAdapter() = default;

    // Not owned; null detaches the handler, and then every callback refuses.
    void SetHandler(UIDropTargetHandler* handler) { m_handler = handler; }
    UIDropTargetHandler* GetHandler() const { return m_handler; }

    DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
    DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                        CPoint point) override;
    void OnDragLeave(CWnd* wnd) override;
    DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point) override;

private:
    UIDropTargetHandler* m_handler { nullptr };
};
