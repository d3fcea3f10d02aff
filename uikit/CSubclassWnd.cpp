/*
 * Lets several objects intercept the messages of one window. A map leads from the window handle to
 * the newest hook, and m_next links each hook to the one hooked before it. HookWndProc replaces
 * the window's procedure once per chain, records the message as MFC's current one and hands it to
 * the newest hook. WindowProc passes it down the links until the last hook calls the procedure
 * that was there before.
 */
#include "uikit/CSubclassWnd.h"

#include <unordered_map>

IMPLEMENT_DYNAMIC(CSubclassWnd, CObject)

namespace {

// Window handle -> newest hook. User-interface thread only; lives until exit.
std::unordered_map<HWND, CSubclassWnd*>& HookMap()
{
    // Allocated and not freed, so a hook destroyed during static destruction can still look itself
    // up.
    static auto* map = new std::unordered_map<HWND, CSubclassWnd*>;
    return *map;
}

} // namespace

CSubclassWnd::~CSubclassWnd()
{
    // The map and the links hold raw pointers, so a hook must leave its chain before its memory
    // goes.
    if (m_hWndHooked)
        Unhook();
}

CSubclassWnd* CSubclassWnd::FindHook(HWND hwnd)
{
    auto& map = HookMap();
    auto it = map.find(hwnd);
    return it == map.end() ? nullptr : it->second;
}

BOOL CSubclassWnd::HookWindow(CWnd* wnd)
{
    return HookWindow(AfxGetSafeHwnd(wnd));
}

BOOL CSubclassWnd::HookWindow(HWND hwnd)
{
    if (!hwnd) {
        if (m_hWndHooked)
            Unhook();
        return TRUE;
    }
    CSubclassWnd* newest = FindHook(hwnd);
    m_next = newest;
    HookMap()[hwnd] = this;
    if (newest) {
        // Every hook keeps the original procedure, since any of them may end up last in the chain
        // and have to call or restore it.
        m_oldWndProc = newest->m_oldWndProc;
    } else {
        m_oldWndProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSubclassWnd::HookWndProc)));
    }
    m_hWndHooked = hwnd;
    return TRUE;
}

void CSubclassWnd::Unhook()
{
    const HWND hwnd = m_hWndHooked;
    CSubclassWnd* newest = FindHook(hwnd);
    if (newest == this) {
        // While older hooks remain, only the map entry changes; the last one to leave restores the
        // procedure.
        if (m_next) {
            HookMap()[hwnd] = m_next;
        } else {
            HookMap().erase(hwnd);
            SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldWndProc));
        }
    } else {
        // With hooks A, B, C added in that order, the chain is C, B, A; removing B makes C point
        // to A.
        for (CSubclassWnd* hook = newest; hook; hook = hook->m_next) {
            if (hook->m_next == this) {
                hook->m_next = m_next;
                break;
            }
        }
    }
    m_next = nullptr;
    m_oldWndProc = nullptr;
    m_hWndHooked = nullptr;
}

LRESULT CSubclassWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_next)
        return m_next->WindowProc(message, wParam, lParam);
    if (m_oldWndProc)
        return CallWindowProc(m_oldWndProc, m_hWndHooked, message, wParam, lParam);
    return 0;
}

LRESULT CSubclassWnd::Default()
{
    // Reads the message as it arrived, so parameters a derived WindowProc changed locally are not
    // passed on.
    const MSG* current = AfxGetCurrentMessage();
    // Not virtual: a derived WindowProc calling Default must not see the message again.
    return CSubclassWnd::WindowProc(current->message, current->wParam, current->lParam);
}

BOOL CSubclassWnd::ScreenToWindow(LPPOINT point) const
{
    if (!point || !m_hWndHooked || !IsWindow(m_hWndHooked))
        return FALSE;
    RECT window {};
    GetWindowRect(m_hWndHooked, &window);
    POINT client { 0, 0 };
    ClientToScreen(m_hWndHooked, &client);
    ScreenToClient(m_hWndHooked, point);
    // With the window's left edge at 100 and the client area's at 108, screen x 150 becomes 42,
    // then 50.
    point->x += client.x - window.left;
    point->y += client.y - window.top;
    return TRUE;
}

BOOL CSubclassWnd::ScreenToWindow(LPRECT rect) const
{
    if (!rect)
        return FALSE;
    POINT topLeft { rect->left, rect->top };
    POINT bottomRight { rect->right, rect->bottom };
    // Works on copies, so a failure leaves the caller's rectangle unchanged.
    if (!ScreenToWindow(&topLeft) || !ScreenToWindow(&bottomRight))
        return FALSE;
    *rect = RECT { topLeft.x, topLeft.y, bottomRight.x, bottomRight.y };
    return TRUE;
}

LRESULT CALLBACK CSubclassWnd::HookWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Saved and put back, so that a message sent to the window while a hook
    // handles another one leaves the outer Default intact.
    MSG* current = AfxGetCurrentMessage();
    const MSG saved = *current;
    current->hwnd = hwnd;
    current->message = message;
    current->wParam = wParam;
    current->lParam = lParam;

    LRESULT result = 0;
    CSubclassWnd* newest = FindHook(hwnd);
    if (message == WM_NCDESTROY) {
        // No hook sees the end: all leave, then the window's own procedure runs.
        const WNDPROC proc = newest ? newest->m_oldWndProc : nullptr;
        // Unhook clears m_oldWndProc, which is why the procedure was read before this loop.
        while (CSubclassWnd* hook = FindHook(hwnd))
            hook->Unhook();
        result = proc ? CallWindowProc(proc, hwnd, message, wParam, lParam)
                      : DefWindowProc(hwnd, message, wParam, lParam);
    } else if (newest) {
        result = newest->WindowProc(message, wParam, lParam);
    } else {
        result = DefWindowProc(hwnd, message, wParam, lParam);
    }

    *current = saved;
    return result;
}
