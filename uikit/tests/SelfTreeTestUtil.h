// Helpers of the tests of the small controls and the self-drawing tree.
#pragma once

#include "afxwin.h"
#include "test_wait.h"
#include "user_harness.h"

#include <chrono>
#include <thread>
#include <vector>

namespace selftreetest {

// A child window that records the messages it gets (posted ones once pumped).
class RecordingWnd : public CWnd {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    BOOL CreateIn(HWND parent, const RECT& rect)
    {
        return CreateEx(0, AfxRegisterWndClass(0), "recorder", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect,
                        CWnd::FromHandle(parent), 1);
    }
    int Count(UINT message) const
    {
        int count = 0;
        for (const Message& m : m_messages)
            count += m.message == message;
        return count;
    }
    // The last message of that number, or all zero.
    Message Last(UINT message) const
    {
        for (auto it = m_messages.rbegin(); it != m_messages.rend(); ++it)
            if (it->message == message)
                return *it;
        return { 0, 0, 0 };
    }
    std::vector<Message> Of(UINT message) const
    {
        std::vector<Message> found;
        for (const Message& m : m_messages)
            if (m.message == message)
                found.push_back(m);
        return found;
    }
    void Clear() { m_messages.clear(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        m_messages.push_back({ message, wParam, lParam });
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    std::vector<Message> m_messages;
};

// Lets real time pass for timers, handling messages meanwhile.
inline void PumpFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        lum::user::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    lum::user::PumpUntilIdle();
}

using lum::test::PumpUntil;

} // namespace selftreetest
