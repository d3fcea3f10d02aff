// A scrolling column of text buttons that the print scene offers as a list of
// choices. A button's click (WM_COMMAND with wParam 0 and the button's handle)
// is sent on to the list's parent before the list's own command routing.
#pragma once

#include "uikit/CScrollWnd.h"

#include <memory>
#include <vector>

class UIBitmapButton;

class UIButtonListWnd : public CScrollWnd {
public:
    // The sizes lists start with; the program may set them once at start-up.
    static SIZE s_defaultCellSize;
    static SIZE s_defaultScrollBarSize;

    UIButtonListWnd();
    ~UIButtonListWnd() override;

    virtual BOOL Create(const RECT* rect, CWnd* parent);
    UIBitmapButton* AddButton(const char* text, UINT id);
    // Takes effect for buttons added afterwards; -1 leaves a value as it is.
    void SetLayout(const SIZE* cell, int gap, int left, int top);
    // A table of seven colours (display states), owned by the caller.
    void SetTextColors(const COLORREF* table) { m_textColors = table; }
    // Takes effect when the bars are made.
    void SetScrollBarSize(const SIZE* size);

    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    UIBitmapButton* GetButton(int index) const;

protected:
    void CreateScrollBars() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    SIZE m_scrollBarSize { s_defaultScrollBarSize };
    SIZE m_cellSize { s_defaultCellSize };
    int m_left { 13 };
    int m_top { 0 };
    int m_gap { 13 };
    const COLORREF* m_textColors { nullptr };
    std::vector<std::unique_ptr<UIBitmapButton>> m_buttons;
};
