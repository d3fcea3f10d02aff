// The class library's message boxes, wait cursor and resource strings: the
// parts that rest on the resource library and the cursors.
#include "afxwin.h"
#include "user_resource.h"

int CWinApp::ShowSystemMessageBox(LPCSTR text, UINT type)
{
    HWND owner = ::GetActiveWindow();
    if (CWnd* main = AfxGetMainWnd(); !owner && main)
        owner = main->m_hWnd;
    return ::MessageBox(owner, text, AfxGetApp() ? AfxGetAppName() : nullptr, type);
}

int CWinApp::DoMessageBox(LPCSTR prompt, UINT type, UINT)
{
    return ShowSystemMessageBox(prompt, type);
}

void CWinApp::RestoreWaitCursor()
{
    if (m_nWaitCursorCount > 0)
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}

BOOL AfxLoadString(UINT id, CString& text)
{
    const char* stored = nullptr;
    const int length = ::LoadString(AfxGetResourceHandle(), id, reinterpret_cast<LPSTR>(&stored), 0);
    if (length <= 0 || !stored) {
        text.Empty();
        return FALSE;
    }
    text = CString(stored, length);
    return TRUE;
}
