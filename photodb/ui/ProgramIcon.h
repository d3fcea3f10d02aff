// The program's own icon as a dialog's small window icon.
#pragma once

#include "resources/photodb_ids.h"

#include "afxwin.h"
#include "user.h"

// Leaves the icon as it is when the resource library has none.
inline void SetProgramSmallIcon(CWnd& dialog)
{
    if (HICON icon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_PROGRAM_ICON)))
        dialog.SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}
