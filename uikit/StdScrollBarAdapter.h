// A standard scroll bar control behind the ScrollBarAdapter interface: every
// operation is the system's operation of the same name on the control.
#pragma once

#include "afxctrl.h"
#include "uikit/ScrollBarAdapter.h"

// Both bases offer these operations, so the overrides name CScrollBar:: explicitly; without the
// qualifier a call would come back to the override and recurse without end.
class StdScrollBarAdapter : public ScrollBarAdapter, public CScrollBar {
public:
    StdScrollBarAdapter() = default;
    ~StdScrollBarAdapter() override = default;

    int GetScrollPos() const override { return CScrollBar::GetScrollPos(); }
    int SetScrollPos(int position, BOOL redraw = TRUE) override { return CScrollBar::SetScrollPos(position, redraw); }
    void GetScrollRange(LPINT minimum, LPINT maximum) const override;
    void SetScrollRange(int minimum, int maximum, BOOL redraw = TRUE) override
    {
        CScrollBar::SetScrollRange(minimum, maximum, redraw);
    }
    void ShowScrollBar(BOOL show = TRUE) override { CScrollBar::ShowScrollBar(show); }
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) override { return CScrollBar::EnableScrollBar(arrows); }
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE) override { return CScrollBar::SetScrollInfo(info, redraw); }
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) override;
    // The highest position the thumb can reach: a range of 0 to 99 with a page of 10 gives 90.
    int GetScrollLimit() override;
    // The adapter is itself the control, so the returned window lives exactly as long as the
    // adapter.
    CWnd* GetWnd() override { return this; }
};
