// The flat button of a UIFlatToolbar: four display states driven by the mouse
// and a few flags. A click is reported as WM_COMMAND (0, its window handle);
// a drop-down button asks its parent to open or close its drop-down. It draws
// nothing itself: the menu bar's title button paints.
#pragma once

#include "afxwin.h"

class UIFlatToolbarChild : public CWnd {
    DECLARE_DYNAMIC(UIFlatToolbarChild)
public:
    enum State { kNormal = 0, kHot = 1, kPressed = 2, kDisabled = 3 };
    enum Flags : UINT {
        kFlagDisabled = 0x01,
        kFlagChecked = 0x02, // shown pressed
        kFlagPopupOpen = 0x04,
        kFlagKeyboardHighlight = 0x08,
        kFlagDropDown = 0x10,
        kFlagLatched = 0x20, // stays pressed while the mouse moves
    };

    UIFlatToolbarChild();
    ~UIFlatToolbarChild() override;

    // Null: the parent.
    void SetNotifyWindow(CWnd* notify) { m_notify = notify; }
    void SetFlags(UINT flags);
    UINT GetFlags() const { return m_flags; }
    void Enable(BOOL enable);
    void SetChecked(BOOL checked);
    void SetPopupOpen(BOOL open);
    void SetDropDown(BOOL dropDown);
    // FALSE latches the button: it stays pressed while the mouse moves.
    void SetHotTracking(BOOL hotTracking);
    void SetKeyboardHighlight(BOOL highlight);

    BOOL IsEnabled() const { return m_hWnd && !(m_flags & kFlagDisabled); }
    BOOL IsChecked() const { return (m_flags & kFlagChecked) != 0; }
    BOOL IsPopupOpen() const { return (m_flags & kFlagPopupOpen) != 0; }
    BOOL IsDropDown() const { return (m_flags & kFlagDropDown) != 0; }
    BOOL IsHotTracking() const { return !(m_flags & kFlagLatched); }
    BOOL IsKeyboardHighlight() const { return (m_flags & kFlagKeyboardHighlight) != 0; }
    int GetState() const { return m_state; }

    // Called by the menu bar around its drop-down.
    virtual void OnPopupOpened() { }
    virtual void OnPopupClosed() { }

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    // Changes the display state; repaints when it changed.
    void ShowState(int state);

private:
    bool IsInside(CPoint point) const;
    void Press(CPoint point);
    void TrackLeave();
    // After a flag change: normal unless the cursor is over the button, or
    // disabled.
    void SettleState();
    void ChangeFlag(UINT flag, bool set);

    int m_state { kNormal };
    UINT m_flags { 0 };
    CWnd* m_notify { nullptr };
    int m_previousState { kNormal };
};
