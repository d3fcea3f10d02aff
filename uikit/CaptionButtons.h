// What the caption hooks of dialogs and of the main frame share: the caption
// buttons' hit codes, cells and strip frames, and hiding a window from the
// system's default painting for a moment.
#pragma once

#include "uikit/CSubclassWnd.h"

#include "afxgdi.h"
#include "afxtypes.h"

#include <functional>

class TImage;

// HTMINBUTTON, HTMAXBUTTON, HTCLOSE or HTHELP.
bool IsCaptionButton(int hitCode);
// The window's answer to WM_NCHITTEST at the cursor.
int HitTestCursor(HWND hwnd);

// The caption buttons from the right: close (when `withClose`), then maximise,
// restore or help, then minimise, each cell SM_CXSIZE apart (minimise 2 pixels
// closer), starting at `firstCell`. `draw` gets each button's hit code
// (HTMAXBUTTON also for restore) and cell; the answer is the last cell.
CRect LayOutCaptionButtons(HWND hwnd, CRect firstCell, bool withClose,
                           const std::function<void(int hitCode, const CRect& cell)>& draw);
// The first cell: SM_CXSIZE x SM_CYSIZE at the right end, 2 pixels off its
// top, bottom and right.
CRect FirstCaptionButtonCell(int right, int top);
// Frame `frame` (16 x 16) of a strip, centred in the cell; nothing for a strip
// that did not load.
void DrawCaptionStripFrame(HDC dc, TImage& strip, const CRect& cell, int frame);

// What a WM_NCACTIVATE asks for: inactive while the window is disabled, active
// for a window that keeps its active look, else what was asked.
BOOL RequestedNcActive(HWND hwnd, BOOL requested);
// The hook's default processing of the current WM_NCACTIVATE with `active` as
// its wParam, without the system painting the caption.
void DefaultNcActivate(CSubclassWnd& hook, BOOL active);

// Removes WS_VISIBLE around the default processing, so that the system does
// not paint a caption the program paints itself.
class VisibleStyleHider {
public:
    // Only while the window is shown and has WS_VISIBLE.
    void Hide(HWND hwnd, BOOL shown);
    void Restore(HWND hwnd);

private:
    LONG m_savedStyle { 0 };
    bool m_hidden { false };
};
