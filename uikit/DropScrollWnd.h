// A scrolling window that can take drops: the base of both tree controls and
// the image grids, which embed a UIDropTargetAdapter, register it for
// themselves and make themselves its handler.
#pragma once

#include "uikit/CScrollWnd.h"
#include "uikit/UIDropTargetHandler.h"

class DropScrollWnd : public CScrollWnd, public UIDropTargetHandler {
public:
    DropScrollWnd() = default;
    ~DropScrollWnd() override = default;

    // Reports CScrollWnd's run-time class.
    CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CScrollWnd); }

protected:
    DECLARE_MESSAGE_MAP()
};
