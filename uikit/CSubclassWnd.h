// A hook object that intercepts the messages of an existing window without
// being its class-library object. Hooks on one window form a chain: the newest
// sees each message first, passes the rest to the next older one, and the
// oldest passes it to the procedure the window had before any hook.
#pragma once

#include "afxwin.h"

class CSubclassWnd : public CObject {
    DECLARE_DYNAMIC(CSubclassWnd)
public:
    CSubclassWnd() = default;
    // A hook that is deleted while hooked leaves its window's chain first.
    ~CSubclassWnd() override;
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    // With a window: this hook goes to the head of the window's chain (unhook
    // before hooking the same object again). With null: leaves its chain.
    // Always TRUE.
    BOOL HookWindow(CWnd* wnd);
    BOOL HookWindow(HWND hwnd);

    // The default passes the message to the next older hook, else to the
    // window's old procedure.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Screen coordinates to coordinates relative to the top-left corner of the
    // hooked window's whole window rectangle; FALSE, unchanged, when the window
    // does not exist.
    virtual BOOL ScreenToWindow(LPRECT rect) const;
    virtual BOOL ScreenToWindow(LPPOINT point) const;

    // The thread's current message (see AfxGetCurrentMessage) handed to the
    // older hooks: a hook that changed that record's wParam passes the change on.
    LRESULT Default();

    BOOL IsHooked() const { return m_hWndHooked != nullptr; }
    HWND GetHookedHwnd() const { return m_hWndHooked; }
    // A wrapper of the hooked window (temporary when the window has no object).
    CWnd* GetHookedWnd() const { return CWnd::FromHandle(m_hWndHooked); }

    // The newest hook on a window; null when none.
    static CSubclassWnd* FindHook(HWND hwnd);
    // The one procedure installed on every hooked window.
    static LRESULT CALLBACK HookWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Unhook();

    // The handle is kept rather than the wrapper: a temporary wrapper may be
    // deleted at idle while the hook stays.
    HWND m_hWndHooked { nullptr };
    WNDPROC m_oldWndProc { nullptr }; // the same for every hook of one window
    CSubclassWnd* m_next { nullptr }; // the next older hook on the window
};
