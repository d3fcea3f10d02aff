// The class library's message boxes, wait cursor and resource strings: the
// parts that rest on the resource library and the cursors.
#include "afxwin.h"
#include "user_resource.h"

int CWinApp::ShowSystemMessageBox(LPCSTR, UINT type)
{
    // Until the dialog manager's own message box is there, the default
    // button's answer, without showing anything.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDCANCEL : IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDNO : ((type & MB_DEFMASK) == MB_DEFBUTTON3 ? IDCANCEL : IDYES);
    case MB_RETRYCANCEL:
        return (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDCANCEL : IDRETRY;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDOK;
    }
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
