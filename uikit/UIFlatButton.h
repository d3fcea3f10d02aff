// The push button of the program's dialogs: a flat, softly framed face whose
// colours follow four states, a hand cursor while the mouse is over it, and
// the dialog's default button while it has the focus. It attaches to push
// buttons with the owner-draw style and reports clicks as any push button.
#pragma once

#include "afxctrl.h"

class UIFlatButton : public CButton {
public:
    // Colour index by state.
    enum { Normal = 0, Hot = 1, Pressed = 2, Disabled = 3 };

    UIFlatButton();
    ~UIFlatButton() override;

    void DrawItem(LPDRAWITEMSTRUCT item) override;

    BOOL IsHot() const { return m_hot; }
    // 0 normal, 1 hovering, 2 pressed.
    int GetCursorState() const { return m_cursorState; }

protected:
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    BOOL ParentIsDialog() const;
    void ShowStateCursor() const;

    UINT m_savedDefId { 0 }; // the dialog's default button while this one has the focus
    bool m_madeDefault { false }; // this button made itself the default on taking the focus
    BOOL m_hot { FALSE };
    int m_cursorState { 0 };
};
