// The drag-and-drop callbacks of a droppable window, handed to it by a
// UIDropTargetAdapter. Points are the window's client coordinates. The
// defaults refuse everything: a window that accepts drops implements
// OnDropEx, which the class library asks first.
#pragma once

#include "afxole.h"

class UIDropTargetHandler {
public:
    virtual ~UIDropTargetHandler() = default;

    virtual DROPEFFECT OnDragEnter(COleDataObject*, DWORD, int, int) { return DROPEFFECT_NONE; }
    virtual DROPEFFECT OnDragOver(COleDataObject*, DWORD, int, int) { return DROPEFFECT_NONE; }
    virtual BOOL OnDrop(COleDataObject*, DROPEFFECT, int, int) { return FALSE; }
    virtual DROPEFFECT OnDropEx(COleDataObject*, DROPEFFECT, DROPEFFECT, int, int) { return DROPEFFECT_NONE; }
    virtual void OnDragLeave() { }
    virtual DROPEFFECT OnDragScroll(DWORD, int, int) { return DROPEFFECT_NONE; }
};
