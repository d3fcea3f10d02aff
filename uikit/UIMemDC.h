// Double buffering for one paint: drawing goes to a memory DC in the target's
// logical coordinates and reaches the target in one copy when the object ends.
// The copy is of the whole buffer whatever the painter did to the memory DC
// (a moved origin, a clip, selected objects): its state is restored first.
#pragma once

#include "afxgdi.h"
#include "afxtypes.h"

class UIMemDC : public CDC {
public:
    // Covers the target's clip box. With copyBackground the buffer starts with
    // the target's pixels, else its content is undefined until drawn.
    UIMemDC(CDC* target, BOOL copyBackground);
    UIMemDC(HDC target, BOOL copyBackground);
    ~UIMemDC() override;
    UIMemDC(const UIMemDC&) = delete;
    UIMemDC& operator=(const UIMemDC&) = delete;

    // The rectangle the buffer covers, in the target's logical coordinates.
    const CRect& GetRect() const { return m_rect; }
    // FALSE when drawing goes straight to the target (a printer DC).
    BOOL IsBuffered() const { return m_buffered; }

private:
    HDC m_target { nullptr };
    CRect m_rect;
    HBITMAP m_bitmap { nullptr };
    HGDIOBJ m_oldBitmap { nullptr };
    int m_saved { 0 }; // the memory DC's state as set up, restored before the copy
    BOOL m_buffered { FALSE };
};
