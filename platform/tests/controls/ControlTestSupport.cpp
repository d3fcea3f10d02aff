/*
 * Gives control tests a parent window that logs what its controls send it, along with helpers that
 * imitate a user. The window procedure appends selected messages to a single shared list, then
 * offers every message to the current reaction, and falls back to DefWindowProc when that
 * declines. Codes and ScrollCodes filter the shared list, so a test clears it before the step it
 * wants to judge. The input helpers queue their events and then pump until idle, so results can be
 * read as soon as they return.
 */
#include "ControlTestSupport.h"

#include "user/Harness.h"

#include <string>

namespace controltest {

namespace {

Reaction g_reaction;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
    case WM_DELETEITEM:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
        // Logged before the reaction runs, so a message that the reaction answers is still noted.
        // An lParam that was a pointer is kept as a bare value and may no longer point to anything
        // once the message is over.
        Notes().push_back({ msg, wParam, lParam });
        break;
    default: break;
    }
    LRESULT result = 0;
    if (g_reaction && g_reaction(hwnd, msg, wParam, lParam, &result))
        return result;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

const char* ParentClass()
{
    // The static initialiser registers the class on the first call only; a process cannot register
    // the same class name twice.
    static const char* name = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = ParentProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
        wc.lpszClassName = "ControlTestParent";
        RegisterClass(&wc);
        return "ControlTestParent";
    }();
    return name;
}

} // namespace

std::vector<Note>& Notes()
{
    // The list lives as long as the process and is shared by all tests, which is why MakeParent
    // empties it for each new one.
    static std::vector<Note> notes;
    return notes;
}

std::vector<int> Codes(HWND control)
{
    std::vector<int> out;
    for (auto& n : Notes())
        if (n.msg == WM_COMMAND && reinterpret_cast<HWND>(n.lParam) == control)
            out.push_back(HIWORD(n.wParam));
    return out;
}

std::vector<int> ScrollCodes(UINT msg)
{
    std::vector<int> out;
    for (auto& n : Notes())
        if (n.msg == msg)
            out.push_back(LOWORD(n.wParam));
    return out;
}

void SetParentReaction(Reaction reaction) { g_reaction = std::move(reaction); }

HWND MakeParent(DWORD extraStyle)
{
    RECT rect { 100, 100, 500, 400 };
    // Grows the rectangle outwards by whatever frame the styles bring, so the client area stays
    // 400 x 300 at (100, 100) with or without a border.
    AdjustWindowRectEx(&rect, WS_POPUP | extraStyle, FALSE, 0);
    HWND parent = CreateWindowEx(0, ParentClass(), "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | extraStyle, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(parent);
    SetActiveWindow(parent);
    lum::user::PumpUntilIdle();
    Notes().clear();
    return parent;
}

HWND MakeControl(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id,
                 DWORD exStyle)
{
    // For a child window the menu parameter carries the control's id, hence the cast.
    HWND hwnd = CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    // Each control goes behind the one before it, as a dialog orders its controls.
    SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    lum::user::PumpUntilIdle();
    return hwnd;
}

void Click(HWND hwnd, int x, int y, WPARAM keys)
{
    POINT pt { x, y };
    ClientToScreen(hwnd, &pt);
    lum::user::InjectMouse(WM_LBUTTONDOWN, pt, keys);
    lum::user::InjectMouse(WM_LBUTTONUP, pt, keys);
    lum::user::PumpUntilIdle();
}

void Key(UINT vk, const std::u32string& text)
{
    lum::user::InjectKey(vk, true, text);
    lum::user::InjectKey(vk, false);
    lum::user::PumpUntilIdle();
}

void CtrlKey(UINT vk)
{
    lum::user::InjectKey(VK_CONTROL, true);
    lum::user::InjectKey(vk, true);
    lum::user::InjectKey(vk, false);
    lum::user::InjectKey(VK_CONTROL, false);
    lum::user::PumpUntilIdle();
}

void Type(const std::u32string& text)
{
    for (char32_t c : text) {
        // The key codes of letters are those of the capitals, so 'a' becomes 'A', while the typed
        // text keeps its case. Other characters use their own code: '\r' is 13, which is also
        // VK_RETURN.
        UINT vk = (c >= U'a' && c <= U'z') ? static_cast<UINT>(c - U'a' + 'A') : static_cast<UINT>(c);
        Key(vk, std::u32string(1, c));
    }
}

void ControlTest::TearDown()
{
    // Reactions often capture a test's local variables, which are gone by now. Clearing the
    // reaction first keeps the messages sent while the window is destroyed from reaching them.
    SetParentReaction(nullptr);
    DestroyWindow(m_parent);
    lum::user::PumpUntilIdle();
}

std::string TextOf(HWND hwnd)
{
    char buffer[1024] {};
    GetWindowText(hwnd, buffer, sizeof(buffer));
    return buffer;
}

} // namespace controltest
