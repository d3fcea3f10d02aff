/*
 * Opens and closes the transfer's progress window, stops it without a question, and pumps the
 * thread's messages between transfer steps.
 */
#include "import/CameraProgressWnd.h"

#include "resources/import_ids.h"

CameraProgressWnd::CameraProgressWnd(int count, CWnd* parent) : ImportProgressDlg(parent), m_count(count) { }

CameraProgressWnd::~CameraProgressWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

void CameraProgressWnd::Abort()
{
    if (CWnd* button = GetDlgItem(IDC_IMPORT_COPY_CANCEL))
        button->EnableWindow(FALSE);
    m_cancelled = true;
}

void DispatchWaitingMessages()
{
    MSG message;
    // Peeking without removing means GetMessage finds a message waiting and does not block; it
    // answers 0 for WM_QUIT.
    while (PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!GetMessage(&message, nullptr, 0, 0)) {
            // Leave the quit for the loop that owns it.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
}
