// One mouse interaction with a UIScrollBar: idle, a thumb drag, a held arrow
// or a held page area. The bar owns exactly one state at a time and replaces
// it at every press; coordinates are the bar's client coordinates.
#pragma once

#include "afxwin.h"

#include <memory>

class UIScrollBar;

class ScrollBarMouseState {
public:
    explicit ScrollBarMouseState(UIScrollBar& bar) : m_bar(bar) { }
    virtual ~ScrollBarMouseState() = default;
    ScrollBarMouseState(const ScrollBarMouseState&) = delete;
    ScrollBarMouseState& operator=(const ScrollBarMouseState&) = delete;

    // The part of the bar the interaction began on (UIScrollBar::Part), 0 when idle.
    virtual int Kind() const = 0;
    virtual void OnBegin(UINT flags, int x, int y) = 0;
    virtual void OnEnd(UINT flags, int x, int y) = 0;
    virtual void OnMouseMove(UINT flags, int x, int y) = 0;
    virtual void OnTimer(UINT_PTR id, int x, int y) = 0;

    // The state for a press on `part` (0 gives the idle state).
    static std::unique_ptr<ScrollBarMouseState> ForPart(UIScrollBar& bar, int part);

protected:
    UIScrollBar& m_bar;
};
