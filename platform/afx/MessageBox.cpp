// The class library's message boxes, wait cursor and resource strings: the
// parts that rest on the resource library and the cursors.
#include "afxwin.h"

int CWinApp::ShowSystemMessageBox(LPCSTR, UINT type)
{
    // Until the platform's own message box exists, answer the default button
    // without showing anything.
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

void CWinApp::RestoreWaitCursor() { }

BOOL AfxLoadString(UINT, CString& text)
{
    text.Empty();
    return FALSE;
}
