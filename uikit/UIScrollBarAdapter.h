// A UIScrollBar that is also the ScrollBarAdapter a scrolling window drives:
// one object, deletable through either base.
#pragma once

#include "uikit/ScrollBarAdapter.h"
#include "uikit/UIScrollBar.h"

// Each scrolling override hands its call to the UIScrollBar member of the same name, so calls made
// through ScrollBarAdapter act on the bar's own state and no second copy is kept here.
class UIScrollBarAdapter : public ScrollBarAdapter, public UIScrollBar {
public:
    UIScrollBarAdapter() = default;
    ~UIScrollBarAdapter() override = default;

    // The qualifier is needed here and below: the bare name would find this override again and
    // recurse without end.
    int GetScrollPos() const override { return UIScrollBar::GetScrollPos(); }
    int SetScrollPos(int position, BOOL redraw = TRUE) override { return UIScrollBar::SetScrollPos(position, redraw); }
    void GetScrollRange(LPINT minimum, LPINT maximum) const override { UIScrollBar::GetScrollRange(minimum, maximum); }
    void SetScrollRange(int minimum, int maximum, BOOL redraw = TRUE) override
    {
        UIScrollBar::SetScrollRange(minimum, maximum, redraw);
    }
    void ShowScrollBar(BOOL show = TRUE) override { UIScrollBar::ShowScrollBar(show); }
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) override { return UIScrollBar::EnableScrollBar(arrows); }
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE) override { return UIScrollBar::SetScrollInfo(info, redraw); }
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) override
    {
        if (!info)
            return FALSE;
        // The bar's own GetScrollInfo takes no mask, so `mask` travels in the structure and
        // replaces whatever fMask the caller had set.
        info->fMask = mask;
        return UIScrollBar::GetScrollInfo(info);
    }
    int GetScrollLimit() override { return UIScrollBar::GetScrollLimit(); }
    CWnd* GetWnd() override { return this; }
};
