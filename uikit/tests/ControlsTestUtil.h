// Helpers of the small controls' tests: a visible panel inside the shared test
// window that records what its child controls post or send to it, and
// pictures made in the test.
#pragma once

#include "UiTest.h"

#include "duzo_image.h"

#include <vector>

namespace controls_test {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The parent of the controls under test: records the notifications controls
// send their parents, then handles everything as a plain window does.
class Panel : public CWnd {
public:
    BOOL Make(CWnd* frame, int width = 380, int height = 260)
    {
        return Create(AfxRegisterWndClass(0, nullptr, nullptr, nullptr), "panel",
                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, width, height), frame, 0);
    }
    ~Panel() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    std::vector<Received> Of(UINT message) const
    {
        std::vector<Received> found;
        for (const Received& r : m_received)
            if (r.message == message)
                found.push_back(r);
        return found;
    }
    void Clear() { m_received.clear(); }

    std::vector<UINT> m_watched { WM_COMMAND, WM_HSCROLL };

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        for (UINT watched : m_watched)
            if (watched == message)
                m_received.push_back({ message, wParam, lParam });
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    std::vector<Received> m_received;
};

// A 24-bit picture of `bands` equal horizontal bands, top to bottom in the given colours.
inline void MakeBands(TImage& image, int width, int bandHeight, const std::vector<COLORREF>& colors)
{
    const int height = bandHeight * static_cast<int>(colors.size());
    ASSERT_TRUE(image.Create(width, height, DUZO_PF_24BIT));
    for (int y = 0; y < height; ++y) {
        BYTE* row = image.GetLine(y);
        const COLORREF c = colors[y / bandHeight];
        for (int x = 0; x < width; ++x) {
            row[3 * x] = GetBValue(c);
            row[3 * x + 1] = GetGValue(c);
            row[3 * x + 2] = GetRValue(c);
        }
    }
}

} // namespace controls_test
