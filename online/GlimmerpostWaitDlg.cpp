/*
 * Create makes the dialog modeless, so Open returns at once with the owner disabled; Close and the
 * destructor both end in WM_DESTROY, where the owner is given back.
 */
#include "online/GlimmerpostWaitDlg.h"

#include "resources/online_ids.h"

#include "afxmsg.h"

BEGIN_MESSAGE_MAP(GlimmerpostWaitDlg, UIDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

GlimmerpostWaitDlg::GlimmerpostWaitDlg() : UIDialog(IDD_ONLINE_WAIT, nullptr) { }

GlimmerpostWaitDlg::~GlimmerpostWaitDlg()
{
    // Destroyed while this class's message map still applies: from a base destructor, WM_DESTROY
    // would not reach OnDestroy and the owner would stay disabled.
    if (GetSafeHwnd())
        DestroyWindow();
}

void GlimmerpostWaitDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL GlimmerpostWaitDlg::Open(HWND owner, const char* text)
{
    m_owner = owner;
    if (!Create(IDD_ONLINE_WAIT, owner ? CWnd::FromHandle(owner) : nullptr))
        return FALSE;
    m_cancel.ShowWindow(SW_HIDE);
    SetText(text);
    if (m_owner)
        ::EnableWindow(m_owner, FALSE);
    ShowWindow(SW_SHOW);
    UpdateWindow();
    return TRUE;
}

void GlimmerpostWaitDlg::SetText(const char* text)
{
    if (GetSafeHwnd())
        SetDlgItemText(IDC_ONLINE_WAIT_TEXT, text ? text : "");
}

// The base handler is not called, so the window stays up until Close.
void GlimmerpostWaitDlg::OnCancel()
{
    // Escape reaches this too: the request decides what a cancel means.
    m_cancelPressed = TRUE;
}

void GlimmerpostWaitDlg::Close(int endCode)
{
    m_endCode = endCode;
    if (GetSafeHwnd())
        DestroyWindow();
}

void GlimmerpostWaitDlg::GiveBackOwner()
{
    // The owner may itself have been destroyed meanwhile.
    if (m_owner && ::IsWindow(m_owner)) {
        ::EnableWindow(m_owner, TRUE);
        ::SetFocus(m_owner);
    }
    m_owner = nullptr;
}

void GlimmerpostWaitDlg::OnDestroy()
{
    GiveBackOwner();
    UIDialog::OnDestroy();
}
