// Small windows the container and header tests place things in.
#pragma once

#include "afxwin.h"
#include "user_harness.h"

#include <tuple>

namespace dialogs_test {

// A visible top-level window at a fixed screen place, parent of what a test makes.
class HostWindow : public CWnd {
public:
    explicit HostWindow(int width = 640, int height = 480, int x = 40, int y = 30)
    {
        CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width, height,
                 nullptr, nullptr);
        lum::user::PumpUntilIdle();
    }
    ~HostWindow() override
    {
        if (m_hWnd)
            DestroyWindow();
    }

    // A client point of `child` in screen coordinates.
    static POINT ScreenPoint(const CWnd& child, int x, int y)
    {
        POINT p { x, y };
        ::ClientToScreen(child.m_hWnd, &p);
        return p;
    }
};

// A plain child window standing in for a pane or a control.
class PlainChild : public CWnd {
public:
    PlainChild(CWnd* parent, const RECT& rect, UINT id = 0, DWORD style = WS_CHILD | WS_VISIBLE)
    {
        Create(AfxRegisterWndClass(0), "", style, rect, parent, id);
    }
};

// `child`'s window rectangle in its parent's client coordinates.
inline RECT RectInParent(const CWnd& child)
{
    RECT r {};
    ::GetWindowRect(child.m_hWnd, &r);
    ::MapWindowPoints(nullptr, ::GetParent(child.m_hWnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A rectangle as a tuple, which test failures print readably.
using Edges = std::tuple<LONG, LONG, LONG, LONG>;
inline Edges EdgesOf(const RECT& r) { return { r.left, r.top, r.right, r.bottom }; }

} // namespace dialogs_test

namespace dialogs_test {

// A window that keeps the messages it is sent or posted (of the kinds asked for).
class MessageRecorder : public CWnd {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    explicit MessageRecorder(CWnd* parent = nullptr)
    {
        if (parent)
            Create(AfxRegisterWndClass(0), "", WS_CHILD, RECT { 0, 0, 1, 1 }, parent, 0);
        else
            CreateEx(0, AfxRegisterWndClass(0), "recorder", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
    }
    ~MessageRecorder() override
    {
        if (m_hWnd)
            DestroyWindow();
    }

    std::vector<Message> Of(UINT message) const
    {
        std::vector<Message> found;
        for (const Message& m : m_messages) {
            if (m.message == message)
                found.push_back(m);
        }
        return found;
    }
    void Clear() { m_messages.clear(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND || message >= WM_USER)
            m_messages.push_back({ message, wParam, lParam });
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    std::vector<Message> m_messages;
};

} // namespace dialogs_test

#include "afxdlg.h"

#include <functional>

namespace dialogs_test {

// A click on a window, queued to be handled by whichever loop runs next.
inline void QueueClick(HWND window, int x = 5, int y = 5)
{
    POINT p { x, y };
    ::ClientToScreen(window, &p);
    lum::user::InjectMouse(WM_MOUSEMOVE, p);
    lum::user::InjectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, p);
}

// Runs `dialog` modally; once it shows, `script` runs on it (from a timer of
// the dialog's own loop) and may check it and queue the user's answer. A
// dialog still open after five seconds ends with -2, so that a failing test
// does not hang.
inline INT_PTR RunModal(CDialog& dialog, std::function<void(CDialog&)> script)
{
    static CDialog* running = nullptr;
    static std::function<void(CDialog&)> pending;
    running = &dialog;
    pending = std::move(script);
    UINT_PTR step = ::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        if (!running || !running->m_hWnd || !::IsWindowVisible(running->m_hWnd) || !pending)
            return;
        auto once = std::move(pending);
        pending = nullptr;
        once(*running);
    });
    UINT_PTR deadline = ::SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) {
        if (running && running->m_hWnd)
            running->EndDialog(-2);
    });
    INT_PTR result = dialog.DoModal();
    ::KillTimer(nullptr, step);
    ::KillTimer(nullptr, deadline);
    running = nullptr;
    pending = nullptr;
    return result;
}

} // namespace dialogs_test
