// A horizontal strip that lays out child buttons from left to right and
// passes its children's WM_COMMAND on to a notify window. The flat menu bar
// of the main window is built on it.
#pragma once

#include "afxwin.h"

#include <vector>

class FlatPopupMenu;

struct UIFlatToolbarEntry {
    CWnd* child { nullptr };
    // The child's size when it was added, then its place in the strip.
    RECT rect {};
    // The drop-down of a menu-bar title; the strip itself never sets it.
    FlatPopupMenu* popup { nullptr };
    DWORD spare { 0 };
};

class UIFlatToolbar : public CWnd {
    DECLARE_DYNAMIC(UIFlatToolbar)
public:
    UIFlatToolbar();
    ~UIFlatToolbar() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Adopts `child` when it has another parent and lays the strip out; `rect`
    // null: the child's client size. FALSE for a null child.
    BOOL AddChild(CWnd* child, const RECT* rect = nullptr);

    void SetBackgroundColor(COLORREF color) { m_background = color; }
    COLORREF GetBackgroundColor() const { return m_background; }
    int GetChildCount() const { return static_cast<int>(m_entries.size()); }
    // Null past the last entry.
    CWnd* GetChild(int i) const;
    UIFlatToolbarEntry* GetChildEntry(int i);
    // Null: commands go to the application's main window.
    void SetNotifyWindow(HWND notify) { m_notify = notify; }
    HWND GetNotifyWindow() const { return m_notify; }
    int GetTotalWidth() const { return m_totalWidth; }
    int GetBarHeight() const { return m_barHeight; }
    // The window that had the focus when the strip took it.
    HWND GetSavedFocus() const { return m_savedFocus; }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    std::vector<UIFlatToolbarEntry> m_entries;

    // While the strip has the focus, keys drive the menus: the input method
    // is turned off, and put back as it was when the focus leaves. Nested.
    void TurnImeOff();
    void RestoreIme();

private:
    void LayoutChildren();

    int m_totalWidth { 4 };
    int m_barHeight { 0 };
    HWND m_notify { nullptr };
    COLORREF m_background;
    HWND m_savedFocus { nullptr };
    int m_imeNesting { 0 };
    HIMC m_imeContext { nullptr };
    bool m_imeWasOpen { false };
    DWORD m_savedConversion { 0 };
    DWORD m_savedSentence { 0 };
};
