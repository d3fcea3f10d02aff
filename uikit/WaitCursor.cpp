/*
 * Begins the application's wait cursor on construction and ends it on destruction.
 */
#include "uikit/WaitCursor.h"

#include "afxapp.h"

WaitCursor::WaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->BeginWaitCursor();
}

WaitCursor::~WaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->EndWaitCursor();
}
