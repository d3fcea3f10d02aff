// Driving what a command opens modally (a popup menu, a dialog, a message
// box) from timers of whatever loop is running, as a person would answer it.
#pragma once

#include "afxwin.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/tests/ModalDialogRun.h"
#include "uikit/tests/UiTest.h"
#include "user.h"
#include "user_harness.h"

#include <functional>
#include <string>
#include <vector>

namespace modalsteps {

// Answers the program's message boxes with OK, keeping the windows' texts;
// a dialog under test (`leave`) is left alone, and each box answered is kept
// as the picture `picture` when one is named.
class MessageBoxWatch {
public:
    explicit MessageBoxWatch(const CWnd* leave = nullptr, std::string picture = {})
    {
        s_leave = leave;
        s_picture = std::move(picture);
        m_timer = SetTimer(nullptr, 0, 30, &MessageBoxWatch::Tick);
    }
    ~MessageBoxWatch() { KillTimer(nullptr, m_timer); }
    MessageBoxWatch(const MessageBoxWatch&) = delete;
    MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;
    static std::vector<std::string>& Seen()
    {
        static std::vector<std::string> seen;
        return seen;
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND box = GetActiveWindow();
        // A box answered stays active until it takes the answer, which on a
        // busy machine may be after the next tick: it is answered once.
        if (!box || box == s_answered || (s_leave && box == s_leave->GetSafeHwnd()) || !IsWindowVisible(box)
            || (GetWindowLong(box, GWL_STYLE) & WS_CAPTION) != WS_CAPTION)
            return;
        std::string text;
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            text += uitest::WindowText(child) + "|";
        Seen().push_back(text);
        if (!s_picture.empty())
            lum::user::SaveTestPicture(lum::user::GrabWindowPixels(box), s_picture);
        s_answered = box;
        PostMessage(box, WM_COMMAND, IDOK, 0);
    }
    static inline const CWnd* s_leave = nullptr;
    static inline HWND s_answered = nullptr;
    static inline std::string s_picture;
    UINT_PTR m_timer { 0 };
};

// Steps taken in turn from a 30 ms timer of whatever loop runs (a modal
// dialog's, a message box's, a popup menu's); a step answering false is
// tried again.
class WhileModal {
public:
    explicit WhileModal(std::vector<std::function<bool()>> steps)
    {
        Steps() = std::move(steps);
        m_timer = SetTimer(nullptr, 0, 30, &WhileModal::Tick);
    }
    ~WhileModal()
    {
        KillTimer(nullptr, m_timer);
        Steps().clear();
    }
    WhileModal(const WhileModal&) = delete;
    WhileModal& operator=(const WhileModal&) = delete;
    static bool Done() { return Steps().empty(); }

private:
    static std::vector<std::function<bool()>>& Steps()
    {
        static std::vector<std::function<bool()>> steps;
        return steps;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        static bool inStep = false;
        if (inStep || Steps().empty())
            return;
        inStep = true;
        if (Steps().front()())
            Steps().erase(Steps().begin());
        inStep = false;
    }
    UINT_PTR m_timer { 0 };
};

// A visible top-level window of that title, or null.
inline HWND ShownWindow(const char* title)
{
    HWND window = FindWindow(nullptr, title);
    return window && IsWindowVisible(window) ? window : nullptr;
}

// A step that chooses the entry `command` of the open popup menu with the
// arrow keys and Enter; false while no popup is up or the entry is not yet
// highlighted.
inline std::function<bool()> ChooseMenuEntry(UINT command)
{
    return [command] {
        HWND window = FindWindow("fpmMenuClass", nullptr);
        if (!window || !IsWindowVisible(window))
            return false;
        auto* menu = reinterpret_cast<FlatPopupMenu*>(GetWindowLongPtr(window, GWLP_USERDATA));
        if (!menu)
            return false;
        const int wanted = menu->FindItem(command);
        if (wanted < 0)
            return false;
        if (menu->GetSelectedIndex() != wanted) {
            lum::user::InjectKey(VK_DOWN, true);
            lum::user::InjectKey(VK_DOWN, false);
            return false;
        }
        lum::user::InjectKey(VK_RETURN, true);
        lum::user::InjectKey(VK_RETURN, false);
        return true;
    };
}

// A step that chooses the entry `command` of the open popup menu with the
// mouse: the pointer goes down the menu until the entry is highlighted, and
// clicks there; false while no popup is up or the pointer is still on its way.
// A menu that never highlights the entry is left alone (the test's own check
// then fails).
inline std::function<bool()> ClickMenuEntry(UINT command)
{
    return [command, y = -1]() mutable {
        HWND window = FindWindow("fpmMenuClass", nullptr);
        if (!window || !IsWindowVisible(window))
            return false;
        auto* menu = reinterpret_cast<FlatPopupMenu*>(GetWindowLongPtr(window, GWLP_USERDATA));
        if (!menu)
            return false;
        const int wanted = menu->FindItem(command);
        RECT area {};
        GetWindowRect(window, &area);
        const LONG x = (area.left + area.right) / 2;
        if (wanted >= 0 && y >= 0 && menu->GetSelectedIndex() == wanted) {
            lum::user::InjectMouse(WM_LBUTTONDOWN, POINT { x, y }, MK_LBUTTON);
            lum::user::InjectMouse(WM_LBUTTONUP, POINT { x, y });
            return true;
        }
        y = y < 0 ? area.top + 2 : y + 3;
        if (wanted < 0 || y >= area.bottom)
            return true;
        lum::user::InjectMouse(WM_MOUSEMOVE, POINT { x, y });
        return false;
    };
}

// A step run once the dialog titled `title` is up and active.
inline std::function<bool()> InDialog(const char* title, std::function<void(HWND)> act)
{
    return [title, act] {
        HWND dialog = ShownWindow(title);
        if (!dialog || GetActiveWindow() != dialog)
            return false;
        act(dialog);
        return true;
    };
}

// A step run once a box titled `title` (a message box, a question of the
// shell) other than the last one answered is up and active: its texts are
// kept in `said` when given (each child's text and "|"), and its button
// `button` is pressed.
inline std::function<bool()> AnswerBox(const char* title, int button, std::string* said = nullptr)
{
    return [title, button, said] {
        static HWND answered = nullptr;
        HWND box = GetActiveWindow();
        if (!box || box == answered || !IsWindowVisible(box) || uitest::WindowText(box) != title)
            return false;
        answered = box;
        if (said) {
            said->clear();
            for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                *said += uitest::WindowText(child) + "|";
        }
        PostMessage(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
        return true;
    };
}

} // namespace modalsteps
