// What the menu tests share: an owner window that records what it is sent and
// posted, and a script of input steps that runs on a thread timer, so that a
// popup's own modal loop handles the input as it would a person's.
#pragma once

#include "user.h"
#include "user_harness.h"

#include <functional>
#include <vector>

namespace menutest {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Received>& OwnerLog()
{
    static std::vector<Received> log;
    return log;
}

// WM_INITMENUPOPUP goes through this when set (the command-update handlers).
inline std::function<void(HMENU)>& OnInitMenuPopup()
{
    static std::function<void(HMENU)> handler;
    return handler;
}

inline LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND || msg == WM_INITMENUPOPUP || msg >= 0x8000 || msg == WM_LBUTTONDOWN ||
        msg == WM_RBUTTONDOWN || msg == WM_NCLBUTTONDOWN) {
        OwnerLog().push_back({ msg, wParam, lParam });
        if (msg == WM_INITMENUPOPUP && OnInitMenuPopup())
            OnInitMenuPopup()(reinterpret_cast<HMENU>(wParam));
        if (msg != WM_NCLBUTTONDOWN)
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A visible, focused top-level window at (0, 0), 600 x 500.
inline HWND MakeOwner()
{
    WNDCLASS wc {};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "MenuTestOwner";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "MenuTestOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr,
                                nullptr, nullptr);
    SetForegroundWindow(owner);
    SetFocus(owner);
    lum::user::PumpUntilIdle();
    OwnerLog().clear();
    return owner;
}

inline size_t CountOf(UINT message)
{
    size_t n = 0;
    for (const Received& r : OwnerLog())
        n += r.message == message;
    return n;
}

// Steps run one per tick of a thread timer, inside whatever loop is running.
class Script {
public:
    static Script& Current()
    {
        static Script script;
        return script;
    }
    // Runs `steps` `periodMs` apart once the next loop dispatches timers; a
    // last step may close a popup that is still open so that no test hangs.
    void Start(std::vector<std::function<void()>> steps, UINT periodMs = 30)
    {
        m_steps = std::move(steps);
        m_next = 0;
        m_timer = SetTimer(nullptr, 0, periodMs, Tick);
    }
    bool Finished() const { return m_next >= m_steps.size(); }
    // Drops the steps not yet run (a test that ends early leaves none behind).
    void Stop()
    {
        if (m_timer)
            KillTimer(nullptr, m_timer);
        m_timer = 0;
        m_steps.clear();
        m_next = 0;
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Script& self = Current();
        if (self.m_next >= self.m_steps.size()) {
            KillTimer(nullptr, self.m_timer);
            return;
        }
        // A step may open a nested loop that runs the following steps.
        auto step = self.m_steps[self.m_next++];
        if (self.m_next >= self.m_steps.size())
            KillTimer(nullptr, self.m_timer);
        step();
    }
    std::vector<std::function<void()>> m_steps;
    size_t m_next { 0 };
    UINT_PTR m_timer { 0 };
};

inline void Key(UINT vk)
{
    lum::user::InjectKey(vk, true);
    lum::user::InjectKey(vk, false);
}

// Three moves to one point: a popup ignores the first two after it opens.
inline void Hover(POINT screen)
{
    for (int i = 0; i < 3; ++i)
        lum::user::InjectMouse(WM_MOUSEMOVE, { screen.x, screen.y + (i == 2 ? 0 : 1) });
}

inline void Click(POINT screen, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP)
{
    lum::user::InjectMouse(down, screen);
    lum::user::InjectMouse(up, screen);
}

} // namespace menutest
