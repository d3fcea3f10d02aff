#include "afxdlg.h"

#include "afx/ThreadState.h"
#include "user_modal.h"
#include "user_resource.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CUserException, CException)

namespace {

// The dialog manager calls this for what the window's map left to it; the
// class library handles everything in the map, so it handles nothing.
INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// The top-level window that owns dialogs opened for `parent`, else the main
// window. A modal one without a parent, asked for while a modal loop holds the
// main window, is owned by the main window's last active popup: a message box
// asked for while a dialog runs belongs over that dialog, which it then holds
// too. Otherwise a palette the user last clicked would own it.
HWND SafeOwner(CWnd* parent, bool modal = false)
{
    HWND owner = parent ? parent->m_hWnd : nullptr;
    if (!owner) {
        CWnd* main = AfxGetMainWnd();
        owner = main ? main->m_hWnd : nullptr;
    }
    while (owner && (::GetWindowLong(owner, GWL_STYLE) & WS_CHILD))
        owner = ::GetParent(owner);
    if (owner && !parent && modal && !::IsWindowEnabled(owner))
        owner = ::GetLastActivePopup(owner);
    return owner;
}

} // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCE(templateId)), m_pParentWnd(parent), m_nIDHelp(templateId)
{
}

CDialog::CDialog(LPCSTR templateName, CWnd* parent) : m_pParentWnd(parent)
{
    if (IS_INTRESOURCE(templateName)) {
        m_lpszTemplateName = templateName;
    } else {
        m_templateName = templateName;
        m_lpszTemplateName = m_templateName;
    }
}

CDialog::~CDialog()
{
    if (m_hWnd)
        DestroyWindow();
}

LPCDLGTEMPLATE CDialog::FindTemplate() const
{
    if (m_lpDialogTemplate)
        return m_lpDialogTemplate;
    if (!m_lpszTemplateName)
        return nullptr;
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC resource = ::FindResource(module, m_lpszTemplateName, RT_DIALOG);
    if (!resource)
        return nullptr;
    HGLOBAL data = ::LoadResource(module, resource);
    return data ? static_cast<LPCDLGTEMPLATE>(::LockResource(data)) : nullptr;
}

BOOL CDialog::CreateFromTemplate(LPCDLGTEMPLATE dialogTemplate, HWND parent)
{
    if (!dialogTemplate)
        return FALSE;
    // Bound to the dialog window by the creation hook, as CWnd::CreateEx binds.
    auto& state = lum::afx::GetThreadState();
    if (!state.cbtHook)
        state.cbtHook = SetWindowsHookEx(WH_CBT, &AfxCbtFilterHook, nullptr, GetCurrentThreadId());
    state.wndInit = this;
    const HWND dialog = ::CreateDialogIndirectParam(AfxGetInstanceHandle(), dialogTemplate, parent, &AfxDlgProc, 0);
    if (lum::afx::GetThreadState().wndInit == this)
        lum::afx::GetThreadState().wndInit = nullptr;
    if (!dialog) {
        if (m_hWnd && !::IsWindow(m_hWnd))
            Detach();
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    return Create(MAKEINTRESOURCE(templateId), parent);
}

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent)
{
    if (IS_INTRESOURCE(templateName)) {
        m_lpszTemplateName = templateName;
    } else {
        m_templateName = templateName;
        m_lpszTemplateName = m_templateName;
    }
    m_pParentWnd = parent;
    return CreateFromTemplate(FindTemplate(), parent ? parent->m_hWnd : SafeOwner(nullptr));
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent)
{
    m_pParentWnd = parent;
    return CreateFromTemplate(dialogTemplate, parent ? parent->m_hWnd : SafeOwner(nullptr));
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent)
{
    m_lpDialogTemplate = dialogTemplate;
    m_pParentWnd = parent;
    return dialogTemplate != nullptr;
}

INT_PTR CDialog::DoModal()
{
    LPCDLGTEMPLATE dialogTemplate = FindTemplate();
    if (!dialogTemplate)
        return -1;
    // The owner takes no input while the dialog runs.
    lum::ModalOwner modal(SafeOwner(m_pParentWnd, true));
    const HWND owner = modal.Owner();
    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL;
    if (CreateFromTemplate(dialogTemplate, owner)) {
        modal.ReleaseAtEndOf(m_hWnd);
        if (m_nFlags & WF_CONTINUEMODAL)
            RunModalLoop(0);
        // Enabled again before this window hides, so the activation returns to it.
        modal.Release();
        if (m_hWnd)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    m_nFlags &= ~WF_CONTINUEMODAL;
    if (owner && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(owner);
    if (m_hWnd)
        DestroyWindow();
    return m_nModalResult;
}

int CDialog::RunModalLoop(DWORD flags)
{
    m_nFlags |= WF_MODALLOOP;
    bool idle = true;
    LONG idleCount = 0;
    bool shownOnIdle = !(GetStyle() & WS_VISIBLE);
    MSG msg {};
    while (ContinueModal()) {
        while (idle && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (shownOnIdle) {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                shownOnIdle = false;
            }
            if (!(flags & MLF_NOKICKIDLE) && !SendMessage(WM_KICKIDLE, 0 /* MSGF_DIALOGBOX */, idleCount++))
                idle = false;
            if (flags & MLF_NOKICKIDLE)
                idle = false;
            if (!ContinueModal())
                break;
        }
        if (!ContinueModal())
            break;
        if (!::GetMessage(&msg, nullptr, 0, 0)) {
            // The application is quitting: end the dialog and leave WM_QUIT for the outer loop.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            EndModalLoop(-1);
            break;
        }
        CWinThread* thread = AfxGetThread();
        const BOOL translated = thread ? thread->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(m_hWnd, &msg);
        if (!translated) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        if (msg.message != WM_PAINT && msg.message != WM_MOUSEMOVE) {
            idle = true;
            idleCount = 0;
        }
        if (!m_hWnd || !::IsWindow(m_hWnd))
            break;
    }
    m_nFlags &= ~WF_MODALLOOP;
    return m_nModalResult;
}

void CDialog::EndModalLoop(int result)
{
    m_nModalResult = result;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        PostMessage(WM_NULL);
    }
}

void CDialog::EndDialog(int result)
{
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(result);
    ::EndDialog(m_hWnd, result);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog()
{
    // A failed transfer into the controls still shows the dialog.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    if (!m_hWnd)
        return FALSE;
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    // Only input for this dialog or its controls.
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    return ::IsDialogMessage(m_hWnd, msg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo))
        return TRUE;
    // Commands (not notifications) that the dialog does not handle go on to
    // its owner's routing and the application.
    if ((nCode != CN_COMMAND && nCode != static_cast<int>(CN_UPDATE_COMMAND_UI)) || nID >= 0xF000)
        return FALSE;
    if (CWnd* owner = m_pParentWnd; owner && owner->m_hWnd && ::IsWindow(owner->m_hWnd)
        && CWnd::FromHandlePermanent(owner->m_hWnd) == owner && owner->OnCmdMsg(nID, nCode, pExtra, handlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (control)
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}

void CDialog::NextDlgCtrl() const
{
    SendMessage(WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const
{
    SendMessage(WM_NEXTDLGCTL, 1, 0);
}

void CDialog::SetDefID(UINT id)
{
    SendMessage(DM_SETDEFID, id);
}

DWORD CDialog::GetDefID() const
{
    return static_cast<DWORD>(SendMessage(DM_GETDEFID));
}
