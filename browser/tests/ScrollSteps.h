// The ways a person scrolls a photo view, each checked against a fresh paint
// of the position it scrolled to.
#pragma once

#include "BrowserTestSupport.h"
#include "uikit/CScrollWnd.h"
#include "uikit/ScrollBarAdapter.h"
#include "uikit/UIScrollBar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace browsertest {

// Drags the thumb of `bar` by `dy` pixels, a few moves on the way.
inline void DragThumb(UIScrollBar& bar, int dy)
{
    const CRect thumb = bar.GetThumbRect();
    POINT at = ToScreen(bar.m_hWnd, thumb.CenterPoint());
    lum::user::InjectMouse(WM_MOUSEMOVE, at);
    lum::user::InjectMouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
    lum::user::PumpUntilIdle();
    for (int step = 1; step <= 4; ++step) {
        lum::user::InjectMouse(WM_MOUSEMOVE, POINT { at.x, at.y + dy * step / 4 }, MK_LBUTTON);
        lum::user::PumpUntilIdle();
    }
    lum::user::InjectMouse(WM_LBUTTONUP, POINT { at.x, at.y + dy });
}

// Scrolls `view` down and back up by the wheel, the keyboard (Down, Page
// Down, Page Up, Up) and its vertical bar's thumb dragged. After each scroll
// and the paint that follows it, nothing the view shows may be left from
// before: it must show what it shows once drawn afresh at the same position
// (`redraw` makes the view draw its whole picture again and paints it). The
// pointer rests at `rest` (client coordinates), where it changes no look.
inline void ExpectScrollsShowAFreshPicture(CScrollWnd& view, POINT rest, const std::function<void()>& redraw,
                                           const std::string& shotName)
{
    auto* bar = dynamic_cast<UIScrollBar*>(view.GetScrollBarAdapter(SCROLLWND_VERT)->GetWnd());
    ASSERT_NE(bar, nullptr);
    const POINT pointer = ToScreen(view.m_hWnd, rest);
    auto key = [](UINT code) {
        return [code] {
            lum::user::InjectKey(code, true);
            lum::user::InjectKey(code, false);
        };
    };
    auto wheel = [pointer](int notches) { return [=] { lum::user::InjectWheel(pointer, notches * WHEEL_DELTA); }; };
    const struct {
        const char* name;
        std::function<void()> scroll;
    } steps[] = {
        { "a wheel notch down", wheel(-1) },
        { "two wheel notches down", wheel(-2) },
        { "the Down key", key(VK_DOWN) },
        { "the Page Down key", key(VK_NEXT) },
        { "the thumb dragged down", [bar] { DragThumb(*bar, 40); } },
        { "the Page Up key", key(VK_PRIOR) },
        { "the Up key", key(VK_UP) },
        { "a wheel notch up", wheel(1) },
        { "the thumb dragged up", [bar] { DragThumb(*bar, -30); } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        view.SetFocus();
        lum::user::InjectMouse(WM_MOUSEMOVE, pointer);
        lum::user::PumpUntilIdle();
        const CPoint before = view.GetScrollPosition();
        step.scroll();
        lum::user::PumpUntilIdle();
        EXPECT_NE(view.GetScrollPosition(), before) << "the view scrolled";
        const lum::user::WindowPixels shown = lum::user::GrabWindowPixels(view.m_hWnd);
        redraw();
        const lum::user::WindowPixels fresh = lum::user::GrabWindowPixels(view.m_hWnd);
        ASSERT_EQ(shown.pixels.size(), fresh.pixels.size());
        int stale = 0;
        int firstRow = -1;
        for (size_t i = 0; i < fresh.pixels.size(); ++i)
            if (shown.pixels[i] != fresh.pixels[i]) {
                ++stale;
                if (firstRow < 0)
                    firstRow = static_cast<int>(i) / fresh.width;
            }
        EXPECT_EQ(stale, 0) << "pixels left from before the scroll, the first in row " << firstRow;
        if (stale) {
#ifdef LUM_TEST_OUTPUT_DIR
            setenv("LUM_TEST_OUTPUT", LUM_TEST_OUTPUT_DIR, 0);
#endif
            lum::user::SaveTestPicture(shown, shotName + "-stale");
        }
    }
    SaveShot(view.m_hWnd, shotName);
}

} // namespace browsertest
