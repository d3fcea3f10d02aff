// A standard edit control that carries out the Edit menu's commands while it
// has the focus (it joins CommandWindowList then), tells its parent when Tab
// is pressed or the focus comes and goes, and keeps Return and Delete from
// the dialog around it (Return only until told to pass it on).
#pragma once

#include "afxctrl.h"

// Command ids of the Edit menu.
#define ID_EDIT_CLEAR 57632
#define ID_EDIT_COPY 57634
#define ID_EDIT_CUT 57635
#define ID_EDIT_PASTE 57637
#define ID_EDIT_SELECT_ALL 57642
#define ID_EDIT_UNDO 57643

class UIEditCtrl : public CEdit {
public:
    UIEditCtrl() = default;

    BOOL PreTranslateMessage(MSG* msg) override;
    // An edit beside a window whose Edit menu the menu bar shows (the
    // decoration palettes' line edits beside the page) leaves the menu's
    // commands to that window: it does not join CommandWindowList.
    void LeaveMenuCommands() { m_takesMenuCommands = false; }
    // An edit of a form that Return should close, as a plain edit lets it
    // press the dialog's default button; Delete stays the edit's.
    void PassReturnToDialog() { m_returnToDialog = true; }

protected:
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnKillFocus(CWnd* next);

    afx_msg void OnEditCut();
    afx_msg void OnEditCopy();
    afx_msg void OnEditPaste();
    afx_msg void OnEditClear();
    afx_msg void OnEditUndo();
    afx_msg void OnEditSelectAll();
    afx_msg void OnUpdateNeedsSelection(CCmdUI* ui);
    afx_msg void OnUpdateEditPaste(CCmdUI* ui);
    afx_msg void OnUpdateEditUndo(CCmdUI* ui);
    afx_msg void OnUpdateEditSelectAll(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    bool m_takesMenuCommands { true };
    bool m_returnToDialog { false };
};

// Shared by the toolkit's edit and combo box: posts a notice to the control's
// parent when the parent exists and is enabled.
void PostToEnabledParent(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
// Return and Delete are handled by the control at once, so that a dialog does
// not take Return for its default button. Answers whether `msg` was handled.
BOOL DispatchReturnAndDelete(MSG* msg);
