/*
 * Collects the items that are not ready, runs the modal batch dialog over them and remembers a
 * cancel for later calls.
 */
#include "render/WrapCoreReadyList.h"

#include "render/UIWrapCoreProgressDlg.h"

#include "afxwin.h"

BOOL WrapCoreReadyList::EnsureReady(BOOL allowCancel)
{
    if (m_cancelled)
        return FALSE;
    // Holds its own references, so the items outlive the dialog's run.
    WrapCoreList pending;
    for (const WrapCoreRef& item : *this) {
        if (!item->IsReady())
            pending.Add(item.Get());
    }
    if (pending.Count() > 0) {
        UIWrapCoreProgressDlg dialog(&pending, AfxGetMainWnd());
        dialog.SetHideCancel(!allowCancel);
        if (dialog.DoModal() == IDCANCEL)
            m_cancelled = true;
    }
    return m_cancelled ? FALSE : TRUE;
}
