#include "import/CameraProgressWnd.h"

#include "import/ImportPrompts.h"

#include "env/PrivateMessages.h"
#include "resources/import_ids.h"
#include "uikit/UIProgressCtrl.h"

#include <cstdio>

BEGIN_MESSAGE_MAP(CameraProgressWnd, UIDialog)
    ON_MESSAGE(WM_PROGRESS_STEP, OnProgressStep)
    ON_BN_CLICKED(IDC_IMPORT_COPY_CANCEL, OnCancelButton)
END_MESSAGE_MAP()

CameraProgressWnd::CameraProgressWnd(int count, CWnd* parent) : UIDialog(IDD_IMPORT_COPY, parent), m_count(count) { }

CameraProgressWnd::~CameraProgressWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CameraProgressWnd::OnInitDialog()
{
    UIDialog::OnInitDialog();
    if (CWnd* place = GetDlgItem(IDC_IMPORT_COPY_BAR)) {
        CRect rect;
        place->GetWindowRect(&rect);
        ScreenToClient(&rect);
        place->DestroyWindow();
        m_progress = std::make_unique<UIProgressCtrl>();
        m_progress->Create(WS_CHILD | WS_VISIBLE, rect, this, IDC_IMPORT_COPY_BAR);
        m_progress->SetRange32(0, m_count & 0xFFFF);
    }
    OnProgressStep(0, m_count);
    return TRUE;
}

LRESULT CameraProgressWnd::OnProgressStep(WPARAM done, LPARAM total)
{
    if (m_progress)
        m_progress->SetPos(static_cast<int>(done));
    char text[256];
    std::snprintf(text, sizeof text, LoadImportString(IDS_IMPORT_PROGRESS).c_str(), static_cast<int>(done),
                  static_cast<int>(total));
    SetDlgItemText(IDC_IMPORT_COPY_STATUS, text);
    return 0;
}

void CameraProgressWnd::OnCancelButton()
{
    CWnd* button = GetDlgItem(IDC_IMPORT_COPY_CANCEL);
    if (m_cancelled || (button && !button->IsWindowEnabled()))
        return;
    if (button)
        button->EnableWindow(FALSE);
    m_cancelled = GetImportPrompts().Show(LoadImportString(IDS_IMPORT_ASK_CANCEL), MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
    if (button && !m_cancelled)
        button->EnableWindow(TRUE);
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
