/*
 * Turns presses on a scroll bar into scroll codes, with one small class for each kind of press.
 * ForPart picks the class; OnBegin opens the interaction, moves and timer ticks feed it, and OnEnd
 * closes it with SB_ENDSCROLL. The states leave the scroll position itself alone: they post codes
 * through the bar, and the thumb drag also sets the track position. Arrow and page presses share
 * one timer id, so a state that began must get its OnEnd before another begins.
 */
#include "uikit/ScrollBarMouseState.h"

#include "uikit/UIScrollBar.h"

#include <algorithm>

namespace {

// The first wait is longer than the later ones, so a short click gives a single step.
constexpr UINT kFirstRepeatMs = 500;
constexpr UINT kRepeatMs = 100;

// Stands in when nothing is pressed, so that events can be forwarded without a null check.
class IdleState final : public ScrollBarMouseState {
public:
    using ScrollBarMouseState::ScrollBarMouseState;
    int Kind() const override { return UIScrollBar::PartNone; }
    void OnBegin(UINT, int, int) override { }
    void OnEnd(UINT, int, int) override { }
    void OnMouseMove(UINT, int, int) override { }
    void OnTimer(UINT_PTR, int, int) override { }
};

class ThumbDragState final : public ScrollBarMouseState {
public:
    using ScrollBarMouseState::ScrollBarMouseState;
    int Kind() const override { return UIScrollBar::PartThumb; }

    void OnBegin(UINT, int x, int y) override
    {
        // Starting from the current position lets a press without any movement end where it began.
        m_bar.SetTrackPos(m_bar.GetScrollPos());
        m_dragStart = m_bar.GetScrollPos();
        m_lastSent = m_dragStart;
        m_pressPoint = CPoint(x, y);
    }

    void OnEnd(UINT, int, int) override
    {
        // The final position is posted before the end code, and the track position is reset after
        // both.
        m_bar.PostScrollCode(SB_THUMBPOSITION);
        m_bar.PostScrollCode(SB_ENDSCROLL);
        m_bar.Invalidate(TRUE);
        m_bar.SetTrackPos(m_bar.GetScrollPos());
    }

    void OnMouseMove(UINT, int x, int y) override
    {
        // Outside the slack rectangle the drag falls back to its starting position, and it resumes
        // when the cursor returns.
        int value = m_dragStart;
        if (m_bar.GetSlackRect().PtInRect(CPoint(x, y))) {
            // Travel is measured from the press point, not from the last move, so rounding errors
            // do not add up.
            const int travel = m_bar.IsVertical() ? y - m_pressPoint.y : x - m_pressPoint.x;
            value = m_dragStart + m_bar.PixelsToPositions(travel);
        }
        int minimum = 0;
        int maximum = 0;
        m_bar.GetScrollRange(&minimum, &maximum);
        // With a range of 0 to 100, a start of 40 and a travel worth 70 positions, 110 becomes
        // 100.
        value = std::max(minimum, std::min(value, maximum));
        m_bar.SetTrackPos(value);
        // Several pixels can map to the same position; a code goes out just when the position
        // changes.
        if (value != m_lastSent) {
            m_lastSent = value;
            m_bar.PostScrollCode(SB_THUMBTRACK);
            m_bar.Invalidate(TRUE);
        }
    }

    void OnTimer(UINT_PTR, int, int) override { }

private:
    int m_dragStart { 0 };
    int m_lastSent { 0 };
    CPoint m_pressPoint;
};

// A held arrow: one line at once, then repeated while the cursor stays on it.
class ArrowState final : public ScrollBarMouseState {
public:
    ArrowState(UIScrollBar& bar, int part) : ScrollBarMouseState(bar), m_part(part) { }
    int Kind() const override { return m_part; }

    void OnBegin(UINT, int, int) override
    {
        m_pressed = TRUE;
        m_bar.PostScrollCode(Code());
        m_bar.SetTimer(UISB_REPEAT_TIMER, kFirstRepeatMs);
    }

    void OnEnd(UINT, int, int) override
    {
        m_bar.KillTimer(UISB_REPEAT_TIMER);
        m_bar.PostScrollCode(SB_ENDSCROLL);
    }

    void OnMouseMove(UINT, int x, int y) override
    {
        const BOOL pressed = m_bar.HitTest(CPoint(x, y)) == m_part;
        if (pressed != m_pressed) {
            m_pressed = pressed;
            m_bar.Invalidate(FALSE);
        }
    }

    void OnTimer(UINT_PTR id, int x, int y) override
    {
        // A tick with the cursor off the arrow sends nothing but leaves the timer alone, so
        // repeating resumes when the cursor comes back.
        if (id != UISB_REPEAT_TIMER || !m_bar.GetArrowRect(m_part).PtInRect(CPoint(x, y)))
            return;
        // Setting the same timer id again replaces the long first delay with the short one.
        m_bar.SetTimer(UISB_REPEAT_TIMER, kRepeatMs);
        m_bar.PostScrollCode(Code());
    }

private:
    UINT Code() const { return m_part == UIScrollBar::PartUpArrow ? SB_LINEUP : SB_LINEDOWN; }

    int m_part;
    BOOL m_pressed { FALSE };
};

// A held page area: one page at once, then repeated while the cursor stays
// in the area (which shrinks as the thumb comes towards the cursor).
class PageState final : public ScrollBarMouseState {
public:
    PageState(UIScrollBar& bar, int part) : ScrollBarMouseState(bar), m_part(part) { }
    int Kind() const override { return m_part; }

    void OnBegin(UINT, int, int) override
    {
        m_bar.PostScrollCode(Code());
        m_bar.SetTimer(UISB_REPEAT_TIMER, kFirstRepeatMs);
    }

    void OnEnd(UINT, int, int) override
    {
        m_bar.KillTimer(UISB_REPEAT_TIMER);
        m_bar.PostScrollCode(SB_ENDSCROLL);
    }

    void OnMouseMove(UINT, int, int) override { }

    void OnTimer(UINT_PTR id, int x, int y) override
    {
        if (id != UISB_REPEAT_TIMER || !m_bar.GetPageRect(m_part).PtInRect(CPoint(x, y)))
            return;
        m_bar.SetTimer(UISB_REPEAT_TIMER, kRepeatMs);
        m_bar.PostScrollCode(Code());
    }

private:
    UINT Code() const { return m_part == UIScrollBar::PartPageUp ? SB_PAGEUP : SB_PAGEDOWN; }

    int m_part;
};

} // namespace

std::unique_ptr<ScrollBarMouseState> ScrollBarMouseState::ForPart(UIScrollBar& bar, int part)
{
    switch (part) {
    case UIScrollBar::PartThumb:
        return std::make_unique<ThumbDragState>(bar);
    case UIScrollBar::PartUpArrow:
    case UIScrollBar::PartDownArrow:
        return std::make_unique<ArrowState>(bar, part);
    case UIScrollBar::PartPageUp:
    case UIScrollBar::PartPageDown:
        return std::make_unique<PageState>(bar, part);
    default:
        return std::make_unique<IdleState>(bar);
    }
}
