/*
 * Gives a native edit box its place in the application: it gets Return and Delete ahead of the
 * dialog, and turns focus changes and Tab into posted notices to the parent. PreTranslateMessage
 * sees a key first, then the key and focus handlers run, while the command handlers translate menu
 * commands into messages the native control already knows. Its window is entered in
 * CommandWindowList after the base class has handled the new focus, and taken out when the focus
 * goes.
 */
#include "uikit/UIEditCtrl.h"

#include "env/PrivateMessages.h"
#include "uikit/CommandWindowList.h"
#include "user_clipboard.h"

void PostToEnabledParent(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND parent = ::GetParent(control);
    if (parent && ::IsWindowEnabled(parent))
        ::PostMessage(parent, message, wParam, lParam);
}

BOOL DispatchReturnAndDelete(MSG* msg)
{
    // Only the key press is claimed; TranslateMessage still produces the WM_CHAR for Return. TRUE
    // then tells the caller to go no further, or the key would act twice.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_DELETE)) {
        ::TranslateMessage(msg);
        ::DispatchMessage(msg);
        return TRUE;
    }
    return FALSE;
}

BEGIN_MESSAGE_MAP(UIEditCtrl, CEdit)
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_COMMAND(ID_EDIT_CUT, OnEditCut)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
    ON_COMMAND(ID_EDIT_CLEAR, OnEditClear)
    ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
    ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateNeedsSelection)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateNeedsSelection)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateNeedsSelection)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, OnUpdateEditSelectAll)
END_MESSAGE_MAP()

BOOL UIEditCtrl::PreTranslateMessage(MSG* msg)
{
    // Has to come before DispatchReturnAndDelete, which would take Return for the edit.
    if (m_returnToDialog && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return CEdit::PreTranslateMessage(msg);
    if (DispatchReturnAndDelete(msg))
        return TRUE;
    return CEdit::PreTranslateMessage(msg);
}

void UIEditCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_TAB)
        PostToEnabledParent(m_hWnd, WM_CONTROL_TAB, reinterpret_cast<WPARAM>(m_hWnd), 0);
    CEdit::OnKeyDown(key, repeat, flags);
}

void UIEditCtrl::OnChar(UINT ch, UINT repeat, UINT flags)
{
    // Tab moves the focus (the parent's business after WM_CONTROL_TAB); it is
    // never typed.
    if (ch == '\t')
        return;
    CEdit::OnChar(ch, repeat, flags);
}

void UIEditCtrl::OnSetFocus(CWnd* previous)
{
    CEdit::OnSetFocus(previous);
    if (m_takesMenuCommands)
        CommandWindowList::Instance()->Add(m_hWnd);
    PostToEnabledParent(m_hWnd, WM_EDIT_FOCUS_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 1);
}

void UIEditCtrl::OnKillFocus(CWnd* next)
{
    CEdit::OnKillFocus(next);
    // m_takesMenuCommands is not tested here, so Remove also runs for a window that was not added.
    CommandWindowList::Instance()->Remove(m_hWnd);
    PostToEnabledParent(m_hWnd, WM_EDIT_FOCUS_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void UIEditCtrl::OnEditCut()
{
    SendMessage(WM_CUT);
}

void UIEditCtrl::OnEditCopy()
{
    SendMessage(WM_COPY);
}

void UIEditCtrl::OnEditPaste()
{
    SendMessage(WM_PASTE);
}

void UIEditCtrl::OnEditClear()
{
    SendMessage(WM_CLEAR);
}

void UIEditCtrl::OnEditUndo()
{
    SendMessage(EM_UNDO);
}

void UIEditCtrl::OnEditSelectAll()
{
    // From 0 to -1 means the whole text. Selecting does not scroll by itself, hence the second
    // message.
    SendMessage(EM_SETSEL, 0, -1);
    SendMessage(EM_SCROLLCARET);
}

void UIEditCtrl::OnUpdateNeedsSelection(CCmdUI* ui)
{
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // A bare caret has start equal to end, say 3 and 3, and leaves the command disabled.
    ui->Enable(IsWindowVisible() && start != end);
}

void UIEditCtrl::OnUpdateEditPaste(CCmdUI* ui)
{
    // Windows offers CF_TEXT for Unicode text as well, converting it on demand.
    ui->Enable(IsWindowVisible() && ::IsClipboardFormatAvailable(CF_TEXT));
}

void UIEditCtrl::OnUpdateEditUndo(CCmdUI* ui)
{
    ui->Enable(IsWindowVisible() && CanUndo());
}

void UIEditCtrl::OnUpdateEditSelectAll(CCmdUI* ui)
{
    ui->Enable(IsWindowVisible() && GetWindowTextLength() > 0);
}
