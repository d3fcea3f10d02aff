/*
 * Loads string resources, replaces the first "%s" of one by splicing text in (a null argument
 * counts as empty), and supplies a fixed title when none is stored.
 */
#include "appframe/ShellText.h"

#include "afxapp.h"

CString LoadShellText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

CString FormatShellText(UINT id, const char* argument)
{
    CString text = LoadShellText(id);
    const int at = text.Find("%s");
    if (at >= 0)
        text = text.Left(at) + (argument ? argument : "") + text.Mid(at + 2);
    return text;
}

CString ProgramTitle()
{
    CString title = LoadShellText(AFX_IDS_APP_TITLE);
    return title.IsEmpty() ? CString("Lumarchive") : title;
}
